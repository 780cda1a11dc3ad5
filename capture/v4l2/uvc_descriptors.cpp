/*
 * Turns a braced GUID text into the byte order USB descriptors store, and walks a raw descriptor
 * dump to find the unit id of a matching extension unit. Each descriptor begins with its length
 * and type bytes. The walk steps by that length and remembers whether the latest interface
 * descriptor was a video control one. Only extension units inside such an interface have their
 * GUID compared.
 */
#include "capture/v4l2/uvc_descriptors.h"

#include <algorithm>

namespace zp {

namespace {

constexpr uint8_t kInterfaceDescriptor = 0x04;
constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControlSubclass = 0x01;
constexpr uint8_t kExtensionUnitSubtype = 0x06;
constexpr std::size_t kExtensionUnitMinLength = 24;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Accepts exactly 38 characters: braces around 32 hex digits read in pairs, with dashes allowed
// only at positions 9, 14, 19 and 24. Any other character, a digit pair split by a dash or the
// brace, or a count other than 16 bytes gives nullopt.
std::optional<UsbGuid> ParseGuid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') {
        return std::nullopt;
    }
    std::array<uint8_t, 16> plain{};  // in written order
    std::size_t out = 0;
    for (std::size_t i = 1; i + 1 < text.size();) {
        if (text[i] == '-') {
            if (i != 9 && i != 14 && i != 19 && i != 24) return std::nullopt;
            ++i;
            continue;
        }
        const int high = HexValue(text[i]);
        const int low = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        if (high < 0 || low < 0 || out >= plain.size()) return std::nullopt;
        plain[out++] = static_cast<uint8_t>(high * 16 + low);
        i += 2;
    }
    if (out != plain.size()) return std::nullopt;
    UsbGuid guid = plain;
    // Reverses the first three fields into little-endian. For example "{01020304-0506-0708-...}"
    // yields 04 03 02 01 06 05 08 07, followed by the last eight bytes as written.
    std::reverse(guid.begin(), guid.begin() + 4);
    std::reverse(guid.begin() + 4, guid.begin() + 6);
    std::reverse(guid.begin() + 6, guid.begin() + 8);
    return guid;
}

// Dereferenced unchecked, so the literal must keep the braced 38-character form ParseGuid accepts.
UsbGuid SensorExtensionGuid() { return *ParseGuid("{3F1E6B2A-9D47-4C05-B8E3-52A0D7C19E64}"); }

std::optional<uint8_t> FindExtensionUnit(std::string_view descriptors, const UsbGuid& guid) {
    bool inVideoControl = false;
    std::size_t at = 0;
    while (at + 2 <= descriptors.size()) {
        const auto length = static_cast<uint8_t>(descriptors[at]);
        const auto type = static_cast<uint8_t>(descriptors[at + 1]);
        // A length below 2 would never move at forward (0 loops forever). A length running past
        // the end means a truncated dump. Either one stops the walk.
        if (length < 2 || at + length > descriptors.size()) {
            break;
        }
        const auto byte = [&](std::size_t offset) { return static_cast<uint8_t>(descriptors[at + offset]); };
        // Byte 5 is the interface class and byte 6 its subclass. Every interface descriptor resets
        // the flag, so units after a non-video interface are ignored.
        if (type == kInterfaceDescriptor && length >= 9) {
            inVideoControl = byte(5) == kVideoClass && byte(6) == kVideoControlSubclass;
        } else if (inVideoControl && type == kClassSpecificInterface && length >= kExtensionUnitMinLength &&
                   byte(2) == kExtensionUnitSubtype) {
            // The GUID sits at offsets 4 to 19 and the unit id at offset 3. The minimum length
            // keeps both inside this descriptor.
            if (std::equal(guid.begin(), guid.end(), descriptors.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
                return byte(3);
            }
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace zp
