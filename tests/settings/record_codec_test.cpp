// Byte layouts of the binary records, checked against offsets written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "settings/record_codec.h"
#include "settings/records.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

using test::GetI32;
using test::PutF32;
using test::PutI32;
using test::PutU16;

// Copies an encoded fixed-size byte array into a vector so it can be compared with hand-built
// buffers and passed to the byte helpers.
std::vector<uint8_t> ToVector(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Writes one stage's ten 32-bit values back to back, so a stage spans 40 bytes starting at offset.
void PutStage(std::vector<uint8_t>& bytes, std::size_t offset, std::array<int32_t, 10> values) {
    for (std::size_t i = 0; i < values.size(); ++i) PutI32(bytes, offset + 4 * i, values[i]);
}

// Stores text the way the record does: each 16-bit character plus kParamTextScrambleOffset, two
// bytes apart. No terminator is written here; the zero-filled buffer supplies it.
void PutScrambled(std::vector<uint8_t>& bytes, std::size_t offset, const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        PutU16(bytes, offset + 2 * i, static_cast<uint16_t>(text[i] + kParamTextScrambleOffset));
    }
}

// The default parameter record, laid out field by field from the documented offset table.
std::vector<uint8_t> GoldenDefaultParamBytes() {
    // The buffer is zero-filled, so every field not set below, including the empty texts, reads as
    // zero.
    std::vector<uint8_t> b(3152, 0);
    PutI32(b, 0, 60);   // frequency
    PutI32(b, 4, 1);    // colorEnabled
    PutI32(b, 8, 0);    // whiteBalance
    PutI32(b, 12, 0);   // backlightComp
    PutI32(b, 16, 0);   // gain
    // Align stages fill bytes 20 to 259 and threshold stages 260 to 499, six stages of 40 bytes
    // each. In each stage the ninth value (500, 40, 30, 20, 10, 0) is range and the tenth is
    // channel.
    PutStage(b, 20, {80, 110, 150, 140, 30, 60, -2, 100, 500, 2});
    PutStage(b, 60, {81, 111, 151, 141, 31, 61, -2, 101, 40, 2});
    PutStage(b, 100, {82, 112, 152, 142, 32, 62, -2, 102, 30, 2});
    PutStage(b, 140, {83, 113, 153, 143, 33, 63, -2, 103, 20, 2});
    PutStage(b, 180, {84, 114, 154, 144, 34, 64, -2, 104, 10, 2});
    PutStage(b, 220, {85, 115, 155, 145, 35, 65, -2, 105, 0, 2});
    PutStage(b, 260, {20, 120, 130, 140, 30, 50, -5, 100, 500, 2});
    PutStage(b, 300, {21, 121, 131, 141, 31, 51, -5, 101, 40, 2});
    PutStage(b, 340, {22, 122, 132, 142, 32, 52, -5, 102, 30, 2});
    PutStage(b, 380, {23, 123, 133, 143, 33, 53, -5, 103, 20, 2});
    PutStage(b, 420, {24, 124, 134, 144, 34, 54, -5, 104, 10, 2});
    // The sixth threshold stage starts with 24, the same brightness as the fifth; the decode test
    // checks this value.
    PutStage(b, 460, {24, 125, 135, 145, 35, 55, -5, 105, 0, 2});
    PutI32(b, 500, 3);    // dilateCount
    PutI32(b, 504, 20);   // spotMaxBand
    PutI32(b, 508, 1);    // spotMinArea
    PutI32(b, 512, 50);   // spyVariance
    PutI32(b, 516, 100);  // spyInterval
    PutI32(b, 520, 4);    // noiseThres
    PutI32(b, 524, 100);  // noiseRatio
    PutI32(b, 528, 128);  // maxAveNoise
    PutI32(b, 532, 10);   // hotSpotRatio
    PutI32(b, 536, 100);  // tuneMax
    PutI32(b, 540, 0);    // tuneMin
    PutI32(b, 544, 20);   // tuneStep
    // companyName (548) and productName (1060) are empty: all zero.
    PutScrambled(b, 1572, u"VID_05E1&PID_0500");
    PutScrambled(b, 2092, u"USB2.0 VGA WebCam");
    PutScrambled(b, 2612, u"Zorvane");
    // findFlip, chbSkips, lightRatio, reserve3, reserve4 (3132 ... 3148) are zero.
    return b;
}

