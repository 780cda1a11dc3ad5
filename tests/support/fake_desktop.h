// A desktop for tests: remembers every call, answers from scripts, shows nothing. The calls the
// real desktop allows from any thread are safe here from any thread too.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/desktop.h"

namespace zp {

// The tray icon double: it counts hide, bring-back and retry calls and stores the tip and balloon
// texts for the test to read.
class FakeTrayIcon final : public TrayIcon {
public:
    bool IsShown() const override { return shown; }
    bool HostPresent() const override { return hostPresent; }
    bool RetryAdd() override {
        ++retries;
        // shown is only ever set here, never cleared, so a hidden icon stays hidden until the
        // retry count reaches the threshold. With addSucceedsAfter 3 and shown false, the first
        // two calls return false and the third returns true.
        if (addSucceedsAfter >= 0 && retries >= addSucceedsAfter) shown = true;
        return shown;
    }
    void HideIntoTray() override { ++hides; }
    void BringBackFromTray() override { ++bringBacks; }
    void SetTip(const std::string& text) override { tip = text; }
    // Balloon texts are kept under the icon's own mutex; the title and timeout are dropped.
    void ShowBalloon(const std::string&, const std::string& text, int) override {
        std::lock_guard<std::mutex> lock(mutex);
        balloons.push_back(text);
    }

    bool shown = true;
    bool hostPresent = true;
    int addSucceedsAfter = -1;  // RetryAdd succeeds from this attempt on; -1 never
    int retries = 0;
    int hides = 0;
    int bringBacks = 0;
    std::string tip;
    std::mutex mutex;
    std::vector<std::string> balloons;
};

// Each Desktop call either records what it was asked or answers from a field the test set
// beforehand. The posted messages, the boxes and the invalidated rectangles are guarded by mutex_;
// the flags and counters that are atomics can be read while the logic runs, and the other fields
// are plain members.
class FakeDesktop final : public Desktop {
public:
    // The arguments of one Post call.
    struct Posted {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    // ---- Scripts and settings for the test ----
    DesktopMetrics metrics{{1024, 768}, {0, 0, 1024, 738}, 19, 19, 1};
    // A nonzero value is returned as is and no window is created; the same holds for
    // createOverlayError.
    int createMainError = 0;
    int createOverlayError = 0;
    bool splashAvailable = true;
    // A dialog with no entry here returns 2 from RunDialog.
    std::map<DialogId, int> dialogResults;           // missing: 2
    std::function<void(DialogId)> onDialog;          // runs inside RunDialog
    std::deque<int> boxAnswers;                      // empty: the default button of the style
    std::function<void(const MessageBoxRequest&)> onBox;  // runs while a box is "open", before its answer
    // nullopt makes ReadMouseSettings fail; WriteMouseSettings then still records the write but
    // the reading stays nullopt.
    std::optional<MouseSettings> mouseSettings = MouseSettings{500, 4, 4, 4, 4};
    bool hotKeyFree = true;
    bool timersWork = true;
    std::function<void()> onRepaint;                 // runs inside RepaintNow (on its thread)
    // What CreateTrayIcon answers; after the call the icon belongs to the application.
    std::unique_ptr<FakeTrayIcon> nextTray;
    // Reported in every creation, whether or not an icon is handed over.
    bool trayImpossible = false;

