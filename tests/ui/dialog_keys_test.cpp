// Keys in the template dialogs: Enter presses the focused push button, or the default button
// when the focus is elsewhere; Escape cancels without pressing anything.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <memory>

#include "every_dialog.h"
#include "text/string_table.h"

namespace zp {
namespace {

struct KeyCase {
    const char* dialog;
    int focused;   // control id that has the focus
    int key;
    int pressed;   // push button that must be clicked; 0 for none
};

// Runs each case on a new bench and dialog, so focus, default button and click counts never carry
// over from one case to the next.
TEST(DialogKeys, EnterPressesTheFocusedButtonAndEscapePressesNone) {
    const KeyCase cases[] = {
        {"option", 2, Qt::Key_Return, 2},         {"option", 2, Qt::Key_Enter, 2},
        {"option", 1, Qt::Key_Return, 1},         {"option", 1013, Qt::Key_Return, 1},
        {"gain", 2, Qt::Key_Return, 2},           {"gain", 1203, Qt::Key_Return, 1},
        {"display_aspect", 2, Qt::Key_Return, 2}, {"display_aspect", 1402, Qt::Key_Return, 1},
        {"intro", 2, Qt::Key_Return, 2},          {"intro", 1, Qt::Key_Enter, 1},
        {"pen_button", 2, Qt::Key_Return, 2},     {"version", 1, Qt::Key_Return, 1},
        {"option", 1, Qt::Key_Escape, 0},         {"display_aspect", 1402, Qt::Key_Escape, 0},
    };
    const StringTable strings = BuiltinStringTable();
    std::map<std::string, test::DialogMaker> makers;
    // Cases look dialogs up by name; emplace keeps the first maker if two share a name, and
    // makers.at throws std::out_of_range for a name no maker has.
    for (const test::DialogMaker& maker : test::EveryDialog()) makers.emplace(maker.name, maker);

    for (const KeyCase& c : cases) {
        // The key shows as its integer Qt key code, so a failure names the dialog, the focused
        // control and the key.
        SCOPED_TRACE(std::string(c.dialog) + " focus " + std::to_string(c.focused) + " key " +
                     std::to_string(c.key));
        test::DialogBench bench(strings);
        bench.pen.tipButton = 1;
        const std::unique_ptr<TemplateDialog> dialog = makers.at(c.dialog).make(bench.context);
        std::map<int, std::unique_ptr<QSignalSpy>> clicks;
        for (const ControlTemplate& control : makers.at(c.dialog).dialogTemplate.controls) {
            // ControlAs yields null for controls that are not push buttons, so only push buttons
            // get a click spy.
            if (auto* button = dialog->ControlAs<QPushButton>(control.id)) {
                clicks[control.id] = std::make_unique<QSignalSpy>(button, &QPushButton::clicked);
            }
        }
        dialog->show();
        QWidget* focus = dialog->Control(c.focused);
        ASSERT_NE(focus, nullptr);
        // The key is sent to the widget that holds the focus, so Enter on a check box such as 1013
        // has to reach the dialog's default button, 1.
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, static_cast<Qt::Key>(c.key));
        for (const auto& [id, spy] : clicks) {
            // Only the button named by pressed may count one click; when pressed is 0, as in the
            // Escape cases, every spied button must stay at zero.
            EXPECT_EQ(spy->count(), id == c.pressed ? 1 : 0) << "button " << id;
        }
        if (c.key == Qt::Key_Escape) {
            // Escape must hide the dialog and end it with 2, the same code a close request gives.
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), 2);
        }
    }
}

}  // namespace
}  // namespace zp
