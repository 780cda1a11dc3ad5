/*
 * Turns string-table ids into composed message texts and hands each to the presenter as a
 * MessageRequest, answering the pressed button. A Show function builds its text with one of the
 * *Text composers, then goes through ShowMessage to MakeRequest, which adds the topmost flag, the
 * product name as caption and the captions of the style's buttons. The only mutable state is the
 * product name, guarded by nameMutex_; the string table is only read. The help documents are
 * searched for in a folder, opened through the DocumentOpener, and any failure comes back as a
 * launch-error box. Two free functions compose the system-aspect and accuracy report texts from
 * figures and templates.
 */
#include "text/messages.h"

#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "text/help_documents.h"
#include "text/message_forms.h"

namespace zp {
namespace {

// Used when no help document is found, so the box reads "The specified file was not found."
constexpr int kLaunchNotFound = 2;
// Stands in for the opener's answer when no DocumentOpener was given.
constexpr int kLaunchNoApplication = 31;
// The accuracy state name is cut to this many characters before it fills the report template.
constexpr std::size_t kStateTextLimit = 19;

// Each value takes at least five characters with two decimals: (1.5, -0.25) gives "x:
// 1.50\ty:-0.25".
std::string PairText(float x, float y) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "x:%5.2f\ty:%5.2f", static_cast<double>(x),
                  static_cast<double>(y));
    return buffer;
}

bool HasButton(std::uint32_t style, int button) {
    using namespace box_style;
    // Only the low nibble picks the button set, so the icon, default-button, help and topmost bits
    // do not matter here; nibble values 6 to 15 fall back to OK alone.
    switch (style & kButtonMask) {
        case kOk: return button == box_button::kOk;
        case kOkCancel: return button == box_button::kOk || button == box_button::kCancel;
        case kAbortRetryIgnore:
            return button == box_button::kAbort || button == box_button::kRetry ||
                   button == box_button::kIgnore;
        case kYesNoCancel:
            return button == box_button::kYes || button == box_button::kNo ||
                   button == box_button::kCancel;
        case kYesNo: return button == box_button::kYes || button == box_button::kNo;
        case kRetryCancel: return button == box_button::kRetry || button == box_button::kCancel;
        default: return button == box_button::kOk;
    }
}

}  // namespace

int ButtonCaptionId(int button) {
    switch (button) {
        // kNone and kClose have no caption id and get 0.
        case box_button::kOk: return 9001;
        case box_button::kCancel: return 9002;
        case box_button::kAbort: return 9003;
        case box_button::kRetry: return 9004;
        case box_button::kIgnore: return 9005;
        case box_button::kHelp: return 9006;
        case box_button::kYes: return 9007;
        case box_button::kNo: return 9008;
        default: return 0;
    }
}

std::string DescribeSystemError(int code) {
    // Zero and negative codes never get a description, so the system-error box then shows only the
    // number and the exit notice.
    if (code <= 0) {
        return {};
    }
    std::string text = std::system_category().message(code);
    // The C library names codes it does not know "Unknown error <n>": that is no description.
    if (text.rfind("Unknown error", 0) == 0) {
        return {};
    }
    return text;
}

std::string SystemAspectText(const StringTable& strings, const SystemAspectFigures& figures) {
    char desktop[64];
    // "%6d" pads to six places, so a 1920 by 1080 desktop reads "  1920 x   1080"; the aspect uses
    // four decimals, so 16 by 9 reads "16.0000 x 9.0000".
    std::snprintf(desktop, sizeof desktop, "%6d x %6d", figures.desktopWidth, figures.desktopHeight);
    char display[96];
    std::snprintf(display, sizeof display, "%6.4f x %6.4f", static_cast<double>(figures.displayWidth),
                  static_cast<double>(figures.displayHeight));
    return FillTemplate(strings.Text(text_id::kSystemAspect), {desktop, display});
}

std::string AccuracyReportText(const StringTable& strings, const AccuracyFigures& figures) {
    const std::string state =
        CutToCharacters(strings.Text(text_id::kAccuracyStateFirst + figures.grade), kStateTextLimit);
    std::string lost = "--";
    std::string bad = "--";
    std::string maximum = "--";
    std::string mean = "--";
    // Grades 0 and 1 have no measured corners, so their report keeps "--" in all four figure
    // slots; the template always receives five arguments in the order state, lost, bad, max, mean.
    if (figures.grade > 1) {
        lost = std::to_string(figures.lostCorners);
        bad = std::to_string(figures.badCorners);
        maximum = PairText(figures.maxErrorX, figures.maxErrorY);
        mean = PairText(figures.meanErrorX, figures.meanErrorY);
    }
    return FillTemplate(strings.Text(text_id::kAccuracyReport), {state, lost, bad, maximum, mean});
}

