// The pen button dialog: what it shows, what OK writes, and what it refuses.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "settings/pen_settings.h"
#include "tests/support/temp_folder.h"
#include "ui/pen_button_dialog.h"

namespace zp {
namespace {

using namespace pen_button_dialog;

// Each test gets a fresh fixture: a temporary folder for the pen file, the built-in strings and
// default records. context.pen points at the fixture's pen, so a test can read what OK put into
// memory.
class PenButtonDialogTest : public ::testing::Test {
protected:
    PenButtonDialogTest() {
        context.pen = &pen;
        context.penFile = folder / kPenSettingsFileName;
    }
    // Looks up the dialog control with this id as a line edit.
    QLineEdit* Edit(PenButtonDialog& d, int id) { return d.ControlAs<QLineEdit>(id); }

    test::TempFolder folder;
    StringTable strings = BuiltinStringTable();
    OptionRecord options;
    DisplayAspectRecord aspect;
    PenSettings pen;
    // Declared last so that strings, options and aspect already exist when it binds to them.
    DialogContext context{strings, options, aspect};
};

// With default settings the tip-button box is unchecked and the fields read 2, 3 and 1000. The
// number fields stay disabled until the box is clicked.
TEST_F(PenButtonDialogTest, ShowsTheSettingsWithTheNumbersOnlyWhileTheModeIsOn) {
    PenButtonDialog dialog(context, nullptr);
    EXPECT_FALSE(dialog.ControlAs<QCheckBox>(kTipButton)->isChecked());
    EXPECT_EQ(Edit(dialog, kPressFrames)->text(), QStringLiteral("2"));
    EXPECT_EQ(Edit(dialog, kReleaseFrames)->text(), QStringLiteral("3"));
    EXPECT_EQ(Edit(dialog, kRightClickMs)->text(), QStringLiteral("1000"));
    EXPECT_FALSE(Edit(dialog, kPressFrames)->isEnabled());
    dialog.ControlAs<QCheckBox>(kTipButton)->click();
    EXPECT_TRUE(Edit(dialog, kPressFrames)->isEnabled());
    EXPECT_TRUE(Edit(dialog, kRightClickMs)->isEnabled());
}

// Button 1 is OK. With nothing changed the result is 2 and no file appears, so result 1 is kept
// for a save.
TEST_F(PenButtonDialogTest, OkWithoutChangesWritesNothing) {
    PenButtonDialog dialog(context, nullptr);
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(std::filesystem::exists(context.penFile));
}

TEST_F(PenButtonDialogTest, OkTurningTheModeOnWritesTheFile) {
    PenButtonDialog dialog(context, nullptr);
    dialog.ControlAs<QCheckBox>(kTipButton)->click();
    // The spaces are trimmed and 0 ms is accepted, as the expected settings {1, 2, 3, 0} show.
    Edit(dialog, kRightClickMs)->setText(QStringLiteral(" 0 "));
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 1);
    // The mode is on, the defaults 2 and 3 are kept, and 0 replaces 1000, both in memory and in
    // the file read back.
    const PenSettings expected{1, 2, 3, 0};
    EXPECT_EQ(pen, expected);
    EXPECT_EQ(LoadPenSettings(context.penFile), expected);
}

// A frame count of 0, a non-number and 20000 ms are each refused. The old values stay, and since
// nothing changed the result is 2.
TEST_F(PenButtonDialogTest, NumbersThatAreNoneOrOutOfRangeKeepTheirValues) {
    pen = {1, 4, 5, 700};
    PenButtonDialog dialog(context, nullptr);
    Edit(dialog, kPressFrames)->setText(QStringLiteral("0"));
    Edit(dialog, kReleaseFrames)->setText(QStringLiteral("two"));
    Edit(dialog, kRightClickMs)->setText(QStringLiteral("20000"));
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(pen, (PenSettings{1, 4, 5, 700}));
}

TEST_F(PenButtonDialogTest, CancelChangesNothing) {
    PenButtonDialog dialog(context, nullptr);
    dialog.ControlAs<QCheckBox>(kTipButton)->click();
    // Button 2 is Cancel: the checkbox click is dropped and no file is written.
    dialog.PressButton(2);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(pen, PenSettings{});
    EXPECT_FALSE(std::filesystem::exists(context.penFile));
}

// With no pen settings to edit, the runner returns 2 straight away.
TEST_F(PenButtonDialogTest, WithoutSettingsTheRunnerShowsNothing) {
    context.pen = nullptr;
    EXPECT_EQ(RunPenButtonDialog(nullptr, context), 2);
}

}  // namespace
}  // namespace zp
