// Taking typed values off the front of a fuzz input, for targets whose reader takes more than
// bytes (sizes, a pixel format). What is left over is the reader's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zp::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : bytes_(data, size) {}

    // Little-endian; missing bytes read as zero.
    uint32_t Take(std::size_t count) {
        uint32_t value = 0;
        for (std::size_t i = 0; i < count && i < 4; ++i) {
            if (at_ < bytes_.size()) value |= static_cast<uint32_t>(bytes_[at_++]) << (8 * i);
        }
        return value;
    }

    std::span<const uint8_t> Rest() const { return bytes_.subspan(at_); }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace zp::fuzz
