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

// The longest card name the UVC driver gives: 32 bytes with the terminating zero.
inline constexpr std::size_t kCardNameBytes = 31;

// Whether a device answers to an expected friendly name. The UVC driver names a camera
// "<USB product>: <function>" cut to 31 bytes ("USB2.0 VGA WebCam: USB2.0 VGA W"), so besides
// the card name itself this accepts the card name up to any ": ", a full-length card name that
// cuts the expected name (or its ": ") short, and the USB product string. All without regard
// to case; an empty expected name matches only an empty card name.
bool DeviceNameMatches(std::string_view cardName, std::string_view productName, std::string_view expected);

}  // namespace zp