TEST(ParamRecordLayout, DefaultRecordMatchesHandBuiltBytes) {
    const std::vector<uint8_t> golden = GoldenDefaultParamBytes();
    const std::vector<uint8_t> encoded = ToVector(EncodeParamRecord(ParamRecord{}));
    ASSERT_EQ(encoded.size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        // ASSERT stops at the first differing byte, so the reported offset points straight at the
        // misplaced field.
        ASSERT_EQ(encoded[i], golden[i]) << "first difference at offset " << i;
    }
}

TEST(ParamRecordLayout, HandBuiltBytesDecodeToTheDefaults) {
    std::vector<uint8_t> golden = GoldenDefaultParamBytes();
    // The golden bytes get non-empty company and product names and a non-zero reserve4, so
    // decoding of those fields is tested with values that are not zero.
    PutScrambled(golden, 548, u"Zorvane");
    PutScrambled(golden, 1060, u"Pennix 100");
    PutI32(golden, 3148, 77);
    const ParamRecord p = DecodeParamRecord(std::span<const uint8_t, kParamRecordSize>(golden.data(), 3152));
    EXPECT_EQ(p.frequency, 60);
    EXPECT_EQ(p.alignStages[3].saturation, 143);
    EXPECT_EQ(p.alignStages[5].range, 0);
    EXPECT_EQ(p.thresholdStages[0].range, 500);
    EXPECT_EQ(p.thresholdStages[5].brightness, 24);
    EXPECT_EQ(p.thresholdStages[4].exposureTime, -5);
    EXPECT_EQ(p.maxAveNoise, 128);
    EXPECT_EQ(p.tuneStep, 20);
    EXPECT_EQ(ToUtf8(p.companyName), "Zorvane");
    EXPECT_EQ(ToUtf8(p.productName), "Pennix 100");
    EXPECT_EQ(ToUtf8(p.sensorVidPid), "VID_05E1&PID_0500");
    EXPECT_EQ(ToUtf8(p.sensorUserName), "USB2.0 VGA WebCam");
    EXPECT_EQ(ToUtf8(p.sensorDefName), "Zorvane");
    EXPECT_EQ(p.reserve4, 77);
}

TEST(ParamRecordLayout, StoredCharacterEqualToTheOffsetEndsTheText) {
    std::vector<uint8_t> bytes = ToVector(EncodeParamRecord(ParamRecord{}));
    PutScrambled(bytes, 548, u"AB");
    // The third character is stored as exactly the offset, which decodes to zero and ends the
    // text. The "CD" stored after it is not part of the decoded name.
    PutU16(bytes, 548 + 4, kParamTextScrambleOffset);  // decodes to zero
    PutScrambled(bytes, 548 + 6, u"CD");
    const ParamRecord p = DecodeParamRecord(std::span<const uint8_t, kParamRecordSize>(bytes.data(), 3152));
    EXPECT_EQ(ToUtf8(p.companyName), "AB");
}

TEST(ParamRecordLayout, CharactersAfterTheTerminatorAreStoredAsTheyAre) {
    ParamRecord p;
    p.productName[0] = u'X';
    p.productName[1] = u'\0';
    p.productName[2] = u'Q';  // left over from a longer text
    const std::vector<uint8_t> bytes = ToVector(EncodeParamRecord(p));
    // The character before the terminator is stored scrambled. The terminator is stored as a raw
    // zero, and the leftover 'Q' after it is stored unscrambled.
    EXPECT_EQ(bytes[1060], 'X' + kParamTextScrambleOffset);
    EXPECT_EQ(bytes[1062], 0);
    EXPECT_EQ(bytes[1064], 'Q');
    const ParamRecord back = DecodeParamRecord(std::span<const uint8_t, kParamRecordSize>(bytes.data(), 3152));
    // Decoding keeps the leftover characters as well, so the whole array round-trips, not only the
    // text before the terminator.
    EXPECT_EQ(back.productName, p.productName);
}

