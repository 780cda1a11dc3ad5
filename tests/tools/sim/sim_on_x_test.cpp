// The simulator's full run on an X server of the scenario's desktop size (Xvfb, xcb platform,
// windows shown): the program's XTest pointer moves the server's real pointer after the pen,
// and every screen the user meets is saved as a screenshot and checked for what it must show.
//
// The pointer is proven twice over. zorvanepen-sim reads every move back from the X server
// itself (XQueryPointer a frame after the move, when the server has handled it) and reports the
// distance from the pen's true position (x_pointer_error_px): that covers every move of the run.
// The test also asks the server from outside, with xdotool, while the run goes on: the pointer
// leaves where it started, stays on the desktop and sits at the lit pen positions of the
// scenario, worked out here by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/tools/sim/tool_files.h"
#include "tests/support/child_process.h"
#include "tests/support/x_servers.h"
#include "tests/tools/sim/sim_run_fixture.h"

namespace {

namespace fs = std::filesystem;

// The scenarios' desktop; the X screen has the same size, so X pixels are desktop pixels.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

using zp::test::ReadText;
using zp::test::Shot;
using zp::test::XdotoolPointer;

// The lit positions of default.json's pen, by hand: a 5 x 4 grid 80 pixels in from the edges
// of the 1024 x 768 desktop (x 80 + 216 k, y 80 + 202.67 k), then one turn of a circle of
// radius 250 about (512, 384). The distance of a point to the nearest of them, and which one.
struct NearestLit {
    double distance = 0.0;
    int place = 0;  // 0 ... 19 a grid point, 20 the circle
};

NearestLit NearestLitPenPosition(cv::Point2d p) {
    NearestLit best{std::abs(cv::norm(p - cv::Point2d(512, 384)) - 250.0), 20};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            const cv::Point2d grid(80 + column * (kWidth - 160) / 4.0, 80 + row * (kHeight - 160) / 3.0);
            const double d = cv::norm(p - grid);
            if (d < best.distance) best = {d, row * 5 + column};
        }
    }
    return best;
}

// Pixels of one pure colour (BGR), e.g. the tracking screen's yellow hot spot marks.
cv::Mat ColourMask(const cv::Mat& bgr, cv::Vec3b colour) {
    cv::Mat mask;
    const auto low = [](uchar c) { return c > 200 ? 200.0 : 0.0; };
    const auto high = [](uchar c) { return c > 200 ? 255.0 : 60.0; };
    cv::inRange(bgr, cv::Scalar(low(colour[0]), low(colour[1]), low(colour[2])),
                cv::Scalar(high(colour[0]), high(colour[1]), high(colour[2])), mask);
    return mask;
}

int YellowPixels(const cv::Mat& bgr) { return cv::countNonZero(ColourMask(bgr, {0, 255, 255})); }

// Separate spots of a colour; the parts of a dot split by its cross count as one.
int Spots(const cv::Mat& bgr, cv::Vec3b colour) {
    cv::Mat mask = ColourMask(bgr, colour);
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {7, 7}));
    cv::Mat labels;
    return cv::connectedComponents(mask, labels) - 1;
}

