/*
 * Checks the fixed texts and layouts of message_forms: launch error texts by code, cutting a path
 * at its last dot, filling %s placeholders from an argument list, and how the numbered, fatal,
 * three-part and named-file forms join their parts with blank lines.
 */
#include <gtest/gtest.h>

#include "text/message_forms.h"

namespace zp {
namespace {

TEST(LaunchErrorText, ByCode) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes 2 and 3 share a text, and any code not listed, including 1, 33 and negatives, gives
    // the same fallback text.
    const Case cases[] = {
        {0, "The operating system is out of memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified file was not found."},
        {5, "The operating system denied access to the specified file."},
        {26, "A sharing violation occurred"},
        {31, "There is no application associated with the given file name extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "Unknow error"},
        {33, "Unknow error"},
        {-4, "Unknow error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchErrorText(c.code), c.text) << c.code;
    }
}

TEST(CutAtLastDot, RemovesTheLastExtensionOnly) {
    EXPECT_EQ(CutAtLastDot("readme_eng.*"), "readme_eng");
    // The dot in guide.v2 stays because the dot before pdf comes later.
    EXPECT_EQ(CutAtLastDot("/data/guide.v2/readme_eng.pdf"), "/data/guide.v2/readme_eng");
    EXPECT_EQ(CutAtLastDot("readme"), "readme");
    EXPECT_EQ(CutAtLastDot(""), "");
}

TEST(FillTemplate, FillsPercentSOnlyAndNeverReadsPastTheArguments) {
    EXPECT_EQ(FillTemplate("Close %s now?", {"Pennix 100"}), "Close Pennix 100 now?");
    // A %s with no argument left becomes empty, %% becomes one %, %d and %n stay as written, and a
    // trailing % is kept.
    EXPECT_EQ(FillTemplate("%s and %s", {"a"}), "a and ");
    EXPECT_EQ(FillTemplate("100%% %d %n %s", {"x"}), "100% %d %n x");
    EXPECT_EQ(FillTemplate("trailing %", {}), "trailing %");
}

TEST(Forms, ComposeAsFixed) {
    EXPECT_EQ(NumberedForm(10005, "text"), "#10005\n\ntext");
    EXPECT_EQ(FatalForm("#1\n\na", "bye"), "#1\n\na\n\nbye");
    EXPECT_EQ(ThreePartForm("N", "D", "E"), "N\n\nD\n\nE");
    // An empty middle part is dropped together with its separator, so only two parts remain.
    EXPECT_EQ(ThreePartForm("N", "", "E"), "N\n\nE");
    EXPECT_EQ(NamedFileForm(10003, "f.zvd", "T", "L"), "#10003\n[ f.zvd]\n\nT\n\nL");
}

}  // namespace
}  // namespace zp
