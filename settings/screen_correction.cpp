/*
 * Reads, writes and builds defaults for the screen correction kept as ten "key= value" text lines.
 * StoredFields pairs each key of kKeys with the correction field at the same index, so parsing and
 * formatting walk the same order and never touch spare. Loading reads the file, or builds defaults
 * from the screen size and writes them when the file is absent.
 */
#include "settings/screen_correction.h"

#include <array>
#include <charconv>
#include <system_error>

#include "settings/atomic_file.h"
#include "settings/text_scan.h"

namespace zp {
namespace {

// Key i names element i of StoredFields, so both lists must keep the same order and length.
constexpr std::array<char, 10> kKeys = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 'a'};

// A template so that a const correction yields pointers to const and a mutable one yields writable
// pointers.
template <typename Correction>
auto StoredFields(Correction& c) {
    return std::array{&c.fx, &c.fy, &c.cx, &c.cy, &c.k1, &c.k2, &c.p1, &c.p2, &c.ox, &c.oy};
}

}  // namespace

ScreenCorrection DefaultScreenCorrection(int screenWidth, int screenHeight) {
    ScreenCorrection c;
    // Integer halving: a 1365 x 768 screen gives fx = cx = 682 and fy = cy = 384.
    c.fx = c.cx = static_cast<float>(screenWidth / 2);
    c.fy = c.cy = static_cast<float>(screenHeight / 2);
    return c;
}

ScreenCorrection ParseScreenCorrection(std::string_view text) {
    // Each line is scanned where the previous scan stopped, as "k= %g\n" would be; a line that
    // does not fit leaves its value 0 and the following keys try the same place.
    ScreenCorrection c;
    TextScanner scan(text);
    const auto fields = StoredFields(c);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        // When the key matched but '=' did not, the key character stays consumed and the next key
        // is tried after it.
        if (!scan.Literal(kKeys[i]) || !scan.Literal('=')) continue;
        scan.SkipSpace();
        float value = 0.0f;
        if (!scan.Number(value)) continue;
        *fields[i] = value;
        scan.SkipSpace();
    }
    return c;
}

std::string FormatScreenCorrection(const ScreenCorrection& correction) {
    std::string out;
    const auto fields = StoredFields(correction);
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        out.push_back(kKeys[i]);
        out += "= ";
        std::array<char, 32> buffer{};
        // Thirty-two characters hold any float in general form with six significant digits, so
        // result.ptr always marks a complete number.
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                          static_cast<double>(*fields[i]),
                                          std::chars_format::general, 6);
        out.append(buffer.data(), result.ptr);
        out.push_back('\n');
    }
    return out;
}

bool ReadScreenCorrection(const std::filesystem::path& file, ScreenCorrection& correction) {
    const auto text = ReadTextFile(file);
    if (!text) return false;
    correction = ParseScreenCorrection(*text);
    return true;
}

bool WriteScreenCorrection(const std::filesystem::path& file, const ScreenCorrection& correction) {
    const std::string text = FormatScreenCorrection(correction);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    return AtomicWriteFile(file, std::span<const uint8_t>(data, text.size())) == AtomicWriteResult::Ok;
}

ScreenCorrection LoadScreenCorrection(const std::filesystem::path& file, int screenWidth,
                                      int screenHeight) {
    ScreenCorrection correction;
    if (ReadScreenCorrection(file, correction)) return correction;
    correction = DefaultScreenCorrection(screenWidth, screenHeight);
    std::error_code error;
    // Only a missing file is made; an unreadable one is not replaced behind the user's back.
    if (!std::filesystem::exists(file, error) && !error) (void)WriteScreenCorrection(file, correction);
    return correction;
}

}  // namespace zp
