/*
 * Tests the template dialogs one by one: their pixel layout from dialog units, captions from the
 * string table with template fallback, the records each dialog edits or leaves alone on OK and
 * cancel, and modal runs by id. The DialogTest fixture sends every file path into a temporary
 * folder and builds a DialogContext over its own string table, option record and aspect record; a
 * test changes those records before building a dialog, and afterwards reads both the records and
 * the files the dialog wrote. OK and cancel are driven through PressButton and reject, and the
 * modal runs are driven from a zero-delay timer that fires inside the dialog's own event loop. A
 * dialog answers 1 or 2, and some answer 2 even on OK when nothing changed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <functional>
#include <QPointer>

#include "screenshots.h"
#include "settings/data_files.h"
#include "tests/support/temp_folder.h"
#include "ui/dialog_runner.h"
#include "ui/display_aspect_dialog.h"
#include "ui/gain_dialog.h"
#include "ui/intro_dialog.h"
#include "platform/list_choice_dialog.h"
#include "ui/option_dialog.h"
#include "ui/pen_screen_dialog.h"
#include "ui/version_dialog.h"

namespace zp {
namespace {

class DialogTest : public ::testing::Test {
protected:
    // Every file and autorun folder sits under the temporary folder, so no test touches the real
    // configuration.
    DialogTest() {
        context.optionFile = folder / "zorvane_option.zvd";
        context.displayAspectFile = folder / "zorvane_disasp.zvd";
        context.autorunFolders.user = folder / "config";
        context.autorunFolders.machine = folder / "etc";
        context.companyName = "Zorvane Ltd.";
        context.productName = "ZorvanePen";
    }

    bool OptionFileWritten() const { return std::filesystem::exists(context.optionFile); }
    // Both gain levels start at -1 and the read's result is ignored, so a missing or unread file
    // shows up as -1 in those fields.
    OptionRecord OptionFile() const {
        OptionRecord record;
        record.findGainLevel = record.alignGainLevel = -1;
        ReadOptionRecord(context.optionFile, record);
        return record;
    }

    test::TempFolder folder;
    StringTable strings = BuiltinStringTable();
    OptionRecord options;
    DisplayAspectRecord aspect;
    // Declared after the records it refers to, so they exist when it is built; tests change
    // options and aspect before building a dialog, and the dialog sees those values.
    DialogContext context{strings, options, aspect};
};

// ---- Layout and captions ---------------------------------------------------------------------

TEST(DialogUnitsTest, ConvertByQuartersAndEighthsOfTheFont) {
    // With font units of 8 by 16, one x unit is 8/4 = 2 px and one y unit is 16/8 = 2 px, so (122,
    // 71, 50, 14) becomes (244, 142, 100, 28).
    const DialogUnits units{8, 16};
    EXPECT_EQ(units.ToPixels(122, 71, 50, 14), QRect(244, 142, 100, 28));
    const DialogUnits odd{7, 13};  // 7/4 and 13/8 per unit, rounded at both edges
    // Left is 7*7/4 = 12.25, rounded to 12, and the right edge is (7+217)*7/4 = 392, so the width
    // is 392 - 12 = 380; top is 7*13/8 = 11.375, rounded to 11, and the bottom is 64*13/8 = 104,
    // so the height is 104 - 11 = 93.
    EXPECT_EQ(odd.ToPixels(7, 7, 217, 57), QRect(12, 11, 380, 93));
    // 231*7/4 = 404.25 rounds to 404, and 93*13/8 = 151.125 rounds to 151.
    EXPECT_EQ(odd.ToPixelsX(231), 404);
    EXPECT_EQ(odd.ToPixelsY(93), 151);
}

TEST_F(DialogTest, EveryDialogIsLaidOutFromItsTemplate) {
    const DialogTemplate* templates[] = {&OptionDialogTemplate(), &GainDialogTemplate(),
                                         &DisplayAspectDialogTemplate(), &IntroDialogTemplate(),
                                         &VersionDialogTemplate()};
    for (const DialogTemplate* t : templates) {
        TemplateDialog dialog(*t, strings, nullptr);
        const DialogUnits& units = dialog.Units();
        EXPECT_EQ(dialog.size(), QSize(units.ToPixelsX(t->width), units.ToPixelsY(t->height))) << t->id;
        // Each dialog must stay on top, have no system menu and block the whole application while
        // open.
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint) << t->id;
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint) << t->id;
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal) << t->id;
        for (const ControlTemplate& control : t->controls) {
            if (control.id == 0) continue;
            QWidget* widget = dialog.Control(control.id);
            ASSERT_NE(widget, nullptr) << t->id << "/" << control.id;
            // Without text that needs more room, each control sits exactly at its template
            // rectangle.
            EXPECT_EQ(widget->geometry(), units.ToPixels(control.x, control.y, control.width, control.height))
                << t->id << "/" << control.id;
            EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(widget->geometry())) << control.id;
        }
    }
}

TEST_F(DialogTest, CaptionsComeFromTheStringTableAndMissingOnesKeepTheTemplate) {
    StringTable german = BuiltinStringTable();
    german.Set(20500, "Optionen");
    german.Set(20502, "Einstellungen");
    german.Set(9002, "Abbrechen");
    // partial holds every German entry except 20503 and 9001, so the controls that use those ids
    // keep their template text.
    StringTable partial;  // 20503 and the button captions are missing here
    for (const auto& [id, text] : german.Entries()) {
        if (id != 20503 && id != 9001) partial.Set(id, text);
    }
    DialogContext germanContext{partial, options, aspect};
    OptionDialog dialog(germanContext, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(dialog.ControlAs<QGroupBox>(1011)->title(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(dialog.ControlAs<QPushButton>(2)->text(), QStringLiteral("Abbrechen"));
    // Button 1 has no entry in the partial table, so it keeps the template caption.
    EXPECT_EQ(dialog.ControlAs<QPushButton>(1)->text(), QStringLiteral("OK"));
    // The check boxes show English: 1013 keeps its template caption, and 1015 takes the built-in
    // English that was copied into german.
    EXPECT_EQ(dialog.ControlAs<QCheckBox>(1013)->text(), QStringLiteral("Autorun when startup."));
    EXPECT_EQ(dialog.ControlAs<QCheckBox>(1015)->text(), QStringLiteral("Minimize to system tray."));
}

// ---- Gain level ------------------------------------------------------------------------------

TEST_F(DialogTest, GainLevelFourTicksNothingAndOkKeepsBothLevels) {
    // Level 4 matches none of the three radio buttons, so none is ticked, and OK must keep the
    // level instead of clearing it.
    options.findGainLevel = options.alignGainLevel = 4;
    GainDialog dialog(context, nullptr);
    for (int id : {1202, 1203, 1204}) EXPECT_FALSE(dialog.ControlAs<QRadioButton>(id)->isChecked()) << id;
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(options.findGainLevel, 4);
    EXPECT_EQ(options.alignGainLevel, 4);
    // Reading 4 rather than the -1 preset shows that OK wrote the file.
    EXPECT_EQ(OptionFile().findGainLevel, 4);
}

TEST_F(DialogTest, GainMediumThenOkSetsBothLevelsToTwo) {
    // Level 1 ticks 1202; clicking 1203 unticks it, and OK then sets both levels to 2.
    options.findGainLevel = options.alignGainLevel = 1;
    GainDialog dialog(context, nullptr);
    EXPECT_TRUE(dialog.ControlAs<QRadioButton>(1202)->isChecked());
    dialog.ControlAs<QRadioButton>(1203)->click();
    EXPECT_FALSE(dialog.ControlAs<QRadioButton>(1202)->isChecked());
    dialog.ControlAs<QCheckBox>(1016)->click();
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(options.findGainLevel, 2);
    EXPECT_EQ(options.alignGainLevel, 2);
    EXPECT_EQ(options.gainDontAsk, 1);
    const OptionRecord file = OptionFile();
    EXPECT_EQ(file.findGainLevel, 2);
    EXPECT_EQ(file.alignGainLevel, 2);
    EXPECT_EQ(file.gainDontAsk, 1);
}

TEST_F(DialogTest, GainCancelChangesNothing) {
    options.findGainLevel = options.alignGainLevel = 3;
    GainDialog dialog(context, nullptr);
    EXPECT_TRUE(dialog.ControlAs<QRadioButton>(1204)->isChecked());
    dialog.ControlAs<QRadioButton>(1202)->click();
    // reject ends with 2 and must write no file, even though 1202 was clicked.
    dialog.reject();  // the close request
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(options.findGainLevel, 3);
    EXPECT_FALSE(OptionFileWritten());
}

TEST_F(DialogTest, GainHiddenAlignmentButtonsFollowTheRecord) {
    options.defaultAlignManual = 1;
    GainDialog dialog(context, nullptr);
    EXPECT_TRUE(dialog.ControlAs<QRadioButton>(1222)->isChecked());
    // The alignment button is ticked from defaultAlignManual while hidden, and it sits in its own
    // group, so 1202 keeps its tick.
    EXPECT_FALSE(dialog.ControlAs<QRadioButton>(1222)->isVisibleTo(&dialog));
    // A separate group: the level buttons are not cleared by it.
    EXPECT_TRUE(dialog.ControlAs<QRadioButton>(1202)->isChecked());
}

// ---- Display aspect --------------------------------------------------------------------------

struct NumberCase {
    const char* text;
    float value;
};

TEST(AspectNumbers, ReadLikeTheCRuntimeAndRefuseNegativeOrNonFinite) {
    // Blanks are skipped and reading stops at the first foreign character; negative values,
    // infinity, NaN, values that overflow a float, hex and bad text all give +0; with the C
    // locale, "1,5" stops at the comma and gives 1.
    const NumberCase cases[] = {
        {"16", 16.0F},      {"  12.5", 12.5F},  {"\t\n9", 9.0F},  {"1e3", 1000.0F}, {".5", 0.5F},
        {"16:9", 16.0F},    {"4x3", 4.0F},      {"+7", 7.0F},     {"abc", 0.0F},    {"", 0.0F},
        {"+-7", 0.0F},      {"-3", 0.0F},       {"-0", 0.0F},     {"inf", 0.0F},    {"nan", 0.0F},
        {"1e39", 0.0F},     {"1e999", 0.0F},    {"0x10", 0.0F},   {"1,5", 1.0F},
    };
    for (const NumberCase& c : cases) {
        const float value = ParseAspectNumber(c.text);
        // Compared as bits, so "-0" has to come out as +0 and not as -0.
        EXPECT_EQ(std::memcmp(&value, &c.value, sizeof value), 0) << c.text << " gave " << value;
    }
    EXPECT_EQ(FormatAspectNumber(4.0F), "4");
    // Seven digits would not read back to the same float, so all eight significant digits are
    // written.
    EXPECT_EQ(FormatAspectNumber(1.3333334F), "1.3333334");  // the shortest text that reads back exactly
    EXPECT_EQ(FormatAspectNumber(1920.0F), "1920");
}

TEST_F(DialogTest, AspectUnchangedClosesWithTwoAndWritesNothing) {
    aspect = {4.0F, 3.0F, 0};
    DisplayAspectDialog dialog(context, nullptr);
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(1402)->text(), QStringLiteral("4"));
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(1403)->text(), QStringLiteral("3"));
    EXPECT_TRUE(dialog.ControlAs<QLineEdit>(1402)->isEnabled());
    dialog.PressButton(1);
    // Unchanged values make OK answer 2 and write no aspect file.
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(std::filesystem::exists(context.displayAspectFile));
}

TEST_F(DialogTest, AspectOnlyAutoDetectClearedWritesAndAnswersFalse) {
    aspect = {16.0F, 9.0F, 1};
    DisplayAspectDialog dialog(context, nullptr);
    EXPECT_FALSE(dialog.ControlAs<QLineEdit>(1402)->isEnabled());
    dialog.ControlAs<QCheckBox>(1401)->click();
    EXPECT_TRUE(dialog.ControlAs<QLineEdit>(1402)->isEnabled());
    EXPECT_TRUE(dialog.ControlAs<QLineEdit>(1403)->isEnabled());
    dialog.PressButton(1);
    // Only autoDetect changed: the file is written with the unchanged width, but the answer is
    // still 2.
    EXPECT_EQ(dialog.result(), 2);
    DisplayAspectRecord file{};
    ASSERT_EQ(ReadDisplayAspectRecord(context.displayAspectFile, file), FileResult::Ok);
    EXPECT_EQ(file.autoDetect, 0);
    EXPECT_EQ(file.width, 16.0F);
    EXPECT_EQ(aspect.autoDetect, 0);
}

TEST_F(DialogTest, AspectWidthFourToSixteenAnswersTrue) {
    aspect = {4.0F, 3.0F, 0};
    DisplayAspectDialog dialog(context, nullptr);
    QLineEdit* width = dialog.ControlAs<QLineEdit>(1402);
    width->clear();
    QTest::keyClicks(width, "16");
    dialog.PressButton(1);
    // A changed width answers 1 and writes the file with the untouched height of 3.
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(aspect.width, 16.0F);
    DisplayAspectRecord file{};
    ASSERT_EQ(ReadDisplayAspectRecord(context.displayAspectFile, file), FileResult::Ok);
    EXPECT_EQ(file.width, 16.0F);
    EXPECT_EQ(file.height, 3.0F);
}

TEST_F(DialogTest, AspectTypingSlipsAreStoredAsZero) {
    aspect = {4.0F, 3.0F, 0};
    DisplayAspectDialog dialog(context, nullptr);
    dialog.ControlAs<QLineEdit>(1402)->setText(QStringLiteral("-16"));
    dialog.ControlAs<QLineEdit>(1403)->setText(QStringLiteral("nine"));
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(aspect.width, 0.0F);
    // "-16" is refused and stored as +0, never -0; "nine" is bad text and also gives 0.
    EXPECT_FALSE(std::signbit(aspect.width));
    EXPECT_EQ(aspect.height, 0.0F);
}

TEST_F(DialogTest, AspectReadsOnlyTheFirst31Characters) {
    aspect = {4.0F, 3.0F, 0};
    DisplayAspectDialog dialog(context, nullptr);
    // The text is 32 characters; the first 31 are thirty zeros and a "1", so the value read is 1.
    dialog.ControlAs<QLineEdit>(1402)->setText(QString(30, QLatin1Char('0')) + QStringLiteral("16"));
    dialog.PressButton(1);
    EXPECT_EQ(aspect.width, 1.0F);
}

TEST_F(DialogTest, AspectEditsAreReadEvenWhileDisabled) {
    // autoDetect 1 disables both edits, yet OK still reads their text, so the typed 5 is stored.
    aspect = {4.0F, 3.0F, 1};
    DisplayAspectDialog dialog(context, nullptr);
    dialog.ControlAs<QLineEdit>(1402)->setText(QStringLiteral("5"));
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(aspect.width, 5.0F);
}

// ---- Introduction, common settings, version --------------------------------------------------

TEST_F(DialogTest, IntroClosedWithTheBoxTickedWritesDontAsk) {
    options.introDontAsk = 0;
    IntroDialog dialog(context, nullptr);
    EXPECT_EQ(dialog.ControlAs<QPushButton>(1)->text(), QStringLiteral("Next"));
    EXPECT_EQ(dialog.ControlAs<QPushButton>(2)->text(), QStringLiteral("Close"));
    dialog.ControlAs<QCheckBox>(1016)->click();
    // Even after a close request, a ticked box is written to the record and the file.
    dialog.reject();  // the close request: no document
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(options.introDontAsk, 1);
    EXPECT_EQ(OptionFile().introDontAsk, 1);
}

TEST_F(DialogTest, IntroNextAnswersOneAndAnUnchangedBoxWritesNothing) {
    options.introDontAsk = 1;
    IntroDialog dialog(context, nullptr);
    EXPECT_TRUE(dialog.ControlAs<QCheckBox>(1016)->isChecked());
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 1);
    // The box was already ticked and left alone, so Next answers 1 and no file is written.
    EXPECT_FALSE(OptionFileWritten());
}

TEST_F(DialogTest, OptionOkWithAutorunUntickedAndNoEntryIsQuiet) {
    options.minimizeToTray = 1;
    options.skipAlignIfGood = 0;
    OptionDialog dialog(context, nullptr);
    EXPECT_FALSE(dialog.ControlAs<QCheckBox>(1013)->isChecked());
    EXPECT_TRUE(dialog.ControlAs<QCheckBox>(1015)->isChecked());
    // Clicking 1014 turns skipAlignIfGood from 0 to 1, and clicking 1015 turns minimizeToTray from
    // 1 to 0; autorun stays unticked, so no entry may be created.
    dialog.ControlAs<QCheckBox>(1014)->click();
    dialog.ControlAs<QCheckBox>(1015)->click();
    dialog.PressButton(1);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(AutorunExists(false, context.autorunFolders));
    EXPECT_EQ(options.skipAlignIfGood, 1);
    EXPECT_EQ(options.minimizeToTray, 0);
    const OptionRecord file = OptionFile();
    EXPECT_EQ(file.skipAlignIfGood, 1);
    EXPECT_EQ(file.minimizeToTray, 0);
}

TEST_F(DialogTest, OptionAutorunBoxWritesAndRemovesTheEntry) {
    {
        OptionDialog dialog(context, nullptr);
        dialog.ControlAs<QCheckBox>(1013)->click();
        dialog.PressButton(1);
    }
    // The entry appears when the first argument is false and not when it is true.
    EXPECT_TRUE(AutorunExists(false, context.autorunFolders));
    EXPECT_FALSE(AutorunExists(true, context.autorunFolders));
    {
        OptionDialog dialog(context, nullptr);
        EXPECT_TRUE(dialog.ControlAs<QCheckBox>(1013)->isChecked());
        dialog.PressButton(2);  // Cancel keeps it
    }
    EXPECT_TRUE(AutorunExists(false, context.autorunFolders));
    {
        OptionDialog dialog(context, nullptr);
        dialog.ControlAs<QCheckBox>(1013)->click();
        dialog.PressButton(1);
    }
    EXPECT_FALSE(AutorunExists(false, context.autorunFolders));
}

TEST_F(DialogTest, VersionBoxShowsTheFixedTexts) {
    VersionDialog dialog(context, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About us"));
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(1000)->text(), QStringLiteral("Zorvane Ltd."));
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(1001)->text(), QStringLiteral("ZorvanePen"));
    EXPECT_TRUE(dialog.ControlAs<QLineEdit>(1003)->text().contains(QStringLiteral("11.01.02")));
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(1004)->text(), QStringLiteral("4/24/2011"));
    EXPECT_TRUE(dialog.ControlAs<QLineEdit>(1003)->isReadOnly());
    EXPECT_EQ(dialog.ControlAs<QLabel>(1008)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    dialog.reject();
    // For this dialog, a close request ends with 1, not 2.
    EXPECT_EQ(dialog.result(), 1);  // OK and the close request both close with 1
}

// ---- Running them modally by id --------------------------------------------------------------

// Presses a button of the modal dialog once it runs, and records what the dialog looked like.
void PressWhenModal(int button, QString* title, bool* ownerBlocked) {
    // A zero-delay timer fires only once the modal dialog's event loop is running, so
    // activeModalWidget is the dialog by then; if no dialog is modal, the lambda does nothing.
    QTimer::singleShot(0, [button, title, ownerBlocked] {
        auto* dialog = qobject_cast<TemplateDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        *title = dialog->windowTitle();
        *ownerBlocked = dialog->isModal();
        dialog->PressButton(button);
    });
}

TEST_F(DialogTest, RunDialogByIdRunsEachModallyAndAnswersItsCloseCode) {
    QMainWindow owner;
    struct RunCase {
        DialogId id;
        int button;
        int expected;
        const char* title;
    };
    // Unchanged aspect values make OK on the display-aspect dialog answer 2.
    aspect = {4.0F, 3.0F, 0};
    const RunCase cases[] = {
        {DialogId::Option, 2, 2, "Option setting"},
        {DialogId::GainLevel, 1, 1, "Select Gain"},
        {DialogId::DisplayAspect, 1, 2, "Display Aspect"},
        {DialogId::Introduction, 1, 1, "Introduction"},
        {DialogId::Version, 1, 1, "About us"},
    };
    for (const RunCase& c : cases) {
        QString title;
        bool modal = false;
        PressWhenModal(c.button, &title, &modal);
        EXPECT_EQ(RunDialogById(c.id, &owner, context), c.expected) << static_cast<int>(c.id);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_TRUE(modal);
    }
    QString title;
    bool modal = false;
    PressWhenModal(1, &title, &modal);
    // Next on the introduction dialog gives true; OK with the aspect left unchanged gives false.
    EXPECT_TRUE(RunIntroDialog(&owner, context));
    PressWhenModal(1, &title, &modal);
    EXPECT_FALSE(RunDisplayAspectDialog(&owner, context));
}

// A lost camera or an exit from the tray takes the main window down from inside an open dialog's
// event loop: the dialog must go with its owner once, and its caller must see it cancelled.
TEST_F(DialogTest, EveryDialogEndsCancelledWhenItsOwnerGoesAwayWhileOpen) {
    struct GoneCase {
        const char* name;
        std::function<int(QWidget*)> run;
        int expected;
    };
    // The pen-screen case needs a monitor list; DP-1 is the one passed as the current screen.
    const MonitorList monitors{{"DP-1", {0, 0, 800, 600}, true}, {"HDMI-1", {800, 0, 1024, 768}, false}};
    const GoneCase cases[] = {
        {"option", [&](QWidget* o) { return RunDialogById(DialogId::Option, o, context); }, 2},
        {"gain", [&](QWidget* o) { return RunDialogById(DialogId::GainLevel, o, context); }, 2},
        {"aspect", [&](QWidget* o) { return RunDialogById(DialogId::DisplayAspect, o, context); }, 2},
        {"intro", [&](QWidget* o) { return RunDialogById(DialogId::Introduction, o, context); }, 2},
        {"version", [&](QWidget* o) { return RunDialogById(DialogId::Version, o, context); }, 1},
        {"pen screen",
         [&](QWidget* o) {
             return AskPenScreenWithDialog(monitors, "DP-1", QStringLiteral("Pen screen"), o, strings) ? 1 : 2;
         },
         2},
        {"list choice",
         [](QWidget* o) {
             return RunListChoiceDialog(o, QStringLiteral("Camera"), QStringLiteral("Which?"),
                                        {QStringLiteral("a"), QStringLiteral("b")}, {}, {});
         },
         -1},
    };
    for (const GoneCase& c : cases) {
        // QPointer turns null when the window is deleted, which is how the test sees that the
        // owner and the dialog were destroyed.
        QPointer<QMainWindow> owner = new QMainWindow;
        QPointer<QWidget> seen;
        // The timer fires inside the dialog's loop, and deleteLater is then handled by that same
        // loop, as it is during shutdown.
        QTimer::singleShot(0, [&] {
            seen = QApplication::activeModalWidget();
            // As the program's shutdown does it: later, from inside the dialog's loop.
            if (owner) owner->deleteLater();
        });
        // Expected codes: 2 for cancelled dialogs, 1 for the version dialog, whose close request
        // answers 1, false mapped to 2 for the pen screen, and -1 for the list choice.
        EXPECT_EQ(c.run(owner.data()), c.expected) << c.name;
        EXPECT_TRUE(owner.isNull()) << c.name;
        EXPECT_TRUE(seen.isNull()) << c.name << ": the dialog outlived its owner";
    }
}

TEST_F(DialogTest, Screenshots) {
    // Known values so every screenshot shows filled-in fields: a 16:9 aspect and a ticked gain
    // level.
    aspect = {16.0F, 9.0F, 0};
    options.findGainLevel = 2;
    OptionDialog option(context, nullptr);
    GainDialog gain(context, nullptr);
    DisplayAspectDialog displayAspect(context, nullptr);
    IntroDialog intro(context, nullptr);
    VersionDialog version(context, nullptr);
    EXPECT_TRUE(test::SaveScreenshot(option, QStringLiteral("dialog_104_option")));
    EXPECT_TRUE(test::SaveScreenshot(gain, QStringLiteral("dialog_112_gain")));
    EXPECT_TRUE(test::SaveScreenshot(displayAspect, QStringLiteral("dialog_110_display_aspect")));
    EXPECT_TRUE(test::SaveScreenshot(intro, QStringLiteral("dialog_106_intro")));
    EXPECT_TRUE(test::SaveScreenshot(version, QStringLiteral("dialog_105_version")));
}

}  // namespace
}  // namespace zp
