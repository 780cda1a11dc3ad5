/*
 * Runs an Application for tests inside a temporary data folder. SetUp enters the folder and writes
 * the parameter, board layout, lens table and option files the application starts from. TearDown
 * destroys the application before it restores the old directory. Once StartApp has run, the input
 * helpers call the window procedure directly, and Pump delivers what the fake desktop has posted.
 */
#include "tests/app/app_harness.h"

#include "settings/wide_text.h"

namespace zp::testing {

void AppHarness::SetUp() {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);

    ParamRecord param;
    SetWideText(param.productName, "Pennix 100");
    SetWideText(param.companyName, "Zorvane");
    ASSERT_EQ(WriteParamRecord(kParamFileName, param), FileResult::Ok);
    ASSERT_EQ(WriteBoardLayoutRecord(kBoardLayoutFileName, BoardLayoutRecord{}), FileResult::Ok);
    LensTable lenses;
    // The only lens, at index 0, which is the lens StoreAlignmentGrade names.
    lenses.entries[0] = {300, 300, 160, 120, -0.1f, 0.01f, 0, 0, {}, {}, {}};
    lenses.count = 1;
    ASSERT_TRUE(WriteLensTable(kLensTableFileName, lenses));
    // Both start-up dialogs stay closed unless a test wants them.
    OptionRecord options;
    options.introDontAsk = 1;
    options.gainDontAsk = 1;
    StoreOptions(options);
}

void AppHarness::TearDown() {
    // The application is destroyed while the working directory still points into the data folder.
    app_.reset();
    std::filesystem::current_path(previous_);
}

void AppHarness::StoreAlignmentGrade(int32_t grade) {
    AlignmentRecord record;
    record.grade = grade;
    record.lensIndex = 0;
    ASSERT_EQ(WriteAlignmentRecord(kAlignmentFileName, record), FileResult::Ok);
}

void AppHarness::StoreOptions(const OptionRecord& options) {
    ASSERT_EQ(WriteOptionRecord(kOptionFileName, options), FileResult::Ok);
}

bool AppHarness::StartApp() {
    app_ = std::make_unique<Application>(AppPorts{desktop_, messages_, sensor_, workflows_});
    workflows_.Attach(*app_);
    return app_->Start();
}

void AppHarness::StartRunning() {
    ASSERT_TRUE(StartApp());
    Frame();
    Pump();
}

void AppHarness::Pump() {
    // Each round takes everything posted so far, and handling it may post more. An empty take ends
    // the pump; if messages still arrive after 100 rounds, the test fails.
    for (int round = 0; round < 100; ++round) {
        std::vector<FakeDesktop::Posted> batch = desktop_.TakePosted();
        if (batch.empty()) return;
        for (const FakeDesktop::Posted& p : batch) {
            posted_.push_back(p);
            app_->Procedure().Handle(p.message, p.wParam, p.lParam);
        }
    }
    FAIL() << "posted messages keep coming";
}

void AppHarness::Frame() { app_->OnFrame(frame_.data(), frame_.size()); }

void AppHarness::KeyDown(uint32_t virtualKey, std::initializer_list<uint32_t> held) {
    // The fake desktop reports these keys as held only while this one message is handled.
    desktop_.keysDown = held;
    app_->Procedure().Handle(WM_KEYDOWN, virtualKey, 0);
    desktop_.keysDown.clear();
}

void AppHarness::KeyUp(uint32_t virtualKey) { app_->Procedure().Handle(WM_KEYUP, virtualKey, 0); }

void AppHarness::Command(uint32_t id) { app_->Procedure().Handle(WM_COMMAND, id, 0); }

void AppHarness::ForceMode(int32_t mode, int32_t step) {
    ModeState& m = app_->Modes();
    m.mode = mode;
    if (mode == ModeAutoAlign) m.autoStep = step;
    if (mode == ModeManualAlign) m.manualStep = step;
    if (mode == ModeFindGain) m.gainStep = step;
    // Clears the frame suspension so that the next Frame call reaches the forced mode.
    app_->Gates().framesSuspended = 0;
}

bool AppHarness::Posted(uint32_t type, intptr_t argument) {
    // Takes every pending message, so non-matching ones are consumed as well, and a second call
    // sees only what was posted after this one.
    for (const FakeDesktop::Posted& p : desktop_.TakePosted()) {
        if (p.message == MsgAppRequest && p.wParam == type && p.lParam == argument) return true;
    }
    return false;
}

}  // namespace zp::testing