Messages::Messages(const StringTable& strings, MessagePresenter& presenter, DocumentOpener* opener,
                   ErrorDescriber describer)
    : strings_(strings), presenter_(presenter), opener_(opener), describer_(std::move(describer)) {}

void Messages::SetProductName(std::string name) {
    // Locked because the main thread and the capture thread may set and read the caption at the
    // same time.
    std::lock_guard lock(nameMutex_);
    productName_ = std::move(name);
}

std::string Messages::ProductName() const {
    std::lock_guard lock(nameMutex_);
    // Returned by value, so the caller keeps its own copy after the lock is released.
    return productName_;
}

std::string Messages::MessageText(int id, bool numbered) const {
    std::string text = strings_.Text(id);
    // Numbered form for id 10024: "#10024\n\n<text>".
    return numbered ? NumberedForm(id, text) : text;
}

std::string Messages::ExitNotice() const { return strings_.Text(text_id::kExitNotice); }

std::string Messages::FatalText(int id) const {
    return FatalForm(MessageText(id, true), ExitNotice());
}

std::string Messages::SystemErrorText(int code) const {
    // An empty describer gives an empty description, and ThreePartForm then leaves out the middle
    // part.
    const std::string description = describer_ ? describer_(code) : std::string();
    return ThreePartForm(MessageText(text_id::kSystemError, true), description, ExitNotice());
}

std::string Messages::InternalErrorText(const std::string& detail) const {
    // Uses the system-error number too; an empty detail gives the two-part form.
    return ThreePartForm(MessageText(text_id::kSystemError, true), detail, ExitNotice());
}

std::string Messages::FileErrorText(const std::string& fileName) const {
    // The file-error text is taken unnumbered because NamedFileForm writes the "#<id>" line
    // itself; a numbered text here would show the number twice.
    return NamedFileForm(text_id::kFileError, fileName, MessageText(text_id::kFileError, false),
                         ExitNotice());
}

std::string Messages::LaunchErrorText(const std::string& path, int code) const {
    // The last block is the fixed launch description rather than the exit notice. The zp::
    // qualifier reaches the free function, which this member of the same name otherwise hides.
    return NamedFileForm(text_id::kFileError, CutAtLastDot(path),
                         MessageText(text_id::kFileError, false), zp::LaunchErrorText(code));
}

std::string Messages::ConfirmCloseText() const {
    // The product name fills the template's one "%s".
    return FillTemplate(strings_.Text(text_id::kConfirmClose), {ProductName()});
}

MessageRequest Messages::MakeRequest(const std::string& text, std::uint32_t style,
                                     int countdownSeconds, OwnerWindow owner,
                                     std::int32_t messageId) const {
    MessageRequest request;
    request.messageId = messageId;
    request.caption = ProductName();
    request.text = text;
    // The stored style always carries the topmost flag; HasButton below still gets the caller's
    // style, whose button nibble the flag does not touch.
    request.style = style | box_style::kTopmost;
    request.countdownSeconds = countdownSeconds;
    request.owner = owner;
    // Walks button ids 1 to 9. kQuestion (0x24) has nibble 4, so only Yes and No get captions,
    // from ids 9007 and 9008; Help gets one only when the kHelp style bit is set.
    for (int button = box_button::kOk; button <= box_button::kHelp; ++button) {
        const bool wanted = HasButton(style, button) ||
                            (button == box_button::kHelp && (style & box_style::kHelp) != 0);
        if (wanted) {
            request.buttonCaptions[button] = strings_.Text(ButtonCaptionId(button));
        }
    }
    // The details caption is filled even when the request has no details.
    request.detailsCaption = strings_.Text(text_id::kDetailsButton);
    return request;
}

int Messages::ShowMessage(const std::string& text, std::uint32_t style, int countdownSeconds,
                          OwnerWindow owner, std::int32_t messageId) const {
    // The request is built per call, so concurrent callers share nothing but the presenter.
    return presenter_.Present(MakeRequest(text, style, countdownSeconds, owner, messageId));
}

void Messages::ShowInfo(const std::string& text) const {
    // No countdown, and the answer is dropped.
    ShowMessage(text, box_style::kInformation, 0);
}

