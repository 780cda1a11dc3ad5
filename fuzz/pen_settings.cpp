// The pen settings ("zorvane_pen.zvd"): any text gives settings within their ranges, and the
// settings written back read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/pen_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace zp;
    const PenSettings settings = ParsePenSettings(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool inRange = settings.tipButton >= 0 && settings.tipButton <= 1 && settings.pressFrames >= 1 &&
                         settings.pressFrames <= 30 && settings.releaseFrames >= 1 &&
                         settings.releaseFrames <= 30 && settings.rightClickMs >= 0 &&
                         settings.rightClickMs <= 10000;
    if (!inRange) std::abort();
    if (ParsePenSettings(FormatPenSettings(settings)) != settings) std::abort();
    return 0;
}
