/*
 * Turns a message box request into a scripted press. Answer takes the answers listed for the box's
 * message id, or the default list, picks the one for this ask of that id, and ButtonForAnswer maps
 * it onto a button the box's style has. One mutex guards the ask counts and the shown ids, so
 * Answer and Shown may run on any thread.
 */
#include "sim/message_answers.h"

#include <algorithm>

namespace zp::sim {
namespace {

// The buttons of each button style, the default first.
std::vector<int> ButtonsOf(uint32_t style) {
    switch (style & box::kButtonMask) {
        case box::kOkCancel: return {box::kIdOk, box::kIdCancel};
        case box::kAbortRetryIgnore: return {box::kIdAbort, box::kIdRetry, box::kIdIgnore};
        case box::kYesNoCancel: return {box::kIdYes, box::kIdNo, box::kIdCancel};
        case box::kYesNo: return {box::kIdYes, box::kIdNo};
        case box::kRetryCancel: return {box::kIdRetry, box::kIdCancel};
        default: return {box::kIdOk};
    }
}

}  // namespace

std::optional<int> ButtonForAnswer(const std::string& answer, uint32_t style, int countdownSeconds) {
    const std::vector<int> buttons = ButtonsOf(style);
    if (answer == "wait" && countdownSeconds > 0) return std::nullopt;
    int wanted = box::kIdOk;
    bool negative = false;
    if (answer == "yes") wanted = box::kIdYes;
    else if (answer == "no") { wanted = box::kIdNo; negative = true; }
    else if (answer == "cancel") { wanted = box::kIdCancel; negative = true; }
    // "no" on an OK/Cancel box finds no No button and, being negative, presses the last button,
    // Cancel. Any answer text not named above asks for OK.
    if (std::find(buttons.begin(), buttons.end(), wanted) != buttons.end()) return wanted;
    return negative ? buttons.back() : buttons.front();
}

MessageAnswers::MessageAnswers(std::map<int, std::vector<MessageAnswer>> answers,
                               std::vector<MessageAnswer> defaultAnswer)
    : answers_(std::move(answers)), defaultAnswer_(std::move(defaultAnswer)) {
    // Keeps the default list non-empty, so list.size() - 1 in Answer never underflows.
    if (defaultAnswer_.empty()) defaultAnswer_.push_back(MessageAnswer{});
}

ScriptedPress MessageAnswers::Answer(const MessageBoxRequest& request) {
    MessageAnswer answer;
    {
        std::lock_guard lock(mutex_);
        if (request.messageId != 0) shown_.push_back(request.messageId);
        const auto it = answers_.find(request.messageId);
        const std::vector<MessageAnswer>& list =
            it != answers_.end() && !it->second.empty() ? it->second : defaultAnswer_;
        // Every id, 0 included, counts its asks. With two answers listed, the third and every
        // later ask reuse the second.
        const std::size_t turn = asked_[request.messageId]++;
        answer = list[std::min(turn, list.size() - 1)];
    }
    if (answer.answer == "quit") return {std::nullopt, answer.after, true};
    // onHelp runs after the lock is released.
    if (answer.answer == "help" && request.onHelp) request.onHelp();
    const std::string pressed = answer.answer == "help" ? "ok" : answer.answer;
    return {ButtonForAnswer(pressed, request.style, request.countdownSeconds), answer.after};
}

std::vector<int> MessageAnswers::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace zp::sim
