/*
 * Saves a PNG of the program's screen for each mode and workflow step it passes through, polling
 * both on a Qt timer. Tick compares the probed state with the one seen last: a change first has
 * SaveEnded save the ended state's last picture, then restarts the clock and drops the picture,
 * while an unchanged state refreshes it. Stop runs one last Tick and save, so the final screen is
 * shot too. Files are numbered in save order, and writes that fail are recorded in Problems
 * instead of ending the run.
 */
#include "tools/sim/screenshot_taker.h"

#include <cstdio>
#include <system_error>

#include <opencv2/imgcodecs.hpp>

#include "workflows/mode_state.h"

namespace zp::simtool {
namespace {

constexpr int kPollMs = 25;
// A picture sampled this long after a step began shows that step: the window is grabbed at
// least once a frame period and whenever it paints.
constexpr auto kSettled = std::chrono::milliseconds(100);
// A run that keeps changing (a failing alignment retried over and over) stops adding shots.
constexpr std::size_t kMostShots = 60;

// Names auto-alignment steps 1 to 7; any other step still gets a readable, distinct name such as
// auto-align-9.
std::string AutoStepName(int step) {
    switch (step) {
        case 1: return "waiting";
        case 2: return "references";
        case 3: return "chessboard";
        case 4: return "sweep-done";
        case 5: return "board-search";
        case 6: return "quadrants";
        case 7: return "corner-by-corner";
        default: return "auto-align-" + std::to_string(step);
    }
}

std::string ManualStepName(int step) {
    switch (step) {
        case 1: return "manual-waiting";
        case 5: return "manual-dots";
        default: return "manual-align-" + std::to_string(step);
    }
}

}  // namespace

// Unknown modes fall back to mode-N in the same way.
std::string ScreenStateName(const ScreenState& state) {
    switch (state.mode) {
        case ModeNoSensor: return "no-sensor";
        case ModeStarting: return "starting";
        case ModeSensorReady: return "sensor-ready";
        case ModeInitialized: return "initialized";
        case ModeIdle: return "idle";
        case ModeAutoAlign: return AutoStepName(state.step);
        case ModeManualAlign: return ManualStepName(state.step);
        case ModeFindGain: return "gain-overlay-" + std::to_string(state.step);
        case ModeTrack: return "tracking";
        default: return "mode-" + std::to_string(state.mode);
    }
}

ScreenshotTaker::ScreenshotTaker(std::filesystem::path folder, std::function<ScreenState()> probe,
                                 std::function<cv::Mat()> picture)
    : folder_(std::move(folder)), probe_(std::move(probe)), picture_(std::move(picture)) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

bool ScreenshotTaker::PrepareFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // A path that exists but is not a folder fails here as well.
    if (code || !std::filesystem::is_directory(folder, code)) {
        error = "cannot make the screenshot folder " + folder.string();
        return false;
    }
    return true;
}

void ScreenshotTaker::Start() { timer_.start(); }

void ScreenshotTaker::Stop() {
    if (!timer_.isActive()) return;
    timer_.stop();
    // This last Tick either refreshes the current state's picture or, when the state has just
    // changed, saves the one that ended; SaveEnded then saves the state that stands now, if it has
    // lasted kSettled.
    Tick();
    SaveEnded();
    state_.reset();
}

void ScreenshotTaker::Tick() {
    const ScreenState now = probe_();
    const Clock::time_point wall = Clock::now();
    // Example: (ModeAutoAlign, 3) is first seen at 0 ms and last sampled at 150 ms; when step 4
    // appears, the 150 ms picture is saved, since 150 - 0 >= 100. A step whose last sample came at
    // 75 ms is skipped.
    if (!state_ || !(*state_ == now)) {
        SaveEnded();
        state_ = now;
        since_ = wall;
        last_.release();  // the picture now may still be the one before
        return;
    }
    last_ = picture_();
    lastAt_ = wall;
}

void ScreenshotTaker::SaveEnded() {
    // lastAt_ - since_ is how long the state had lasted at its newest picture, not how long it has
    // lasted until now.
    if (!state_ || last_.empty() || lastAt_ - since_ < kSettled) return;
    // Failed writes count as well, so a folder that refuses every write still stops after 60
    // attempts.
    if (saved_.size() + problems_.size() < kMostShots) Save(*state_, last_);
}

void ScreenshotTaker::Save(const ScreenState& state, const cv::Mat& picture) {
    char number[8];
    // The number counts saved files only, so after a failed write the next file reuses that
    // number.
    std::snprintf(number, sizeof number, "%02zu", saved_.size() + 1);
    const std::string name = std::string(number) + "-" + ScreenStateName(state) + ".png";
    const std::filesystem::path file = folder_ / name;
    bool written = false;
    try {
        // imwrite can throw on a path or image it cannot handle; the exception is caught so a
        // failed shot becomes a problem entry instead of ending the run.
        written = !picture.empty() && cv::imwrite(file.string(), picture);
    } catch (const cv::Exception&) {
        written = false;
    }
    if (written) {
        saved_.push_back(file.string());
    } else {
        problems_.push_back("cannot write the screenshot " + file.string());
    }
}

}  // namespace zp::simtool
