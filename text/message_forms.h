// The fixed text forms of numbered messages. Pure functions: every caller gets its own text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zp {

// "#<id>\n\n<text>"
std::string NumberedForm(int id, std::string_view text);
// "<numbered>\n\n<exit notice>"
std::string FatalForm(std::string_view numbered, std::string_view exitNotice);
// "<numbered>\n\n<description>\n\n<exit notice>", without the middle part when it is empty.
// The system-error and the internal-error forms share it.
std::string ThreePartForm(std::string_view numbered, std::string_view middle,
                          std::string_view exitNotice);
// "#<id>\n[ <name>]\n\n<text>\n\n<last>": the file-error and launch-error forms.
std::string NamedFileForm(int id, std::string_view name, std::string_view text,
                          std::string_view last);

// The fixed launch error text of a document-open error code.
std::string LaunchErrorText(int code);

// The path without its last "." and what follows; a path without a dot whole.
std::string CutAtLastDot(std::string_view path);

// Fills each "%s" of a template with the next argument and "%%" with "%"; any other "%"
// stays as it is, and a "%s" without an argument becomes empty. A translated template can
// therefore never read past its arguments.
std::string FillTemplate(std::string_view pattern, const std::vector<std::string>& arguments);

}  // namespace zp