TEST(ParamRecordLayout, NonAsciiTextRoundTrips) {
    ParamRecord p;
    // The text mixes two-byte and three-byte UTF-8 sequences with a four-byte one that needs two
    // 16-bit characters, so conversion in both directions is covered.
    ASSERT_TRUE(SetWideText(p.companyName, "Zörvane 株式会社 \xF0\x9F\x96\x8A"));
    const ParamBytes bytes = EncodeParamRecord(p);
    const ParamRecord back = DecodeParamRecord(bytes);
    EXPECT_EQ(ToUtf8(back.companyName), "Zörvane 株式会社 \xF0\x9F\x96\x8A");
}

TEST(ParamRecordLayout, EveryFieldRoundTrips) {
    ParamRecord p;
    // Scalar fields get values from -1000 upward in steps of 97, so no two share a value and a
    // swapped offset would show. After the 22 scalars, next is -1000 + 22 * 97 = 1134.
    int32_t next = -1000;
    for (int32_t* v : {&p.frequency, &p.colorEnabled, &p.whiteBalance, &p.backlightComp, &p.gain,
                       &p.dilateCount, &p.spotMaxBand, &p.spotMinArea, &p.spyVariance, &p.spyInterval,
                       &p.noiseThres, &p.noiseRatio, &p.maxAveNoise, &p.hotSpotRatio, &p.tuneMax,
                       &p.tuneMin, &p.tuneStep, &p.findFlip, &p.chbSkips, &p.lightRatio, &p.reserve3,
                       &p.reserve4}) {
        *v = next;
        next += 97;
    }
    for (StageTable* table : {&p.alignStages, &p.thresholdStages}) {
        for (StageSet& s : *table) {
            for (int32_t* v : {&s.brightness, &s.contrast, &s.hue, &s.saturation, &s.sharpness,
                               &s.gamma, &s.exposureTime, &s.thresGap, &s.range}) {
                *v = next++;
            }
            // next is positive by this point, so % 3 gives 0, 1 or 2, the only channels that
            // decoding keeps unchanged.
            s.channel = next++ % 3;
        }
    }
    SetWideText(p.companyName, "c");
    // Texts are filled to their largest accepted lengths: 255 characters for a 256-character field
    // and 259 for a 260-character field.
    SetWideText(p.productName, std::string(255, 'p'));
    SetWideText(p.sensorVidPid, std::string(259, 'v'));
    SetWideText(p.sensorUserName, "u");
    SetWideText(p.sensorDefName, "d");
    const ParamBytes bytes = EncodeParamRecord(p);
    // Re-encoding the decoded record must reproduce every byte, which covers all fields at once
    // without naming each offset.
    EXPECT_EQ(EncodeParamRecord(DecodeParamRecord(bytes)), bytes);
    EXPECT_EQ(GetI32(ToVector(bytes), 3148), p.reserve4);
    EXPECT_EQ(GetI32(ToVector(bytes), 260 + 5 * 40 + 36), p.thresholdStages[5].channel);
}

TEST(OptionRecordLayout, FieldsSitAtTheirOffsets) {
    // Seven 32-bit fields, 28 bytes in all, in declaration order. minimizeToTray is the only zero,
    // so it is the second field.
    const OptionRecord o{1, 0, 1, 3, 3, 1, 1};
    std::vector<uint8_t> expected(28, 0);
    PutI32(expected, 0, 1);
    PutI32(expected, 4, 0);
    PutI32(expected, 8, 1);
    PutI32(expected, 12, 3);
    PutI32(expected, 16, 3);
    PutI32(expected, 20, 1);
    PutI32(expected, 24, 1);
    EXPECT_EQ(ToVector(EncodeOptionRecord(o)), expected);
    const OptionRecord back = DecodeOptionRecord(EncodeOptionRecord(o));
    EXPECT_EQ(back.alignGainLevel, 3);
    EXPECT_EQ(back.defaultAlignManual, 1);
    EXPECT_EQ(back.minimizeToTray, 0);
}

