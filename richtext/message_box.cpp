/*
 * Builds a modal message dialog from MessageBoxOptions: the style word picks the icon, the button
 * set, the default button and the Help and topmost flags, and plain text becomes HTML with
 * tab-separated lines laid out as a table. Every answer goes through Press or done, which stop any
 * countdown and end exec with a button id; Escape and the title-bar close are routed through
 * reject, and a countdown presses the default button when it reaches zero. The body's width is
 * fitted to the screen once, in the constructor.
 */
#include "richtext/message_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "text/message_request.h"

namespace zp {
namespace {

// Fallback captions for buttons the options leave without a caption or with an empty one; an
// unknown id gets an empty caption.
QString EnglishCaption(int id) {
    switch (id) {
        case box_button::kOk: return QStringLiteral("OK");
        case box_button::kCancel: return QStringLiteral("Cancel");
        case box_button::kAbort: return QStringLiteral("Abort");
        case box_button::kRetry: return QStringLiteral("Retry");
        case box_button::kIgnore: return QStringLiteral("Ignore");
        case box_button::kYes: return QStringLiteral("Yes");
        case box_button::kNo: return QStringLiteral("No");
        case box_button::kClose: return QStringLiteral("Close");
        case box_button::kHelp: return QStringLiteral("Help");
        default: return QString();
    }
}

QStyle::StandardPixmap IconOfStyle(unsigned style) {
    switch (style & box_style::kIconMask) {
        case box_style::kIconHand: return QStyle::SP_MessageBoxCritical;
        case box_style::kIconQuestion: return QStyle::SP_MessageBoxQuestion;
        case box_style::kIconExclamation: return QStyle::SP_MessageBoxWarning;
        case box_style::kIconInformation: return QStyle::SP_MessageBoxInformation;
        // SP_CustomBase stands for no icon: the constructor then adds no icon label.
        default: return QStyle::SP_CustomBase;
    }
}

// A table cell keeps every space: a tab-aligned report must not wrap.
QString CellToHtml(const QString& cell) {
    return cell.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

// A line of running text: every space but the last of a run is fixed, so a run keeps its width
// and the line can still wrap at each run.
QString LineToHtml(const QString& line) {
    QString html = line.toHtmlEscaped();
    // Replacing a space with the six-character &nbsp; moves the rest right by five, hence the
    // skip; e.g. three spaces become "&nbsp;&nbsp; ", keeping one breakable space at the end.
    for (qsizetype i = 0; i + 1 < html.size(); ++i) {
        if (html[i] == QLatin1Char(' ') && html[i + 1] == QLatin1Char(' ')) {
            html.replace(i, 1, QStringLiteral("&nbsp;"));
            i += 5;
        }
    }
    return html;
}

int ScreenWidthOf(const MessageBoxOptions& options) {
    if (options.screenWidth > 0) return options.screenWidth;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().width() : 1024;
}

}  // namespace

QString PlainTextToHtml(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString html;
    bool inTable = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Carriage returns are dropped, so CRLF text splits the same way as LF text.
        line.remove(QLatin1Char('\r'));
        if (line.contains(QLatin1Char('\t'))) {
            if (!inTable) {
                html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
                inTable = true;
            }
            html += QStringLiteral("<tr>");
            // Runs of tabs count as one separator, and leading or trailing tabs add no cell; e.g.
            // "a\t\tb" gives two cells.
            for (const QString& cell : line.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
                html += QStringLiteral("<td style=\"padding-right:16px\">") + CellToHtml(cell) +
                        QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>");
            continue;
        }
        if (inTable) {
            html += QStringLiteral("</table>");
            inTable = false;
            if (line.isEmpty()) {
                continue;  // the table already ends its line
            }
        }
        html += LineToHtml(line);
        // The last piece of the split gets no <br>, so text ending in a newline ends in one <br>
        // and no empty line after it.
        if (i + 1 < lines.size()) {
            html += QStringLiteral("<br>");
        }
    }
    if (inTable) {
        html += QStringLiteral("</table>");
    }
    return html;
}

std::vector<int> ButtonsOfStyle(unsigned style) {
    using namespace box_button;
    switch (style & box_style::kButtonMask) {
        case box_style::kOkCancel: return {kOk, kCancel};
        case box_style::kAbortRetryIgnore: return {kAbort, kRetry, kIgnore};
        case box_style::kYesNoCancel: return {kYes, kNo, kCancel};
        case box_style::kYesNo: return {kYes, kNo};
        case box_style::kRetryCancel: return {kRetry, kCancel};
        default: return {kOk};
    }
}

MessageBox::MessageBox(const MessageBoxOptions& options)
    : QDialog(options.owner), options_(options), order_(ButtonsOfStyle(options.style)) {
    setObjectName(QStringLiteral("zorvaneMessageBox"));
    setWindowTitle(options_.caption);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, (options_.style & box_style::kTopmost) != 0);

