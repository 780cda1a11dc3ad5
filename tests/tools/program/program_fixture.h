// RunProgram in this process on the scripted camera: a data folder and a device tree of its
// own, a private single-instance folder, scripted message-box answers and a recording pointer.
// The program's event loop is driven from a polling timer that runs a test's script.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop.h"
#include "tests/support/temp_folder.h"
#include "capture/scripted_backend.h"
#include "tools/program/program.h"

namespace zp::test {

class RecordingPointer final : public PointerOutput {
public:
    bool MoveAbsolute(int32_t, int32_t) override {
        ++moves;
        return true;
    }
    std::atomic<int> moves{0};
};

// A shown box as the answerer saw it.
struct SeenBox {
    std::string text;
    uint32_t style = 0;
    bool windowExisted = false;
};

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program; `script` is polled on the main thread until it returns true (the test
    // then expects the program to end by itself). A run that does not end in time is ended
    // with code 99, which no program path returns.
    int Run(std::function<bool(ProgramParts&)> script);

    std::vector<SeenBox> Boxes();
    bool SawBoxStartingWith(const std::string& prefix);
    // The environment Run uses; tests may change it before Run.
    ProgramEnvironment& Environment() { return environment_; }
    const std::filesystem::path& DataFolder() const { return dataFolder_; }
    const std::filesystem::path& RuntimeFolder() const { return runtimeFolder_; }
    // The button pressed for a box; default: OK, Cancel never, No for questions.
    std::function<int(const MessageBoxRequest&)> answer;

    std::shared_ptr<ScriptedCamera> camera_;
    bool started_ = false;      // afterStart ran
    bool shutDown_ = false;     // the application had shut down when the loop ended
    int streamingAtExit_ = -1;  // the camera's open streams when the loop ended

private:
    test::TempFolder scratch_{"zp_program_test"};
    std::filesystem::path root_ = scratch_.Path();
    std::filesystem::path dataFolder_;
    std::filesystem::path runtimeFolder_;
    std::string previousRuntimeDir_;
    bool hadRuntimeDir_ = false;
    ProgramEnvironment environment_;
    std::mutex mutex_;
    std::vector<SeenBox> boxes_;
};

// The folder for this test's screenshots and logs: tests/output/<suite>.<test>/.
std::filesystem::path TestOutputFolder();

}  // namespace zp::test