// Fills every alignment field with distinct values. Both point arrays get all kMaxBoardPoints
// entries, and the count is set to 35.
AlignmentRecord SampleAlignment() {
    AlignmentRecord a;
    a.grade = 3;
    a.maxError = {1.5f, 2.5f};
    a.averageError = {0.25f, 0.75f};
    a.lostCorners = 2;
    a.badCorners = 1;
    a.displayAspect = {16.0f, 9.0f};
    a.screenSize = {1920, 1080};
    a.principalPoint = {161.5f, 119.25f};
    a.pose.translation = {10.0f, -20.0f, 900.0f};
    a.pose.rotation = {0.1f, -0.2f, 3.1f};
    for (int i = 0; i < kMaxBoardPoints; ++i) {
        a.pointSet.camera[static_cast<std::size_t>(i)] = {float(10 + i), float(20 + i)};
        a.pointSet.plane[static_cast<std::size_t>(i)] = {float(100 * i), float(50 * i), 0.0f};
    }
    a.pointSet.count = 35;
    a.lensIndex = 2;
    return a;
}

TEST(AlignmentRecordLayout, FieldsSitAtTheirOffsets) {
    const std::vector<uint8_t> bytes = ToVector(EncodeAlignmentRecord(SampleAlignment()));
    // The layout is 76 bytes of header fields, then 35 camera points of 8 bytes at 76 and 35 plane
    // points of 12 bytes at 356. The point count follows at 776 and the lens index at 780. Bytes
    // 784 to 807 stay zero in the sample.
    ASSERT_EQ(bytes.size(), 808u);
    std::vector<uint8_t> expected(808, 0);
    PutI32(expected, 0, 3);
    PutF32(expected, 4, 1.5f);
    PutF32(expected, 8, 2.5f);
    PutF32(expected, 12, 0.25f);
    PutF32(expected, 16, 0.75f);
    PutI32(expected, 20, 2);
    PutI32(expected, 24, 1);
    PutF32(expected, 28, 16.0f);
    PutF32(expected, 32, 9.0f);
    PutI32(expected, 36, 1920);
    PutI32(expected, 40, 1080);
    PutF32(expected, 44, 161.5f);
    PutF32(expected, 48, 119.25f);
    PutF32(expected, 52, 10.0f);  // translation first
    PutF32(expected, 56, -20.0f);
    PutF32(expected, 60, 900.0f);
    PutF32(expected, 64, 0.1f);   // then the rotation vector
    PutF32(expected, 68, -0.2f);
    PutF32(expected, 72, 3.1f);
    for (int i = 0; i < 35; ++i) {
        const auto n = static_cast<std::size_t>(i);
        PutF32(expected, 76 + 8 * n, float(10 + i));          // camera points
        PutF32(expected, 76 + 8 * n + 4, float(20 + i));
        PutF32(expected, 76 + 280 + 12 * n, float(100 * i));  // plane points
        PutF32(expected, 76 + 280 + 12 * n + 4, float(50 * i));
        PutF32(expected, 76 + 280 + 12 * n + 8, 0.0f);
    }
    PutI32(expected, 776, 35);  // point count
    PutI32(expected, 780, 2);   // lens index
    EXPECT_EQ(bytes, expected);
}

TEST(AlignmentRecordLayout, RoundTripsEveryField) {
    AlignmentRecord a = SampleAlignment();
    // Reserved entries are set at both ends to show that the codec carries them through.
    a.reserved[0] = 9;
    a.reserved[23] = 7;
    const AlignmentBytes bytes = EncodeAlignmentRecord(a);
    EXPECT_EQ(EncodeAlignmentRecord(DecodeAlignmentRecord(bytes)), bytes);
    const AlignmentRecord back = DecodeAlignmentRecord(bytes);
    EXPECT_EQ(back.pointSet.count, 35);
    EXPECT_EQ(back.pointSet.plane[34], a.pointSet.plane[34]);
    EXPECT_EQ(back.screenSize, a.screenSize);
    EXPECT_EQ(back.pose.rotation, a.pose.rotation);
}