    // ---- What the logic did ----
    std::atomic<bool> mainExists{false};
    std::atomic<bool> minimized{false};
    std::atomic<bool> visible{false};
    std::atomic<bool> overlayExists{false};
    std::atomic<bool> overlayVisible{false};
    std::atomic<int> invalidations{0};
    std::atomic<int> overlayInvalidations{0};
    std::atomic<int> repaints{0};
    std::atomic<bool> waitsCancelled{false};
    // Stays -1 until PostQuit is called; quitPosts counts the calls, so a second quit overwrites
    // the code but shows in the count.
    std::atomic<int> quitCode{-1};
    std::atomic<int> quitPosts{0};
    std::string title;
    bool topmost = false;
    int activations = 0;
    int beeps = 0;
    int minimizeCalls = 0;
    int showMaximizedCalls = 0;
    int splashReleases = 0;
    bool splashShown = false;
    CursorKind cursor = CursorKind::Arrow;
    std::vector<DesktopRect> invalidatedRects;
    std::vector<DialogId> dialogsRun;
    int buttonTests = 0;
    // SetTimer with an id already running replaces its period; KillTimer of an unknown id does
    // nothing.
    std::map<uint32_t, uint32_t> timers;             // running timers: id -> period
    std::map<int, uint32_t> hotKeys;                 // id -> virtual key
    std::map<uint32_t, bool> menuEnabled;
    std::vector<MouseSettings> mouseWrites;
    std::vector<std::string> openedDocuments;
    std::set<uint32_t> keysDown;
    DesktopRect mainRect{};
    DesktopRect overlayRect{};
    int priorityRaised = 0;
    // The monitors the desktop reports (empty: the base default, one primary of the metrics'
    // size), the pen-screen question's answer, and what the logic did with them.
    MonitorList monitors;
    std::optional<std::string> penScreenAnswer;
    std::vector<std::string> penScreenQuestions;  // the preselected name of each question
    std::vector<std::string> penScreensUsed;

    // Messages posted and not yet taken, in order.
    std::vector<Posted> TakePosted() {
        // Copying and clearing under one lock means a Post from another thread lands either in
        // this batch or in the next one and is never lost.
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Posted> out(posted_.begin(), posted_.end());
        posted_.clear();
        return out;
    }
    std::vector<MessageBoxRequest> Boxes() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy, so a test can inspect it while the logic keeps opening boxes.
        return boxes_;
    }

    // ---- Desktop ----
    int CreateMainWindow() override {
        // The error returns before any state changes, so mainExists stays false.
        if (createMainError != 0) return createMainError;
        mainExists = true;
        title = "ZorvanePen";
        // A new main window starts on the whole work area and gets a fixed title, replacing any
        // earlier SetTitle.
        mainRect = metrics.workArea;
        return 0;
    }
    void DestroyMainWindow() override {
        mainExists = false;
        visible = false;
    }
    bool MainWindowExists() const override { return mainExists; }
    void SetTitle(const std::string& text) override { title = text; }
    void ShowMaximized() override {
        ++showMaximizedCalls;
        visible = true;
        minimized = false;
    }
    void Minimize() override {
        ++minimizeCalls;
        minimized = true;
    }
    void Hide() override { visible = false; }
    void SetTopmost(bool on) override { topmost = on; }
    void Activate() override { ++activations; }
    void MoveMainWindow(const DesktopRect& rect) override { mainRect = rect; }
    DesktopSize MainClientSize() const override {
        // Work area less menu and caption: with a 1024 x 738 work area and both heights 19, the
        // client is 1024 x 700.
        return {metrics.workArea.Width(), metrics.workArea.Height() - metrics.menuHeight - metrics.captionHeight};
    }
    bool IsMinimized() const override { return minimized; }
    bool IsVisible() const override { return visible; }
    void Invalidate() override { ++invalidations; }
    // Rectangles are kept in order under mutex_, since invalidation may come from another thread.
    void InvalidateRect(const DesktopRect& rect) override {
        std::lock_guard<std::mutex> lock(mutex_);
        invalidatedRects.push_back(rect);
    }
    void RepaintNow() override {
        ++repaints;
        // Repaints are counted even while waits are cancelled, but the hook runs only while they
        // are not.
        if (onRepaint && !waitsCancelled) onRepaint();
    }
    void EnableMenuItem(uint32_t id, bool enabled) override { menuEnabled[id] = enabled; }

    int CreateOverlayWindow(const DesktopRect& rect) override {
        if (createOverlayError != 0) return createOverlayError;
        overlayExists = true;
        overlayRect = rect;
        return 0;
    }
    void DestroyOverlayWindow() override { overlayExists = false; }
    bool OverlayExists() const override { return overlayExists; }
    void ShowOverlay() override { overlayVisible = true; }
    void HideOverlay() override { overlayVisible = false; }
    void InvalidateOverlay() override { ++overlayInvalidations; }
    void MoveOverlayWindow(const DesktopRect& rect) override { overlayRect = rect; }

    bool ShowSplash(const std::string&) override {
        splashShown = splashAvailable;
        return splashAvailable;
    }
    void ReleaseSplash() override {
        ++splashReleases;
        splashShown = false;
    }

