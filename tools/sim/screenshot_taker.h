// Screenshots of a full run: the program's topmost window (as the virtual screen grabbed it)
// saved as a PNG for each mode or workflow step the program passes through, as it looked last
// before the next one began: by then it has been painted with everything the step shows (the
// chessboard with the sweep's progress, the dots touched so far). The pictures are sampled a few
// times a frame; a step that did not last past its first sample is not shot, as its picture
// may still be the one before.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace zp::simtool {

// What the program shows: its mode and the step of the workflow that runs in it.
struct ScreenState {
    int mode = 0;
    int step = 0;
    bool operator==(const ScreenState&) const = default;
};

// A file name part that says what the screen shows, e.g. "waiting", "chessboard", "tracking".
std::string ScreenStateName(const ScreenState& state);

class ScreenshotTaker final : public QObject {

public:
    ScreenshotTaker(std::filesystem::path folder, std::function<ScreenState()> probe,
                    std::function<cv::Mat()> picture);

    // Makes the folder (before the run); false with a message when it cannot be made.
    static bool PrepareFolder(const std::filesystem::path& folder, std::string& error);

    void Start();  // main thread
    // Shoots the screen that shows now (the end of the run) and stops.
    void Stop();
    // The files written, in order, and what could not be written.
    const std::vector<std::string>& Saved() const { return saved_; }
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    using Clock = std::chrono::steady_clock;
    void Tick();
    void SaveEnded();
    void Save(const ScreenState& state, const cv::Mat& picture);

    std::filesystem::path folder_;
    std::function<ScreenState()> probe_;
    std::function<cv::Mat()> picture_;
    QTimer timer_;
    std::optional<ScreenState> state_;  // the state seen at the last sample
    Clock::time_point since_;            // when it was first seen
    cv::Mat last_;                       // its picture at the last sample after that
    Clock::time_point lastAt_;
    std::vector<std::string> saved_;
    std::vector<std::string> problems_;
};

}  // namespace zp::simtool
