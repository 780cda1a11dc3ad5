// The lens table ("zorvane_detector.zvd"): any text gives a table of at most five entries, and
// the table written back reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/round_trip.h"
#include "settings/lens_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace zp;
    LensTable table;
    ParseLensTable(std::string_view(reinterpret_cast<const char*>(data), size), table);
    if (table.count < 1 || table.count > kLensTableCapacity) std::abort();
    for (int32_t i = 0; i < table.count; ++i) {
        if (!SelectLens(table, i) || SelectedLens(table) == nullptr) std::abort();
        (void)IsUsableLens(*SelectedLens(table));
    }
    const std::string written = FormatLensTable(table);
    LensTable again;
    ParseLensTable(written, again);
    fuzz::ExpectSameText(written, FormatLensTable(again));
    return 0;
}
