// A cursor over file text that matches scanf-like line forms without depending on the locale:
// literal characters must match exactly, a blank in the form matches any run of white space
// (also none), and numbers are read as "%g" reads them.
#pragma once

#include <cstddef>
#include <string_view>

namespace zp {

class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}

    // Skips any run of white space (also none).
    void SkipSpace();
    // Consumes `c` when it is the next character.
    bool Literal(char c);
    // Skips white space, then reads the longest number at the cursor into `value`; false (value
    // unchanged) when none is there.
    bool Number(float& value);

    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace zp
