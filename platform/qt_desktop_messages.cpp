// The desktop on Qt: message boxes, dialogs and their owners, lists to choose from, opened documents.
#include "platform/qt_desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QScreen>
#include <QUrl>

#include "platform/document_types.h"
#include "platform/list_choice_dialog.h"
#include "richtext/message_box.h"
#include "text/message_request.h"

namespace zp {

namespace {

bool IsRichText(const std::string& text) {
    // Only an explicit document start counts: a composed message may quote file names or
    // texts with angle brackets that must be shown as they are.
    return text.rfind("<qt>", 0) == 0 || text.rfind("<html", 0) == 0;
}

}  // namespace

QWidget* QtDesktop::OwnerOf(BoxOwner owner) const {
    QWidget* widget = nullptr;
    switch (owner) {
        case BoxOwner::MainWindow: widget = mainWindow_; break;
        case BoxOwner::OverlayWindow: widget = overlay_; break;
        case BoxOwner::CoverageWindow:
            // The coverage window could not be made: the main window takes its question.
            widget = coverageWindow_ != nullptr ? coverageWindow_.data() : mainWindow_;
            break;
        case BoxOwner::NoOwner: break;
    }
    // A hidden or minimised owner would hide its box with it.
    if (widget != nullptr && (!widget->isVisible() || widget->isMinimized())) {
        widget = nullptr;
    }
    return widget;
}

int QtDesktop::ShowBoxHere(const MessageBoxRequest& request) {
    MessageBoxOptions options;
    options.owner = OwnerOf(request.owner);
    options.caption = QString::fromStdString(request.caption);
    options.text = QString::fromStdString(request.text);
    options.richText = IsRichText(request.text);
    options.style = request.style | (request.topmost ? box_style::kTopmost : 0U);
    if (request.onHelp) {
        options.style |= box_style::kHelp;
        options.onHelp = request.onHelp;
    }
    options.countdownSeconds = request.countdownSeconds;
    options.countdownTickMs = countdownTickMs_;
    options.screenWidth = PenScreenGeometry().width();  // the body wraps to fit the pen screen
    options.details = QString::fromStdString(request.details);
    options.detailsCaption = QString::fromStdString(request.detailsCaption);
    for (const auto& [id, caption] : request.buttonCaptions) {
        options.buttonCaptions[id] = QString::fromStdString(caption);
    }
    // On the heap: the owner may be destroyed while the box runs, and takes the box with it.
    QPointer<MessageBox> box = new MessageBox(options);
    if (options.owner == nullptr && penScreen_ != nullptr) {
        // A box of no window comes up in the middle of the pen screen, where the user looks.
        box->adjustSize();
        QRect frame = box->frameGeometry();
        frame.moveCenter(penScreen_->geometry().center());
        box->move(frame.topLeft());
    }
    // Which message it shows, for whoever watches the boxes (the simulator's scripted user).
    box->setProperty("messageId", request.messageId);
    openBoxes_.insert(box.data());
    MessageBox* raw = box.data();
    const int result = box->exec();
    openBoxes_.erase(raw);
    delete box.data();
    return result;
}

int QtDesktop::ShowMessageBox(const MessageBoxRequest& request) {
    if (answerer_) {
        if (const std::optional<int> answer = answerer_(request)) {
            return *answer;
        }
    }
    return mainCall_.Run([this, request] { return ShowBoxHere(request); }, box::kNone);
}

int QtDesktop::RunDialog(DialogId dialog) {
    constexpr int kCancelled = 2;
    return dialogRunner_ ? dialogRunner_(dialog, mainWindow_) : kCancelled;
}

int QtDesktop::ChooseFromList(const std::string& title, const std::string& text,
                              const std::vector<std::string>& entries, const std::string& okText,
                              const std::string& cancelText) {
    if (listAnswerer_) {
        if (const std::optional<int> answer = listAnswerer_(entries)) return *answer;
    }
    return mainCall_.Run(
        [this, title, text, entries, okText, cancelText] {
            QStringList items;
            for (const std::string& entry : entries) items.push_back(QString::fromStdString(entry));
            return RunListChoiceDialog(mainWindow_, QString::fromStdString(title), QString::fromStdString(text), items,
                                       QString::fromStdString(okText), QString::fromStdString(cancelText));
        },
        -1);
}

void QtDesktop::OpenButtonTest() {
    if (buttonTestOpener_) {
        buttonTestOpener_(mainWindow_);
    }
}

int QtDesktop::OpenDocument(const std::string& path) {
    constexpr int kNotFound = 2;
    constexpr int kDenied = 5;
    constexpr int kNoApplication = 31;
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) {
        return kNotFound;
    }
    if (!info.isReadable()) {
        return kDenied;
    }
    if (!info.isFile() || !IsDocumentFile(path)) {
        return kNoApplication;  // not a document: nothing opens it
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 0
                                                                                  : kNoApplication;
}

}  // namespace zp
