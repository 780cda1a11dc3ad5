// Little-endian cursor over a fixed byte buffer, for the record codecs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zp {

// Each call advances Position from zero by the value's width, so the buffer must hold every value
// written.
class ByteWriter {
public:
    explicit ByteWriter(std::span<uint8_t> bytes) : bytes_(bytes) {}

    // The low byte comes first: 0x1234 is stored as 34 12.
    void U16(uint16_t v) {
        bytes_[pos_++] = static_cast<uint8_t>(v);
        bytes_[pos_++] = static_cast<uint8_t>(v >> 8);
    }
    void U32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes_[pos_++] = static_cast<uint8_t>(v >> shift);
    }
    // A negative value keeps its two's-complement bits, so -1 is stored as FF FF FF FF.
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // bit_cast keeps the float's exact bits, NaN payloads included.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Bytes(std::span<const uint8_t> data) {
        for (uint8_t b : data) bytes_[pos_++] = b;
    }
    std::size_t Position() const { return pos_; }

private:
    std::span<uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Values must be read back in the order and widths they were written, and enough bytes must remain
// for each read.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint16_t U16() {
        // Both bytes are promoted to int before the shift, so the high byte keeps all its bits.
        const auto v = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) v |= static_cast<uint32_t>(bytes_[pos_++]) << shift;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    void Bytes(std::span<uint8_t> out) {
        for (uint8_t& b : out) b = bytes_[pos_++];
    }
    std::size_t Position() const { return pos_; }

private:
    std::span<const uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace zp
