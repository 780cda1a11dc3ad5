// Qt keys as the classic virtual-key values the window procedure reads.
#pragma once

#include <cstdint>

namespace zp {

// 0 for a key without a virtual-key value of interest.
std::uint32_t VirtualKeyOf(int qtKey);

}  // namespace zp
