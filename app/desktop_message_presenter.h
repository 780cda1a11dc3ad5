// The message functions' presenter and document opener on the desktop interface.
#pragma once

#include <functional>

#include "app/desktop.h"
#include "text/message_request.h"

namespace zp {

class DesktopMessagePresenter final : public MessagePresenter {
public:
    explicit DesktopMessagePresenter(Desktop& desktop) : desktop_(desktop) {}
    int Present(const MessageRequest& request) override;
    // Runs before every box is shown (a held pen button goes up first). Set before any box.
    void SetBeforeBox(std::function<void()> beforeBox) { beforeBox_ = std::move(beforeBox); }

    static MessageBoxRequest ToBoxRequest(const MessageRequest& request);

private:
    Desktop& desktop_;
    std::function<void()> beforeBox_;
};

class DesktopDocumentOpener final : public DocumentOpener {
public:
    explicit DesktopDocumentOpener(Desktop& desktop) : desktop_(desktop) {}
    // The desktop answers 0 for success; the message functions expect a value above 32.
    int Open(const std::string& absolutePath) override;

private:
    Desktop& desktop_;
};

}  // namespace zp
