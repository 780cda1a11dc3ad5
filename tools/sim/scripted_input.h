// The scenario's keys, menu commands, pen buttons and screen resolutions, delivered to the program's windows on the
// main thread when the simulated time reaches them: keys as key presses with their modifiers to
// the topmost window, the hot key chord as the hot key message, commands as the menu's command
// message, pen buttons as mouse button presses on the main window's client area (what the
// receiver dongle produces), resolutions as the window system's report of a changed screen.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "sim/scenario.h"

namespace zp {
class QtDesktop;
}

namespace zp::simtool {

struct KeyChord {
    int key = 0;      // Qt::Key
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// The Qt key of a scenario key chord ("F5", "Ctrl+M", ...); key 0 when it is not one.
KeyChord ParseKeyChord(const std::string& chord);

class ScriptedInput final : public QObject {
    Q_OBJECT

public:
    ScriptedInput(QtDesktop& desktop, const sim::Scenario& scenario, std::function<double()> now);

    // The user at the screen when the scenario scripts no keys: once auto alignment has waited
    // for its start for a moment (as the asked question says), F5 is pressed. The probe answers
    // whether the program waits for that start now.
    void PressF5WhenWaiting(std::function<bool()> waitingForStart);

    void Start();  // main thread
    // The simulated time of the last scripted event, 0 without any.
    double LastEventTime() const;
    int Delivered() const { return delivered_; }
    int StartPresses() const { return startPresses_; }

    // One key chord or pen button now, as the script delivers them (main thread).
    void SendKey(const KeyChord& chord);
    void SendButton(const sim::ButtonEvent& button);
    void SendCommand(const std::string& command);

private:
    void Poll();

    QtDesktop& desktop_;
    std::vector<sim::KeyEvent> keys_;
    std::vector<sim::ButtonEvent> buttons_;
    std::vector<sim::CommandEvent> commands_;
    std::vector<sim::ScreenSizeEvent> screenSizes_;
    std::function<double()> now_;
    std::function<bool()> waitingForStart_;
    double waitingSince_ = -1.0;
    double lastPress_ = -1.0;
    int startPresses_ = 0;
    std::size_t nextKey_ = 0;
    std::size_t nextButton_ = 0;
    std::size_t nextCommand_ = 0;
    std::size_t nextScreenSize_ = 0;
    int delivered_ = 0;
    QTimer timer_;
};

}  // namespace zp::simtool