TEST(AlignmentRecordLayout, NewRecordHoldsTheDefaults) {
    std::vector<uint8_t> expected(808, 0);
    // A new record is all zero except for a 4:3 display aspect and a lens index of -1.
    PutF32(expected, 28, 4.0f);
    PutF32(expected, 32, 3.0f);
    PutI32(expected, 780, -1);
    EXPECT_EQ(ToVector(EncodeAlignmentRecord(AlignmentRecord{})), expected);
}

TEST(SmallRecordLayouts, BoardLayoutAndDisplayAspect) {
    // The board layout is five 32-bit integers in declaration order, 20 bytes. The display aspect
    // further down is two floats and then an int, 12 bytes.
    std::vector<uint8_t> board(20, 0);
    PutI32(board, 0, 5);
    PutI32(board, 4, -7);
    PutI32(board, 8, 90);
    PutI32(board, 12, 80);
    PutI32(board, 16, 3);
    EXPECT_EQ(ToVector(EncodeBoardLayoutRecord({5, -7, 90, 80, 3})), board);
    const BoardLayoutRecord b = DecodeBoardLayoutRecord(EncodeBoardLayoutRecord({5, -7, 90, 80, 3}));
    EXPECT_EQ(b.yOffset, -7);
    EXPECT_EQ(b.extra, 3);

    std::vector<uint8_t> aspect(12, 0);
    PutF32(aspect, 0, 1280.0f);
    PutF32(aspect, 4, 1024.0f);
    PutI32(aspect, 8, 1);
    EXPECT_EQ(ToVector(EncodeDisplayAspectRecord({1280.0f, 1024.0f, 1})), aspect);
    const DisplayAspectRecord d = DecodeDisplayAspectRecord(EncodeDisplayAspectRecord({16.0f, 10.0f, 0}));
    EXPECT_EQ(d.width, 16.0f);
    EXPECT_EQ(d.height, 10.0f);
    EXPECT_EQ(d.autoDetect, 0);
}

// Values that later index memory or pick a text are checked where they are decoded.
struct IntRangeCase {
    // stored is the value written into the bytes; decoded is what the decoder must return for it.
    int32_t stored;
    int32_t decoded;
};

class PointSetCount : public testing::TestWithParam<IntRangeCase> {};
// Counts from 0 to 35 are kept, matching the 35 point slots in the layout. Any other count, large
// or negative, decodes as 0 points.
TEST_P(PointSetCount, OutsideZeroToThirtyFiveMeansNoPoints) {
    std::vector<uint8_t> bytes = ToVector(EncodeAlignmentRecord(SampleAlignment()));
    PutI32(bytes, 776, GetParam().stored);
    const AlignmentRecord a = DecodeAlignmentRecord(std::span<const uint8_t, 808>(bytes.data(), 808));
    EXPECT_EQ(a.pointSet.count, GetParam().decoded);
}
INSTANTIATE_TEST_SUITE_P(Table, PointSetCount,
                         testing::Values(IntRangeCase{0, 0}, IntRangeCase{6, 6}, IntRangeCase{35, 35},
                                         IntRangeCase{36, 0}, IntRangeCase{-1, 0},
                                         IntRangeCase{std::numeric_limits<int32_t>::min(), 0},
                                         IntRangeCase{1 << 20, 0}));

class AlignmentGrade : public testing::TestWithParam<IntRangeCase> {};
// Grades 0 to 4 pass unchanged; anything else, such as 5 or -1, becomes 0.
TEST_P(AlignmentGrade, OutsideZeroToFourMeansNotAligned) {
    std::vector<uint8_t> bytes = ToVector(EncodeAlignmentRecord(SampleAlignment()));
    PutI32(bytes, 0, GetParam().stored);
    EXPECT_EQ(DecodeAlignmentRecord(std::span<const uint8_t, 808>(bytes.data(), 808)).grade,
              GetParam().decoded);
}
INSTANTIATE_TEST_SUITE_P(Table, AlignmentGrade,
                         testing::Values(IntRangeCase{0, 0}, IntRangeCase{1, 1}, IntRangeCase{4, 4},
                                         IntRangeCase{5, 0}, IntRangeCase{-1, 0}, IntRangeCase{20101, 0}));

