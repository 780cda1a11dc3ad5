// The V4L2 controls behind the program's camera controls, and which of a camera's controls are
// kept as found.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <optional>

#include "capture/device_backend.h"

namespace zp {

struct ControlMapping {
    uint32_t cid = 0;
    uint32_t autoCid = 0;  // switched off before a manual value is written
};

// The V4L2 control of id; none for the controls V4L2 has no counterpart of.
std::optional<ControlMapping> MappingOf(ControlId id);

// A control whose value is kept when the camera is found and written back when the program lets
// it go: a plain value of the image or camera class that can be both read and written.
bool KeptAsFound(const v4l2_query_ext_ctrl& query);

}  // namespace zp
