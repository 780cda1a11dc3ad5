// The video capture devices of the machine as a person choosing a camera needs them: node,
// name, USB ids, the instance identifier the presence check matches, and what each offers at
// the sensor's frame size. Read from sysfs alone, so cameras the user may not open are listed
// too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/v4l2/uvc_stream_formats.h"

namespace zp {

struct ListedCamera {
    std::string node;        // "/dev/video0"
    std::string name;        // the USB product string, else the driver's name for the node
    std::string vendorId;    // "046d", lower case as lsusb shows it
    std::string productId;   // "0825"
    std::string vidPid;      // "VID_046D&PID_0825", as the parameter record holds it
    std::string instanceId;  // "USB\VID_046D&PID_0825\<serial or port>"
    std::vector<UvcFrameSize> sizes;  // from the USB descriptors; empty when they cannot be read
};

// The capture nodes under sysfsRoot/class/video4linux (a camera's metadata nodes left out) that
// belong to a USB device, in node number order.
std::vector<ListedCamera> ListCameras(const std::filesystem::path& sysfsRoot);

// The camera's formats at width x height with their fastest rates, e.g. "YUYV 30 fps, MJPG 60 fps";
// empty when it offers none there.
std::string FormatsAt(const ListedCamera& camera, int32_t width, int32_t height);

// Which listed camera `wanted` names: a device node ("/dev/video2"), a USB id pair "046d:0825"
// (any case) or a list number counted from 1. -1 when none does; -2 when `wanted` is none of
// the three forms.
int32_t FindCamera(const std::vector<ListedCamera>& cameras, const std::string& wanted);

}  // namespace zp
