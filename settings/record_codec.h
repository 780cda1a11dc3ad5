// Byte layouts of the binary data files: little-endian, field by field, independent of how the
// compiler lays out the structs. Decoding range-checks the values that later index memory or
// pick a text, so a damaged file can never make the program read past an array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "settings/records.h"
#include "vision/geometry_types.h"

namespace zp {

inline constexpr std::size_t kOptionRecordSize = 28;
inline constexpr std::size_t kStageSetSize = 40;
inline constexpr std::size_t kParamRecordSize = 3152;
inline constexpr std::size_t kAlignmentRecordSize = 808;
inline constexpr std::size_t kBoardLayoutRecordSize = 20;
inline constexpr std::size_t kDisplayAspectRecordSize = 12;

// Offsets of the parameter record.
inline constexpr std::size_t kParamAlignStagesOffset = 20;
inline constexpr std::size_t kParamThresholdStagesOffset = 260;
inline constexpr std::size_t kParamDilateCountOffset = 500;
inline constexpr std::size_t kParamCompanyNameOffset = 548;
inline constexpr std::size_t kParamProductNameOffset = 1060;
inline constexpr std::size_t kParamSensorVidPidOffset = 1572;
inline constexpr std::size_t kParamSensorUserNameOffset = 2092;
inline constexpr std::size_t kParamSensorDefNameOffset = 2612;
inline constexpr std::size_t kParamFindFlipOffset = 3132;

static_assert(kParamThresholdStagesOffset == kParamAlignStagesOffset + kStageSetCount * kStageSetSize);
static_assert(kParamDilateCountOffset == kParamThresholdStagesOffset + kStageSetCount * kStageSetSize);
static_assert(kParamCompanyNameOffset == kParamDilateCountOffset + 12 * 4);
static_assert(kParamProductNameOffset == kParamCompanyNameOffset + 2 * kNameTextCapacity);
static_assert(kParamSensorVidPidOffset == kParamProductNameOffset + 2 * kNameTextCapacity);
static_assert(kParamSensorUserNameOffset == kParamSensorVidPidOffset + 2 * kSensorTextCapacity);
static_assert(kParamSensorDefNameOffset == kParamSensorUserNameOffset + 2 * kSensorTextCapacity);
static_assert(kParamFindFlipOffset == kParamSensorDefNameOffset + 2 * kSensorTextCapacity);
static_assert(kParamRecordSize == kParamFindFlipOffset + 5 * 4);

// Offsets of the alignment record.
inline constexpr std::size_t kAlignmentPoseOffset = 52;
inline constexpr std::size_t kAlignmentPointSetOffset = 76;
inline constexpr std::size_t kAlignmentLensIndexOffset = 780;
inline constexpr std::size_t kAlignmentReservedOffset = 784;
static_assert(kAlignmentPointSetOffset == kAlignmentPoseOffset + 6 * 4);
static_assert(kAlignmentLensIndexOffset == kAlignmentPointSetOffset + kPointSetEncodedSize);
static_assert(kPointSetEncodedSize == kMaxBoardPoints * (2 + 3) * 4 + 4);
static_assert(kAlignmentRecordSize == kAlignmentReservedOffset + 24);
static_assert(kOptionRecordSize == 7 * 4);
static_assert(kStageSetSize == 10 * 4);
static_assert(kBoardLayoutRecordSize == 5 * 4);
static_assert(kDisplayAspectRecordSize == 2 * 4 + 4);

// Every UTF-16 character of the five parameter texts is stored increased by this offset, up to
// the terminating zero; the zero and what follows it are stored as they are. The parameter tool
// and the reader share it.
inline constexpr char16_t kParamTextScrambleOffset = 0x0017;

using OptionBytes = std::array<uint8_t, kOptionRecordSize>;
using ParamBytes = std::array<uint8_t, kParamRecordSize>;
using AlignmentBytes = std::array<uint8_t, kAlignmentRecordSize>;
using BoardLayoutBytes = std::array<uint8_t, kBoardLayoutRecordSize>;
using DisplayAspectBytes = std::array<uint8_t, kDisplayAspectRecordSize>;
using PointSetBytes = std::array<uint8_t, kPointSetEncodedSize>;

OptionBytes EncodeOptionRecord(const OptionRecord& record);
OptionRecord DecodeOptionRecord(std::span<const uint8_t, kOptionRecordSize> bytes);

// Texts are scrambled on encoding and unscrambled on decoding: a stored character equal to the
// offset ends its text. A stage channel outside 0 ... 2 decodes as 2 (red).
ParamBytes EncodeParamRecord(const ParamRecord& record);
ParamRecord DecodeParamRecord(std::span<const uint8_t, kParamRecordSize> bytes);

// 35 camera points (x, y), 35 plane points (x, y, z), count. A count outside 0 ... 35 decodes
// as 0, which makes the stored point set unusable.
PointSetBytes EncodePointSet(const PointSet& points);
PointSet DecodePointSet(std::span<const uint8_t, kPointSetEncodedSize> bytes);

// A grade outside 0 ... 4 decodes as 0 (not aligned); a lens index outside the lens table's
// capacity as -1 (none).
AlignmentBytes EncodeAlignmentRecord(const AlignmentRecord& record);
AlignmentRecord DecodeAlignmentRecord(std::span<const uint8_t, kAlignmentRecordSize> bytes);

BoardLayoutBytes EncodeBoardLayoutRecord(const BoardLayoutRecord& record);
BoardLayoutRecord DecodeBoardLayoutRecord(std::span<const uint8_t, kBoardLayoutRecordSize> bytes);

// A width or height that is negative, zero or not finite decodes as 0; the desktop size is then
// used in its place.
DisplayAspectBytes EncodeDisplayAspectRecord(const DisplayAspectRecord& record);
DisplayAspectRecord DecodeDisplayAspectRecord(std::span<const uint8_t, kDisplayAspectRecordSize> bytes);

}  // namespace zp