void Messages::ShowFatal(int id) const {
    // Fatal boxes count down from kCountdownSeconds and carry the message's own id.
    ShowMessage(FatalText(id), box_style::kError, kCountdownSeconds, kMainWindowOwner, id);
}

void Messages::ShowWarning(int id, bool numbered) const {
    ShowMessage(MessageText(id, numbered), box_style::kWarning, kCountdownSeconds, kMainWindowOwner,
                id);
}

void Messages::ShowSystemError(int code) const {
    // System and internal errors both carry the system-error id, whatever the detail.
    ShowMessage(SystemErrorText(code), box_style::kError, kCountdownSeconds, kMainWindowOwner,
                text_id::kSystemError);
}

void Messages::ShowInternalError(const std::string& detail) const {
    ShowMessage(InternalErrorText(detail), box_style::kError, kCountdownSeconds, kMainWindowOwner,
                text_id::kSystemError);
}

void Messages::ShowFileError(const std::string& fileName) const {
    ShowMessage(FileErrorText(fileName), box_style::kError, kCountdownSeconds, kMainWindowOwner,
                text_id::kFileError);
}

void Messages::ShowLaunchError(const std::string& path, int code) const {
    // A failed launch is a warning, not an error, and carries the file-error id.
    ShowMessage(LaunchErrorText(path, code), box_style::kWarning, kCountdownSeconds, kMainWindowOwner,
                text_id::kFileError);
}

bool Messages::AskYesNo(int id) const {
    // Any answer other than Yes, including kNone after a shutdown, counts as no.
    return ShowMessage(MessageText(id, true), box_style::kQuestion, 0, kMainWindowOwner, id) ==
           box_button::kYes;
}

int Messages::ShowNumbered(int id, std::uint32_t style) const {
    return ShowMessage(MessageText(id, true), style, 0, kMainWindowOwner, id);
}

bool Messages::ConfirmClose() const {
    // Only OK confirms; Cancel or no answer keeps the program open.
    return ShowMessage(ConfirmCloseText(), box_style::kCloseQuestion, 0, kMainWindowOwner,
                       text_id::kConfirmClose) == box_button::kOk;
}

bool Messages::AskCoverage(OwnerWindow owner) const {
    // Unlike the other questions, this one counts down and belongs to the caller's window; only
    // Yes counts.
    return ShowMessage(MessageText(text_id::kCoverage, true), box_style::kQuestion,
                       kCountdownSeconds, owner, text_id::kCoverage) == box_button::kYes;
}

void Messages::OpenReadme(const std::string& languageCode,
                          const std::filesystem::path& folder) const {
    OpenDocument("readme", languageCode, folder);
}

void Messages::OpenIntro(const std::string& languageCode,
                         const std::filesystem::path& folder) const {
    OpenDocument("intro", languageCode, folder);
}

void Messages::OpenDocument(const char* prefix, const std::string& languageCode,
                            const std::filesystem::path& folder) const {
    std::error_code error;
    // The current-directory lookup reports through `error` instead of throwing.
    const std::filesystem::path base = folder.empty() ? std::filesystem::current_path(error) : folder;
    const auto found = FindHelpDocument(base, prefix, languageCode);
    // A missing document is reported with code 2; for "intro" and code "DEU" the box names
    // "intro_DEU".
    if (!found) {
        // The box names the first pattern: "<prefix>_<code>.*" cut at its dot.
        ShowLaunchError(std::string(prefix) + "_" + languageCode + ".*", kLaunchNotFound);
        return;
    }
    // If the absolute form cannot be made, the joined path is used as it stands.
    const std::filesystem::path full = std::filesystem::absolute(base / *found, error);
    const std::string path = (error ? base / *found : full).string();
    // Without an opener the result is code 31, "no application associated".
    const int result = opener_ != nullptr ? opener_->Open(path) : kLaunchNoApplication;
    // The opener answers above 32 on success; 0 to 32 is an error code shown with the path.
    if (result <= 32) {
        ShowLaunchError(path, result);
    }
}

void Messages::ShowSystemAspect(const SystemAspectFigures& figures) const {
    // Both reports are information boxes without a countdown.
    ShowInfo(SystemAspectText(strings_, figures));
}

void Messages::ShowAccuracyReport(const AccuracyFigures& figures) const {
    ShowInfo(AccuracyReportText(strings_, figures));
}

}  // namespace zp
