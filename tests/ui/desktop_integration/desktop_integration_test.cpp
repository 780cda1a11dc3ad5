// The screens of ui/ as the running program reaches them: the menu's commands open the dialogs
// over the application's records, the pen-button test blocks the main window, and the splash
// shows until the workflows start. Off-screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/window_messages.h"
#include "platform/desktop_windows.h"
#include "settings/autorun.h"
#include "settings/data_files.h"
#include "tests/ui/desktop_integration/running_program.h"
#include "text/language_module.h"
#include "ui/button_test_window.h"
#include "ui/display_aspect_dialog.h"
#include "ui/gain_dialog.h"
#include "ui/intro_dialog.h"
#include "ui/option_dialog.h"
#include "ui/splash.h"
#include "ui/version_dialog.h"

namespace zp::test {
namespace {

// Fixture that starts the program with tray minimising on, skip-align-if-good off and both gain
// levels at 1. The settings and gain tests expect to see these starting values shown, then see
// their changes in the record and the file.
class DesktopIntegration : public RunningProgram {
protected:
    OptionRecord StartOptions() const override {
        OptionRecord options = RunningProgram::StartOptions();
        options.minimizeToTray = 1;
        options.skipAlignIfGood = 0;
        options.alignGainLevel = options.findGainLevel = 1;
        return options;
    }