    auto* top = new QHBoxLayout;
    const QStyle::StandardPixmap icon = IconOfStyle(options_.style);
    QLabel* iconLabel = nullptr;
    if (icon != QStyle::SP_CustomBase) {
        iconLabel = new QLabel(this);
        iconLabel->setObjectName(QStringLiteral("icon"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop);
        top->addWidget(iconLabel);
    }
    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("body"));
    body_->setTextFormat(Qt::RichText);
    // The label is forced to rich text, so plain text must be converted, or markup characters in
    // it would be taken as tags.
    body_->setText(options_.richText ? options_.text : PlainTextToHtml(options_.text));
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(body_, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (int id : order_) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        auto caption = options_.buttonCaptions.find(id);
        button->setText(caption != options_.buttonCaptions.end() && !caption->second.isEmpty()
                            ? caption->second
                            : EnglishCaption(id));
        // Each button answers its own id through Press, which becomes exec's result.
        connect(button, &QPushButton::clicked, this, [this, id] { Press(id); });
        buttons_[id] = button;
        row->addWidget(button);
    }
    if ((options_.style & box_style::kHelp) != 0) {
        auto* help = new QPushButton(this);
        help->setObjectName(QStringLiteral("button%1").arg(box_button::kHelp));
        auto caption = options_.buttonCaptions.find(box_button::kHelp);
        help->setText(caption != options_.buttonCaptions.end() && !caption->second.isEmpty()
                          ? caption->second
                          : EnglishCaption(box_button::kHelp));
        // Help answers nothing: the box stays open.
        connect(help, &QPushButton::clicked, this, [this] {
            if (options_.onHelp) {
                options_.onHelp();
            }
        });
        buttons_[box_button::kHelp] = help;
        row->addWidget(help);
    }
    if (!options_.details.isEmpty()) {
        detailsToggle_ = new QPushButton(this);
        detailsToggle_->setObjectName(QStringLiteral("detailsToggle"));
        connect(detailsToggle_, &QPushButton::clicked, this, &MessageBox::ToggleDetails);
        // Inserted at index 0, before the stretch, so the details toggle sits at the row's left
        // while the answer buttons stay right.
        row->insertWidget(0, detailsToggle_);
        details_ = new QPlainTextEdit(this);
        details_->setObjectName(QStringLiteral("details"));
        details_->setReadOnly(true);
        details_->setPlainText(options_.details);
        // Hidden until the toggle is pressed; the fixed-size layout makes the dialog grow and
        // shrink with it.
        details_->setVisible(false);
    }

