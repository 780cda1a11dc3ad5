/*
 * Fills the busy-camera templates from `text`: the device path alone when no holder is known, else
 * the path and a joined list of name-and-process-number phrases.
 */
#include "app/camera_busy_text.h"

#include "text/message_forms.h"

namespace zp {

std::string BusyCameraText(const std::string& devicePath, const std::vector<DeviceHolder>& holders,
                           const std::function<std::string(int32_t)>& text) {
    if (holders.empty()) return FillTemplate(text(kTextCameraBusyUnknown), {devicePath});
    std::string names;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        // With three holders this gives "A, B <join word> C": commas between the first ones, and
        // the join word before the last.
        if (i > 0) names += i + 1 == holders.size() ? " " + text(kTextListLastJoin) + " " : ", ";
        names += FillTemplate(text(kTextCameraHolder), {holders[i].name, std::to_string(holders[i].pid)});
    }
    return FillTemplate(text(holders.size() == 1 ? kTextCameraBusyOne : kTextCameraBusySeveral), {devicePath, names});
}

}  // namespace zp
