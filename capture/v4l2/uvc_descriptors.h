// Finding the sensor's vendor extension unit in the USB descriptors the kernel exposes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zp {

// A GUID in the byte order USB descriptors store it (first three fields little-endian).
using UsbGuid = std::array<uint8_t, 16>;

// {3F1E6B2A-9D47-4C05-B8E3-52A0D7C19E64}: the sensor's own control set.
UsbGuid SensorExtensionGuid();

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" into descriptor byte order.
std::optional<UsbGuid> ParseGuid(std::string_view text);

// The unit id of the first extension unit with that GUID inside a video control interface of
// a raw descriptor dump (sysfs "descriptors"); nullopt when there is none. Truncated or
// malformed descriptors end the walk.
std::optional<uint8_t> FindExtensionUnit(std::string_view descriptors, const UsbGuid& guid);

}  // namespace zp
