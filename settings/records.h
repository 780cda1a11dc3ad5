// The records of the data files, in memory. Every field keeps the width it has on disk
// (int32 flags and numbers, float32 positions, fixed-capacity UTF-16 texts); the byte layouts
// live in record_codec.h, never in the struct layout.
#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core/types.hpp>

#include "settings/wide_text.h"
#include "vision/geometry_types.h"

namespace zp {

// Options the user sets in the dialogs ("zorvane_option.zvd").
struct OptionRecord {
    int32_t gainDontAsk = 0;
    int32_t minimizeToTray = 1;
    int32_t skipAlignIfGood = 0;
    int32_t alignGainLevel = 1;   // 1 ... 4, entry of alignStages in use
    int32_t findGainLevel = 1;    // 1 ... 4, entry of thresholdStages in use; equals alignGainLevel
    int32_t introDontAsk = 0;
    int32_t defaultAlignManual = 0;
};

inline constexpr int32_t kMinGainLevel = 1;
inline constexpr int32_t kMaxGainLevel = 4;

// Colour planes a stage may track.
inline constexpr int32_t kChannelBlue = 0;
inline constexpr int32_t kChannelGreen = 1;
inline constexpr int32_t kChannelRed = 2;

// Sensor settings and spot thresholds of one gain level.
struct StageSet {
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t sharpness = 0;
    int32_t gamma = 0;
    int32_t exposureTime = 0;  // the camera's log2-seconds unit: -5 means 1/32 s
    int32_t thresGap = 0;
    int32_t range = 0;
    int32_t channel = kChannelRed;  // 0 blue, 1 green, 2 red
};

inline constexpr int kStageSetCount = 6;
using StageTable = std::array<StageSet, kStageSetCount>;

StageTable DefaultAlignStages();
StageTable DefaultThresholdStages();

inline constexpr std::size_t kNameTextCapacity = 256;    // company and product name
inline constexpr std::size_t kSensorTextCapacity = 260;  // sensor identity texts

// Sensor identity and every tuning value of the vision workflows ("zorvane_param.zvd").
// Texts are held decoded; the file stores them scrambled.
struct ParamRecord {
    int32_t frequency = 60;  // power-line frequency in hertz
    int32_t colorEnabled = 1;
    int32_t whiteBalance = 0;
    int32_t backlightComp = 0;
    int32_t gain = 0;
    StageTable alignStages = DefaultAlignStages();
    StageTable thresholdStages = DefaultThresholdStages();
    int32_t dilateCount = 3;
    int32_t spotMaxBand = 20;
    int32_t spotMinArea = 1;
    int32_t spyVariance = 50;
    int32_t spyInterval = 100;
    int32_t noiseThres = 4;
    int32_t noiseRatio = 100;
    int32_t maxAveNoise = 128;
    int32_t hotSpotRatio = 10;  // percent
    int32_t tuneMax = 100;
    int32_t tuneMin = 0;
    int32_t tuneStep = 20;      // its sign gives the direction of the brightness tuning
    WideText<kNameTextCapacity> companyName{};
    WideText<kNameTextCapacity> productName{};
    WideText<kSensorTextCapacity> sensorVidPid = MakeWideText<kSensorTextCapacity>("VID_05E1&PID_0500");
    WideText<kSensorTextCapacity> sensorUserName = MakeWideText<kSensorTextCapacity>("USB2.0 VGA WebCam");
    WideText<kSensorTextCapacity> sensorDefName = MakeWideText<kSensorTextCapacity>("Zorvane");
    int32_t findFlip = 0;
    int32_t chbSkips = 0;
    int32_t lightRatio = 0;
    int32_t reserve3 = 0;
    int32_t reserve4 = 0;
};

// Camera pose as the alignment record stores it: translation, then rotation vector
// (axis times angle in radians).
struct StoredPose {
    cv::Vec3f translation{};
    cv::Vec3f rotation{};
};

// Accuracy grades of an alignment.
inline constexpr int32_t kGradeNotAligned = 0;
inline constexpr int32_t kGradeFailed = 1;
inline constexpr int32_t kGradeBad = 2;
inline constexpr int32_t kGradeCoarse = 3;
inline constexpr int32_t kGradeGood = 4;

inline constexpr int32_t kNoLens = -1;

// Result of the last alignment ("zorvane_refer.zvd").
struct AlignmentRecord {
    int32_t grade = kGradeNotAligned;
    cv::Point2f maxError{};
    cv::Point2f averageError{};
    int32_t lostCorners = 0;
    int32_t badCorners = 0;
    cv::Point2f displayAspect{4.0f, 3.0f};  // width, height of the display when aligned
    cv::Size screenSize{0, 0};              // desktop size in pixels when aligned
    cv::Point2f principalPoint{};           // cx, cy of the lens in use when saved
    StoredPose pose{};
    PointSet pointSet{};
    int32_t lensIndex = kNoLens;  // entry of the lens table in use
    std::array<uint8_t, 24> reserved{};
};

// Chessboard placement in percent of the work area ("zorvane_chbrd.zvd").
struct BoardLayoutRecord {
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t cellWidth = 100;   // used when 1 ... 150
    int32_t cellHeight = 100;  // used when 1 ... 150
    int32_t extra = 0;         // fifth value handed to the layout with the others
};

// Physical proportions of the display ("zorvane_disasp.zvd").
struct DisplayAspectRecord {
    float width = 4.0f;
    float height = 3.0f;
    int32_t autoDetect = 1;  // 1: the alignment finds the aspect itself
};

}  // namespace zp
