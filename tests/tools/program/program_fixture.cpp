/*
 * Gives each test its own isolated run of the whole program: a scratch folder with the start-up
 * records, a sensor device tree and a private XDG_RUNTIME_DIR, then RunProgram on the current Qt
 * application with a scripted camera and a recording pointer. Run copies the stored environment
 * and wraps its beforeStart, afterStart and afterExit hooks around any the test set. Before start
 * it records and answers every message box. After start it polls the test's script every 5 ms
 * under a 60 s deadline, and at exit it captures the shutdown state and the open streams. SetUp
 * must run before Run, and TearDown puts XDG_RUNTIME_DIR back.
 */
#include "tests/tools/program/program_fixture.h"

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/app_runtime.h"
#include "platform/qt_desktop.h"
#include "settings/data_files.h"
#include "settings/lens_table.h"
#include "settings/wide_text.h"
#include "tests/support/present_sensor.h"

namespace zp::test {

namespace fs = std::filesystem;

namespace {

// The records start-up reads, for the product "Pennix 100".
void WriteDataFiles(const fs::path& folder) {
    // The record writers take bare file names, so the working directory is moved to the data
    // folder and put back before returning.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    ParamRecord param;
    SetWideText(param.productName, "Pennix 100");
    SetWideText(param.companyName, "Zorvane");
    EXPECT_EQ(WriteParamRecord(kParamFileName, param), FileResult::Ok);
    EXPECT_EQ(WriteBoardLayoutRecord(kBoardLayoutFileName, BoardLayoutRecord{}), FileResult::Ok);
    LensTable lenses;
    lenses.entries[0] = {300, 300, 160, 120, -0.1f, 0.01f, 0, 0, {}, {}, {}};
    // The count is 1 to match the single filled entry.
    lenses.count = 1;
    EXPECT_TRUE(WriteLensTable(kLensTableFileName, lenses));
    OptionRecord options;  // both start-up dialogs stay closed
    options.introDontAsk = 1;
    options.gainDontAsk = 1;
    EXPECT_EQ(WriteOptionRecord(kOptionFileName, options), FileResult::Ok);
    fs::current_path(previous);
}

}  // namespace

fs::path TestOutputFolder() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name together give each test its own folder; outside a running test the name
    // falls back to "unknown".
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unknown";
    const fs::path folder = fs::current_path() / "output" / name;
    std::error_code ignored;
    // Errors are ignored, so the path is returned even if the folder could not be made.
    fs::create_directories(folder, ignored);
    return folder;
}

void ProgramRun::SetUp() {
    dataFolder_ = root_ / "data";
    runtimeFolder_ = root_ / "runtime";
    fs::create_directories(dataFolder_);
    fs::create_directories(runtimeFolder_);
    // With replace, only owner read, write and execute remain, which is the mode a runtime folder
    // is expected to have.
    fs::permissions(runtimeFolder_, fs::perms::owner_all, fs::perm_options::replace);
    WriteDataFiles(dataFolder_);
    test::WriteSensorDeviceTree(root_ / "sys");
    fs::create_directories(dataFolder_ / "system");

    // The single-instance lock and socket live in the runtime folder: a private one.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR")) {
        // The previous value is kept only when the variable was set, so TearDown can tell
        // restoring it from unsetting it.
        hadRuntimeDir_ = true;
        previousRuntimeDir_ = dir;
    }
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);

    environment_.dataFolder = dataFolder_;
    environment_.sysfsRoot = root_ / "sys";
    // The factory runs when the program starts, not here; it stores the added camera in camera_ so
    // tests and afterExit can drive and inspect it. The frame is 320 × 240 × 3 = 230400 bytes of
    // 40, a uniform picture, sent every 2000 µs (500 frames a second).
    environment_.makeBackend = [this] {
        auto backend = std::make_unique<ScriptedBackend>();
        ScriptedCameraScript script = ScriptedBackend::SensorScript();
        script.frame.assign(320 * 240 * 3, 40);
        script.frameInterval = std::chrono::microseconds(2000);
        camera_ = backend->AddCamera(script);
        return backend;
    };
    // Each call makes a fresh pointer that only counts moves and always reports success.
    environment_.makePointerOutput = [] { return std::make_unique<RecordingPointer>(); };
    answer = [](const MessageBoxRequest& request) {
        // Only the button-set bits decide: any yes/no question gets No, and every other box gets
        // OK, so Cancel is never pressed unless a test replaces answer.
        switch (request.style & box::kButtonMask) {
            case box::kYesNo:
            case box::kYesNoCancel: return box::kIdNo;
            default: return box::kIdOk;
        }
    };
}

