// Fixed-capacity UTF-16 texts as the data files hold them: the text, a terminating zero inside
// the field, and whatever follows it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zp {

template <std::size_t N>
using WideText = std::array<char16_t, N>;

// Characters before the first zero (all of them when there is none).
std::size_t WideLength(std::span<const char16_t> text);

// UTF-8 of the characters before the first zero; unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::span<const char16_t> text);

// UTF-16 of a UTF-8 text; nullopt when the input is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8);

// Stores a UTF-8 text with its terminating zero and clears the rest of the field. False, and
// the field untouched, when the text is not valid UTF-8 or does not fit with its terminator.
bool SetWideText(std::span<char16_t> field, std::string_view utf8);

template <std::size_t N>
std::string ToUtf8(const WideText<N>& text) { return WideToUtf8(std::span<const char16_t>(text)); }

template <std::size_t N>
WideText<N> MakeWideText(std::string_view utf8) {
    WideText<N> text{};
    SetWideText(text, utf8);
    return text;
}

}  // namespace zp
