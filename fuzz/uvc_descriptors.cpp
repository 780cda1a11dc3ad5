// The USB descriptor dump the kernel exposes for the sensor (sysfs "descriptors"): any bytes
// either name an extension unit or none, and the walk never reads past the dump.
#include <cstdint>
#include <string_view>

#include "capture/v4l2/uvc_descriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view dump(reinterpret_cast<const char*>(data), size);
    (void)zp::FindExtensionUnit(dump, zp::SensorExtensionGuid());
    // The GUID text comes from the INF of the driver package.
    (void)zp::ParseGuid(dump.substr(0, 40));
    return 0;
}
