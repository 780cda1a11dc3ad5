/*
 * Implements TextScanner as a position into a string_view. Each call advances the position only
 * past what it matched, so a failed Literal leaves the cursor where it was and callers can try the
 * next form at that place.
 */
#include "settings/text_scan.h"

#include <charconv>
#include <system_error>

namespace zp {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

void TextScanner::SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
}

bool TextScanner::Literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
        ++pos_;
        return true;
    }
    return false;
}

bool TextScanner::Number(float& value) {
    SkipSpace();
    std::size_t start = pos_;
    bool negative = false;
    if (start < text_.size() && (text_[start] == '+' || text_[start] == '-')) {
        negative = text_[start] == '-';
        ++start;
        // A second sign is refused; otherwise "--5" would reach from_chars as "-5" and be negated
        // back to 5.
        if (start < text_.size() && (text_[start] == '+' || text_[start] == '-')) return false;
    }
    // from_chars takes no sign of its own beyond '-', so the sign is applied here.
    const char* first = text_.data() + start;
    const char* last = text_.data() + text_.size();
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (end == first) return false;
    // The cursor moves past an out-of-range number even though false is returned, so it is not
    // scanned again.
    pos_ = static_cast<std::size_t>(end - text_.data());
    if (error == std::errc::result_out_of_range) return false;
    value = negative ? -parsed : parsed;
    return true;
}

}  // namespace zp