class SimOnX : public zp::test::SimRun {
protected:
    void SetUp() override {
        Prepare();
        if (IsSkipped()) return;
        if (!zp::test::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!zp::test::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        server_ = std::make_unique<zp::test::XvfbServer>(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24");
        if (!server_->Ready()) GTEST_SKIP() << "Xvfb did not start";
        UseDisplay(server_->Display());
    }

    std::unique_ptr<zp::test::XvfbServer> server_;
};

TEST_F(SimOnX, RealPointerFollowsThePenAndEachScreenIsShot) {
    const fs::path scenario = Scenario("default.json");
    const fs::path report = out_ / "report.json";
    const fs::path shots = out_ / "screens";
    const std::optional<cv::Point> start = XdotoolPointer();
    ASSERT_TRUE(start.has_value()) << "xdotool cannot read the pointer on " << server_->Display();
    std::vector<cv::Point> samples;
    const int code = Run({scenario.string(), "--gui", "--pointer", "xtest", "--report", report.string(),
                          "--screenshots", shots.string()},
                         [&] {
                             if (auto p = XdotoolPointer()) samples.push_back(*p);
                         });
    EXPECT_EQ(code, 0) << stdout_ << stderr_;

    // Every move, read back from the server by the run itself.
    const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(json.is_object()) << "no report";
    ASSERT_TRUE(json.contains("x_pointer_error_px")) << stdout_;
    const nlohmann::json& x = json["x_pointer_error_px"];
    const int measured = json["pointer"]["measured"].get<int>();
    EXPECT_GT(measured, 100);
    // Each move sent is read back; the last one or two of a run may be lost to its end.
    EXPECT_GE(x["measured"].get<int>(), measured - 2);
    EXPECT_LE(x["mean"].get<double>(), 1.5);
    EXPECT_LE(x["p95"].get<double>(), 3.0);
    EXPECT_LE(x["max"].get<double>(), 12.0);  // the scenario's own bound on any single move

    // The same server asked from outside while the pen moved.
    int nearPen = 0;
    std::set<int> placesVisited;
    std::ostringstream away;
    std::ofstream log(out_ / "xdotool_samples.txt");
    log << "start " << *start << "\n";
    for (const cv::Point& p : samples) {
        log << p << " " << NearestLitPenPosition(p).distance << "\n";
        EXPECT_TRUE(p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight) << p;
        if (p == *start) continue;
        const NearestLit nearest = NearestLitPenPosition(p);
        if (nearest.distance <= 12.0) {
            ++nearPen;
            placesVisited.insert(nearest.place);
        } else {
            away << p << " ";
        }
    }
    EXPECT_GT(samples.size(), 50U);
    EXPECT_GE(nearPen, 20) << "samples away from every lit pen position: " << away.str();
    // It followed the pen around the desktop, not to one place.
    EXPECT_GE(placesVisited.size(), 5U);

    // The screens of the run, in the order the user meets them.
    const fs::path waiting = Shot(shots, "waiting");
    const fs::path chessboard = Shot(shots, "chessboard");
    const fs::path gain = Shot(shots, "gain-overlay-1");
    const fs::path tracking = Shot(shots, "tracking");
    for (const fs::path& shot : {waiting, chessboard, gain, tracking}) {
        ASSERT_FALSE(shot.empty()) << "a screen was not shot; " << stdout_;
        const cv::Mat picture = cv::imread(shot.string());
        ASSERT_EQ(picture.size(), cv::Size(kWidth, kHeight)) << shot;
    }
    EXPECT_LT(waiting.filename(), chessboard.filename());
    EXPECT_LT(chessboard.filename(), gain.filename());
    EXPECT_LT(gain.filename(), tracking.filename());

    // The chessboard is one OpenCV finds: 7 x 5 inner corners on a landscape desktop.
    cv::Mat gray = cv::imread(chessboard.string(), cv::IMREAD_GRAYSCALE);
    std::vector<cv::Point2f> corners;
    EXPECT_TRUE(cv::findChessboardCorners(gray, cv::Size(7, 5), corners)) << chessboard;
    // Gain finding covers the screen with white and says so in the middle, nowhere else.
    const cv::Mat overlay = cv::imread(gain.string(), cv::IMREAD_GRAYSCALE);
    const cv::Rect middle(0, kHeight / 2 - 20, kWidth, 40);
    cv::Mat notWhite = overlay < 250;
    EXPECT_GT(cv::countNonZero(notWhite(middle)), 50) << gain;
    notWhite(middle).setTo(0);
    EXPECT_EQ(cv::countNonZero(notWhite), 0) << gain;
}

TEST_F(SimOnX, TrackingScreenMarksTheHotSpots) {
    nlohmann::json scenario = ShippedScenario("hot_spot.json");
    scenario["timing"]["duration"] = 40;  // past gain finding, into tracking
    const fs::path shots = out_ / "screens";
    const fs::path report = out_ / "report.json";
    Run({Write("hot_spot.json", scenario).string(), "--gui", "--report", report.string(), "--screenshots",
         shots.string()});
    const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(json.is_object()) << stdout_ << stderr_;
    ASSERT_EQ(json["final_mode"], 8) << stdout_;

    const fs::path tracking = Shot(shots, "tracking");
    ASSERT_FALSE(tracking.empty()) << stdout_;
    const cv::Mat picture = cv::imread(tracking.string());
    ASSERT_EQ(picture.size(), cv::Size(kWidth, kHeight)) << tracking;
    EXPECT_GT(YellowPixels(picture), 0) << "no hot spot marked on " << tracking;
}

TEST_F(SimOnX, ManualAlignmentShowsItsDots) {
    // The user types Ctrl+M on the X server's keyboard while auto alignment waits for its start
    // (the modifier must be down on the server: the program asks the server for it), then
    // presses the pen's button to begin, and the dots to touch appear. A scripted key of no
    // effect keeps the run from pressing F5 for the user.
    nlohmann::json scenario = ShippedScenario("default.json");
    scenario["pen"].erase("path");
    scenario.erase("expect");
    scenario["keys"] = {{{"t", 1}, {"key", "Left"}}};
    scenario["pen"]["buttons"] = {{{"t", 16}, {"button", "left"}, {"down", true}},
                                  {{"t", 16.2}, {"button", "left"}, {"down", false}}};
    scenario["timing"]["duration"] = 30;
    const fs::path shots = out_ / "screens";
    int typed = 0;
    auto lastTyped = std::chrono::steady_clock::now();
    Run({Write("manual.json", scenario).string(), "--gui", "--screenshots", shots.string()}, [&] {
        // Until the auto alignment's waiting screen has ended, once a second.
        if (!Shot(shots, "waiting").empty() || std::chrono::steady_clock::now() - lastTyped < std::chrono::seconds(1)) {
            return;
        }
        lastTyped = std::chrono::steady_clock::now();
        ++typed;
        EXPECT_EQ(std::system("xdotool key ctrl+m >/dev/null 2>&1"), 0);
    });

    const fs::path autoWaiting = Shot(shots, "waiting");
    const fs::path manualWaiting = Shot(shots, "manual-waiting");
    const fs::path dots = Shot(shots, "manual-dots");
    ASSERT_FALSE(manualWaiting.empty()) << "typed Ctrl+M " << typed << " times; " << stdout_ << stderr_;
    ASSERT_FALSE(dots.empty()) << stdout_ << stderr_;
    EXPECT_LT(autoWaiting.filename(), manualWaiting.filename());
    EXPECT_LT(manualWaiting.filename(), dots.filename());
    const cv::Mat picture = cv::imread(dots.string());
    ASSERT_EQ(picture.size(), cv::Size(kWidth, kHeight)) << dots;
    // Nine dots, none touched yet: the one to aim at green, the others red.
    EXPECT_EQ(Spots(picture, {0, 255, 0}), 1) << dots;
    EXPECT_EQ(Spots(picture, {0, 0, 255}), 8) << dots;
}

}  // namespace