    // Reads the option file from the data folder, which is the current directory during a test.
    // The four fields the tests check start at -1, a value no test expects, so a field the reader
    // left alone cannot pass.
    OptionRecord OptionFile() const {
        OptionRecord record;
        record.minimizeToTray = record.skipAlignIfGood = record.findGainLevel = record.introDontAsk = -1;
        EXPECT_EQ(ReadOptionRecord(kOptionFileName, record), FileResult::Ok);
        return record;
    }
};

// The program starts before the tray check, so even a skipped run goes through start-up. Without a
// tray, exactly one message box carrying the #10005 marker is expected, no tray object exists, and
// the main window stays visible.
TEST_F(DesktopIntegration, StartupWithoutATrayWarnsOnceAndRunsOn) {
    StartProgram();
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a tray";
    ASSERT_EQ(boxBodies_.size(), 1u);
    EXPECT_NE(boxBodies_[0].find("#10005"), std::string::npos) << boxBodies_[0];
    EXPECT_EQ(runtime_->App().Tray(), nullptr);
    EXPECT_TRUE(desktop_->Window()->isVisible());
}

// Each box's shown state is captured inside the dialog's own modal loop, then all three are
// flipped and button 1 closes it. The change must reach Records().options, the option file and the
// autostart entry under the redirected config folder. A second round flips a box and presses
// button 2, which must leave all three unchanged.
TEST_F(DesktopIntegration, SettingsCommandShowsTheRecordsAndOkWritesTheOptionFile) {
    StartProgram();
    const StringTable& strings = ActiveStringTable();
    QWidget* owner = nullptr;
    bool autorunShown = true, skipShown = true, trayShown = false;
    QString title;
    // The callback is registered before TriggerMenu because the dialog runs its own modal loop
    // inside the trigger. The locals captured by reference are read only after that loop ends.
    WhenModalOpens<OptionDialog>([&](OptionDialog* dialog) {
        owner = dialog->parentWidget();
        title = dialog->windowTitle();
        autorunShown = dialog->ControlAs<QCheckBox>(option_dialog::kAutorun)->isChecked();
        skipShown = dialog->ControlAs<QCheckBox>(option_dialog::kSkipAlign)->isChecked();
        trayShown = dialog->ControlAs<QCheckBox>(option_dialog::kMinimizeToTray)->isChecked();
        // Each click inverts a box: autorun false to true, skip false to true, tray true to false.
        // These match the values checked after OK (skipAlignIfGood 1, minimizeToTray 0, autostart
        // entry present).
        dialog->ControlAs<QCheckBox>(option_dialog::kAutorun)->click();
        dialog->ControlAs<QCheckBox>(option_dialog::kSkipAlign)->click();
        dialog->ControlAs<QCheckBox>(option_dialog::kMinimizeToTray)->click();
        SaveScreenshot(*dialog, QStringLiteral("integration_dialog_104_option"));
        dialog->PressButton(1);
    });
    TriggerMenu(CmdOptions);
    // widgetActed_ turns true only when the poll timer found an OptionDialog as the active modal
    // widget. Without it the expectations below would test values nobody set.
    ASSERT_TRUE(widgetActed_) << "dialog 104 did not open";
    EXPECT_EQ(owner, desktop_->Window());
    EXPECT_EQ(title.toStdString(), strings.Text(20500));
    EXPECT_FALSE(autorunShown);  // no autostart entry in the fresh configuration folder
    EXPECT_FALSE(skipShown);
    EXPECT_TRUE(trayShown);

    // The application's own record changed, and its file.
    const OptionRecord& options = runtime_->App().Records().options;
    EXPECT_EQ(options.skipAlignIfGood, 1);
    EXPECT_EQ(options.minimizeToTray, 0);
    const OptionRecord file = OptionFile();
    EXPECT_EQ(file.skipAlignIfGood, 1);
    EXPECT_EQ(file.minimizeToTray, 0);
    EXPECT_TRUE(AutorunExists(false)) << "no autostart entry under " << folder_ / "config";

    // Cancel changes nothing, in the record or the file.
    WhenModalOpens<OptionDialog>([](OptionDialog* dialog) {
        dialog->ControlAs<QCheckBox>(option_dialog::kSkipAlign)->click();
        dialog->PressButton(2);
    });
    TriggerMenu(CmdOptions);
    ASSERT_TRUE(widgetActed_);
    EXPECT_EQ(runtime_->App().Records().options.skipAlignIfGood, 1);
    EXPECT_EQ(OptionFile().skipAlignIfGood, 1);
    EXPECT_TRUE(AutorunExists(false));
}

// Both levels start at 1 from StartOptions. One choice in the dialog, radio 1203 then OK, must
// move both the align and the threshold level to 2, in the application and in the file's
// alignGainLevel and findGainLevel.
TEST_F(DesktopIntegration, GainLevelCommandSetsBothLevelsOfTheApplication) {
    StartProgram();
    bool lowShown = false;
    WhenModalOpens<GainDialog>([&](GainDialog* dialog) {
        lowShown = dialog->ControlAs<QRadioButton>(1202)->isChecked();
        dialog->ControlAs<QRadioButton>(1203)->click();  // "Gain Medium"
        SaveScreenshot(*dialog, QStringLiteral("integration_dialog_112_gain"));
        dialog->PressButton(1);
    });
    TriggerMenu(CmdGainLevel);
    ASSERT_TRUE(widgetActed_) << "dialog 112 did not open";
    EXPECT_TRUE(lowShown);
    EXPECT_EQ(runtime_->App().AlignGainLevel(), 2);
    EXPECT_EQ(runtime_->App().ThresholdGainLevel(), 2);
    const OptionRecord file = OptionFile();
    EXPECT_EQ(file.alignGainLevel, 2);
    EXPECT_EQ(file.findGainLevel, 2);
}

TEST_F(DesktopIntegration, VersionAspectAndIntroductionDialogsWorkOnTheApplicationsRecords) {
    StartProgram();
    QString company, product;
    WhenModalOpens<VersionDialog>([&](VersionDialog* dialog) {
        company = dialog->ControlAs<QLineEdit>(version_dialog::kCompany)->text();
        product = dialog->ControlAs<QLineEdit>(version_dialog::kProduct)->text();
        SaveScreenshot(*dialog, QStringLiteral("integration_dialog_105_version"));
        dialog->PressButton(1);
    });
    TriggerMenu(CmdVersion);
    ASSERT_TRUE(widgetActed_) << "dialog 105 did not open";
    EXPECT_EQ(company, QStringLiteral("Zorvane"));
    EXPECT_EQ(product, QStringLiteral("Pennix 100"));

    // The reference points into the application's own records. The assignment below is therefore
    // what the dialog loads (16 and 9), and the same reference later shows what OK wrote back (4
    // and 3).
    DisplayAspectRecord& aspect = runtime_->App().Records().displayAspect;
    aspect = {16.0f, 9.0f, 0};
    QString width, height;
    bool hasIcon = false;
    WhenModalOpens<DisplayAspectDialog>([&](DisplayAspectDialog* dialog) {
        width = dialog->ControlAs<QLineEdit>(display_aspect_dialog::kWidth)->text();
        height = dialog->ControlAs<QLineEdit>(display_aspect_dialog::kHeight)->text();
        hasIcon = !dialog->windowIcon().isNull();
        dialog->ControlAs<QLineEdit>(display_aspect_dialog::kWidth)->setText(QStringLiteral("4"));
        dialog->ControlAs<QLineEdit>(display_aspect_dialog::kHeight)->setText(QStringLiteral("3"));
        SaveScreenshot(*dialog, QStringLiteral("integration_dialog_110_display_aspect"));
        dialog->PressButton(1);
    });
    TriggerMenu(CmdDisplayAspect);
    ASSERT_TRUE(widgetActed_) << "dialog 110 did not open";
    EXPECT_EQ(width, QStringLiteral("16"));
    EXPECT_EQ(height, QStringLiteral("9"));
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(aspect.width, 4.0f);
    EXPECT_EQ(aspect.height, 3.0f);
    // The start values 0, 0 and -1 differ from the expected 4, 3 and 0, so every check here needs
    // the reader to have filled the field.
    DisplayAspectRecord file{0, 0, -1};
    ASSERT_EQ(ReadDisplayAspectRecord(kDisplayAspectFileName, file), FileResult::Ok);
    EXPECT_EQ(file.width, 4.0f);
    EXPECT_EQ(file.height, 3.0f);
    EXPECT_EQ(file.autoDetect, 0);

    // The introduction shows the record's "do not ask" box; closing it keeps the change.
    bool dontAskShown = false;
    WhenModalOpens<IntroDialog>([&](IntroDialog* dialog) {
        // StartOptions wrote introDontAsk as 1, so the box shows checked. One click clears it, and
        // Close (button 2) must still keep 0 in the record and in the file.
        dontAskShown = dialog->ControlAs<QCheckBox>(1016)->isChecked();
        dialog->ControlAs<QCheckBox>(1016)->click();
        SaveScreenshot(*dialog, QStringLiteral("integration_dialog_106_intro"));
        dialog->PressButton(2);  // Close: no document opens
    });
    TriggerMenu(CmdIntroduction);
    ASSERT_TRUE(widgetActed_) << "dialog 106 did not open";
    EXPECT_TRUE(dontAskShown);
    EXPECT_EQ(runtime_->App().Records().options.introDontAsk, 0);
    EXPECT_EQ(OptionFile().introDontAsk, 0);
}

// The window that CmdButtonTest opens must be the active modal widget and be owned by the main
// window. A B key sent to the main window while it is open must not reach the procedure, so the
// recorder counts zero WM_KEYDOWN 'B'. After Escape closes it within 3000 ms, the same key must be
// counted once.
TEST_F(DesktopIntegration, ButtonTestBlocksTheMainWindowUntilEscape) {
    StartProgram();
    QWindow* mainWindow = desktop_->Window()->windowHandle();
    ASSERT_NE(mainWindow, nullptr);

    TriggerMenu(CmdButtonTest);
    ButtonTestWindow* window = OpenButtonTestWindow();
    ASSERT_NE(window, nullptr) << "the button test did not open";
    EXPECT_EQ(window->parentWidget(), desktop_->Window());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pennix 100"));
    EXPECT_EQ(QApplication::activeModalWidget(), window);
    window->repaint();
    SaveScreenshot(*window, QStringLiteral("integration_button_test"));

    // The main window does not take keys while the test window is open.
    QTest::keyClick(mainWindow, Qt::Key_B);
    QApplication::processEvents();
    EXPECT_EQ(events_->Count(WM_KEYDOWN, 'B'), 0);

    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([] { return OpenButtonTestWindow() == nullptr; }, 3000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(mainWindow, Qt::Key_B);
    QApplication::processEvents();
    EXPECT_EQ(events_->Count(WM_KEYDOWN, 'B'), 1);
}

// The splash from the data folder's picture, else the generated panel; it goes when the
// workflows start.
class SplashAtStartup : public DesktopIntegration {
protected:
    // Starts the runtime without waiting for auto alignment, so the splash is still up. The
    // expected size is centred in the grabbed client area, and a pixel 8 in from its lower-left
    // corner is sampled. For the picture that is origin ((W-60)/2, (H-40)/2) plus (8, 32). The
    // summed RGB difference from the fill or panel colour must stay within 30, which leaves room
    // for JPEG loss. Once the mode reaches ModeAutoAlign, both desktop and application must report
    // the splash gone.
    void StartAndCheckSplash(bool picture) {
        ASSERT_TRUE(runtime_->Start());
        // Start-up has painted the splash; the first frame has not been handled yet.
        EXPECT_TRUE(desktop_->HasSplash());
        EXPECT_TRUE(runtime_->App().HasSplash());
        const QImage shot = desktop_->Window()->Client()->grab().toImage();
        const QSize size = picture ? QSize(60, 40) : RenderProductSplash(QStringLiteral("Zorvane")).size();
        const QPoint origin((shot.width() - size.width()) / 2, (shot.height() - size.height()) / 2);
        const QColor inside = shot.pixelColor(origin + QPoint(8, size.height() - 8));
        const QColor ground = picture ? QColor(200, 30, 30) : QColor(64, 128, 128);
        EXPECT_LE(std::abs(inside.red() - ground.red()) + std::abs(inside.green() - ground.green()) +
                      std::abs(inside.blue() - ground.blue()),
                  30)
            << inside.name().toStdString();
        SaveScreenshot(shot, picture ? QStringLiteral("integration_splash_picture")
                                     : QStringLiteral("integration_splash_panel"));

        Application& app = runtime_->App();
        ASSERT_TRUE(WaitFor([&app] { return app.Modes().mode.Load() == ModeAutoAlign; }));
        EXPECT_FALSE(desktop_->HasSplash());
        EXPECT_FALSE(app.HasSplash());
    }
};

TEST_F(SplashAtStartup, GeneratedPanelWithTheNameWithoutAPicture) { StartAndCheckSplash(false); }

// The picture is saved as splash.jpg in the current directory, which SetUp made the data folder,
// before start-up. A solid 60x40 fill makes any pixel inside it the fill colour up to compression
// error.
TEST_F(SplashAtStartup, PictureOfTheDataFolder) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    ASSERT_TRUE(picture.save(QStringLiteral("splash.jpg"), "JPG", 95));
    StartAndCheckSplash(true);
}

}  // namespace
}  // namespace zp::test
