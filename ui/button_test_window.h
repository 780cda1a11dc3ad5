// The pen-button test window: two help lines and eight cells, one per input of the pen, each
// counting its presses; the cell pressed last shows its count in red. It blocks the main window
// while it is open; Escape or the close box end it.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <string>

#include "text/string_table.h"
#include "ui/button_test_state.h"

namespace zp {

inline constexpr int kButtonTestHelpFirst = 20800;
inline constexpr int kButtonTestHelpSecond = 20801;

// "\n%s\n\n%s\n" of the two help strings (each at most 259 characters, as every string).
QString ButtonTestHelpText(const StringTable& strings);

// The geometry of the window's client area.
struct ButtonTestLayout {
    QSize client;
    QRect help;
    std::array<QRect, kButtonTestCells> outer{};
    std::array<QRect, kButtonTestCells> name{};   // left third of the outer rectangle
    std::array<QRect, kButtonTestCells> count{};  // the other two thirds
};

// Measures with `font`: the help text's rectangle (widened and heightened by 20), the largest
// cell name; then the client size and the 2 x 4 grid below the help text.
ButtonTestLayout LayOutButtonTest(const QFont& font, const QString& helpText);

class ButtonTestWindow : public QWidget {
    Q_OBJECT

public:
    ButtonTestWindow(ButtonTestState& state, const QString& helpText, const QString& title,
                     QWidget* owner);

    const ButtonTestLayout& Layout() const { return layout_; }
    const ButtonTestState& State() const { return state_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Changed(int cell);

    ButtonTestState& state_;
    QString helpText_;
    ButtonTestLayout layout_;
};

// The counts of this process (they carry over from one opening to the next).
ButtonTestState& ButtonTestCounts();

// Opens the window over `owner` (which it blocks) with the product name as title; when it is
// open already it is brought forward. True when the window is open afterwards.
bool OpenButtonTest(QWidget* owner, const StringTable& strings, const std::string& productName);
// Closes it; the owner is usable again and brought to the top.
void CloseButtonTest();
// The open window, or null.
ButtonTestWindow* OpenButtonTestWindow();

}  // namespace zp