void ProgramRun::TearDown() {
    if (hadRuntimeDir_) {
        ::setenv("XDG_RUNTIME_DIR", previousRuntimeDir_.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

int ProgramRun::Run(std::function<bool(ProgramParts&)> script) {
    // Working on a copy keeps environment_ unwrapped, so the hooks a test set stay as it left
    // them.
    ProgramEnvironment environment = environment_;
    // The test's own hook is captured before it is overwritten, so the wrapper calls it after its
    // own setup instead of calling itself.
    const auto userBefore = environment.beforeStart;
    environment.beforeStart = [this, userBefore](ProgramParts& parts) {
        QtDesktop& desktop = parts.desktop;
        // A 1 ms tick makes the program's countdowns finish almost at once.
        desktop.SetCountdownTickMs(1);
        desktop.SetMessageBoxAnswerer([this, &desktop](const MessageBoxRequest& request) -> std::optional<int> {
            // boxes_ is shared with Boxes(), so both lock the same mutex; windowExisted records
            // whether the main window was up when the box appeared.
            std::lock_guard<std::mutex> lock(mutex_);
            boxes_.push_back({request.text, request.style, desktop.Window() != nullptr});
            return answer(request);
        });
        if (userBefore) userBefore(parts);
    };
    const auto userAfter = environment.afterStart;
    // Shared pointers let afterStart, afterExit and Run itself reach the same two timers, which
    // exist before the loop starts.
    auto poll = std::make_shared<QTimer>();
    auto deadline = std::make_shared<QTimer>();
    environment.afterStart = [this, userAfter, poll, deadline, script](ProgramParts& parts) {
        started_ = true;
        if (userAfter) userAfter(parts);
        // The connection lives in the timer: it must not own the timer too.
        QTimer* timer = poll.get();
        // The lambda holds parts by reference, which is valid only while the loop runs; afterExit
        // stops this timer before the parts go away. A true result stops the polling, and the
        // program is then expected to end by itself.
        QObject::connect(timer, &QTimer::timeout, [timer, script, &parts] {
            if (script(parts)) timer->stop();
        });
        poll->start(5);
        deadline->setSingleShot(true);
        // A run still going after 60000 ms ends with 99 through the single-shot timer.
        QObject::connect(deadline.get(), &QTimer::timeout, [] { QCoreApplication::exit(99); });
        deadline->start(60000);
    };
    const auto userExit = environment.afterExit;
    environment.afterExit = [this, userExit, poll, deadline](ProgramParts& parts, int code) {
        // Both timers stop first, so neither the script nor the deadline fires while the program
        // is ending.
        poll->stop();
        deadline->stop();
        // These are read here because parts and the camera are still alive inside afterExit.
        shutDown_ = parts.runtime.App().IsShutDown();
        if (camera_) streamingAtExit_ = camera_->StreamingCount();
        if (userExit) userExit(parts, code);
    };
    const int code = RunProgram(*qApp, environment);
    // Stopping again after the loop keeps either timer from firing later; a stop on a timer that
    // never started does nothing.
    poll->stop();
    deadline->stop();
    return code;
}

std::vector<SeenBox> ProgramRun::Boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy is returned under the lock, so callers can walk it without holding the mutex.
    return boxes_;
}

bool ProgramRun::SawBoxStartingWith(const std::string& prefix) {
    for (const SeenBox& seen : Boxes()) {
        // rfind with position 0 only tries a match at the very start, so this is a starts-with
        // test.
        if (seen.text.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace zp::test
