/*
 * Expands the "%d" placeholders of language-pack status texts with a hand-written scanner, so the
 * template's other characters are never read as format directives.
 */
#include "ui/screens/screen_text.h"

#include <cctype>
#include <cstddef>

namespace zp {

std::string FillNumbers(std::string_view pattern, const std::vector<int>& numbers) {
    std::string out;
    out.reserve(pattern.size() + 8);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // A "%" at the very end has no directive after it and is copied as it is.
        if (c != '%' || i + 1 >= pattern.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        if (pattern[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // "%", up to two width digits, then "d".
        std::size_t j = i + 1;
        int width = 0;
        // At most two digits are read. "%123d" reads width 12, then finds '3' instead of 'd', so
        // the "%" and the rest are copied literally.
        while (j < pattern.size() && j < i + 3 && std::isdigit(static_cast<unsigned char>(pattern[j])) != 0) {
            width = width * 10 + (pattern[j] - '0');
            ++j;
        }
        if (j >= pattern.size() || pattern[j] != 'd') {
            out.push_back('%');
            ++i;
            continue;
        }
        if (next < numbers.size()) {
            std::string digits = std::to_string(numbers[next]);
            // Padding only ever widens: "%3d" with 7 gives "  7", while 1234 with "%2d" stays
            // "1234".
            if (static_cast<int>(digits.size()) < width) {
                digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
            }
            out += digits;
        }
        // The number index advances even when no number is left, so every later placeholder also
        // comes out empty.
        ++next;
        i = j + 1;
    }
    return out;
}

}  // namespace zp
