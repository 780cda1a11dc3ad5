/*
 * Reads and writes "QVR-<code>.lang" packs: lines of "<id> = <text>" with '#' comments and
 * backslash escapes. ReadLanguagePack loads the file and hands the text to ParseLanguagePack. The
 * parser checks each line for valid UTF-8 and control characters before parsing it, and refuses
 * the whole pack at the first bad line with a message naming the file and line.
 * FormatLanguagePackLine writes a line that the parser reads back to the same text.
 */
#include "text/language_pack.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace zp {
namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not well-formed (overlong
// forms, surrogates and values above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // Continuation bytes 0x80–0xBF and lead bytes from 0xF8 reach the final else and give 0.
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned int minimum = 0;
    unsigned int value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, value = lead & 0x07u;
    } else {
        return 0;
    }
    // Bounds are checked before any continuation byte is read, so a sequence cut off by the end of
    // the line is rejected rather than read past.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    // Overlong C0 AF decodes to 0x2F, below the minimum 0x80. ED A0 80 decodes to 0xD800, a
    // surrogate. F4 90 80 80 gives 0x110000, above the limit.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view view) {
    while (!view.empty() && IsBlank(view.front())) view.remove_prefix(1);
    while (!view.empty() && IsBlank(view.back())) view.remove_suffix(1);
    return view;
}

// Undoes the escapes \n \t \\ \s; answers false on any other backslash sequence.
bool Unescape(std::string_view raw, std::string& out, std::string& problem) {
    out.clear();
    // Escapes are read left to right, so the raw text \\n gives a backslash followed by n, not a
    // newline.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (i + 1 == raw.size()) {
            problem = "the text ends with a lone backslash (write \\\\ for one)";
            return false;
        }
        switch (raw[++i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 's': out += ' '; break;
            case '\\': out += '\\'; break;
            default:
                problem = std::string("unknown escape \\") + raw[i] + " (known: \\n \\t \\s \\\\)";
                return false;
        }
    }
    return true;
}

LanguagePack Refuse(const std::string& fileName, std::size_t line, const std::string& problem) {
    LanguagePack pack;
    pack.error = fileName + ", line " + std::to_string(line) + ": " + problem;
    return pack;
}

}  // namespace

std::string LanguagePackFileName(std::string_view code) {
    return "QVR-" + std::string(code) + ".lang";
}

LanguagePack ParseLanguagePack(std::string_view text, const std::string& fileName) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // A byte order mark is skipped only at the very start of the text.
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());

    LanguagePack pack;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // A final newline adds no empty line, because the loop stops once start reaches the end.
    while (start < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Every line is checked, comments and blank lines included, so one bad byte anywhere
        // refuses the pack. Tab is the only control character let through, and a trailing CR is
        // already removed.
        for (std::size_t i = 0; i < line.size();) {
            const std::size_t length = Utf8SequenceLength(line, i);
            if (length == 0) {
                return Refuse(fileName, lineNumber,
                              "not valid UTF-8 at byte " + std::to_string(i + 1) + " of the line");
            }
            if (length == 1 && static_cast<unsigned char>(line[i]) < 0x20 && line[i] != '\t') {
                return Refuse(fileName, lineNumber, "control character in the line");
            }
            i += length;
        }

        const std::string_view content = Trim(line);
        if (content.empty() || content.front() == '#') continue;

        // Only the first '=' splits the line, so the text may itself contain '='.
        const auto equals = content.find('=');
        if (equals == std::string_view::npos) {
            return Refuse(fileName, lineNumber, "expected \"<id> = <text>\", found no '='");
        }
        const std::string_view idText = Trim(content.substr(0, equals));
        int id = 0;
        // from_chars takes no leading '+', and an overflowing number sets an error; both are
        // reported as not decimal. "-3" parses and is then caught by the range check, and "007" is
        // read as 7.
        const auto [end_, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (idText.empty() || error != std::errc() || end_ != idText.data() + idText.size()) {
            return Refuse(fileName, lineNumber,
                          "the id \"" + std::string(idText) + "\" is not a decimal number");
        }
        if (id < kMinPackId || id > kMaxPackId) {
            return Refuse(fileName, lineNumber,
                          "the id " + std::to_string(id) + " is outside 1 ... 65535");
        }
        // A repeated id refuses the whole pack instead of letting one entry win.
        if (pack.strings.Has(id)) {
            return Refuse(fileName, lineNumber,
                          "the id " + std::to_string(id) + " appears a second time");
        }
        std::string value;
        std::string problem;
        // Trimming happens before unescaping, so spaces at either end must be written \s. "5 ="
        // with nothing after it gives an empty text.
        if (!Unescape(Trim(content.substr(equals + 1)), value, problem)) {
            return Refuse(fileName, lineNumber, problem);
        }
        pack.strings.Set(id, std::move(value));
    }
    pack.ok = true;
    return pack;
}

LanguagePack ReadLanguagePack(const std::filesystem::path& file) {
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, gives a pack with no error text,
    // which LoadPack treats as absent rather than refused.
    if (!std::filesystem::exists(file, error)) return {};
    // Messages name the file without its folder.
    const std::string name = file.filename().string();
    if (!std::filesystem::is_regular_file(file, error)) {
        LanguagePack pack;
        pack.error = name + ": not a regular file";
        return pack;
    }
    std::string text;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    bool readError = in == nullptr;
    if (in != nullptr) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
        // A read error refuses the pack even after part of the data was read.
        readError = std::ferror(in) != 0;
        std::fclose(in);
    }
    if (readError) {
        LanguagePack pack;
        pack.error = name + ": cannot be read";
        return pack;
    }
    return ParseLanguagePack(text, name);
}

std::string FormatLanguagePackLine(int id, std::string_view text) {
    std::string line = std::to_string(id) + " = ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Text " Hi " gives "5 = \sHi\sHi"? no: "5 = \sHi\s". A single space is at both ends at
        // once and becomes "\s". Inner spaces stay literal, since parsing trims only the ends.
        const bool edge = i == 0 || i + 1 == text.size();
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\\') {
            line += "\\\\";
        } else if (c == ' ' && edge) {
            line += "\\s";  // a space at either end would be trimmed away
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace zp
