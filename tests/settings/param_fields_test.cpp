// Parameter fields by name, as the parameter tool sets and shows them.
#include <gtest/gtest.h>

#include <string>

#include "settings/param_fields.h"
#include "settings/record_codec.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace zp {
namespace {

TEST(ParamFieldNames, ListEveryFieldInRecordOrder) {
    const std::vector<std::string> names = ParamFieldNames();
    // 5 sensor fields, 2 x 6 x 10 stage values, 12 tuning values, 5 texts, 5 trailing values.
    ASSERT_EQ(names.size(), 5u + 120u + 12u + 5u + 5u);
    // Names run in record order. Indexes 0 to 4 are the sensor fields and 5 to 124 are the two
    // stage tables of six stages with ten values each, so alignStages[1] starts at 15 and
    // thresholdStages[0] at 5 + 60 = 65. Indexes 125 to 136 are the tuning values, 137 to 141 the
    // texts, and 142 to 146 the trailing values.
    EXPECT_EQ(names[0], "frequency");
    EXPECT_EQ(names[4], "gain");
    EXPECT_EQ(names[5], "alignStages[0].brightness");
    EXPECT_EQ(names[14], "alignStages[0].channel");
    EXPECT_EQ(names[15], "alignStages[1].brightness");
    EXPECT_EQ(names[65], "thresholdStages[0].brightness");
    EXPECT_EQ(names[124], "thresholdStages[5].channel");
    EXPECT_EQ(names[125], "dilateCount");
    EXPECT_EQ(names[133], "hotSpotRatio");
    EXPECT_EQ(names[136], "tuneStep");
    EXPECT_EQ(names[137], "companyName");
    EXPECT_EQ(names[141], "sensorDefName");
    EXPECT_EQ(names[142], "findFlip");
    EXPECT_EQ(names[146], "reserve4");
}

struct SetCase {
    const char* name;
    std::string field;
    std::string value;
    FieldStatus status;
    std::size_t offset;    // where an accepted integer lands in the file
};

class SetField : public testing::TestWithParam<SetCase> {};

TEST_P(SetField, AcceptsOnlyWhatTheFieldHolds) {
    ParamRecord record;
    // The record is encoded both before and after the call, so a refused value can be shown to
    // change no byte at all.
    const ParamBytes before = EncodeParamRecord(record);
    EXPECT_EQ(SetParamField(record, GetParam().field, GetParam().value), GetParam().status);
    const ParamBytes after = EncodeParamRecord(record);
    if (GetParam().status != FieldStatus::Ok) {
        EXPECT_EQ(after, before) << "a refused value changes nothing";
    } else if (GetParam().offset) {
        const std::vector<uint8_t> bytes(after.begin(), after.end());
        // Reads back a signed 32-bit value at the given offset. std::stoll accepts the leading
        // plus of "+12", just as SetParamField does.
        EXPECT_EQ(test::GetI32(bytes, GetParam().offset), std::stoll(GetParam().value));
    }
}

// Offsets follow the record layout. Each stage takes 40 bytes of ten 32-bit values; align stages
// start at 20 and threshold stages at 260. Contrast is a stage's second value and channel its
// tenth, so alignStages[3].contrast lands at 20 + 3 * 40 + 4 = 144. Each text field accepts one
// character fewer than it holds: 255 of 256 for the company field, 259 of 260 for the sensor
// fields.
INSTANTIATE_TEST_SUITE_P(
    Table, SetField,
    testing::Values(
        SetCase{"Frequency", "frequency", "50", FieldStatus::Ok, 0},
        SetCase{"StageValue", "alignStages[3].contrast", "-7", FieldStatus::Ok, 20 + 3 * 40 + 4},
        SetCase{"StageChannel", "thresholdStages[5].channel", "0", FieldStatus::Ok, 260 + 5 * 40 + 36},
        SetCase{"Reserve4", "reserve4", "2147483647", FieldStatus::Ok, 3148},
        SetCase{"Int32Min", "tuneStep", "-2147483648", FieldStatus::Ok, 544},
        SetCase{"PlusSign", "lightRatio", "+12", FieldStatus::Ok, 3140},
        SetCase{"TooLarge", "frequency", "2147483648", FieldStatus::NotInt32, 0},
        SetCase{"TooSmall", "frequency", "-2147483649", FieldStatus::NotInt32, 0},
        SetCase{"TrailingLetters", "frequency", "50Hz", FieldStatus::NotInt32, 0},
        SetCase{"Empty", "frequency", "", FieldStatus::NotInt32, 0},
        SetCase{"Fraction", "frequency", "5.0", FieldStatus::NotInt32, 0},
        SetCase{"Blank", "frequency", " 5", FieldStatus::NotInt32, 0},
        SetCase{"DoubleSign", "frequency", "+-5", FieldStatus::NotInt32, 0},
        SetCase{"UnknownField", "frequence", "50", FieldStatus::UnknownField, 0},
        SetCase{"StageIndexSix", "alignStages[6].hue", "1", FieldStatus::UnknownField, 0},
        SetCase{"CaseMatters", "Frequency", "50", FieldStatus::UnknownField, 0},
        SetCase{"Text", "productName", "Pennix 100", FieldStatus::Ok, 0},
        SetCase{"TextEmpty", "companyName", "", FieldStatus::Ok, 0},
        SetCase{"Text255", "companyName", std::string(255, 'c'), FieldStatus::Ok, 0},
        SetCase{"Text256", "companyName", std::string(256, 'c'), FieldStatus::TextTooLong, 0},
        SetCase{"Sensor259", "sensorVidPid", std::string(259, 'v'), FieldStatus::Ok, 0},
        SetCase{"Sensor260", "sensorUserName", std::string(260, 'u'), FieldStatus::TextTooLong, 0},
        // A character outside the basic plane takes two of the field's 16-bit characters.
        SetCase{"WideCharacters", "productName", std::string(254, 'p') + "\xF0\x9F\x96\x8A", FieldStatus::TextTooLong, 0},
        SetCase{"BadUtf8", "productName", "Pen\xFF", FieldStatus::TextNotStorable, 0},
        SetCase{"NotStorable", "productName", "\xEF\xBF\xA9", FieldStatus::TextNotStorable, 0}),
    [](const testing::TestParamInfo<SetCase>& param) { return std::string(param.param.name); });

TEST(ParamFieldValues, ShowTextsDecodedAndNumbersInDecimal) {
    ParamRecord record;
    ASSERT_EQ(SetParamField(record, "productName", "Pennix 100"), FieldStatus::Ok);
    ASSERT_EQ(SetParamField(record, "alignStages[0].exposureTime", "-3"), FieldStatus::Ok);
    const auto values = ParamFieldValues(record);
    ASSERT_EQ(values.size(), ParamFieldNames().size());
    // A fresh record shows its default frequency of 60 as decimal text.
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"frequency", "60"}));
    EXPECT_EQ(values[11], (std::pair<std::string, std::string>{"alignStages[0].exposureTime", "-3"}));
    // productName sits at index 138, right after companyName at 137.
    EXPECT_EQ(values[138], (std::pair<std::string, std::string>{"productName", "Pennix 100"}));
    // Texts are shown decoded from their stored 16-bit form, so the default sensorVidPid reads as
    // plain text.
    EXPECT_EQ(values[139], (std::pair<std::string, std::string>{"sensorVidPid", "VID_05E1&PID_0500"}));
}

}  // namespace
}  // namespace zp
