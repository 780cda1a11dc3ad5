// Filling the numbers into a status text. The templates come from language packs, so they are
// never handed to printf: only "%d" with an optional width ("%2d") takes the next number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zp {

// Each "%d" or "%<width>d" (width 1-2 digits, right-aligned with spaces) takes the next number,
// "%%" becomes "%"; every other "%" stays as it is, and a "%d" without a number left is empty.
std::string FillNumbers(std::string_view pattern, const std::vector<int>& numbers);

}  // namespace zp
