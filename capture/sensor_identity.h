// The three texts that recognise the sensor, and the way they are compared.
#pragma once

#include <string>
#include <string_view>

namespace zp {

// Each text holds at most 259 characters, like the record field it comes from.
inline constexpr std::size_t kIdentityTextCapacity = 259;

struct SensorIdentity {
    std::string vidPid = "VID_05E1&PID_0500";   // must occur inside the device's display name
    std::string userName = "USB2.0 VGA WebCam"; // friendly name of a correctly installed sensor
    std::string defaultName = "Zorvane";        // friendly name under a different installation
};

// Case-insensitive (A-Z only, as in the default locale) substring and whole-text tests on
// texts cut to the identity capacity.
bool ContainsNoCase(std::string_view text, std::string_view part);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

}  // namespace zp
