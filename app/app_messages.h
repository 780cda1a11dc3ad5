// The numbered messages and documents the shell shows. One call a message; the implementation
// composes the text (number, exit notice, caption), picks the style and countdown and shows it.
// Callable from the capture thread where noted; such a call waits for the box.
#pragma once

#include <cstdint>
#include <string>

namespace zp {

class AppMessages {
public:
    virtual ~AppMessages() = default;

    // The text of a string id (empty when missing).
    virtual std::string Text(int32_t id) = 0;

    // Numbered warning, 7-second countdown (10005, 10020-10023, 10026, 10030, 10042). Any thread.
    virtual void ShowWarning(int32_t id) = 0;
    // Plain warning, 7-second countdown (20209).
    virtual void ShowPlainWarning(int32_t id) = 0;
    // Plain information, no countdown (10040, 10041).
    virtual void ShowInfo(int32_t id) = 0;
    // Plain information with a 7-second countdown (20206).
    virtual void ShowTimedInfo(int32_t id) = 0;
    // Plain question, no countdown; true for Yes (20305). Any thread.
    virtual bool AskPlainYesNo(int32_t id) = 0;
    // Fatal form with the exit notice (10010-10012).
    virtual void ShowFatal(int32_t id) = 0;
    virtual void ShowFileError(const std::string& fileName) = 0;
    virtual void ShowSystemError(int32_t code) = 0;
    virtual void ShowInternalError(const std::string& detail) = 0;
    // A warning with Retry and Cancel, no countdown; true for Retry.
    virtual bool AskRetryCancel(const std::string& /*text*/) { return false; }
    // "Close <product> now?"; true for OK.
    virtual bool ConfirmClose() = 0;

    virtual void ShowSystemAspect() = 0;
    virtual void ShowAccuracyReport() = 0;
    virtual void OpenReadme(const std::string& languageCode) = 0;
    virtual void OpenIntro(const std::string& languageCode) = 0;
};

}  // namespace zp
