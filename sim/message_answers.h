// Scripted answers to the program's message boxes: the scenario's answer for the box's message
// id (or its default; a list is used in turn, its last answer for every later box) becomes one
// of the box's own buttons, pressed at once or after the box has been open a while; every
// numbered box asked for is remembered for the report.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "sim/scenario.h"

namespace zp::sim {

// The button a scripted answer presses on a box with these style bits, or nullopt for "wait" on
// a box that closes itself (it is then shown and left to its countdown). An answer the box has
// no button for presses the nearest one: "ok" and "yes" the box's first (default) button, "no"
// and "cancel" its last. "help" calls the box's help and then answers like "ok". A "wait" on a
// box without a countdown would never end; it presses the default button.
std::optional<int> ButtonForAnswer(const std::string& answer, uint32_t style, int countdownSeconds);

// What to do with one box: press `button` without showing the box (after 0), show it and press
// `button` after `after` seconds, or show it and leave it (no button: "wait" on a box that closes
// itself; "quit": the run is ended `after` seconds after the box opened).
struct ScriptedPress {
    std::optional<int> button;
    double after = 0.0;
    bool quit = false;
};

class MessageAnswers {
public:
    MessageAnswers(std::map<int, std::vector<MessageAnswer>> answers, std::vector<MessageAnswer> defaultAnswer);

    // Any thread.
    ScriptedPress Answer(const MessageBoxRequest& request);
    std::vector<int> Shown() const;

private:
    std::map<int, std::vector<MessageAnswer>> answers_;
    std::vector<MessageAnswer> defaultAnswer_;
    mutable std::mutex mutex_;
    std::vector<int> shown_;
    std::map<int, std::size_t> asked_;  // boxes asked for so far, by message id
};

}  // namespace zp::sim
