// The pen screen on real X servers: the desktop placed on a rectangle of a wide X screen (Xvfb);
// a desktop of two monitors (RandR monitors of one Xvfb screen: a 1920 x 1080 panel, the
// primary, and a 1024 x 768 projector right of it) where the chosen monitor receives the
// program's windows and the X pointer; and two outputs of X.Org's dummy driver whose modes change
// while the program tracks, where the pointer follows the projector's new geometry. Then the
// same on screens Qt scales (QT_SCALE_FACTOR 1, 1.5 and 2 on an Xvfb screen of the desktop's
// size times the factor; two dummy outputs scaled 1 and 2 by QT_SCREEN_SCALE_FACTORS): the run
// reads the pointer back against the X server's own monitor geometry.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/tools/sim/tool_files.h"
#include "tests/support/child_process.h"
#include "tests/support/x_servers.h"
#include "tests/tools/sim/sim_run_fixture.h"

namespace {

namespace fs = std::filesystem;


using zp::test::ReadText;
using zp::test::Shot;
using zp::test::XdotoolPointer;

// Distance of a desktop point to the nearest lit pen position of default.json (worked out by
// hand: a 5 x 4 grid 80 pixels in from the edges of 1024 x 768, then a circle of radius 250
// about the middle).
double DistanceToLitPen(cv::Point2d p) {
    double best = std::abs(cv::norm(p - cv::Point2d(512, 384)) - 250.0);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            best = std::min(best, cv::norm(p - cv::Point2d(80 + column * 216.0, 80 + row * 608.0 / 3.0)));
        }
    }
    return best;
}