class AlignmentLensIndex : public testing::TestWithParam<IntRangeCase> {};
// Lens indexes -1 to 4 are kept, matching the five entries a lens table holds. Any other value
// becomes -1.
TEST_P(AlignmentLensIndex, OutsideTheTableMeansNone) {
    std::vector<uint8_t> bytes = ToVector(EncodeAlignmentRecord(SampleAlignment()));
    PutI32(bytes, 780, GetParam().stored);
    EXPECT_EQ(DecodeAlignmentRecord(std::span<const uint8_t, 808>(bytes.data(), 808)).lensIndex,
              GetParam().decoded);
}
INSTANTIATE_TEST_SUITE_P(Table, AlignmentLensIndex,
                         testing::Values(IntRangeCase{-1, -1}, IntRangeCase{0, 0}, IntRangeCase{4, 4},
                                         IntRangeCase{5, -1}, IntRangeCase{-2, -1},
                                         IntRangeCase{std::numeric_limits<int32_t>::max(), -1}));

class StageChannel : public testing::TestWithParam<IntRangeCase> {};
// Channels 0 to 2 pass unchanged, and every other value, above or below, decodes as 2. Both stage
// tables are patched, showing the rule applies to each.
TEST_P(StageChannel, OutsideZeroToTwoMeansRed) {
    std::vector<uint8_t> bytes = ToVector(EncodeParamRecord(ParamRecord{}));
    // Channel is a stage's tenth value, 36 bytes in. alignStages[2] starts at 20 + 2 * 40 = 100,
    // so this writes offset 136.
    PutI32(bytes, 20 + 2 * 40 + 36, GetParam().stored);   // alignStages[2].channel
    PutI32(bytes, 260 + 5 * 40 + 36, GetParam().stored);  // thresholdStages[5].channel
    const ParamRecord p = DecodeParamRecord(std::span<const uint8_t, 3152>(bytes.data(), 3152));
    EXPECT_EQ(p.alignStages[2].channel, GetParam().decoded);
    EXPECT_EQ(p.thresholdStages[5].channel, GetParam().decoded);
}
INSTANTIATE_TEST_SUITE_P(Table, StageChannel,
                         testing::Values(IntRangeCase{0, 0}, IntRangeCase{1, 1}, IntRangeCase{2, 2},
                                         IntRangeCase{3, 2}, IntRangeCase{-1, 2}, IntRangeCase{255, 2}));

struct AspectCase {
    float stored;
    float decoded;
};
class DisplayAspectSize : public testing::TestWithParam<AspectCase> {};
// Width and height get the same stored value. Positive finite sizes pass unchanged, while zero,
// negatives, infinities and NaN all decode as 0.
TEST_P(DisplayAspectSize, NegativeZeroOrNotFiniteMeansUseTheDesktop) {
    std::vector<uint8_t> bytes(12, 0);
    PutF32(bytes, 0, GetParam().stored);
    PutF32(bytes, 4, GetParam().stored);
    // autoDetect is set to 1 and checked afterwards, showing that replacing a bad size leaves the
    // flag alone.
    PutI32(bytes, 8, 1);
    const DisplayAspectRecord d = DecodeDisplayAspectRecord(std::span<const uint8_t, 12>(bytes.data(), 12));
    EXPECT_EQ(d.width, GetParam().decoded);
    EXPECT_EQ(d.height, GetParam().decoded);
    EXPECT_EQ(d.autoDetect, 1);
}
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayAspectSize,
    testing::Values(AspectCase{4.0f, 4.0f}, AspectCase{1280.0f, 1280.0f}, AspectCase{1e-3f, 1e-3f},
                    AspectCase{0.0f, 0.0f}, AspectCase{-0.0f, 0.0f}, AspectCase{-3.0f, 0.0f},
                    AspectCase{std::numeric_limits<float>::infinity(), 0.0f},
                    AspectCase{-std::numeric_limits<float>::infinity(), 0.0f},
                    AspectCase{std::numeric_limits<float>::quiet_NaN(), 0.0f}));

}  // namespace
}  // namespace zp
