/*
 * Exercises the Qt desktop layer through a fixture that attaches a recording event sink to a fresh
 * QtDesktop and creates its main window before each test. Worker threads call into the desktop
 * while the main thread spins its event loop through WaitFor, because posts, timers, message
 * boxes, repaints and overlay changes are carried out on the main thread and only progress while
 * it processes events. A modal box or dialog blocks the main thread in its own loop, so the
 * actions on it are scheduled from timers that fire inside that loop. Results are read back from
 * RecordingEvents, which keeps every delivery together with the thread it arrived on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "app/window_messages.h"
#include "platform/qt_desktop.h"
#include "richtext/message_box.h"
#include "tests/platform/recording_events.h"

namespace zp {
namespace {

using test::RecordingEvents;

// Processes events until `done` or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        // Each pass handles pending events for at most 5 ms, so the loop overshoots the deadline
        // by little and never blocks on an empty queue.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Checks once more after the loop, so a condition met during the last pass still counts; on
    // timeout this returns false and leaves the failure to the caller's assertion.
    return done();
}

class QtDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is attached before the window is created, so deliveries from creation onward
        // are recorded.
        desktop.SetEvents(&events);
        // The short countdown tick lets a box with a countdown answer on its own well within
        // WaitFor's 3000 ms.
        desktop.SetCountdownTickMs(10);
        ASSERT_EQ(desktop.CreateMainWindow(), 0);
    }

    // Only visible boxes count, so a box that has been closed but not yet destroyed is no longer
    // reported as open.
    MessageBox* OpenBox() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<MessageBox*>(widget); box != nullptr && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }

    // The box runs its own modal loop on the main thread: act on it from a timer inside it.
    void WhenBoxOpens(std::function<void(MessageBox*)> action) {
        // Assigning a new timer destroys the earlier one and its connection, so only the latest
        // action can run.
        poll_ = std::make_unique<QTimer>();
        // The action is captured by value because the lambda runs long after this call has
        // returned.
        QObject::connect(poll_.get(), &QTimer::timeout, [this, action] {
            if (MessageBox* box = OpenBox()) {
                // Stopped before the action runs, because an action may spin the event loop
                // itself, as the cancel test does, and would otherwise be entered again by the
                // next timeout.
                poll_->stop();
                action(box);
            }
        });
        poll_->start(5);
    }

    // Declared before desktop, so it is destroyed after it; the desktop is given this sink's
    // address in SetUp.
    RecordingEvents events;
    QtDesktop desktop;
    std::unique_ptr<QTimer> poll_;
};

TEST_F(QtDesktopTest, TimersDeliverTheirIdsUntilKilled) {
    ASSERT_TRUE(desktop.SetTimer(SettleTimerId, 5));
    ASSERT_TRUE(desktop.SetTimer(TrayWaitTimerId, 7));
    // At periods of 5 and 7 ms the sixth delivery comes after about 20 ms (four of one timer, two
    // of the other), by which point both have fired.
    ASSERT_TRUE(WaitFor([&] {
        return events.Of(WM_TIMER).size() >= 6;
    }));
    bool settle = false;
    bool tray = false;
    for (const auto& d : events.Of(WM_TIMER)) {
        // wParam carries the id passed to SetTimer.
        settle |= d.wParam == SettleTimerId;
        tray |= d.wParam == TrayWaitTimerId;
        EXPECT_TRUE(d.wParam == SettleTimerId || d.wParam == TrayWaitTimerId);
    }
    EXPECT_TRUE(settle && tray);

    desktop.KillTimer(SettleTimerId);
    desktop.KillTimer(TrayWaitTimerId);
    EXPECT_FALSE(desktop.TimerRunning(SettleTimerId));
    // Cleared so that only deliveries arriving after both KillTimer calls are counted; 40 ms spans
    // several periods of either timer.
    events.delivered.clear();
    QTest::qWait(40);
    EXPECT_TRUE(events.Of(WM_TIMER).empty());
}

TEST_F(QtDesktopTest, TimerKilledInsideItsOwnExpiry) {
    events.onHandle = [this](uint32_t message, uintptr_t id, intptr_t) {
        if (message == WM_TIMER) {
            // Killing the timer from inside its own delivery must stop the next expiry, so after
            // eight more periods exactly one delivery is recorded.
            desktop.KillTimer(static_cast<uint32_t>(id));  // one-shot use, as the settle timer
        }
        return true;
    };
    desktop.SetTimer(SettleTimerId, 5);
    ASSERT_TRUE(WaitFor([&] { return !events.Of(WM_TIMER).empty(); }));
    QTest::qWait(40);
    EXPECT_EQ(events.Of(WM_TIMER).size(), 1U);
}

TEST_F(QtDesktopTest, PostsFromAnotherThreadArriveOnTheMainThreadInOrder) {
    constexpr int kCount = 200;
    std::thread poster([this] {
        for (int i = 0; i < kCount; ++i) {
            // lParam carries the index, so the check below sees both the count and the order.
            desktop.Post(MsgAppRequest, ReqMode, i);
        }
        // Posted last as a marker: since posts arrive in order, once it is seen all 200 requests
        // have been delivered.
        desktop.Post(MsgGraphNotify, 0, 0);
    });
    // Posting needs no event processing on the main thread, so the poster can be joined before the
    // deliveries are pumped.
    poster.join();
    ASSERT_TRUE(WaitFor([&] { return !events.Of(MsgGraphNotify).empty(); }));
    const auto requests = events.Of(MsgAppRequest);
    ASSERT_EQ(requests.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(requests[i].lParam, i);
        // Each request was posted from the poster thread but must have been handled on the main
        // thread.
        EXPECT_EQ(requests[i].thread, QCoreApplication::instance()->thread());
    }
}

TEST_F(QtDesktopTest, PostsAfterTheWindowIsGoneAreDropped) {
    desktop.Post(MsgAppRequest, ReqMode, 7);
    desktop.DestroyMainWindow();
    QTest::qWait(20);
    EXPECT_TRUE(events.Of(MsgAppRequest).empty());
}

TEST_F(QtDesktopTest, MessageBoxAskedOnAnotherThreadIsShownOnTheMainThreadAndAnswered) {
    MessageBoxRequest request;
    request.caption = "Pennix 100";
    request.text = "#10030\n\nSensor detects changes of environment light.\nPlease realign.";
    request.style = box::kQuestion;
    // -1 means no answer yet; ShowMessageBox returns a button id or box::kNone.
    std::atomic<int> answer{-1};
    QThread* boxThread = nullptr;
    QString title;
    bool topmost = false;
    int answerWhileOpen = 0;
    WhenBoxOpens([&](MessageBox* box) {
        boxThread = box->thread();
        title = box->windowTitle();
        topmost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        answerWhileOpen = answer.load();  // the asking thread still waits
        // Clicking No closes the box and ends its modal loop, which releases the asker with
        // box::kIdNo.
        box->Button(box::kIdNo)->click();
    });
    std::thread asker([&] { answer = desktop.ShowMessageBox(request); });
    // The main thread has to keep processing events here, because the box is shown and answered on
    // it.
    ASSERT_TRUE(WaitFor([&] { return answer.load() != -1; }));
    asker.join();
    EXPECT_EQ(answer.load(), box::kIdNo);
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(title, QStringLiteral("Pennix 100"));
    EXPECT_TRUE(topmost);
    EXPECT_EQ(answerWhileOpen, -1);
}

TEST_F(QtDesktopTest, CountdownAnswersTheWaitingThread) {
    MessageBoxRequest request;
    request.style = box::kWarning;
    request.countdownSeconds = 3;
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = desktop.ShowMessageBox(request); });
    ASSERT_TRUE(WaitFor([&] { return answer.load() != -1; }));
    asker.join();
    // Nobody clicks, so the answer comes from the countdown running out, and here that answer is
    // OK.
    EXPECT_EQ(answer.load(), box::kIdOk);
}

TEST_F(QtDesktopTest, CancelReleasesTheWaitingThreadAndClosesTheBox) {
    MessageBoxRequest request;
    request.style = box::kQuestion;
    std::atomic<int> answer{-1};
    // -2 separates the action not having run yet from the -1 the asker starts with.
    std::atomic<int> answerAfterCancel{-2};
    WhenBoxOpens([&](MessageBox*) {
        // Called on the main thread from inside the box's modal loop.
        desktop.CancelWaits();
        // Released at once, while the box is still being closed on this thread.
        WaitFor([&] { return answer.load() != -1; }, 2000);
        answerAfterCancel = answer.load();
    });
    std::thread asker([&] { answer = desktop.ShowMessageBox(request); });
    // Both values are needed: the asker's answer and what the action saw right after cancelling.
    ASSERT_TRUE(WaitFor([&] { return answer.load() != -1 && answerAfterCancel.load() != -2; }));
    asker.join();
    EXPECT_EQ(answer.load(), box::kNone);
    EXPECT_EQ(answerAfterCancel.load(), box::kNone);
    // By now the box has been closed and no other box is open.
    EXPECT_EQ(OpenBox(), nullptr);

    // Later waits answer at once without a box.
    std::atomic<int> late{-1};
    // Joined without processing any events, so it can only return if a cancelled desktop answers
    // without showing anything.
    std::thread lateAsker([&] { late = desktop.ShowMessageBox(request); });
    lateAsker.join();
    EXPECT_EQ(late.load(), box::kNone);
    // Gives a box that may have been queued for the main thread the chance to appear before
    // checking that none did.
    QTest::qWait(20);
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(QtDesktopTest, CancelBeforeTheBoxRunsShowsNoBox) {
    // Shutdown cancels before the main thread ever runs the box: the box never appears.
    MessageBoxRequest request;
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = desktop.ShowMessageBox(request); });
    // The asker may not be waiting yet on the first call, so the cancel is repeated until it
    // returns; the main thread processes no events in this loop and so never gets to run the box.
    while (answer.load() == -1) {
        desktop.CancelWaits();
        std::this_thread::yield();
    }
    asker.join();
    EXPECT_EQ(answer.load(), box::kNone);
    QTest::qWait(20);
    EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(QtDesktopTest, RepaintNowFromAnotherThreadPaintsOnTheMainThreadBeforeReturning) {
    desktop.ShowMaximized();
    // Without an exposed window there would be nothing on screen to paint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desktop.Window()));
    std::atomic<int> paintsSeen{-1};
    std::thread painter([&] {
        // RepaintNow blocks this thread until the main thread has painted, which WaitFor below
        // lets happen.
        desktop.RepaintNow();
        // Read after RepaintNow returns, so a count of at least one shows the paint finished
        // before the return.
        paintsSeen = events.paints;
    });
    ASSERT_TRUE(WaitFor([&] { return paintsSeen.load() != -1; }));
    painter.join();
    EXPECT_GE(paintsSeen.load(), 1);
    EXPECT_EQ(events.paintThread, QCoreApplication::instance()->thread());
}

TEST_F(QtDesktopTest, OverlayIsOwnedTopmostFullScreenAndHidden) {
    ASSERT_EQ(desktop.CreateOverlayWindow({0, 0, 800, 600}), 0);
    QWidget* overlay = desktop.Overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->objectName(), QStringLiteral("zorvanePennixClassGain"));
    EXPECT_EQ(overlay->parentWidget(), desktop.Window());
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 800, 600));
    EXPECT_FALSE(overlay->isVisible());
    // HideOverlay is called from another thread while ShowOverlay runs on the main thread.
    std::thread hider([this] { desktop.HideOverlay(); });  // any thread
    desktop.ShowOverlay();
    hider.join();
    // Lets queued work from both calls run before the overlay is destroyed.
    QTest::qWait(10);
    desktop.DestroyOverlayWindow();
    EXPECT_FALSE(desktop.OverlayExists());
}

TEST_F(QtDesktopTest, SecondStartRestoresAHiddenWindowOnly) {
    desktop.Hide();
    desktop.BringForwardForSecondStart();
    // While hidden, a second start delivers exactly one WM_COMMAND, carrying CmdRestore.
    ASSERT_EQ(events.Of(WM_COMMAND).size(), 1U);
    EXPECT_EQ(events.Of(WM_COMMAND)[0].wParam, CmdRestore);
    desktop.ShowMaximized();
    // Cleared so that the next check only sees what the call on the visible window delivers.
    events.delivered.clear();
    desktop.BringForwardForSecondStart();
    EXPECT_TRUE(events.Of(WM_COMMAND).empty());

    // A desktop whose main window was never created, with its own sink so nothing mixes with the
    // fixture's records.
    QtDesktop loading;  // no main window yet: nothing to restore
    RecordingEvents none;
    loading.SetEvents(&none);
    loading.BringForwardForSecondStart();
    EXPECT_TRUE(none.delivered.empty());
}

TEST_F(QtDesktopTest, OffX11TheHotKeyIsRefusedQuietly) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        GTEST_SKIP() << "runs on X11";
    }
    // Outside X11 registration answers false, and unregistering the id that was never registered
    // is still accepted.
    EXPECT_FALSE(desktop.RegisterHotKey(HotKeyId, MOD_CONTROL | MOD_ALT | MOD_SHIFT, VK_G));
    desktop.UnregisterHotKey(HotKeyId);
}

TEST_F(QtDesktopTest, SplashComesFromItsMakerAndIsPaintedInTheMiddle) {
    // Without a maker there is no splash.
    EXPECT_FALSE(desktop.ShowSplash("Zorvane"));
    EXPECT_FALSE(desktop.HasSplash());

    std::string askedFor;
    desktop.SetSplashMaker([&askedFor](const std::string& name) {
        askedFor = name;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        return picture;
    });
    ASSERT_TRUE(desktop.ShowSplash("Zorvane"));
    EXPECT_EQ(askedFor, "Zorvane");
    EXPECT_TRUE(desktop.HasSplash());

    events.onPaint = [](Canvas& canvas) { canvas.DrawScreen(ScreenKind::Splash, {255, 255, 255}); };
    // grab paints the client through Paint, so onPaint set above decides the white background
    // around the splash.
    const QImage shot = desktop.Window()->Client()->grab().toImage();
    // The 40 by 30 picture is centred: on a client 800 wide, left is (800 - 40) / 2 = 380.
    const int left = (shot.width() - 40) / 2;
    const int top = (shot.height() - 30) / 2;
    EXPECT_EQ(shot.pixelColor(left + 20, top + 15), QColor(200, 30, 30)) << shot.width() << "x" << shot.height();
    EXPECT_EQ(shot.pixelColor(left + 1, top + 1), QColor(200, 30, 30));
    // Two pixels left of the picture, two past its last column (left + 39) and two above it must
    // all be background.
    EXPECT_EQ(shot.pixelColor(left - 2, top + 15), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(left + 42, top + 15), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(left + 20, top - 2), QColor(Qt::white));

    // A maker that cannot make one (nothing to show) leaves no splash either.
    desktop.SetSplashMaker([](const std::string&) { return QImage(); });
    // An empty image counts as no splash, so ShowSplash returns false.
    EXPECT_FALSE(desktop.ShowSplash("Zorvane"));
    EXPECT_FALSE(desktop.HasSplash());

    desktop.SetSplashMaker([](const std::string&) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::black);
        return picture;
    });
    ASSERT_TRUE(desktop.ShowSplash("Zorvane"));
    desktop.ReleaseSplash();
    EXPECT_FALSE(desktop.HasSplash());
}

TEST_F(QtDesktopTest, OpenDocumentReportsAMissingFile) {
    EXPECT_EQ(desktop.OpenDocument("/nonexistent/readme_eng.pdf"), 2);
}

TEST_F(QtDesktopTest, MeasuresTextInTheWindowFont) {
    const DesktopSize one = desktop.MeasureText("Sensor is tracking.");
    const DesktopSize two = desktop.MeasureText("Sensor is tracking.\nSecond line");
    EXPECT_GT(one.width, 0);
    // A single line is one line height tall; two lines are exactly twice that.
    EXPECT_EQ(one.height, desktop.TextLineHeight());
    EXPECT_EQ(two.height, 2 * desktop.TextLineHeight());
}

// The list offered in place of a missing sensor: the entries in order, the first selected,
// OK answers the selected one, Cancel -1; an answerer (the simulator) replaces the dialog.
TEST_F(QtDesktopTest, ListChoiceAnswersTheSelectedEntryOrMinusOne) {
    struct Case {
        // -1 leaves the selection the dialog opens with.
        int row;        // selected before the button
        bool ok;
        int expected;
    };
    // Traced: row 1 then OK gives 1; the initial selection then OK gives 0, the first entry; row 1
    // then Cancel gives -1.
    for (const Case& c : {Case{1, true, 1}, Case{-1, true, 0}, Case{1, false, -1}}) {
        QStringList seen;
        // Fires inside the modal loop that ChooseFromList runs on this thread, once the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose"));
            auto* list = dialog->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i) seen.push_back(list->item(i)->text());
            if (c.row >= 0) list->setCurrentRow(c.row);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            // The OK button is labelled with the fourth argument.
            EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Use"));
            buttons->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(desktop.ChooseFromList("Choose", "Which camera?", {"Cam A (VID_0001&PID_0002)", "Cam B"}, "Use", "Cancel"),
                  c.expected);
        EXPECT_EQ(seen, (QStringList{QStringLiteral("Cam A (VID_0001&PID_0002)"), QStringLiteral("Cam B")}));
    }
    // No timer is scheduled, so this call can only return if an empty list answers -1 without
    // opening a dialog.
    EXPECT_EQ(desktop.ChooseFromList("Choose", "Which camera?", {}, "Use", "Cancel"), -1);

    desktop.SetListChoiceAnswerer([](const std::vector<std::string>& entries) -> std::optional<int> {
        // Answers the last index: for the three entries below that is 2, and no dialog is opened.
        return static_cast<int>(entries.size()) - 1;
    });
    EXPECT_EQ(desktop.ChooseFromList("Choose", "Which camera?", {"a", "b", "c"}, "Use", "Cancel"), 2);
}

}  // namespace
}  // namespace zp