    // The default-button bits, shifted down, index order_; e.g. a value of 1 on Yes/No/Cancel
    // picks No, and an index past the end falls back to the first button.
    const unsigned defaultIndex = (options_.style & box_style::kDefaultButtonMask) >> 8;
    defaultButton_ = order_[defaultIndex < order_.size() ? defaultIndex : 0];
    // Every button is auto-default: Enter presses the focused one, as on every desktop.
    for (const auto& [id, button] : buttons_) {
        button->setAutoDefault(true);
    }
    if (detailsToggle_ != nullptr) {
        detailsToggle_->setAutoDefault(true);
    }
    // order_ always holds at least one button, since ButtonsOfStyle's fallback is OK, so
    // defaultButton_ has a widget here.
    buttons_[defaultButton_]->setDefault(true);
    buttons_[defaultButton_]->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(row);
    if (details_ != nullptr) {
        layout->addWidget(details_);
    }
    if (detailsToggle_ != nullptr) {
        ShowDetailsCaption();
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const QMargins margins = layout->contentsMargins();
    int chromeWidth = margins.left() + margins.right();
    // The icon and the gap after it share the row with the body, so they count against the screen
    // width the body may use.
    if (iconLabel != nullptr) chromeWidth += iconLabel->sizeHint().width() + std::max(0, top->spacing());
    FitBodyToScreen(chromeWidth);

    if (options_.countdownSeconds > 0) {
        secondsLeft_ = options_.countdownSeconds;
        countdown_ = new QTimer(this);
        // The tick interval can be set through the options; each tick still takes one off
        // secondsLeft_.
        countdown_->setInterval(options_.countdownTickMs > 0 ? options_.countdownTickMs : 1000);
        connect(countdown_, &QTimer::timeout, this, &MessageBox::Tick);
        // The caption shows the count at once; the timer itself starts only in showEvent.
        ShowCountdown();
    }
}

MessageBox::~MessageBox() = default;

QPushButton* MessageBox::Button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

QString MessageBox::BodyHtml() const { return body_->text(); }

bool MessageBox::DetailsShown() const { return detailsShown_; }

void MessageBox::Cancel() {
    if (countdown_ != nullptr) {
        countdown_->stop();
    }
    done(box_button::kNone);
}

void MessageBox::reject() {
    // Escape and the close button answer Cancel where there is one, OK on a lone OK button,
    // and do nothing on a question that must be answered.
    if (buttons_.count(box_button::kCancel) != 0) {
        Press(box_button::kCancel);
    } else if (order_.size() == 1 && order_[0] == box_button::kOk) {
        Press(box_button::kOk);
    }
}

void MessageBox::closeEvent(QCloseEvent* event) {
    // While the box is shown and unanswered, a window close is turned into reject, so it follows
    // the same rule as Escape; once done has set a result the close goes through.
    if (result() == box_button::kNone && isVisible()) {
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void MessageBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Starts only when it is not running yet and time is left, so a second show event does not
    // restart the count and a box whose count ran out does not start again.
    if (countdown_ != nullptr && !countdown_->isActive() && secondsLeft_ > 0) {
        countdown_->start();
    }
}

void MessageBox::Press(int id) {
    if (countdown_ != nullptr) {
        countdown_->stop();
    }
    done(id);
}

void MessageBox::Tick() {
    --secondsLeft_;
    if (secondsLeft_ <= 0) {
        secondsLeft_ = 0;
        // e.g. with countdownSeconds 3: the caption shows 3, the first tick shows 2, the second 1,
        // and the third presses the default button.
        Press(defaultButton_);
        return;
    }
    ShowCountdown();
}

void MessageBox::ShowCountdown() {
    QPushButton* button = buttons_[defaultButton_];
    auto caption = options_.buttonCaptions.find(defaultButton_);
    const QString text = caption != options_.buttonCaptions.end() && !caption->second.isEmpty()
                             ? caption->second
                             : EnglishCaption(defaultButton_);
    button->setText(QStringLiteral("%1 = %2").arg(text).arg(secondsLeft_));
}

void MessageBox::FitBodyToScreen(int chromeWidth) {
    // The body keeps its lines as they are while they fit; a longer line wraps so that the box
    // stays inside its screen, however long a translated text is.
    constexpr int kNarrowest = 280;
    const int widest = std::max(kNarrowest, ScreenWidthOf(options_) - 2 * kMessageBoxScreenMargin - chromeWidth);
    // The width without wrapping is that of the longest line; wrapping is then turned on so that
    // heightForWidth gives the height at the chosen width.
    body_->setWordWrap(false);
    const int natural = body_->sizeHint().width();
    body_->setWordWrap(true);
    // e.g. on a 1920-pixel screen with margin m and chrome c, a 2500-pixel line gets 1920 - 2m - c
    // and wraps, while a 100-pixel one is widened to 280.
    const int width = std::clamp(natural, kNarrowest, widest);
    // A fixed size keeps the label from wrapping to another width when the layout changes.
    body_->setFixedSize(width, body_->heightForWidth(width));
}

void MessageBox::ToggleDetails() {
    detailsShown_ = !detailsShown_;
    details_->setVisible(detailsShown_);
    ShowDetailsCaption();
}

void MessageBox::ShowDetailsCaption() {
    const QString caption =
        options_.detailsCaption.isEmpty() ? QStringLiteral("Details") : options_.detailsCaption;
    detailsToggle_->setText(caption + (detailsShown_ ? QStringLiteral(" <<") : QStringLiteral(" >>")));
}

int ExecMessageBox(const MessageBoxOptions& options) {
    // A stack object: exec runs a nested event loop, and the box is destroyed as soon as the
    // answer is returned.
    MessageBox box(options);
    return box.exec();
}

}  // namespace zp