// The whole X screen as the server shows it now (BGR), empty when it cannot be read.
cv::Mat GrabXScreen() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return {};
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XImage* image = XGetImage(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    cv::Mat picture;
    if (image != nullptr) {
        picture.create(height, width, CV_8UC3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.at<cv::Vec3b>(y, x) = {static_cast<uchar>(pixel & 0xFF), static_cast<uchar>((pixel >> 8) & 0xFF),
                                               static_cast<uchar>((pixel >> 16) & 0xFF)};
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return picture;
}

bool Xrandr(const std::string& args) { return std::system(("xrandr " + args + " >/dev/null 2>&1").c_str()) == 0; }

bool SetMonitor(const std::string& spec) { return Xrandr("--setmonitor " + spec); }

std::string Monitors() {
    std::string text;
    if (FILE* pipe = ::popen("xrandr --listactivemonitors 2>/dev/null", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

class PenScreenOnX : public zp::test::SimRun {
protected:
    void Start(const std::string& screen) {
        Prepare();
        if (IsSkipped()) return;
        if (!zp::test::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        if (!zp::test::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        xvfb_ = std::make_unique<zp::test::XvfbServer>(screen);
        if (!xvfb_->Ready()) GTEST_SKIP() << "Xvfb did not start";
        UseDisplay(xvfb_->Display());
    }

    // X.Org's dummy driver, whose outputs really change modes (Xvfb keeps its first size).
    void StartDummyXorg() {
        Prepare();
        if (IsSkipped()) return;
        if (!zp::test::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        if (!zp::test::OnPath("xrandr")) GTEST_SKIP() << "xrandr is not installed";
        xorg_ = std::make_unique<zp::test::DummyXorgServer>(out_ / "xorg");
        if (!xorg_->Ready()) {
            GTEST_SKIP() << "Xorg with the dummy video driver (xserver-xorg-core, xserver-xorg-video-dummy) did not "
                            "start; it needs the right to start an X server: "
                         << xorg_->Problem();
        }
        UseDisplay(xorg_->Display());
    }

    void UseDisplay(const std::string& display) {
        SimRun::UseDisplay(display);
        // The server resets (and forgets its RandR monitors) whenever its last client leaves.
        keeper_ = XOpenDisplay(nullptr);
    }

    void TearDown() override {
        if (keeper_ != nullptr) XCloseDisplay(keeper_);
        ::unsetenv("QT_SCREEN_SCALE_FACTORS");
    }

    // The run's own reading of the X pointer against the pen (every move, read back).
    void ExpectXPointerWithinTheScenarioBounds(const fs::path& report) {
        const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
        ASSERT_TRUE(json.is_object()) << "no report; " << stdout_ << stderr_;
        ASSERT_TRUE(json.contains("x_pointer_error_px")) << stdout_;
        const nlohmann::json& x = json["x_pointer_error_px"];
        const int measured = json["pointer"]["measured"].get<int>();
        EXPECT_GT(measured, 100);
        EXPECT_GE(x["measured"].get<int>(), measured - 2);
        EXPECT_LE(x["mean"].get<double>(), 1.5) << stdout_;
        EXPECT_LE(x["p95"].get<double>(), 3.0) << stdout_;
    }

    std::unique_ptr<zp::test::XvfbServer> xvfb_;
    std::unique_ptr<zp::test::DummyXorgServer> xorg_;
    Display* keeper_ = nullptr;
};

TEST_F(PenScreenOnX, PenAreaPlacesTheDesktopOnAWideScreen) {
    Start("3000x1080x24");
    if (IsSkipped()) return;
    const cv::Rect area(1976, 0, 1024, 768);
    const fs::path report = out_ / "report.json";
    std::vector<cv::Point> samples;
    const std::optional<cv::Point> start = XdotoolPointer();
    ASSERT_TRUE(start.has_value());
    const int code = Run({Scenario("default.json").string(), "--pointer", "xtest", "--pen-area", "1976,0,1024,768",
                          "--report", report.string()},
                         [&] {
                             if (auto p = XdotoolPointer()) samples.push_back(*p);
                         });
    EXPECT_EQ(code, 0) << stdout_ << stderr_;
    ExpectXPointerWithinTheScenarioBounds(report);
    int nearPen = 0;
    for (const cv::Point& p : samples) {
        if (p == *start) continue;
        EXPECT_TRUE(area.contains(p)) << p;
        if (DistanceToLitPen(cv::Point2d(p - area.tl())) <= 12.0) ++nearPen;
    }
    EXPECT_GE(nearPen, 20);
}

TEST_F(PenScreenOnX, ChosenMonitorTakesTheWindowsAndThePointer) {
    Start("2944x1080x24");
    if (IsSkipped()) return;
    ASSERT_TRUE(SetMonitor("'*PANEL' 1920/508x1080/286+0+0 screen"));
    ASSERT_TRUE(SetMonitor("PROJECTOR 1024/270x768/203+1920+0 none"));
    const std::string layout = Monitors();
    if (layout.find("PROJECTOR") == std::string::npos || layout.find("PANEL") == std::string::npos) {
        GTEST_SKIP() << "this Xvfb takes no RandR monitors: " << layout;
    }
    std::ofstream(out_ / "monitors.txt") << layout;

    const cv::Rect projector(1920, 0, 1024, 768);
    const cv::Rect panel(0, 0, 1920, 1080);
    const fs::path report = out_ / "report.json";
    const fs::path shots = out_ / "screens";
    // The X screen during the alignment, the grab whose projector part is brightest kept (the
    // alignment flashes black screens too), and the panel's brightest pixel count over all.
    cv::Mat brightest;
    int brightestLit = -1;
    int panelLit = 0;
    int grabs = 0;
    std::vector<cv::Point> samples;
    const int code = Run(
        {Scenario("default.json").string(), "--gui", "--monitor", "PROJECTOR", "--pointer", "xtest", "--report",
         report.string(), "--screenshots", shots.string()},
        [&] {
            if (!Shot(shots, "waiting").empty() && Shot(shots, "tracking").empty() && grabs < 12) {
                const cv::Mat screen = GrabXScreen();
                if (!screen.empty()) {
                    ++grabs;
                    cv::Mat gray;
                    cv::cvtColor(screen, gray, cv::COLOR_BGR2GRAY);
                    const cv::Mat lit = gray > 40;
                    panelLit = std::max(panelLit, cv::countNonZero(lit(panel)));
                    const int projectorLit = cv::countNonZero(lit(projector));
                    if (projectorLit > brightestLit) {
                        brightestLit = projectorLit;
                        brightest = screen;
                    }
                }
            }
            if (const std::optional<cv::Point> p = XdotoolPointer()) samples.push_back(*p);
        });
    EXPECT_EQ(code, 0) << stdout_ << stderr_;
    std::ofstream(out_ / "stderr.txt") << stderr_;

    // The windows: the full-screen window covers the projector; the panel shows the bare root.
    ASSERT_FALSE(brightest.empty()) << "the alignment's screens were not seen; " << stdout_ << stderr_;
    cv::imwrite((out_ / "x-screen-alignment.png").string(), brightest);
    EXPECT_GT(brightestLit, projector.area() / 4) << "no window on the projector";
    EXPECT_EQ(panelLit, 0) << "a window on the panel";

    // The pointer: on the projector, at the pen.
    int nearPen = 0;
    std::ofstream log(out_ / "xdotool_samples.txt");
    for (const cv::Point& p : samples) {
        log << p << "\n";
        if (!projector.contains(p)) continue;
        if (DistanceToLitPen(cv::Point2d(p - projector.tl())) <= 12.0) ++nearPen;
    }
    EXPECT_GE(nearPen, 20);
    ExpectXPointerWithinTheScenarioBounds(report);
}

using Clock = std::chrono::steady_clock;

struct PointerSample {
    Clock::time_point at;
    cv::Point p;
};

// How close the X pointer stayed to the pen on the projector from `from` to `to`, in desktop
// pixels (the projector shows whatever mode it gets on the same screen, so a desktop pixel of
// the scenario is an X pixel scaled by the projector's size).
struct Readings {
    std::vector<double> distances;  // of the readings on the projector, sorted
    int outside = 0;                // readings off the projector
    double Mean() const {
        double sum = 0.0;
        for (double d : distances) sum += d;
        return distances.empty() ? 0.0 : sum / static_cast<double>(distances.size());
    }
    double P95() const {
        return distances.empty() ? 0.0 : distances[static_cast<std::size_t>(std::ceil(0.95 * distances.size())) - 1];
    }
};

Readings JudgeReadings(const std::vector<PointerSample>& samples, Clock::time_point from, Clock::time_point to,
                       const cv::Rect& projector, std::ostream& log) {
    Readings r;
    const cv::Point2d scale(1024.0 / projector.width, 768.0 / projector.height);
    for (const PointerSample& s : samples) {
        if (s.at < from || s.at >= to) continue;
        log << s.p << "\n";
        if (!projector.contains(s.p)) {
            ++r.outside;
            continue;
        }
        const cv::Point2d offset = s.p - projector.tl();
        r.distances.push_back(DistanceToLitPen({offset.x * scale.x, offset.y * scale.y}));
    }
    std::sort(r.distances.begin(), r.distances.end());
    return r;
}

// The dummy driver's two outputs: the panel DUMMY0 and the projector DUMMY1 right of it. While
// the program tracks the pen on the projector, the projector's mode drops to 800 x 600, and then
// the panel's mode drops to 1600 x 900, which moves the projector left beside it. Each is a
// display change to the program: the X pointer must land at the pen on the projector's new
// rectangle. Then the user aligns again (from the menu): the alignment's windows cover the
// projector where it is now, and the pointer follows the pen there after it.
TEST_F(PenScreenOnX, ResolutionChangeWhileTrackingMovesThePointerMapping) {
    StartDummyXorg();
    if (IsSkipped()) return;
    ASSERT_TRUE(Xrandr("--output DUMMY0 --mode 1920x1080 --pos 0x0 --primary"));
    ASSERT_TRUE(Xrandr("--addmode DUMMY1 1024x768"));
    ASSERT_TRUE(Xrandr("--addmode DUMMY1 800x600"));
    ASSERT_TRUE(Xrandr("--output DUMMY1 --mode 1024x768 --pos 1920x0"));

    struct Layout {
        const char* what;
        const char* xrandr;  // the change that brings it, after the first
        cv::Rect projector;
        cv::Rect panel;
    };
    const std::vector<Layout> layouts = {
        {"projector 1024 x 768 at (1920, 0)", "", {1920, 0, 1024, 768}, {0, 0, 1920, 1080}},
        {"projector 800 x 600 at (1920, 0)", "--output DUMMY1 --mode 800x600", {1920, 0, 800, 600},
         {0, 0, 1920, 1080}},
        {"panel 1600 x 900, projector 800 x 600 at (1600, 0)",
         "--output DUMMY0 --mode 1600x900 --output DUMMY1 --pos 1600x0", {1600, 0, 800, 600}, {0, 0, 1600, 900}},
    };
    // default.json's grid and circle, one more turn, then at 72 s the user starts the auto
    // alignment, and from 88 s draws the circle twice. Sensor time never runs ahead of the wall
    // clock, so the changes (7 s after the pointer was seen tracking, from about 33 s on, and 14 s
    // after that) come before the new alignment.
    const fs::path scenario = Scenario("default.json", [](nlohmann::json& s) {
        s["pen"]["path"].push_back(
            {{"kind", "circle"}, {"centre", {512, 384}}, {"radius", 250}, {"period", 6}, {"turns", 1}});
        s["pen"]["path"].push_back(
            {{"kind", "circle"}, {"start", 88}, {"centre", {512, 384}}, {"radius", 250}, {"period", 6}, {"turns", 2}});
        s["commands"] = {{{"t", 72}, {"command", "auto_align"}}};
        s["user"]["start_alignment"] = true;
    });
    // The pointer stands where the last move put it until the pen moves again (a grid point is
    // held for a second): readings that soon after a change are not judged.
    constexpr auto kSettle = std::chrono::seconds(2);
    // The new alignment parks the pointer a moment before its start is seen in the screenshots.
    constexpr auto kParking = std::chrono::seconds(1);
    // Long enough for a dozen grid points on the first change's layout.
    constexpr auto kHeld = std::chrono::seconds(14);
    std::ofstream monitors(out_ / "monitors.txt");
    monitors << layouts[0].what << ":\n" << Monitors();

    std::vector<PointerSample> samples;
    std::vector<Clock::time_point> changedAt;  // when layouts 1, 2, ... came
    std::set<std::pair<int, int>> seenOnProjector;
    std::optional<Clock::time_point> trackingSeen;
    // The screenshots' names and when each appeared: a step's shot is written when it ends.
    std::vector<std::pair<std::string, Clock::time_point>> shotsSeen;
    // The X screen during each alignment, the grab whose projector part is brightest kept (the
    // alignment flashes black screens too), and the panel's brightest pixel count over all.
    struct Grabs {
        cv::Mat brightest;
        int brightestLit = -1;
        int panelLit = 0;
        int count = 0;
    };
    Grabs before, after;
    auto grab = [](Grabs& g, const Layout& layout) {
        if (g.count >= 12) return;
        const cv::Mat screen = GrabXScreen();
        if (screen.empty()) return;
        ++g.count;
        cv::Mat gray;
        cv::cvtColor(screen, gray, cv::COLOR_BGR2GRAY);
        const cv::Mat lit = gray > 40;
        const cv::Rect whole({0, 0}, screen.size());
        g.panelLit = std::max(g.panelLit, cv::countNonZero(lit(layout.panel & whole)));
        const int projectorLit = cv::countNonZero(lit(layout.projector & whole));
        if (projectorLit > g.brightestLit) {
            g.brightestLit = projectorLit;
            g.brightest = screen;
        }
    };
    auto shotSeen = [&shotsSeen](const std::string& name) {
        return std::any_of(shotsSeen.begin(), shotsSeen.end(), [&name](const auto& s) {
            return s.first.find(name) != std::string::npos;
        });
    };
    const fs::path report = out_ / "report.json";
    const fs::path shots = out_ / "screens";
    const int code = Run(
        {scenario.string(), "--gui", "--monitor", "DUMMY1", "--pointer", "xtest", "--report", report.string(),
         "--screenshots", shots.string()},
        [&] {
            std::set<fs::path> files;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(shots, error)) files.insert(entry.path());
            const Clock::time_point now = Clock::now();
            const auto known = static_cast<std::ptrdiff_t>(std::min(shotsSeen.size(), files.size()));
            for (auto file = std::next(files.begin(), known); file != files.end(); ++file) {
                shotsSeen.emplace_back(file->filename().string(), now);
            }
            const bool realigning = shotSeen("tracking");
            if (!realigning && shotSeen("waiting") && seenOnProjector.size() < 2) grab(before, layouts[0]);
            if (realigning && changedAt.size() + 1 == layouts.size()) grab(after, layouts.back());

            const std::optional<cv::Point> p = XdotoolPointer();
            if (!p) return;
            samples.push_back({now, *p});
            // Tracking: the pointer follows the pen over several places (the alignment parks it
            // on one).
            if (changedAt.empty() && layouts[0].projector.contains(*p)) seenOnProjector.insert({p->x, p->y});
            if (!trackingSeen && seenOnProjector.size() >= 4) trackingSeen = now;
            const std::size_t next = changedAt.size() + 1;
            const bool due = changedAt.empty() ? trackingSeen && now - *trackingSeen >= kHeld / 2
                                               : now - changedAt.back() >= kHeld;
            if (next < layouts.size() && due && !realigning) {
                EXPECT_TRUE(Xrandr(layouts[next].xrandr)) << layouts[next].xrandr;
                changedAt.push_back(Clock::now());
                monitors << layouts[next].what << ":\n" << Monitors();
            }
        });
    EXPECT_EQ(code, 0) << stdout_ << stderr_;
    std::ofstream(out_ / "stderr.txt") << stderr_;
    ASSERT_EQ(changedAt.size(), layouts.size() - 1) << "the pointer was not seen tracking on the projector; "
                                                    << stdout_ << stderr_;

    // The windows before the changes and in the new alignment after them: on the projector,
    // none on the panel.
    const std::vector<std::pair<const Grabs*, const Layout*>> alignments = {{&before, &layouts.front()},
                                                                            {&after, &layouts.back()}};
    for (const auto& [g, layout] : alignments) {
        ASSERT_FALSE(g->brightest.empty()) << "the alignment's screens were not seen on " << layout->what;
        const fs::path file = out_ / (g == &before ? "x-screen-alignment-before.png" : "x-screen-alignment-after.png");
        cv::imwrite(file.string(), g->brightest);
        std::printf("%s: the alignment's screen on the projector %d of %d pixels lit, on the panel %d; %s\n",
                    layout->what, g->brightestLit, layout->projector.area(), g->panelLit, file.c_str());
        EXPECT_GT(g->brightestLit, layout->projector.area() / 4) << "no window on the projector: " << layout->what;
        EXPECT_EQ(g->panelLit, 0) << "a window on the panel: " << layout->what;
    }

    // The pointer on each layout from when it settled until the next change or the new
    // alignment; then from the first move after that (the alignment parks the pointer until the
    // pen is lit again).
    const auto endOfTracking = std::find_if(shotsSeen.begin(), shotsSeen.end(), [](const auto& s) {
        return s.first.find("tracking") != std::string::npos;
    });
    ASSERT_NE(endOfTracking, shotsSeen.end()) << "the user's new alignment did not start";
    ASSERT_LT(changedAt.back(), endOfTracking->second) << "the changes came after the new alignment began";
    Clock::time_point resumed = endOfTracking->second;
    for (auto s = endOfTracking; s != shotsSeen.end(); ++s) {
        if (s->first.find("tracking") == std::string::npos) resumed = s->second;
    }
    auto moved = std::find_if(samples.begin(), samples.end(), [&](const PointerSample& s) { return s.at >= resumed; });
    const cv::Point parked = moved != samples.end() ? moved->p : cv::Point();
    moved = std::find_if(moved, samples.end(), [&](const PointerSample& s) { return s.p != parked; });
    struct Span {
        std::string what;
        Clock::time_point from, to;
        cv::Rect projector;
    };
    const Clock::time_point firstMove = moved != samples.end() ? moved->at : Clock::time_point::max();
    const std::vector<Span> spans = {
        {layouts[0].what, *trackingSeen, changedAt[0], layouts[0].projector},
        {layouts[1].what, changedAt[0] + kSettle, changedAt[1], layouts[1].projector},
        {layouts[2].what, changedAt[1] + kSettle, endOfTracking->second - kParking, layouts[2].projector},
        {std::string(layouts[2].what) + ", aligned again", firstMove, Clock::time_point::max(), layouts[2].projector},
    };
    std::ofstream log(out_ / "xdotool_samples.txt");
    for (const Span& span : spans) {
        log << span.what << "\n";
        const Readings r = JudgeReadings(samples, span.from, span.to, span.projector, log);
        std::printf("%s: %zu readings on the projector, %d off it; distance to the pen's path (desktop px) mean %.2f "
                    "p95 %.2f max %.2f\n",
                    span.what.c_str(), r.distances.size(), r.outside, r.Mean(), r.P95(),
                    r.distances.empty() ? 0.0 : r.distances.back());
        EXPECT_GE(r.distances.size(), 15u) << span.what;
        EXPECT_EQ(r.outside, 0) << span.what;
        EXPECT_LE(r.Mean(), 1.5) << span.what;
        EXPECT_LE(r.P95(), 3.0) << span.what;
    }

    // The run's own reading of every move, compared on the pen screen the program reported. A
    // move or two at each change is read back where the server put the pointer while it lit its
    // outputs anew (as far as 900 pixels off): the mean is left to the readings above.
    const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(json.is_object() && json.contains("x_pointer_error_px")) << stdout_ << stderr_;
    const nlohmann::json& x = json["x_pointer_error_px"];
    std::printf("X pointer read back by the run: %d moves, mean %.2f p95 %.2f max %.2f\n", x["measured"].get<int>(),
                x["mean"].get<double>(), x["p95"].get<double>(), x["max"].get<double>());
    EXPECT_GT(x["measured"].get<int>(), 300);
    EXPECT_LE(x["p95"].get<double>(), 3.0) << stdout_;
}

// The lit corner grid points of default.json (80 pixels in from the edges of 1024 x 768) on a
// monitor at `monitor` whose pixels are the desktop's times `scale`; for each, whether a sample
// came within 12 desktop pixels of it.
std::vector<bool> CornersReached(const std::vector<cv::Point>& samples, const cv::Rect& monitor, double scale) {
    const cv::Point2d corners[] = {{80, 80}, {944, 80}, {80, 688}, {944, 688}};
    std::vector<bool> reached(4, false);
    for (const cv::Point& p : samples) {
        const cv::Point2d desktop((p.x - monitor.x) / scale, (p.y - monitor.y) / scale);
        for (int i = 0; i < 4; ++i) reached[i] = reached[i] || cv::norm(desktop - corners[i]) <= 12.0;
    }
    return reached;
}

// The report's seconds from the program's start to its first workflow.
double StartupSeconds(const fs::path& report) {
    const nlohmann::json json = nlohmann::json::parse(ReadText(report), nullptr, false);
    if (!json.is_object() || !json.contains("startup_seconds") || !json["startup_seconds"].is_number()) return -1.0;
    return json["startup_seconds"].get<double>();
}

class ScaledPenScreenOnX : public PenScreenOnX, public ::testing::WithParamInterface<double> {};

// The X screen is the desktop's size times Qt's factor, so the program's logical screen is the
// desktop's size and its device screen the X screen: a program that took logical pixels for X
// pixels would stay in the top-left 1 / factor of the screen.
TEST_P(ScaledPenScreenOnX, PointerFollowsThePenOverTheWholeScaledScreen) {
    const double factor = GetParam();
    const cv::Size screen(static_cast<int>(std::lround(1024 * factor)), static_cast<int>(std::lround(768 * factor)));
    Start(std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24");
    if (IsSkipped()) return;
    const fs::path report = out_ / "report.json";
    std::vector<cv::Point> samples;
    const std::optional<cv::Point> start = XdotoolPointer();
    ASSERT_TRUE(start.has_value());
    char scale[16];
    std::snprintf(scale, sizeof scale, "%g", factor);
    const int code = Run({Scenario("default.json").string(), "--gui", "--scale", scale, "--pointer", "xtest", "--report",
                          report.string()},
                         [&] {
                             if (auto p = XdotoolPointer()) samples.push_back(*p);
                         });
    EXPECT_EQ(code, 0) << stdout_ << stderr_;
    std::ofstream(out_ / "stdout.txt") << stdout_;
    ExpectXPointerWithinTheScenarioBounds(report);
    const cv::Rect whole({0, 0}, screen);
    for (const cv::Point& p : samples) EXPECT_TRUE(whole.contains(p)) << p;
    const std::vector<bool> reached = CornersReached(samples, whole, factor);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(reached[i]) << "corner " << i << " of the grid not reached at " << factor;
    EXPECT_GT(StartupSeconds(report), 0.0) << stdout_;
}

INSTANTIATE_TEST_SUITE_P(Factors, ScaledPenScreenOnX, ::testing::Values(1.0, 1.5, 2.0),
                         [](const ::testing::TestParamInfo<double>& factor) {
                             return "Factor" + std::to_string(static_cast<int>(std::lround(factor.param * 100)));
                         });

// Two outputs of X.Org's dummy driver side by side, Qt scaling the panel by 1 and the projector
// by 2: the projector's 1024 x 768 pixels are 512 x 384 logical ones at logical (1920, 0).
TEST_F(PenScreenOnX, ProjectorScaledOtherwiseThanThePanelTakesThePointer) {
    StartDummyXorg();
    if (IsSkipped()) return;
    ASSERT_TRUE(Xrandr("--output DUMMY0 --mode 1920x1080 --pos 0x0 --primary"));
    ASSERT_TRUE(Xrandr("--addmode DUMMY1 1024x768"));
    ASSERT_TRUE(Xrandr("--output DUMMY1 --mode 1024x768 --pos 1920x0"));
    std::ofstream(out_ / "monitors.txt") << Monitors();
    ::setenv("QT_SCREEN_SCALE_FACTORS", "DUMMY0=1;DUMMY1=2", 1);
    const cv::Rect projector(1920, 0, 1024, 768);
    const fs::path report = out_ / "report.json";
    std::vector<cv::Point> samples;
    const int code = Run({Scenario("default.json").string(), "--gui", "--monitor", "DUMMY1", "--pointer", "xtest", "--report",
                          report.string()},
                         [&] {
                             if (auto p = XdotoolPointer()) samples.push_back(*p);
                         });
    EXPECT_EQ(code, 0) << stdout_ << stderr_;
    std::ofstream(out_ / "stderr.txt") << stderr_;
    ExpectXPointerWithinTheScenarioBounds(report);
    int nearPen = 0;
    for (const cv::Point& p : samples) {
        if (projector.contains(p) && DistanceToLitPen(cv::Point2d(p - projector.tl())) <= 12.0) ++nearPen;
    }
    EXPECT_GE(nearPen, 20);
    const std::vector<bool> reached = CornersReached(samples, projector, 1.0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(reached[i]) << "corner " << i << " of the grid not reached";
}

}  // namespace
