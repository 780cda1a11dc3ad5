#include "settings/lens_table.h"

#include <array>
#include <charconv>

#include "settings/atomic_file.h"
#include "settings/text_scan.h"

namespace zp {
namespace {

constexpr std::array<char, 12> kKeys = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
constexpr char kRefinedMark = '\t';

std::array<float*, 12> FieldsInKeyOrder(LensRecord& lens) {
    return {&lens.fx, &lens.fy, &lens.cx, &lens.cy, &lens.k1, &lens.k2,
            &lens.p1, &lens.p2, &lens.offsetA.x, &lens.offsetA.y, &lens.offsetB.x, &lens.offsetB.y};
}

// One line "A=%g\tB=%g...\tL=%g\n" up to its last value; false when the scan stopped at a
// character that does not fit (the fields before it keep their new values).
bool ScanLensLine(TextScanner& scan, LensRecord& lens) {
    const auto fields = FieldsInKeyOrder(lens);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (i > 0) scan.SkipSpace();
        if (!scan.Literal(kKeys[i]) || !scan.Literal('=') || !scan.Number(*fields[i])) return false;
    }
    return true;
}

// After a line's last value: the refinement's mark, one tab and the line's end.
bool RefinedMarkAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || text[pos] != kRefinedMark) return false;
    const std::string_view rest = text.substr(pos + 1);
    return rest.empty() || rest.front() == '\n' || rest.starts_with("\r\n");
}

void AppendG(std::string& out, float value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      static_cast<double>(value), std::chars_format::general, 6);
    out.append(buffer.data(), result.ptr);
}

}  // namespace

bool IsUsableLens(const LensRecord& lens) {
    return lens.fx != 0.0f && lens.fy != 0.0f && lens.cx != 0.0f && lens.cy != 0.0f;
}

void ParseLensTable(std::string_view text, LensTable& table) {
    table = LensTable{};
    TextScanner scan(text);
    // An empty text still makes one (all-zero) entry: the table always has a line to look at.
    do {
        const auto slot = static_cast<std::size_t>(table.count);
        ++table.count;
        // A line that does not fit ends the table: scanning on from the same character would
        // never move forward.
        if (!ScanLensLine(scan, table.entries[slot])) {
            if (!scan.AtEnd()) break;
            continue;
        }
        table.refined[slot] = RefinedMarkAt(text, scan.Position());
        scan.SkipSpace();
    } while (!scan.AtEnd() && table.count < kLensTableCapacity);
}

bool ReadLensTable(const std::filesystem::path& file, LensTable& table) {
    const auto text = ReadTextFile(file);
    if (!text) return false;
    ParseLensTable(*text, table);
    return table.count > 0;
}

bool IsRefinedLine(const LensTable& table, int32_t index) {
    return index >= 0 && index < table.count && index < kLensTableCapacity &&
           table.refined[static_cast<std::size_t>(index)];
}

std::string FormatLensTable(const LensTable& table) {
    std::string out;
    for (int32_t i = 0; i < table.count && i < kLensTableCapacity; ++i) {
        LensRecord lens = table.entries[static_cast<std::size_t>(i)];
        const auto fields = FieldsInKeyOrder(lens);
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            if (k > 0) out.push_back('\t');
            out.push_back(kKeys[k]);
            out.push_back('=');
            AppendG(out, *fields[k]);
        }
        if (table.refined[static_cast<std::size_t>(i)]) out.push_back(kRefinedMark);
        out.push_back('\n');
    }
    return out;
}

bool WriteLensTable(const std::filesystem::path& file, const LensTable& table) {
    const std::string text = FormatLensTable(table);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    return AtomicWriteFile(file, std::span<const uint8_t>(data, text.size())) == AtomicWriteResult::Ok;
}

bool SelectLens(LensTable& table, int32_t index) {
    if (index < 0 || index >= table.count || index >= kLensTableCapacity) return false;
    table.selected = index;
    return true;
}

const LensRecord* SelectedLens(const LensTable& table) {
    if (table.selected < 0 || table.selected >= table.count || table.selected >= kLensTableCapacity) {
        return nullptr;
    }
    return &table.entries[static_cast<std::size_t>(table.selected)];
}

}  // namespace zp
