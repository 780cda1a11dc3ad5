// What a message box is asked to show, and the narrow interface that shows it. The texts are
// composed here without any toolkit; the desktop layer presents them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zp {

// Message-box style bits in the classic values, so callers and translations keep one vocabulary.
namespace box_style {
inline constexpr std::uint32_t kOk = 0x0;
inline constexpr std::uint32_t kOkCancel = 0x1;
inline constexpr std::uint32_t kAbortRetryIgnore = 0x2;
inline constexpr std::uint32_t kYesNoCancel = 0x3;
inline constexpr std::uint32_t kYesNo = 0x4;
inline constexpr std::uint32_t kRetryCancel = 0x5;
inline constexpr std::uint32_t kButtonMask = 0xF;

inline constexpr std::uint32_t kIconHand = 0x10;
inline constexpr std::uint32_t kIconQuestion = 0x20;
inline constexpr std::uint32_t kIconExclamation = 0x30;
inline constexpr std::uint32_t kIconInformation = 0x40;
inline constexpr std::uint32_t kIconMask = 0xF0;

inline constexpr std::uint32_t kDefaultButton2 = 0x100;
inline constexpr std::uint32_t kDefaultButton3 = 0x200;
inline constexpr std::uint32_t kDefaultButtonMask = 0xF00;

inline constexpr std::uint32_t kHelp = 0x4000;
inline constexpr std::uint32_t kTopmost = 0x40000;

// The five styles the program uses.
inline constexpr std::uint32_t kError = kIconHand | kOk;                          // 16
inline constexpr std::uint32_t kWarning = kIconExclamation | kOk;                 // 48
inline constexpr std::uint32_t kInformation = kIconInformation | kOk;             // 64
inline constexpr std::uint32_t kQuestion = kIconQuestion | kYesNo;                // 36
inline constexpr std::uint32_t kCloseQuestion = kIconQuestion | kOkCancel;        // 33
}  // namespace box_style

// Ids of the buttons, the answer of a box.
namespace box_button {
inline constexpr int kNone = 0;  // no answer: the box was cancelled by shutdown
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kClose = 8;
inline constexpr int kHelp = 9;
}  // namespace box_button

// A window of the desktop layer, opaque here; 0 is the main window.
using OwnerWindow = std::uintptr_t;
inline constexpr OwnerWindow kMainWindowOwner = 0;

// Seconds of the self-closing countdown of error and warning boxes.
inline constexpr int kCountdownSeconds = 7;

struct MessageRequest {
    std::string caption;  // the product name
    std::string text;     // plain text; line breaks and tabs as composed
    std::uint32_t style = box_style::kInformation;
    int countdownSeconds = 0;  // 0: no countdown
    OwnerWindow owner = kMainWindowOwner;
    std::string details;  // shown expandable when not empty
    std::function<void()> onHelp;  // called by the help button (style kHelp)
    std::map<int, std::string> buttonCaptions;  // by button id
    std::string detailsCaption;
    std::int32_t messageId = 0;  // the string-table number shown; 0 for an unnumbered text

    bool Topmost() const { return (style & box_style::kTopmost) != 0; }
};

// Shows one box and answers the id of the pressed button. Callable from any thread: an
// implementation that must show it elsewhere waits for the answer there.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual int Present(const MessageRequest& request) = 0;
};

// Opens a document with the desktop's associated application. Answers a value above 32 on
// success, else a launch error code (2 not found, 5 denied, 31 no application, …).
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    virtual int Open(const std::string& absolutePath) = 0;
};

}  // namespace zp
