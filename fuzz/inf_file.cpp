// INF files of driver packages, in any of the encodings the reader accepts (UTF-16LE with its
// byte order mark, UTF-8, 8-bit): any bytes give sections of lines.
#include <cstdint>
#include <string_view>

#include "capture/inf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const zp::InfFile inf = zp::InfFile::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    // The sections the driver setup looks up.
    for (const char* name : {"Version", "Manufacturer", "Strings", "SourceDisksFiles"}) {
        if (const auto* lines = inf.Section(name)) {
            for (const std::string& line : *lines) (void)line.size();
        }
    }
    return 0;
}
