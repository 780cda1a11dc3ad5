// The pen screen on real X servers (Xvfb): the desktop placed on a rectangle of a wide X screen,
// and a desktop of two monitors (RandR monitors of one Xvfb screen: a 1920 x 1080 panel, the
// primary, and a 1024 x 768 projector right of it) where the chosen monitor receives the
// program's windows and the X pointer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/tools/sim/tool_files.h"
#include "xvfb_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr auto kLongestRun = std::chrono::minutes(6);

using zp::test::Env;
using zp::test::ReadText;

std::optional<cv::Point> XdotoolPointer() {
    FILE* pipe = ::popen("xdotool getmouselocation --shell 2>/dev/null", "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
    int x = 0, y = 0;
    const auto xAt = text.find("X=");
    const auto yAt = text.find("Y=");
    if (xAt == std::string::npos || yAt == std::string::npos) return std::nullopt;
    if (std::sscanf(text.c_str() + xAt, "X=%d", &x) != 1 || std::sscanf(text.c_str() + yAt, "Y=%d", &y) != 1) {
        return std::nullopt;
    }
    return cv::Point(x, y);
}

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

bool SetMonitor(const std::string& spec) {
    return std::system(("xrandr --setmonitor " + spec + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Monitors() {
    std::string text;
    if (FILE* pipe = ::popen("xrandr --listactivemonitors 2>/dev/null", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        ::pclose(pipe);
    }
    return text;
}

fs::path Shot(const fs::path& folder, const std::string& name) {
    std::set<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) files.insert(entry.path());
    for (const fs::path& file : files) {
        const std::string n = file.filename().string();
        const auto dash = n.find('-');
        if (dash != std::string::npos && n.substr(dash + 1) == name + ".png") return file;
    }
    return {};
}

class PenScreenOnX : public ::testing::Test {
protected:
    void Start(const std::string& screen) {
        tool_ = fs::path(Env("ZP_BIN_DIR")) / "zorvanepen-sim";
        source_ = Env("ZP_SOURCE_DIR");
        if (!fs::exists(tool_)) GTEST_SKIP() << "no zorvanepen-sim in " << tool_.parent_path();
        if (!zp::test::OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        if (!zp::test::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        out_ = fs::current_path() / "output" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(out_);
        fs::create_directories(out_);
        server_ = std::make_unique<zp::test::XvfbServer>(screen);
        if (!server_->Ready()) GTEST_SKIP() << "Xvfb did not start";
        ::setenv("DISPLAY", server_->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        // The server resets (and forgets its RandR monitors) whenever its last client leaves.
        keeper_ = XOpenDisplay(nullptr);
    }

    void TearDown() override {
        if (keeper_ != nullptr) XCloseDisplay(keeper_);
    }

    fs::path DefaultScenario() {
        nlohmann::json scenario = nlohmann::json::parse(ReadText(fs::path(source_) / "sim/scenarios/default.json"));
        scenario["timing"]["real_time"] = false;
        const fs::path file = out_ / "default.json";
        std::ofstream(file) << scenario.dump(2);
        return file;
    }

    int Run(std::vector<std::string> args, const std::function<void()>& meanwhile = {}) {
        args.insert(args.begin(), tool_.string());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (out_ / "out.txt").string();
        const std::string err = (out_ / "err.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1;
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - started > kLongestRun) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the run did not end; it was stopped";
                break;
            }
            if (meanwhile) meanwhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        stdout_ = ReadText(out);
        stderr_ = ReadText(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

    fs::path tool_;
    std::string source_;
    fs::path out_;
    std::unique_ptr<zp::test::XvfbServer> server_;
    Display* keeper_ = nullptr;
    std::string stdout_, stderr_;
};

TEST_F(PenScreenOnX, PenAreaPlacesTheDesktopOnAWideScreen) {
    Start("3000x1080x24");
    const cv::Rect area(1976, 0, 1024, 768);
    const fs::path report = out_ / "report.json";
    std::vector<cv::Point> samples;
    const std::optional<cv::Point> start = XdotoolPointer();
    ASSERT_TRUE(start.has_value());
    const int code = Run({DefaultScenario().string(), "--pointer", "xtest", "--pen-area", "1976,0,1024,768",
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
        {DefaultScenario().string(), "--gui", "--monitor", "PROJECTOR", "--pointer", "xtest", "--report",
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

}  // namespace
