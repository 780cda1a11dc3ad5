/*
 * Adapts message requests and document opening to the desktop interface. Present runs the optional
 * before-box hook and then shows the converted box, returning the desktop's answer unchanged. The
 * opener turns the desktop's 0 into a code above 32.
 */
#include "app/desktop_message_presenter.h"

namespace zp {

namespace {
constexpr int kOpenedCode = 33;
}  // namespace

MessageBoxRequest DesktopMessagePresenter::ToBoxRequest(const MessageRequest& request) {
    MessageBoxRequest box;
    box.text = request.text;
    box.caption = request.caption;
    // Only the button and icon bits of the request's style reach the box; any other bits are
    // dropped.
    box.style = request.style & (box_style::kButtonMask | box_style::kIconMask);
    box.countdownSeconds = request.countdownSeconds;
    box.topmost = request.Topmost();
    // Any owner value other than kMainWindowOwner puts the box on the coverage window.
    box.owner = request.owner == kMainWindowOwner ? BoxOwner::MainWindow : BoxOwner::CoverageWindow;
    box.details = request.details;
    box.detailsCaption = request.detailsCaption;
    box.onHelp = request.onHelp;
    box.buttonCaptions = request.buttonCaptions;
    box.messageId = request.messageId;
    return box;
}

int DesktopMessagePresenter::Present(const MessageRequest& request) {
    if (beforeBox_) beforeBox_();
    return desktop_.ShowMessageBox(ToBoxRequest(request));
}

int DesktopDocumentOpener::Open(const std::string& absolutePath) {
    const int code = desktop_.OpenDocument(absolutePath);
    return code == 0 ? kOpenedCode : code;
}

}  // namespace zp
