// Every text data file under a locale that writes a decimal comma: the files keep their point,
// and what is written reads back the same.
#include <gtest/gtest.h>

#include <string>

#include "settings/lens_table.h"
#include "settings/pen_settings.h"
#include "settings/screen_correction.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/comma_locale.h"

namespace zp {
namespace {

TEST(CommaLocale, TextDataFilesKeepThePointAndReadBackTheSame) {
    const test::CommaLocale comma;
    // Without the comma locale nothing here would be tested, so the test stops.
    ASSERT_TRUE(comma.Active());
    test::TempFolder folder;

    ScreenCorrection correction;
    correction.fx = 640.5f;
    correction.k1 = -0.25f;
    correction.oy = 1e-05f;
    const auto correctionFile = folder / "zorvane_screen.zvd";
    ASSERT_TRUE(WriteScreenCorrection(correctionFile, correction));
    // Ten keys, 1 to 9 then a, one value per line with a point; unset fields write 0, and fx, k1
    // and oy sit at keys 1, 5 and a.
    EXPECT_EQ(test::ReadText(correctionFile),
              "1= 640.5\n2= 0\n3= 0\n4= 0\n5= -0.25\n6= 0\n7= 0\n8= 0\n9= 0\na= 1e-05\n");
    ScreenCorrection correctionBack;
    ASSERT_TRUE(ReadScreenCorrection(correctionFile, correctionBack));
    EXPECT_EQ(correctionBack.fx, 640.5f);
    EXPECT_EQ(correctionBack.k1, -0.25f);
    EXPECT_EQ(correctionBack.oy, 1e-05f);

    LensTable lenses;
    lenses.count = 1;
    lenses.entries[0].fx = 301.25f;
    lenses.entries[0].cx = 160.5f;
    lenses.entries[0].k1 = -0.125f;
    lenses.entries[0].offsetB = {2.5f, -1.5f};
    const auto lensFile = folder / "zorvane_detector.zvd";
    ASSERT_TRUE(WriteLensTable(lensFile, lenses));
    // One tab-separated line of twelve lettered values: fx at A, cx at C, k1 at E, offsetB as K
    // and L.
    EXPECT_EQ(test::ReadText(lensFile),
              "A=301.25\tB=0\tC=160.5\tD=0\tE=-0.125\tF=0\tG=0\tH=0\tI=0\tJ=0\tK=2.5\tL=-1.5\n");
    LensTable lensesBack;
    ASSERT_TRUE(ReadLensTable(lensFile, lensesBack));
    EXPECT_EQ(lensesBack.entries[0].fx, 301.25f);
    EXPECT_EQ(lensesBack.entries[0].k1, -0.125f);
    EXPECT_EQ(lensesBack.entries[0].offsetB.y, -1.5f);

    PenSettings pen;
    pen.tipButton = 1;
    pen.rightClickMs = 1500;
    const auto penFile = folder / "zorvane_pen.txt";
    ASSERT_TRUE(WritePenSettings(penFile, pen));
    // The whole pen record must read back equal, and 1500 must appear without any thousands
    // separator.
    EXPECT_EQ(LoadPenSettings(penFile), pen);
    EXPECT_NE(test::ReadText(penFile).find("1500"), std::string::npos);
}

}  // namespace
}  // namespace zp
