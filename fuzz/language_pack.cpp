// Language packs ("QVR-<code>.lang"): any text is either refused with a message naming the file,
// or gives a table whose texts, written back as pack lines, read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/language_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace zp;
    const std::string name = "QVR-XYZ.lang";
    const LanguagePack pack = ParseLanguagePack(std::string_view(reinterpret_cast<const char*>(data), size), name);
    if (!pack.ok) {
        if (pack.error.rfind(name, 0) != 0) std::abort();
        return 0;
    }
    std::string written;
    for (const auto& [id, text] : pack.strings.Entries()) {
        written += FormatLanguagePackLine(id, text) + "\n";
        (void)pack.strings.Text(id);  // the cut to the string limit must respect UTF-8
    }
    const LanguagePack again = ParseLanguagePack(written, name);
    if (!again.ok || again.strings.Entries() != pack.strings.Entries()) std::abort();
    return 0;
}
