// A presenter that records every request and answers from a script.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "text/message_request.h"

namespace zp::test {

class RecordingPresenter : public MessagePresenter {
public:
    int Present(const MessageRequest& request) override {
        std::lock_guard lock(mutex_);
        requests.push_back(request);
        if (answers.empty()) {
            return box_button::kOk;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<MessageRequest> requests;
    std::deque<int> answers;

private:
    std::mutex mutex_;
};

}  // namespace zp::test
