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
    if (std::find(buttons.begin(), buttons.end(), wanted) != buttons.end()) return wanted;
    return negative ? buttons.back() : buttons.front();
}

MessageAnswers::MessageAnswers(std::map<int, std::string> answers, std::string defaultAnswer)
    : answers_(std::move(answers)), defaultAnswer_(std::move(defaultAnswer)) {}

std::optional<int> MessageAnswers::Answer(const MessageBoxRequest& request) {
    if (request.messageId != 0) {
        std::lock_guard lock(mutex_);
        shown_.push_back(request.messageId);
    }
    const auto it = answers_.find(request.messageId);
    const std::string& answer = it != answers_.end() ? it->second : defaultAnswer_;
    if (answer == "help" && request.onHelp) request.onHelp();
    return ButtonForAnswer(answer == "help" ? "ok" : answer, request.style, request.countdownSeconds);
}

std::vector<int> MessageAnswers::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace zp::sim
