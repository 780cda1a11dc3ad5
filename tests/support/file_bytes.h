// Whole-file reads and writes, and little-endian field access, for building expected file contents by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zp::test {

// A file that cannot be opened inserts nothing and gives an empty string.
inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    const std::string text = ReadText(file);
    return {text.begin(), text.end()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    // An existing file is truncated, so the bytes replace its whole contents.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Names in the folder, for checking that no temporary file was left behind.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // Throws when the folder is missing; the order of the names is the directory's, not sorted.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Writes least significant byte first; at() throws std::out_of_range when the four bytes do not
// fit, so the vector must already be long enough. The value 0x01020304 at offset 0 gives 04 03 02
// 01, and -1 gives FF FF FF FF.
inline void PutI32(std::vector<uint8_t>& bytes, std::size_t offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.at(offset + static_cast<std::size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// The float's bit pattern is stored unchanged: 1.0f is 0x3F800000 and lands as 00 00 80 3F.
inline void PutF32(std::vector<uint8_t>& bytes, std::size_t offset, float value) {
    uint32_t v = 0;
    static_assert(sizeof v == sizeof value);
    std::memcpy(&v, &value, sizeof v);
    PutI32(bytes, offset, static_cast<int32_t>(v));
}

inline void PutU16(std::vector<uint8_t>& bytes, std::size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

// The inverse of PutI32: bytes FF FF FF FF read back as -1 through the unsigned to signed
// conversion.
inline int32_t GetI32(const std::vector<uint8_t>& bytes, std::size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes.at(offset + static_cast<std::size_t>(i))) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace zp::test
