// The program as RunProgram wires it, on the scripted camera: a data folder with a complete
// default set, a QtDesktop, the AppRuntime, the window procedure behind the desktop's events and
// InstallDesktopIntegration; start-up runs until auto alignment waits for the user. Message
// boxes are answered (OK, else the default button) by a timer inside their own modal loop and
// remembered.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_runtime.h"
#include "tests/support/temp_folder.h"
#include "capture/scripted_backend.h"
#include "platform/qt_desktop.h"
#include "platform/window_events.h"
#include "settings/records.h"

class QWidget;

namespace zp::test {

// Runs the event loop until `done` holds or `ms` pass; answers `done()`.
bool WaitFor(const std::function<bool()>& done, int ms = 10000);

// Forwards every event of the main window to the window procedure and keeps the messages.
class ProcedureEventsRecorder final : public WindowEvents {
public:
    explicit ProcedureEventsRecorder(WindowProcedure& procedure) : procedure_(procedure) {}
    bool Handle(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void Paint(Canvas& canvas) override;
    void PaintOverlay(Canvas& canvas) override;
    int Count(std::uint32_t message, std::uintptr_t wParam) const;

private:
    WindowProcedure& procedure_;
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> seen_;
};

class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The option record written before start-up (both start-up dialogs stay closed).
    virtual OptionRecord StartOptions() const;
    // The workflows the application runs; null: workflows that only wait.
    virtual std::unique_ptr<WorkflowPort> MakeWorkflows() { return nullptr; }
    // Starts the program and waits for auto alignment (mode 5, step 1).
    void StartProgram();

    // Calls `action` from inside the next modal widget of type T that opens (a dialog's own
    // loop); `action` must close it.
    template <class T>
    void WhenModalOpens(std::function<void(T*)> action) {
        WhenWidget([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                   [action](QWidget* w) { action(qobject_cast<T*>(w)); });
    }
    void WhenWidget(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action);

    // Saves a picture for a person to look at: <test folder>/output/<test name>/<name>.png (the
    // test itself runs in its data folder).
    void SaveScreenshot(const QImage& image, const QString& name) const;
    void SaveScreenshot(QWidget& widget, const QString& name) const;

    // The main menu's item for a command, triggered as the user would.
    void TriggerMenu(std::uint32_t command);

    test::TempFolder scratch_{"zp_desktop_integration"};
    std::filesystem::path folder_ = scratch_.Path();
    std::filesystem::path previous_;
    std::string previousConfigHome_;
    bool hadConfigHome_ = false;
    std::shared_ptr<ScriptedCamera> camera_;
    std::unique_ptr<QtDesktop> desktop_;
    std::unique_ptr<AppRuntime> runtime_;
    std::unique_ptr<ProcedureEventsRecorder> events_;
    std::unique_ptr<QTimer> boxAnswerer_;
    std::unique_ptr<QTimer> poll_;
    std::vector<std::string> boxBodies_;  // the message boxes shown, in order (plain text)
    bool widgetActed_ = false;
};

}  // namespace zp::test
