/*
 * Replays the scenario's timed input into the program on a 5 ms Qt timer, comparing the next event
 * of each list with the simulated clock given by now_. Poll delivers every event that is due, in
 * time order. It then either plays a user who presses F5 while the program waits for auto
 * alignment to start, or stops the timer once all four lists are used up. Key chords are parsed
 * from text into Qt keys and sent as press and release events with their modifiers. The hot key
 * chord and menu commands go through the desktop's message queue, and pen buttons become mouse
 * presses in the middle of the main window's client area.
 */
#include "tools/sim/scripted_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <map>

#include "app/window_messages.h"
#include "platform/desktop_windows.h"
#include "platform/qt_desktop.h"
#include "tools/sim/screen_resolution.h"

namespace zp::simtool {
namespace {

constexpr int kPollMs = 5;
// How long the simulated user looks at the waiting screen before pressing F5, and before trying
// again when the program did not start (simulated seconds).
constexpr double kReactionSeconds = 0.5;
constexpr double kRetrySeconds = 3.0;

// Single letters and digits are mapped by their offset from Qt::Key_A and Qt::Key_0, as Qt numbers
// those keys in a row; only uppercase letters are accepted, so "a" gives 0.
int KeyOf(const std::string& name) {
    static const std::map<std::string, int> named = {
        {"Escape", Qt::Key_Escape}, {"Enter", Qt::Key_Return},   {"Space", Qt::Key_Space},
        {"Tab", Qt::Key_Tab},       {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
        {"Insert", Qt::Key_Insert}, {"Home", Qt::Key_Home},      {"End", Qt::Key_End},
        {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}, {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},          {"Down", Qt::Key_Down}};
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return Qt::Key_A + (name[0] - 'A');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return Qt::Key_0 + (name[0] - '0');
    // "F5" gives Key_F1 + 4, while "F0", "F25" or "Fx" give 0; any two- or three-character name
    // starting with F returns here, so such a name added to the map above would never be found.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            n = n * 10 + (name[i] - '0');
        }
        return n >= 1 && n <= 24 ? Qt::Key_F1 + (n - 1) : 0;
    }
    const auto it = named.find(name);
    return it != named.end() ? it->second : 0;
}

// Returns 0 for an unknown name, which SendCommand treats as no command; scenario names need not
// match the constants ("about" is CmdVersion).
uint32_t CommandId(const std::string& name) {
    static const std::map<std::string, uint32_t> ids = {
        {"options", CmdOptions},           {"gain_level", CmdGainLevel},   {"display_aspect", CmdDisplayAspect},
        {"pen_button", CmdPenButton},      {"introduction", CmdIntroduction}, {"about", CmdVersion},
        {"accuracy", CmdAccuracy},         {"system_aspect", CmdSystemAspect}, {"auto_align", CmdAutoAlign},
        {"manual_align", CmdManualAlign},  {"find_gain", CmdFindGain},     {"track", CmdTrack}};
    const auto it = ids.find(name);
    return it != ids.end() ? it->second : 0;
}

}  // namespace

// Every part before the last '+' must be a modifier, and the last part is the key: "Ctrl+Shift+M"
// sets ctrl and shift with Key_M, "Ctrl+Foo+M" gives an empty chord, and "Ctrl+" gives key 0
// because the last part is empty.
KeyChord ParseKeyChord(const std::string& chord) {
    KeyChord result;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = chord.find('+', start);
        const std::string part = chord.substr(start, plus == std::string::npos ? std::string::npos
                                                                                : plus - start);
        if (plus == std::string::npos) {
            result.key = KeyOf(part);
            return result;
        }
        if (part == "Ctrl") result.ctrl = true;
        else if (part == "Alt") result.alt = true;
        else if (part == "Shift") result.shift = true;
        else return KeyChord{};
        start = plus + 1;
    }
}

// Copies the four event lists, so the scenario need not outlive this object; each list is read
// front to back through its own index, which delivers on time only when the list is in time order.
ScriptedInput::ScriptedInput(QtDesktop& desktop, const sim::Scenario& scenario,
                             std::function<double()> now)
    : desktop_(desktop),
      keys_(scenario.keys),
      buttons_(scenario.buttons),
      commands_(scenario.commands),
      screenSizes_(scenario.screenSizes),
      now_(std::move(now)) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
}

void ScriptedInput::Start() { timer_.start(); }

void ScriptedInput::PressF5WhenWaiting(std::function<bool()> waitingForStart) {
    waitingForStart_ = std::move(waitingForStart);
}

// Takes the back of each list as its latest event, which again holds only for lists sorted by
// time.
double ScriptedInput::LastEventTime() const {
    double last = 0.0;
    if (!keys_.empty()) last = std::max(last, keys_.back().time);
    if (!buttons_.empty()) last = std::max(last, buttons_.back().time);
    if (!commands_.empty()) last = std::max(last, commands_.back().time);
    if (!screenSizes_.empty()) last = std::max(last, screenSizes_.back().time);
    return last;
}

