/*
 * Builds the plain text of numbered message boxes by joining fixed separators around ids, names
 * and texts, maps document-launch error codes to fixed English descriptions, and fills "%s"
 * templates. Each function returns a fresh string and touches no shared state, so callers on any
 * thread get their own text. The forms nest: a NumberedForm result is what FatalForm and
 * ThreePartForm take as their first part.
 */
#include "text/message_forms.h"

namespace zp {

std::string NumberedForm(int id, std::string_view text) {
    std::string out = "#" + std::to_string(id) + "\n\n";
    out += text;
    return out;
}

std::string FatalForm(std::string_view numbered, std::string_view exitNotice) {
    std::string out(numbered);
    out += "\n\n";
    out += exitNotice;
    return out;
}

std::string ThreePartForm(std::string_view numbered, std::string_view middle,
                          std::string_view exitNotice) {
    std::string out(numbered);
    out += "\n\n";
    // An empty middle adds no blank block, so the two-part result is "#10001\n\n<text>\n\n<exit>"
    // rather than one with four line breaks in a row.
    if (!middle.empty()) {
        out += middle;
        out += "\n\n";
    }
    out += exitNotice;
    return out;
}

std::string NamedFileForm(int id, std::string_view name, std::string_view text,
                          std::string_view last) {
    // The name sits after "[ " and runs straight into "]", so id 10003 with name "readme_DEU"
    // gives "#10003\n[ readme_DEU]\n\n<text>\n\n<last>".
    std::string out = "#" + std::to_string(id) + "\n[ ";
    out += name;
    out += "]\n\n";
    out += text;
    out += "\n\n";
    out += last;
    return out;
}

std::string LaunchErrorText(int code) {
    switch (code) {
        case 0: return "The operating system is out of memory or resources.";
        // Codes 2 and 3 share one text.
        case 2:
        case 3: return "The specified file was not found.";
        case 5: return "The operating system denied access to the specified file.";
        case 8: return "There was not enough memory to complete the operation.";
        case 11: return "The .exe file is invalid (non-Win32R .exe or error in .exe image).";
        case 26: return "A sharing violation occurred";
        case 27: return "The file name association is incomplete or invalid.";
        case 28:
            return "The Dynamic Data Exchange (DDE) transaction could not be completed\n"
                   "because the request timed out.";
        case 29: return "The Dynamic Data Exchange (DDE) transaction failed.";
        case 30:
            return "The Dynamic Data Exchange (DDE) transaction could not be completed\n"
                   "because other DDE transactions were being processed.";
        case 31: return "There is no application associated with the given file name extension.";
        case 32: return "The specified dynamic-link library was not found.";
        // Every code not listed, including 1 and the success values above 32, lands here.
        default: return "Unknow error";
    }
}

std::string CutAtLastDot(std::string_view path) {
    // Only the last dot counts: "a.b.pdf" gives "a.b" and "readme_DEU.*" gives "readme_DEU".
    const auto dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string FillTemplate(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(pattern.size() + 64);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A "%" in the last position has no following character and is copied as it is.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == 's') {
                if (next < arguments.size()) {
                    out += arguments[next];
                }
                // The argument index moves on even past the end, so with "%s of %s%%" and {"3"}
                // the result is "3 of %": the second "%s" stays empty.
                ++next;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace zp
