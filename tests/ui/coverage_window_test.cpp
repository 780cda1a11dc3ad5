// The out-of-coverage window: green over the whole desktop, white inside the camera frame's
// outline by the odd-even rule, frameless and above other windows. Off-screen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/coverage_window.h"

namespace zp::test {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGreen = qRgb(0, 128, 0);

struct Probe {
    QPoint at;
    QRgb expected;
};

std::string Describe(QRgb colour) {
    return "(" + std::to_string(qRed(colour)) + ", " + std::to_string(qGreen(colour)) + ", " +
           std::to_string(qBlue(colour)) + ")";
}

void ExpectColours(const QImage& image, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        EXPECT_EQ(Describe(image.pixel(probe.at)), Describe(probe.expected))
            << "at (" << probe.at.x() << ", " << probe.at.y() << ")";
    }
}

void SaveForAPerson(const QImage& image, const char* name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::path("output") / (std::string(test->test_suite_name()) + "." + test->name());
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / (std::string(name) + ".png")).string())));
}

// A camera frame seen with its top edge bent down into the screen: 16 border points, clockwise
// from the top-left, the top edge dipping to (400, 200) in the middle.
QPolygon DentedOutline() {
    return QPolygon({{100, 50},  {250, 100}, {400, 200}, {550, 100}, {700, 50},  {720, 175},
                     {740, 300}, {760, 425}, {780, 550}, {610, 550}, {440, 550}, {270, 550},
                     {100, 550}, {100, 425}, {100, 300}, {100, 175}});
}

// Hand-checked against the border (x of an edge at a probe's y, or y at its x).
const std::vector<Probe> kDentedProbes = {
    {{400, 300}, kWhite},  // the middle of the seen part
    {{200, 100}, kWhite},  // below the top-left edge (its y at x = 200 is 83.3)
    {{720, 300}, kWhite},  // left of the right edge (x = 740 at y = 300)
    {{400, 150}, kGreen},  // inside the dent: the top edge is at y = 200 here
    {{50, 300}, kGreen},   // left of x = 100
    {{770, 300}, kGreen},  // right of the right edge
    {{400, 580}, kGreen},  // below the bottom edge y = 550
    {{5, 5}, kGreen},      // the desktop's corners
    {{795, 595}, kGreen},
};

struct PaintCase {
    const char* name;
    QPolygon outline;
    std::vector<Probe> probes;
    friend void PrintTo(const PaintCase& c, std::ostream* out) { *out << c.name; }
};

class PaintCoverageTest : public ::testing::TestWithParam<PaintCase> {};

TEST_P(PaintCoverageTest, SeenPartWhiteTheRestGreen) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::black);  // any pixel left unpainted shows up as neither colour
    {
        QPainter painter(&image);
        PaintCoverage(painter, image.rect(), GetParam().outline);
    }
    ExpectColours(image, GetParam().probes);
}

INSTANTIATE_TEST_SUITE_P(
    Outlines, PaintCoverageTest,
    ::testing::Values(
        PaintCase{"Dented", DentedOutline(), kDentedProbes},
        // A frame outline folded over itself, drawn as a five-pointed star through (100, 20),
        // (147, 165), (24, 75), (176, 75), (53, 165): its centre pentagon is crossed twice by
        // a ray, so by the odd-even rule it is outside (green); each tip is crossed once.
        PaintCase{"FoldedStar",
                  QPolygon({{100, 20}, {147, 165}, {24, 75}, {176, 75}, {53, 165}}),
                  {{{100, 100}, kGreen},
                   {{100, 120}, kGreen},
                   {{100, 35}, kWhite},
                   {{150, 85}, kWhite},
                   {{40, 80}, kWhite},
                   {{60, 150}, kWhite},
                   {{100, 150}, kGreen},
                   {{10, 10}, kGreen}}},
        // No outline at all: nothing is seen.
        PaintCase{"Empty", QPolygon(), {{{400, 300}, kGreen}, {{0, 0}, kGreen}}}),
    [](const ::testing::TestParamInfo<PaintCase>& testCase) { return std::string(testCase.param.name); });

TEST(CoverageWindowTest, CoversTheDesktopFramelessOnTopAndPaintsTheOutline) {
    const QRect desktop(0, 0, 800, 600);
    CoverageWindow window(desktop, DentedOutline(), nullptr);
    EXPECT_EQ(window.objectName(), QStringLiteral("zorvanePennixClassOut"));
    EXPECT_TRUE(window.isWindow());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window.show();
    EXPECT_EQ(window.geometry(), desktop);

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), desktop.size());
    ExpectColours(shot, kDentedProbes);
    SaveForAPerson(shot, "coverage_window");
}

}  // namespace
}  // namespace zp::test
