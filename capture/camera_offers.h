// The cameras start-up can offer in place of a sensor that is not plugged in, and the identity
// the parameter record takes for the one chosen.
#pragma once

#include <string>
#include <vector>

#include "capture/device_backend.h"
#include "capture/sensor_identity.h"

namespace zp {

struct CameraOffer {
    std::string vidPid;  // "VID_046D&PID_0825", as the parameter record holds it
    std::string name;    // the USB product string, else the name the driver gives
    std::string path;    // the backend's address, e.g. "/dev/video0"
};

// The "VID_xxxx&PID_yyyy" text a device's display name carries, upper case; empty when none.
std::string VidPidOf(const std::string& displayName);

// Video capture devices with USB ids other than `vidPid` (compared without case), one for each
// USB id pair, in the backend's order.
std::vector<CameraOffer> CamerasOtherThan(const std::vector<VideoDeviceInfo>& devices, const std::string& vidPid);

// The identity that makes start-up take this camera as the sensor: its VID/PID text and its name
// as the user name; the default name is kept. Texts are cut to the record's capacity.
SensorIdentity IdentityForCamera(const CameraOffer& camera, const SensorIdentity& previous);

// "Name (VID_046D&PID_0825, /dev/video0)".
std::string OfferLabel(const CameraOffer& camera);

}  // namespace zp
