/*
 * Builds a complete program for each test in a scratch data folder and takes it down again. SetUp
 * switches the working directory and XDG_CONFIG_HOME, writes the parameter, board layout, lens and
 * option files, and adds a scripted camera. It then wires QtDesktop and AppRuntime to a recorder
 * that passes window events to the procedure. Two Qt timers keep firing inside any modal loop: one
 * answers and records message boxes, the other hands the next matching modal widget to a test.
 * TearDown stops both, destroys the objects and restores the directory and environment.
 */
#include "tests/ui/desktop_integration/running_program.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/window_messages.h"
#include "platform/desktop_windows.h"
#include "richtext/message_box.h"
#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "settings/wide_text.h"
#include "tests/support/present_sensor.h"
#include "ui/button_test_window.h"
#include "ui/desktop_integration.h"

namespace zp::test {

namespace fs = std::filesystem;

// done() is checked first, so a condition that already holds returns without running events.
// Otherwise events run in 10 ms qWait steps until more than ms have passed, e.g. 3000 allows about
// 300 checks.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// Only message and wParam are kept, since Count compares just those. The procedure's
// defaultProcessing flag is passed back to the desktop.
bool ProcedureEventsRecorder::Handle(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    seen_.emplace_back(message, wParam);
    return procedure_.Handle(message, wParam, lParam).defaultProcessing;
}

void ProcedureEventsRecorder::Paint(Canvas& canvas) { procedure_.Paint(canvas); }

void ProcedureEventsRecorder::PaintOverlay(Canvas& canvas) { procedure_.PaintOverlay(canvas); }

// Linear scan over every message since construction. Nothing is cleared, so counts grow through a
// test, which is why a second restore expects 2.
int ProcedureEventsRecorder::Count(std::uint32_t message, std::uintptr_t wParam) const {
    int count = 0;
    for (const auto& [m, w] : seen_) count += (m == message && w == wParam) ? 1 : 0;
    return count;
}

OptionRecord RunningProgram::StartOptions() const {
    OptionRecord options;
    options.introDontAsk = 1;
    options.gainDontAsk = 1;
    return options;
}

// previous_ is taken first. TearDown reads an empty previous_ as "SetUp never ran", and
// SaveScreenshot writes beneath it rather than into the data folder.
void RunningProgram::SetUp() {
    previous_ = fs::current_path();
    fs::current_path(folder_);
    // The settings dialog writes the autostart entry under the user's configuration folder.
    if (const char* home = std::getenv("XDG_CONFIG_HOME")) {
        hadConfigHome_ = true;
        previousConfigHome_ = home;
    }
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);

    ParamRecord param;
    SetWideText(param.productName, "Pennix 100");
    SetWideText(param.companyName, "Zorvane");
    ASSERT_EQ(WriteParamRecord(kParamFileName, param), FileResult::Ok);
    ASSERT_EQ(WriteBoardLayoutRecord(kBoardLayoutFileName, BoardLayoutRecord{}), FileResult::Ok);
    LensTable lenses;
    lenses.entries[0] = {300, 300, 160, 120, -0.1f, 0.01f, 0, 0, {}, {}, {}};
    lenses.count = 1;
    ASSERT_TRUE(WriteLensTable(kLensTableFileName, lenses));
    // It comes from the virtual StartOptions, so a subclass's values are on disk before the
    // runtime is made.
    ASSERT_EQ(WriteOptionRecord(kOptionFileName, StartOptions()), FileResult::Ok);

    // The sensor and the RF receiver as the presence check finds them.
    const DriverSetupPaths paths = PresentSensorPaths(folder_);

    auto backend = std::make_unique<ScriptedBackend>();
    ScriptedCameraScript script = ScriptedBackend::SensorScript();
    script.frame.assign(320 * 240 * 3, 40);
    script.frameInterval = std::chrono::milliseconds(20);
    camera_ = backend->AddCamera(script);