void ScriptedInput::Poll() {
    const double now = now_();
    // In time order across the four lists; at equal times keys first, then commands, then
    // buttons, then screen resolutions.
    while (true) {
        // kNever marks a used-up list: min then picks only among lists with events left, and the
        // loop ends once no event is due.
        constexpr double kNever = 1e300;
        const double key = nextKey_ < keys_.size() ? keys_[nextKey_].time : kNever;
        const double command = nextCommand_ < commands_.size() ? commands_[nextCommand_].time : kNever;
        const double button = nextButton_ < buttons_.size() ? buttons_[nextButton_].time : kNever;
        const double resolution = nextScreenSize_ < screenSizes_.size() ? screenSizes_[nextScreenSize_].time : kNever;
        const double first = std::min({key, command, button, resolution});
        // Example: a key at 2.0 s and a command at 2.0 s, with now at 2.1 s; the key goes first,
        // the next pass sends the command, and a third pass finds nothing due and breaks.
        if (first > now) break;
        if (key == first) {
            SendKey(ParseKeyChord(keys_[nextKey_++].key));
        } else if (command == first) {
            SendCommand(commands_[nextCommand_++].command);
        } else if (button == first) {
            SendButton(buttons_[nextButton_++]);
        } else {
            const sim::ScreenSizeEvent& size = screenSizes_[nextScreenSize_++];
            ChangeScreenResolution(size.width, size.height);
        }
        // Counts scripted events only; F5 presses are counted in startPresses_.
        ++delivered_;
    }
    // While a probe is set, the timer is never stopped here, because the simulated user keeps
    // watching for the whole run.
    if (waitingForStart_) {
        if (!waitingForStart_()) {
            // The wait restarts whenever the program stops waiting, so the reaction time counts
            // from the latest entry into the waiting state.
            waitingSince_ = -1.0;
        } else if (waitingSince_ < 0) {
            waitingSince_ = now;
        } else if (now - waitingSince_ >= kReactionSeconds &&
                   (lastPress_ < 0 || now - lastPress_ >= kRetrySeconds)) {
            KeyChord f5;
            f5.key = Qt::Key_F5;
            SendKey(f5);
            lastPress_ = now;
            ++startPresses_;
        }
        return;
    }
    if (nextKey_ >= keys_.size() && nextButton_ >= buttons_.size() && nextCommand_ >= commands_.size() &&
        nextScreenSize_ >= screenSizes_.size()) {
        timer_.stop();
    }
}

void ScriptedInput::SendKey(const KeyChord& chord) {
    if (chord.key == 0) return;
    // The system-wide hot key reaches the program as its message, wherever the focus is.
    if (chord.ctrl && chord.alt && chord.shift && chord.key == Qt::Key_G) {
        desktop_.Post(WM_HOTKEY, static_cast<uintptr_t>(HotKeyId), 0);
        return;
    }
    // Keys go to the overlay while it is visible, otherwise to the main window.
    QWidget* target = desktop_.Overlay();
    if (target == nullptr || !target->isVisible()) target = desktop_.Window();
    if (target == nullptr) return;
    Qt::KeyboardModifiers held = Qt::NoModifier;
    std::vector<std::pair<int, Qt::KeyboardModifier>> modifiers;
    if (chord.ctrl) modifiers.push_back({Qt::Key_Control, Qt::ControlModifier});
    if (chord.alt) modifiers.push_back({Qt::Key_Alt, Qt::AltModifier});
    if (chord.shift) modifiers.push_back({Qt::Key_Shift, Qt::ShiftModifier});
    // Modifiers go down in Ctrl, Alt, Shift order, with the modifier state growing as each one is
    // pressed, and come up in reverse order with it shrinking.
    for (const auto& [key, flag] : modifiers) {
        held |= flag;
        QKeyEvent press(QEvent::KeyPress, key, held);
        QApplication::sendEvent(target, &press);
    }
    QKeyEvent press(QEvent::KeyPress, chord.key, held);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, chord.key, held);
    QApplication::sendEvent(target, &release);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        held &= ~Qt::KeyboardModifiers(it->second);
        QKeyEvent up(QEvent::KeyRelease, it->first, held);
        QApplication::sendEvent(target, &up);
    }
}

void ScriptedInput::SendCommand(const std::string& command) {
    // As the window menu sends it: a command message through the queue.
    if (const uint32_t id = CommandId(command)) desktop_.Post(WM_COMMAND, id, 0);
}

void ScriptedInput::SendButton(const sim::ButtonEvent& button) {
    MainWindow* window = desktop_.Window();
    if (window == nullptr || window->Client() == nullptr) return;
    QWidget* client = window->Client();
    // Any button name other than "right" means the left button.
    const Qt::MouseButton which = button.button == "right" ? Qt::RightButton : Qt::LeftButton;
    // The button acts at the middle of the client area, in local coordinates, with the global
    // point mapped from it.
    const QPointF local(client->width() / 2.0, client->height() / 2.0);
    const QPointF global = client->mapToGlobal(local);
    const QEvent::Type type = button.down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease;
    // On release no buttons remain held.
    QMouseEvent event(type, local, global, which, button.down ? which : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &event);
}

}  // namespace zp::simtool