    // Boxes answer in order: cancelled waits give 0, then queued answers one per box, then the
    // default for the style.
    int ShowMessageBox(const MessageBoxRequest& request) override {
        // The hook runs before the lock is taken, so it may call Boxes, Post or TakePosted without
        // blocking on mutex_, which is not recursive.
        if (onBox) onBox(request);
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back(request);
        // The box is recorded before this check, so a box cancelled by CancelWaits still appears
        // in Boxes.
        if (waitsCancelled) return 0;
        if (!boxAnswers.empty()) {
            const int answer = boxAnswers.front();
            boxAnswers.pop_front();
            return answer;
        }
        const uint32_t buttons = request.style & box::kButtonMask;
        // With no queued answer, yes/no and yes/no/cancel styles answer Yes and every other button
        // set answers OK.
        return buttons == box::kYesNo || buttons == box::kYesNoCancel ? box::kIdYes : box::kIdOk;
    }
    int RunDialog(DialogId dialog) override {
        // The dialog is recorded before the hook runs, so the hook already sees it in dialogsRun.
        dialogsRun.push_back(dialog);
        if (onDialog) onDialog(dialog);
        auto it = dialogResults.find(dialog);
        return it == dialogResults.end() ? 2 : it->second;
    }
    void OpenButtonTest() override { ++buttonTests; }
    int OpenDocument(const std::string& path) override {
        openedDocuments.push_back(path);
        return 0;
    }

    bool SetTimer(uint32_t id, uint32_t periodMs) override {
        if (!timersWork) return false;
        timers[id] = periodMs;
        return true;
    }
    void KillTimer(uint32_t id) override { timers.erase(id); }
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back({message, wParam, lParam});
    }
    void PostQuit(int exitCode) override {
        quitCode = exitCode;
        ++quitPosts;
    }
    void CancelWaits() override { waitsCancelled = true; }
    void ResumeWaits() override { waitsCancelled = false; }

    bool IsKeyDown(uint32_t virtualKey) const override { return keysDown.count(virtualKey) != 0; }
    void SetCursor(CursorKind kind) override { cursor = kind; }
    void Beep() override { ++beeps; }
    bool RegisterHotKey(int id, uint32_t, uint32_t virtualKey) override {
        if (!hotKeyFree) return false;
        hotKeys[id] = virtualKey;
        return true;
    }
    void UnregisterHotKey(int id) override { hotKeys.erase(id); }

    DesktopMetrics Metrics() const override { return metrics; }
    int TextLineHeight() const override { return 16; }
    DesktopSize MeasureText(const std::string& text) const override {
        // Every byte is 8 pixels wide and every text 16 high: "abc" measures 24 x 16.
        return {static_cast<int>(text.size()) * 8, 16};
    }
    std::optional<MouseSettings> ReadMouseSettings() const override { return mouseSettings; }
    bool WriteMouseSettings(const MouseSettings& settings) override {
        mouseWrites.push_back(settings);
        if (mouseSettings) mouseSettings = settings;
        return true;
    }

    // An empty list falls back to the base class answer.
    MonitorList Monitors() const override { return monitors.empty() ? Desktop::Monitors() : monitors; }
    void UsePenScreen(const std::string& name) override { penScreensUsed.push_back(name); }
    std::optional<std::string> AskPenScreen(const MonitorList&, const std::string& current) override {
        penScreenQuestions.push_back(current);
        // Each question records the preselected name; the answer is the scripted one every time,
        // nullopt meaning no choice.
        return penScreenAnswer;
    }

    TrayCreation CreateTrayIcon(const std::string& tip) override {
        TrayCreation creation;
        creation.impossible = trayImpossible;
        // nextTray is moved out, so a second call without a new icon gives a creation with no
        // icon; the tip is copied onto the icon first so tests can read it there.
        if (nextTray) {
            nextTray->tip = tip;
            creation.icon = std::move(nextTray);
        }
        return creation;
    }
    void RaiseProcessPriority() override { ++priorityRaised; }

private:
    // Guards posted_, boxes_ and invalidatedRects.
    std::mutex mutex_;
    std::deque<Posted> posted_;
    std::vector<MessageBoxRequest> boxes_;
};

}  // namespace zp
