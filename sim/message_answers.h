// Scripted answers to the program's message boxes: the scenario's answer for the box's message
// id (or its default) becomes one of the box's own buttons; every numbered box asked for is
// remembered for the report.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop.h"

namespace zp::sim {

// The button a scripted answer presses on a box with these style bits, or nullopt for "wait" on
// a box that closes itself (it is then shown and left to its countdown). An answer the box has
// no button for presses the nearest one: "ok" and "yes" the box's first (default) button, "no"
// and "cancel" its last. "help" calls the box's help and then answers like "ok". A "wait" on a
// box without a countdown would never end; it presses the default button.
std::optional<int> ButtonForAnswer(const std::string& answer, uint32_t style, int countdownSeconds);

class MessageAnswers {
public:
    MessageAnswers(std::map<int, std::string> answers, std::string defaultAnswer);

    // Any thread.
    std::optional<int> Answer(const MessageBoxRequest& request);
    std::vector<int> Shown() const;

private:
    std::map<int, std::string> answers_;
    std::string defaultAnswer_;
    mutable std::mutex mutex_;
    std::vector<int> shown_;
};

}  // namespace zp::sim
