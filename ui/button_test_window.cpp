/*
 * Builds and runs the pen-button test window: a fixed-size white window with a help block on top
 * and a two-by-four grid of name and count cells, fed by a process-wide ButtonTestState. Key,
 * mouse and wheel events become state calls, and the cell each returns is repainted with the cell
 * that was last before it. OpenButtonTest keeps at most one window, remembering it and its owner
 * in function-local QPointers; opening again raises it, and closeEvent clears both and hands focus
 * back to the owner. The window deletes itself when closed.
 */
#include "ui/button_test_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <qdrawutil.h>

#include "platform/key_codes.h"

namespace zp {
namespace {

// A QPointer turns null once its window is destroyed, so no dangling window is returned.
QPointer<ButtonTestWindow>& OpenWindow() {
    static QPointer<ButtonTestWindow> window;
    return window;
}

QPointer<QWidget>& OpenOwner() {
    static QPointer<QWidget> owner;
    return owner;
}

// Print Screen is mapped here; any other key goes through VirtualKeyOf.
std::uint32_t VirtualKeyOfEvent(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Print) return kVkSnapshot;
    return VirtualKeyOf(event->key());
}

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// An empty line before, between and after the two help strings.
QString ButtonTestHelpText(const StringTable& strings) {
    return QStringLiteral("\n%1\n\n%2\n")
        .arg(Utf8(strings.Text(kButtonTestHelpFirst)), Utf8(strings.Text(kButtonTestHelpSecond)));
}

ButtonTestLayout LayOutButtonTest(const QFont& font, const QString& helpText) {
    const QFontMetrics metrics(font);
    int nameWidth = 0;
    int nameHeight = 0;
    for (const char* name : kButtonTestNames) {
        // Every name gets the same line height, so only the widest name changes the layout.
        const QRect box = metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::TextSingleLine, QString::fromLatin1(name));
        nameWidth = std::max(nameWidth, box.width());
        nameHeight = std::max(nameHeight, metrics.height());
    }
    const QRect text = metrics.boundingRect(QRect(), Qt::AlignLeft, helpText);

    ButtonTestLayout layout;
    // Ten pixels of margin each side, the inset paintEvent draws the text in.
    layout.help = QRect(0, 0, text.width() + 20, text.height() + 20);
    layout.client = QSize(std::max(6 * nameWidth + 120, layout.help.width()),
                          layout.help.height() + 12 * nameHeight + 20);

    // The grid fills the client area below the help text, starting one pixel below it, two
    // columns and four rows, centred both ways.
    const int areaTop = layout.help.height() + 1;
    // With that example: areaTop 101, areaHeight 211, columns 240, rows 52, and the leftover 3
    // pixels put the grid's top at 102.
    const int areaHeight = layout.client.height() - areaTop;
    const int columnWidth = layout.client.width() / 2;
    const int rowHeight = areaHeight / 4;
    const int left = (layout.client.width() - 2 * columnWidth) / 2;
    const int top = areaTop + (areaHeight % 4) / 2;
    for (int cell = 0; cell < kButtonTestCells; ++cell) {
        // Even cells go left, odd right, cell / 2 is the row: cell 5 is the right column's third
        // row.
        const QRect outer(left + (cell % 2) * columnWidth, top + (cell / 2) * rowHeight, columnWidth,
                          rowHeight);
        // The name takes the left third, the count the rest.
        const int third = outer.width() / 3;
        const auto i = static_cast<std::size_t>(cell);
        layout.outer[i] = outer;
        layout.name[i] = QRect(outer.left(), outer.top(), third, outer.height());
        layout.count[i] = QRect(outer.left() + third, outer.top(), outer.width() - third, outer.height());
    }
    return layout;
}

ButtonTestWindow::ButtonTestWindow(ButtonTestState& state, const QString& helpText,
                                   const QString& title, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state),
      helpText_(helpText) {
    setObjectName(QStringLiteral("zorvanePBTClass"));
    // Deleted after closing; the counts live in the referenced state, not the window.
    setAttribute(Qt::WA_DeleteOnClose);
    // The owner is blocked (disabled for input) while this window is open.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setWindowIcon(QApplication::windowIcon());
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    // The owner's font is set before the layout, so sizes match the painted text.
    if (owner != nullptr) setFont(owner->font());
    setFocusPolicy(Qt::StrongFocus);
    // Laid out once; the fixed size keeps the rectangles valid.
    layout_ = LayOutButtonTest(font(), helpText_);
    setFixedSize(layout_.client);
}

