// The screen correction tracking applies after the camera model ("zorvane_screen.zvd"): ten
// text lines "1= %g" ... "9= %g", "a= %g" holding fx, fy, cx, cy, k1, k2, p1, p2, ox, oy.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace zp {

struct ScreenCorrection {
    float fx = 0, fy = 0, cx = 0, cy = 0;
    float k1 = 0, k2 = 0, p1 = 0, p2 = 0;
    std::array<float, 4> spare{};  // not stored; zero after reading
    float ox = 0, oy = 0;
};

// fx = cx = width / 2 and fy = cy = height / 2 (integer halves), the rest zero.
ScreenCorrection DefaultScreenCorrection(int screenWidth, int screenHeight);

// Scans the ten lines in key order; a value that cannot be scanned stays 0.
ScreenCorrection ParseScreenCorrection(std::string_view text);

// The ten lines, each value printed like "%g" (six significant digits, independent of locale).
std::string FormatScreenCorrection(const ScreenCorrection& correction);

// Reads the file; false only when it cannot be opened (`correction` is then unchanged).
bool ReadScreenCorrection(const std::filesystem::path& file, ScreenCorrection& correction);

// Replaces the file atomically; false when that failed (the previous file stays whole).
bool WriteScreenCorrection(const std::filesystem::path& file, const ScreenCorrection& correction);

// Start-up: the stored correction, or, when the file is missing, the defaults for the screen,
// written at once (a failed write is not reported).
ScreenCorrection LoadScreenCorrection(const std::filesystem::path& file, int screenWidth,
                                      int screenHeight);

}  // namespace zp
