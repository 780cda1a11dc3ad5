/*
 * Finds USB vendor/product ids in device names, lists the cameras other than the sensor once for
 * each id pair, and turns the chosen camera into a sensor identity and a menu label.
 * CamerasOtherThan relies on VidPidOf's upper-case result, so repeated id pairs match with a plain
 * compare. IdentityForCamera and OfferLabel each take one of its offers.
 */
#include "capture/camera_offers.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace zp {

namespace {

bool IsHexAt(const std::string& text, std::size_t at) {
    // Needs four characters from `at`; a name that ends sooner gives false.
    if (at + 4 > text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string Cut(std::string text) {
    if (text.size() > kIdentityTextCapacity) text.resize(kIdentityTextCapacity);
    return text;
}

}  // namespace

std::string VidPidOf(const std::string& displayName) {
    const std::string upper = UpperAscii(displayName);
    // Searching goes on past a "VID_" without the full pattern, so "VID_X, VID_046D&PID_0825"
    // still yields the second one.
    for (std::size_t at = upper.find("VID_"); at != std::string::npos; at = upper.find("VID_", at + 1)) {
        // "VID_xxxx&PID_yyyy": 17 characters.
        if (IsHexAt(upper, at + 4) && upper.compare(at + 8, 5, "&PID_") == 0 && IsHexAt(upper, at + 13)) {
            return upper.substr(at, 17);
        }
    }
    return {};
}

std::vector<CameraOffer> CamerasOtherThan(const std::vector<VideoDeviceInfo>& devices, const std::string& vidPid) {
    std::vector<CameraOffer> offers;
    for (const VideoDeviceInfo& info : devices) {
        const std::string ids = VidPidOf(info.displayName);
        // Devices without ids are skipped; an empty vidPid excludes none.
        if (ids.empty() || (!vidPid.empty() && EqualsNoCase(ids, vidPid))) continue;
        const bool listed = std::any_of(offers.begin(), offers.end(), [&](const CameraOffer& o) { return o.vidPid == ids; });
        if (listed) continue;
        // The first device seen for an id pair supplies its path and name, the product string
        // before the driver's name.
        offers.push_back({ids, info.productName.empty() ? info.friendlyName : info.productName, info.path});
    }
    return offers;
}

SensorIdentity IdentityForCamera(const CameraOffer& camera, const SensorIdentity& previous) {
    // Starting from previous keeps every field other than the two set here.
    SensorIdentity identity = previous;
    identity.vidPid = Cut(camera.vidPid);
    // The record refuses an empty text; a camera without a name goes by its ids.
    identity.userName = Cut(camera.name.empty() ? camera.vidPid : camera.name);
    return identity;
}

std::string OfferLabel(const CameraOffer& camera) {
    // A nameless camera shows as "Camera (VID_...)".
    std::string label = camera.name.empty() ? std::string("Camera") : camera.name;
    label += " (" + camera.vidPid;
    if (!camera.path.empty()) label += ", " + camera.path;
    return label + ")";
}

}  // namespace zp