void ButtonTestWindow::Changed(int cell) {
    if (cell < 0) return;
    // The cell and the one that was red before it.
    update(layout_.outer[static_cast<std::size_t>(cell)]);
    const int previous = state_.PreviousLastPressed();
    // The previous cell is skipped when it is the same one, already invalidated.
    if (previous >= 0 && previous != cell) update(layout_.outer[static_cast<std::size_t>(previous)]);
}

void ButtonTestWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(layout_.help, face);
    painter.setPen(QColor(192, 0, 0));
    painter.drawText(layout_.help.adjusted(10, 10, -10, -10), Qt::AlignLeft | Qt::AlignTop, helpText_);

    for (int cell = 0; cell < kButtonTestCells; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        const ButtonTestCell& counts = state_.Cell(cell);
        painter.setPen(Qt::black);
        painter.drawText(layout_.name[i].adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromLatin1(kButtonTestNames[cell]));
        qDrawShadeRect(&painter, layout_.name[i], palette(), true, 1, 0);  // etched

        painter.fillRect(layout_.count[i], face);
        // The last pressed count is red, the others dark grey; the panel is sunken while the
        // cell's pressed flag is set.
        painter.setPen(cell == state_.LastPressed() ? QColor(255, 0, 0) : QColor(64, 64, 64));
        painter.drawText(layout_.count[i], Qt::AlignCenter | Qt::TextSingleLine, QString::number(counts.presses));
        qDrawShadePanel(&painter, layout_.count[i], palette(), counts.pressed, 2);
    }
}

void ButtonTestWindow::keyPressEvent(QKeyEvent* event) {
    Changed(state_.OnKey(VirtualKeyOfEvent(event), true));
}

void ButtonTestWindow::keyReleaseEvent(QKeyEvent* event) {
    // X11 reports a held key as release + press pairs; only the final release is real.
    if (event->isAutoRepeat()) return;
    const std::uint32_t key = VirtualKeyOfEvent(event);
    // Escape closes on its release and is never counted.
    if (key == kVkEscape) {
        close();
        return;
    }
    Changed(state_.OnKey(key, false));
}

void ButtonTestWindow::mousePressEvent(QMouseEvent* event) {
    // Other mouse buttons are ignored.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        Changed(state_.OnMouseButton(event->button() == Qt::RightButton, true));
    }
}

void ButtonTestWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        Changed(state_.OnMouseButton(event->button() == Qt::RightButton, false));
    }
}

void ButtonTestWindow::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // Scroll-phase notices without any movement are no wheel notch.
    if (delta.isNull()) return;
    // Vertical motion counts first, a horizontal-only wheel by its x; positive goes to cell 2,
    // otherwise cell 3.
    Changed(state_.OnWheel(delta.y() != 0 ? delta.y() : delta.x()));
}

void ButtonTestWindow::closeEvent(QCloseEvent* event) {
    // The owner is read before the statics are cleared, then gets back the focus.
    QWidget* owner = OpenOwner();
    OpenWindow() = nullptr;
    OpenOwner() = nullptr;
    event->accept();
    if (owner != nullptr) {
        owner->raise();
        owner->activateWindow();
    }
}

// A function-local static: counts live for the process and are shared by every opening of the
// window.
ButtonTestState& ButtonTestCounts() {
    static ButtonTestState state;
    return state;
}

bool OpenButtonTest(QWidget* owner, const StringTable& strings, const std::string& productName) {
    // Already open: raised and focused, nothing new created.
    if (ButtonTestWindow* open = OpenWindow()) {
        open->raise();
        open->activateWindow();
        return true;
    }
    auto* window = new ButtonTestWindow(ButtonTestCounts(), ButtonTestHelpText(strings), Utf8(productName), owner);
    OpenWindow() = window;
    OpenOwner() = owner;

    // The owner's screen, else the primary one, else a 1024 by 768 rectangle.
    QScreen* screen = owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QSize frame = window->size();
    window->move(desktop.left() + (desktop.width() - frame.width()) / 2,
                 desktop.top() + (desktop.height() - frame.height()) / 2);
    // E.g. desktop 1920 wide, window 480: window at x 720, cursor at 720 + 360 = 1080, level with
    // the window's middle.
    QCursor::setPos(window->x() + (desktop.width() - frame.width()) / 4, window->y() + frame.height() / 2);
    window->show();
    window->activateWindow();
    window->setFocus();
    return true;
}

void CloseButtonTest() {
    // close() runs closeEvent, which clears both statics.
    if (ButtonTestWindow* open = OpenWindow()) open->close();
}

// Null when no window is open.
ButtonTestWindow* OpenButtonTestWindow() { return OpenWindow(); }

}  // namespace zp
