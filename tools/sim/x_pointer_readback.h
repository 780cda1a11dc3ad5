// The X server's own answer to where its pointer is, next to where the pen truly was: every
// move passes on to the pointer output that sends it (XTest), and is read back from the server
// with XQueryPointer just before the next move is sent, a frame later, when the server has
// certainly handled it (the output's connection is not ours to synchronise with; two moves in
// quick succession, from the main and the capture thread, wait a moment instead). The reading
// is compared with the pen's position at the time the move was made; the last move is read when
// the run ends. The desktop's place on the X screen is the X server's answer too, never the
// program's: a program that maps its moves onto the wrong rectangle is caught.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "sim/pointer_recorder.h"
#include "workflows/pointer_output.h"

namespace zp::simtool {

class XPointerReadback final : public PointerOutput {
public:
    // Where the desktop lands on the X screen: a fixed rectangle (which the moves are sent to),
    // the pen monitor as the server has it at each reading (the program's own pen screen on a
    // real display: the program sends its moves where it thinks that is), or the whole X screen.
    struct Placement {
        std::optional<PixelRect> fixed;
        bool penMonitor = false;
        std::string monitorName;  // the pen monitor's RandR name; empty: the primary
    };
    // `readings` receives each read-back pointer position in desktop pixels (scaled when the
    // desktop's place on the X screen has another size than the desktop).
    XPointerReadback(std::unique_ptr<PointerOutput> sender, std::shared_ptr<sim::PointerRecorder> readings,
                     std::function<double()> now, cv::Size desktop, Placement placement);
    ~XPointerReadback() override;
    XPointerReadback(const XPointerReadback&) = delete;
    XPointerReadback& operator=(const XPointerReadback&) = delete;

    // Whether the X server could be opened for reading the pointer back.
    bool Available() const;
    bool MoveAbsolute(int32_t ax, int32_t ay) override;
    // Passed on as it is; the pointer position is read back at moves only.
    bool ButtonAbsolute(int32_t ax, int32_t ay, PointerButton button, bool down) override;
    // Passed on when the placement is the pen monitor (the program places its moves itself);
    // else ignored, the moves going to the fixed rectangle or the whole X screen.
    void SetPenArea(const PenArea& area) override;
    // Reads back the last move (at the end of the run).
    void Finish();
    // The X screen's size, empty without a server.
    cv::Size ScreenSize() const;

private:
    struct Connection;
    void ReadPendingLocked();

    std::unique_ptr<PointerOutput> sender_;
    std::shared_ptr<sim::PointerRecorder> readings_;
    std::function<double()> now_;
    cv::Size desktop_;
    Placement placement_;
    PixelRect area_;  // the desktop's place on the X screen (fixed, or the whole screen)
    mutable std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
    std::optional<double> pendingTime_;  // the time of a sent move not yet read back
    std::chrono::steady_clock::time_point pendingSent_;
};

}  // namespace zp::simtool
