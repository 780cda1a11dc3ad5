/*
 * Converts between the fixed-capacity UTF-16 fields of the data files and UTF-8 strings. Reading
 * stops at the first zero and pairs surrogates into code points, putting U+FFFD in place of lone
 * halves, then encodes each code point as UTF-8. Writing checks the UTF-8 strictly and splits code
 * points above U+FFFF into surrogate pairs. Only then does it clear and fill the field, so a
 * rejected text leaves the field as it was.
 */
#include "settings/wide_text.h"

#include <algorithm>
#include <cstdint>

namespace zp {
namespace {

// The byte count follows the code point's size; for example, U+00E9 gives 0xC3 0xA9, from 0xC0 | 3
// and 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::size_t WideLength(std::span<const char16_t> text) {
    return static_cast<std::size_t>(std::find(text.begin(), text.end(), u'\0') - text.begin());
}

std::string WideToUtf8(std::span<const char16_t> text) {
    const std::size_t length = WideLength(text);
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(text[i + 1])) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // The lead needs all its continuation bytes inside the input; a lone 0xC3 as the last byte
        // leaves size - i = 1, which is not more than extra = 1.
        if (utf8.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;  // cut short
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogate code points and values past Unicode are not UTF-8.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: the high half is 0xD800 + 0x3D = 0xD83D and the low half
            // 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

bool SetWideText(std::span<char16_t> field, std::string_view utf8) {
    const auto text = Utf8ToUtf16(utf8);
    // The terminator needs one more slot, so a 256-slot field takes at most 255 UTF-16 units.
    if (!text || text->size() + 1 > field.size()) return false;
    // An embedded zero would end the text early on reading, so such a text is refused.
    if (text->find(u'\0') != std::u16string::npos) return false;
    // Clearing first leaves only zeros after the terminator, so nothing of an older, longer text
    // remains.
    std::fill(field.begin(), field.end(), u'\0');
    std::copy(text->begin(), text->end(), field.begin());
    return true;
}

}  // namespace zp
