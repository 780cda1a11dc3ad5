// The text of the Retry/Cancel box for a camera another program holds, in the language in use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/device_holders.h"

namespace zp {

// String ids of the box's text.
inline constexpr int32_t kTextCameraBusyUnknown = 21322;  // "%s": the device; no holder found
inline constexpr int32_t kTextCameraBusyOne = 21323;      // "%s" device, "%s" the one holder
inline constexpr int32_t kTextCameraBusySeveral = 21324;  // "%s" device, "%s" the holders
inline constexpr int32_t kTextCameraHolder = 21325;       // "%s" command name, "%s" process number
inline constexpr int32_t kTextListLastJoin = 21326;       // the word before the last holder

// "The camera /dev/video0 is in use by zoom (process 4711). Close that program, then choose
// Retry." with every holder named, from the texts `text` gives for the ids above.
std::string BusyCameraText(const std::string& devicePath, const std::vector<DeviceHolder>& holders,
                           const std::function<std::string(int32_t)>& text);

}  // namespace zp
