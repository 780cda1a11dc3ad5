// The screen correction ("zorvane_screen.zvd"): any text gives ten values, and the correction
// written back reads back unchanged.
#include <cstdint>
#include <string_view>

#include "fuzz/round_trip.h"
#include "settings/screen_correction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace zp;
    const ScreenCorrection correction =
        ParseScreenCorrection(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = FormatScreenCorrection(correction);
    fuzz::ExpectSameText(written, FormatScreenCorrection(ParseScreenCorrection(written)));
    return 0;
}
