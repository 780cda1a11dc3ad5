/*
 * Reads INF-style text into sections of normalised value lines. Load reads the whole file,
 * FromBytes chooses the encoding by byte-order mark, and Parse works in two passes. The first pass
 * joins continued lines, cuts comments and keeps each line inside a section with the position of
 * its '='. The second collects the [Strings] entries and stores every line as its comma-joined
 * value fields with %name% tokens replaced. Section and string names are kept in lower case, and
 * keys are dropped from the stored lines.
 */
#include "capture/inf_file.h"

#include <fstream>

#include "capture/sensor_identity.h"

namespace zp {

namespace {

// Returns empty when the text is only blanks.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The byte count depends on the code: one below 0x80, two below 0x800, three below 0x10000, four
// otherwise. For example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string DecodeUtf16Le(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Two bytes form one little-endian unit, so 41 00 gives 0x41. A trailing odd byte is
        // ignored.
        uint32_t unit = static_cast<uint8_t>(bytes[i]) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8);
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x1F600. An unpaired
        // surrogate is written as its own three-byte form.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const uint32_t low = static_cast<uint8_t>(bytes[i + 2]) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 3])) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, unit);
    }
    return out;
}

// Splits at commas outside quotes; each field trimmed and unquoted ("" inside quotes is one ").
std::vector<std::string> SplitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    bool afterQuote = false;  // blanks after a closing quote are not part of the field
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else {
                // Blanks before an opening quote are dropped; other text before the quote is kept.
                if (!quoted && !wasQuoted && Trim(field).empty()) field.clear();
                quoted = !quoted;
                wasQuoted = true;
                afterQuote = !quoted;
            }
            continue;
        }
        if (c == ',' && !quoted) {
            // A field that had quotes keeps its inner blanks, and others are trimmed: `a , " b "`
            // gives "a" and " b ".
            fields.push_back(wasQuoted ? field : Trim(field));
            field.clear();
            wasQuoted = false;
            afterQuote = false;
            continue;
        }
        // Blanks after a closing quote are skipped, but text after them is appended to the field.
        if (afterQuote && (c == ' ' || c == '\t' || c == '\r')) continue;
        afterQuote = false;
        field.push_back(c);
    }
    fields.push_back(wasQuoted ? field : Trim(field));
    return fields;
}

// Cuts a comment (';' outside quotes) and finds the '=' that ends the key, outside quotes.
std::string StripComment(std::string_view line, std::size_t& equals) {
    equals = std::string::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        // A ';' inside quotes is text. Quotes simply toggle, so "" toggles twice.
        if (!quoted && line[i] == ';') return std::string(line.substr(0, i));
        // Only the first '=' outside quotes ends the key; later ones belong to the value.
        if (!quoted && line[i] == '=' && equals == std::string::npos) equals = i;
    }
    return std::string(line);
}

std::string Substitute(const std::string& text, const std::map<std::string, std::string>& strings) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A lone '%' with no closing one is copied with the rest of the text.
        const auto end = text.find('%', i + 1);
        if (end == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        if (end == i + 1) {
            out.push_back('%');  // "%%"
        } else {
            // Names are looked up in lower case. An unknown token such as "%Mfg%" stays as
            // written.
            const auto found = strings.find(LowerAscii(text.substr(i + 1, end - i - 1)));
            out += found != strings.end() ? found->second : text.substr(i, end - i + 1);
        }
        // Moves to the closing '%' so scanning resumes after it.
        i = end;
    }
    return out;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::string& contents) {
    // Opening at the end lets tellg give the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    contents.assign(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(contents.data(), size);
    // A short read fails instead of giving a truncated file.
    return static_cast<std::streamoff>(in.gcount()) == size;
}

std::optional<InfFile> InfFile::Load(const std::filesystem::path& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return std::nullopt;
    return FromBytes(bytes);
}

InfFile InfFile::FromBytes(std::string_view bytes) {
    // FF FE marks UTF-16LE, which is decoded to UTF-8. The UTF-8 mark EF BB BF is only dropped,
    // and any other text is parsed as it is.
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
        return Parse(DecodeUtf16Le(bytes.substr(2)));
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) return Parse(bytes.substr(3));
    return Parse(bytes);
}

InfFile InfFile::Parse(std::string_view text) {
    struct RawLine {
        std::string section;
        std::string line;
        std::size_t equals;
    };
    std::vector<RawLine> raw;
    std::string current;
    bool inSection = false;
    std::string pending;  // a line continued with a trailing backslash
    std::size_t start = 0;
    // The "<=" still yields a last line when the text is empty or lacks a final newline; the
    // breaks at end == size stop after that line.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string physical(text.substr(start, end - start));
        start = end + 1;
        // This position is not used; the '=' is found again on the joined line below.
        std::size_t equals = 0;
        std::string line = StripComment(physical, equals);
        std::string trimmed = Trim(line);
        // A trailing backslash joins the next line. Both pieces are trimmed, so "a,\" and "  b"
        // become "a,b".
        if (!trimmed.empty() && trimmed.back() == '\\') {
            pending += trimmed.substr(0, trimmed.size() - 1);
            // At the end of the text, a pending continuation is used instead of waiting for
            // another line.
            if (start > text.size()) trimmed.clear();
            else continue;
        }
        if (!pending.empty()) {
            trimmed = pending + trimmed;
            pending.clear();
        }
        if (trimmed.empty()) {
            if (end == text.size()) break;
            continue;
        }
        if (trimmed.front() == '[') {
            const auto close = trimmed.find(']');
            // Without ']' the rest of the line is the name.
            current = LowerAscii(Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            inSection = true;
        } else if (inSection) {
            std::size_t eq = 0;
            // Comments are already cut; this only finds the '=' on the joined line.
            StripComment(trimmed, eq);
            raw.push_back({current, trimmed, eq});
        }
        if (end == text.size()) break;
    }

    InfFile inf;
    std::map<std::string, std::string> strings;
    for (const RawLine& line : raw) {
        if (line.section == "strings" && line.equals != std::string::npos) {
            const auto fields = SplitFields(std::string_view(line.line).substr(line.equals + 1));
            // A string's value is its first field, unquoted. A later duplicate key overwrites an
            // earlier one.
            strings[LowerAscii(Trim(line.line.substr(0, line.equals)))] = fields.empty() ? std::string() : fields.front();
        }
    }
    // Lines of every section, [Strings] included, are stored. A line without '=' keeps all its
    // text as values.
    for (const RawLine& line : raw) {
        const std::string_view values =
            line.equals == std::string::npos ? std::string_view(line.line) : std::string_view(line.line).substr(line.equals + 1);
        std::string compact;
        const auto fields = SplitFields(values);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) compact.push_back(',');
            compact += Substitute(fields[i], strings);
        }
        // For example, `a = " x ", %n%` with string n = y is stored as " x ,y".
        inf.sections_[line.section].push_back(compact);
    }
    // Sections that exist without lines are still sections.
    return inf;
}

const std::vector<std::string>* InfFile::Section(std::string_view name) const {
    // Looked up in lower case, as Parse stores the names; null when nothing was stored under the
    // name.
    const auto found = sections_.find(LowerAscii(name));
    return found == sections_.end() ? nullptr : &found->second;
}

}  // namespace zp