    desktop_ = std::make_unique<QtDesktop>();
    runtime_ = std::make_unique<AppRuntime>(*desktop_, std::move(backend), paths, MakeWorkflows());
    events_ = std::make_unique<ProcedureEventsRecorder>(runtime_->Procedure());
    desktop_->SetEvents(events_.get());
    InstallDesktopIntegration(*desktop_, *runtime_);

    // Every message box is remembered and answered.
    boxAnswerer_ = std::make_unique<QTimer>();
    // Fires every 20 ms, even inside a message box's own modal loop. The answered property keeps a
    // box that is still visible on the next tick from being recorded or clicked twice.
    QObject::connect(boxAnswerer_.get(), &QTimer::timeout, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || box->property("answered").toBool()) continue;
            box->setProperty("answered", true);
            QTextDocument body;
            body.setHtml(box->BodyHtml());
            boxBodies_.push_back(body.toPlainText().toStdString());
            // OK where the box has one (the exit question), else its default button.
            QPushButton* ok = box->Button(box::kIdOk);
            (ok != nullptr ? ok : box->Button(box->DefaultButton()))->click();
        }
    });
    boxAnswerer_->start(20);
}

void RunningProgram::TearDown() {
    if (previous_.empty()) return;  // skipped before anything was set up
    CloseButtonTest();
    if (poll_) poll_->stop();
    if (boxAnswerer_) boxAnswerer_->stop();
    if (desktop_) desktop_->SetEvents(nullptr);
    // The runtime goes before the desktop it was built on. The desktop stopped pointing at the
    // recorder at SetEvents(nullptr), and processEvents then runs queued work while the data
    // folder is still current.
    runtime_.reset();
    events_.reset();
    desktop_.reset();
    QApplication::processEvents();
    fs::current_path(previous_);
    if (hadConfigHome_) {
        ::setenv("XDG_CONFIG_HOME", previousConfigHome_.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

void RunningProgram::StartProgram() {
    ASSERT_TRUE(runtime_->Start());
    Application& app = runtime_->App();
    ASSERT_TRUE(WaitFor([&app] {
        return app.Modes().mode.Load() == ModeAutoAlign && app.Modes().autoStep.Load() == 1;
    })) << "start-up did not reach auto alignment (mode " << app.Modes().mode.Load() << ")";
}

// Each call clears widgetActed_ and replaces poll_, so only the latest registration is live. The
// timer stops before calling action, so action runs once even while the dialog's loop keeps
// ticking.
void RunningProgram::WhenWidget(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action) {
    widgetActed_ = false;
    poll_ = std::make_unique<QTimer>();
    QObject::connect(poll_.get(), &QTimer::timeout, [this, match, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || !match(modal)) return;
        poll_->stop();
        widgetActed_ = true;
        action(modal);
    });
    poll_->start(10);
}

// Files go to previous_/output/<suite>.<test>/, e.g.
// DesktopIntegration.GainLevelCommandSetsBothLevelsOfTheApplication/integration_dialog_112_gain.png.
// Directory errors are ignored, and only a failed save fails the test.
void RunningProgram::SaveScreenshot(const QImage& image, const QString& name) const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = previous_ / "output" / (std::string(test->test_suite_name()) + "." + test->name());
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / (name.toStdString() + ".png")).string())))
        << name.toStdString();
}

void RunningProgram::SaveScreenshot(QWidget& widget, const QString& name) const {
    SaveScreenshot(widget.grab().toImage(), name);
}

// A missing window, a missing action or a disabled item fails the test instead of triggering. A
// modal dialog the action opens runs before this returns.
void RunningProgram::TriggerMenu(std::uint32_t command) {
    ASSERT_NE(desktop_->Window(), nullptr);
    QAction* action = desktop_->Window()->Action(command);
    ASSERT_NE(action, nullptr) << command;
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
}

}  // namespace zp::test
