// The desktop's mouse settings kept while tracking ("zorvane_mouse.zvd"): any text is either
// refused or gives settings that, written back, read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/mouse_settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace zp;
    const auto settings = ParseMouseSettings(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!settings) return 0;
    const auto again = ParseMouseSettings(FormatMouseSettings(*settings));
    if (!again || *again != *settings) std::abort();
    return 0;
}
