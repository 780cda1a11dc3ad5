// Numbered messages: a message number becomes a composed text shown in a message box with a
// fixed style, countdown, topmost flag and owner. Every part of the program that tells the
// user something calls one of these with a string-table number.
//
// Thread-safe: the texts are composed into values owned by each call, so the main thread and
// the capture thread may show messages at the same time (the presenter serialises the boxes).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "text/message_request.h"
#include "text/string_table.h"

namespace zp {

// What "Show System Aspect" reports: the display aspect and the desktop size.
struct SystemAspectFigures {
    float displayWidth = 0.0F;
    float displayHeight = 0.0F;
    int desktopWidth = 0;
    int desktopHeight = 0;
};

// What "Show Accuracy" reports, in the order of the stored accuracy record.
struct AccuracyFigures {
    int grade = 0;  // 0 not aligned, 1 failed, 2 bad, 3 coarse, 4 good
    float maxErrorX = 0.0F;
    float maxErrorY = 0.0F;
    float meanErrorX = 0.0F;
    float meanErrorY = 0.0F;
    int lostCorners = 0;
    int badCorners = 0;
};

// The string id of a button's caption (9001 OK … 9008 No, 9006 Help); 0 for an unknown button.
int ButtonCaptionId(int button);

// The system's description of an error code; empty when it has none.
using ErrorDescriber = std::function<std::string(int code)>;
std::string DescribeSystemError(int code);

// The texts of the two reports (exposed for the dialogs and tests).
std::string SystemAspectText(const StringTable& strings, const SystemAspectFigures& figures);
std::string AccuracyReportText(const StringTable& strings, const AccuracyFigures& figures);

class Messages {
public:
    // The table and the presenter must outlive this object; the table is not changed while
    // messages are shown. Without an opener the help documents cannot be opened (code 31).
    Messages(const StringTable& strings, MessagePresenter& presenter,
             DocumentOpener* opener = nullptr, ErrorDescriber describer = DescribeSystemError);

    // The caption of every box; "Pennix 100" until the parameter record names the product.
    void SetProductName(std::string name);
    std::string ProductName() const;

    const StringTable& Strings() const { return strings_; }

    std::string MessageText(int id, bool numbered) const;
    std::string ExitNotice() const;

    // The composed texts, as the Show functions present them.
    std::string FatalText(int id) const;
    std::string SystemErrorText(int code) const;
    std::string InternalErrorText(const std::string& detail) const;
    std::string FileErrorText(const std::string& fileName) const;
    std::string LaunchErrorText(const std::string& path, int code) const;
    std::string ConfirmCloseText() const;

    // Shows `text` with `style` plus the topmost flag; countdown 0 means none.
    // messageId: the string-table number the text comes from (0 for none), carried to the box.
    int ShowMessage(const std::string& text, std::uint32_t style, int countdownSeconds,
                    OwnerWindow owner = kMainWindowOwner, std::int32_t messageId = 0) const;
    void ShowInfo(const std::string& text) const;
    void ShowFatal(int id) const;
    void ShowWarning(int id, bool numbered) const;
    void ShowSystemError(int code) const;
    void ShowInternalError(const std::string& detail = {}) const;  // empty: no detail
    void ShowFileError(const std::string& fileName) const;
    void ShowLaunchError(const std::string& path, int code) const;
    bool AskYesNo(int id) const;
    int ShowNumbered(int id, std::uint32_t style) const;
    bool ConfirmClose() const;
    bool AskCoverage(OwnerWindow owner) const;

    // The user guide and the introduction document in the given language, searched for in
    // `folder` (the current directory when empty).
    void OpenReadme(const std::string& languageCode, const std::filesystem::path& folder = {}) const;
    void OpenIntro(const std::string& languageCode, const std::filesystem::path& folder = {}) const;

    void ShowSystemAspect(const SystemAspectFigures& figures) const;
    void ShowAccuracyReport(const AccuracyFigures& figures) const;

    // The request a Show function would present (button captions filled in).
    MessageRequest MakeRequest(const std::string& text, std::uint32_t style, int countdownSeconds,
                               OwnerWindow owner, std::int32_t messageId = 0) const;

private:
    void OpenDocument(const char* prefix, const std::string& languageCode,
                      const std::filesystem::path& folder) const;

    const StringTable& strings_;
    MessagePresenter& presenter_;
    DocumentOpener* opener_;
    ErrorDescriber describer_;
    mutable std::mutex nameMutex_;
    std::string productName_ = "Pennix 100";
};

}  // namespace zp
