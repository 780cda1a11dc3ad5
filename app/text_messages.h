// The shell's and the capture layer's message calls on the message functions of text/.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "capture/capture_messages.h"
#include "text/messages.h"

namespace zp {

// Forwards the shell's AppMessages calls and the capture layer's CaptureMessages calls to one
// shared Messages object. Several calls differ only in the style, countdown or owner they pass.
class TextMessages final : public AppMessages, public CaptureMessages {
public:
    // The figures of the two reports are read when the user asks for them.
    TextMessages(Messages& messages, std::function<SystemAspectFigures()> aspect,
                   std::function<AccuracyFigures()> accuracy)
        : messages_(messages), aspect_(std::move(aspect)), accuracy_(std::move(accuracy)) {}

    // AppMessages
    std::string Text(int32_t id) override { return messages_.Strings().Text(id); }
    // ShowWarning and ShowPlainWarning differ only in the flag passed: true here, false in the
    // plain form.
    void ShowWarning(int32_t id) override { messages_.ShowWarning(id, true); }
    void ShowPlainWarning(int32_t id) override { messages_.ShowWarning(id, false); }
    void ShowInfo(int32_t id) override {
        // Information box with a countdown of 0, owned by the main window; the id goes along with
        // the text.
        messages_.ShowMessage(messages_.MessageText(id, false), box_style::kInformation, 0,
                              kMainWindowOwner, id);
    }
    void ShowTimedInfo(int32_t id) override {
        // The same box as ShowInfo, but with kCountdownSeconds in place of 0.
        messages_.ShowMessage(messages_.MessageText(id, false), box_style::kInformation, kCountdownSeconds,
                              kMainWindowOwner, id);
    }
    // Only the Yes button gives true; any other result counts as no.
    bool AskPlainYesNo(int32_t id) override {
        return messages_.ShowMessage(messages_.MessageText(id, false), box_style::kQuestion, 0,
                                     kMainWindowOwner, id) ==
               box_button::kYes;
    }
    void ShowFatal(int32_t id) override { messages_.ShowFatal(id); }
    void ShowFileError(const std::string& fileName) override { messages_.ShowFileError(fileName); }
    void ShowSystemError(int32_t code) override { messages_.ShowSystemError(code); }
    void ShowInternalError(const std::string& detail) override { messages_.ShowInternalError(detail); }
    bool ConfirmClose() override { return messages_.ConfirmClose(); }
    // Unlike the id-based boxes, no owner or id is passed. Only Retry gives true.
    bool AskRetryCancel(const std::string& text) override {
        return messages_.ShowMessage(text, box_style::kRetryCancel | box_style::kIconExclamation, 0) ==
               box_button::kRetry;
    }
    // The figures are fetched through the stored function at the moment the report is asked for,
    // not when the object is built.
    void ShowSystemAspect() override { messages_.ShowSystemAspect(aspect_()); }
    void ShowAccuracyReport() override { messages_.ShowAccuracyReport(accuracy_()); }
    void OpenReadme(const std::string& code) override { messages_.OpenReadme(code); }
    void OpenIntro(const std::string& code) override { messages_.OpenIntro(code); }

    // CaptureMessages
    void ShowInternalError() override { messages_.ShowInternalError(); }
    // The error code is dropped; only the advice text reaches the user, as an internal error.
    void ShowDeviceNotAccessible(int32_t /*errorCode*/, const std::string& advice) override {
        messages_.ShowInternalError(advice);
    }
    void ShowFailure(const std::string& detail) override { messages_.ShowInternalError(detail); }
    // Returns -1 until SetCameraChooser has stored a non-empty function.
    int32_t ChooseCamera(const std::vector<std::string>& cameras) override {
        return cameraChooser_ ? cameraChooser_(cameras) : -1;
    }
    // How ChooseCamera asks the user (the desktop's list choice).
    void SetCameraChooser(std::function<int32_t(const std::vector<std::string>&)> chooser) {
        cameraChooser_ = std::move(chooser);
    }
    bool AskYesNo(int32_t id) override { return messages_.AskYesNo(id); }
    // Only Hand maps to the error style; every other icon is shown as information.
    void ShowNumbered(int32_t id, MessageIcon icon) override {
        messages_.ShowNumbered(id, icon == MessageIcon::Hand ? box_style::kError : box_style::kInformation);
    }

private:
    // A reference: the Messages object must outlive this one.
    Messages& messages_;
    std::function<SystemAspectFigures()> aspect_;
    std::function<AccuracyFigures()> accuracy_;
    std::function<int32_t(const std::vector<std::string>&)> cameraChooser_;
};

}  // namespace zp
