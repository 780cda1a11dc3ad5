// The lens table ("zorvane_detector.zvd"): one lens record a text line,
// "A=%g\tB=%g\t...\tL=%g\n", keys A ... L in field order. A line the alignment refined from
// its own corners ends "L=%g\t\n": one tab before the line break, white space every reader
// already accepts there, so the file keeps its form and a vendor's lines are told apart.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <opencv2/core/types.hpp>

namespace zp {

// One lens type of the sensor. The camera model takes its own copy of these values.
struct LensRecord {
    float fx = 0, fy = 0;  // focal lengths in camera pixels (A, B)
    float cx = 0, cy = 0;  // principal point in camera pixels (C, D)
    float k1 = 0, k2 = 0;  // radial distortion (E, F)
    float p1 = 0, p2 = 0;  // tangential distortion (G, H)
    cv::Point2f offsetA{};  // screen offset of a model built from more than 9 pairs (I, J)
    cv::Point2f offsetB{};  // the same for 9 or fewer pairs (K, L)
    std::array<int32_t, 2> spare{};  // not stored in the file
};

inline constexpr int kLensTableCapacity = 5;

struct LensTable {
    std::array<LensRecord, kLensTableCapacity> entries{};
    int32_t count = 0;
    int32_t selected = -1;  // -1 until an entry is selected
    // Lines the alignment refined (the others are the vendor's, which it never replaces).
    std::array<bool, kLensTableCapacity> refined{};
};

// A lens can be applied to the camera model only when fx, fy, cx and cy are all non-zero.
bool IsUsableLens(const LensRecord& lens);

// Fills the table from file text, starting with a zeroed table. Lines are scanned in order; each
// scan stops at the first character that does not fit the line form, keeping the values read so
// far in that entry, and reading ends there. An empty text gives one entry of zeros. Never more
// than kLensTableCapacity entries; further lines are ignored. A whole line whose last value is
// followed by exactly one tab and the line's end is marked refined.
void ParseLensTable(std::string_view text, LensTable& table);

// Reads the file; false when it cannot be opened (the table is then left as it was) or gives
// no entry.
bool ReadLensTable(const std::filesystem::path& file, LensTable& table);

// Whether entry `index` is a line the alignment refined; false outside the count.
bool IsRefinedLine(const LensTable& table, int32_t index);

// The count entries of the table in the file's line form, refined lines marked.
std::string FormatLensTable(const LensTable& table);

// Writes the table atomically; false when the file could not be replaced.
bool WriteLensTable(const std::filesystem::path& file, const LensTable& table);

// Makes entry `index` the selected one. Refused (false, nothing changed) when index is negative
// or not below the count. Whether the entry can be applied is IsUsableLens of SelectedLens.
bool SelectLens(LensTable& table, int32_t index);

// The selected entry, or nullptr when none is selected.
const LensRecord* SelectedLens(const LensTable& table);

}  // namespace zp
