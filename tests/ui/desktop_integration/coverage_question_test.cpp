// The coverage question in the running program: when an alignment leaves part of the screen
// outside the sensor's view, the out-of-coverage window covers the desktop (green outside,
// white inside the camera frame's outline), the question 10024 is owned by it, the window is
// gone once the question is answered, and the answer decides: Yes aligns again, No keeps the
// alignment and goes on to gain finding. The alignment's finish comes from a stand-in for the
// pen workflows; the pen workflow host, the frame dispatch, the desktop and the window are the
// program's own. Off-screen.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <atomic>

#include "app/desktop.h"
#include "app/pen_workflow_host.h"
#include "app/text_messages.h"
#include "app/waiting_workflows.h"
#include "richtext/message_box.h"
#include "tests/ui/desktop_integration/running_program.h"
#include "text/string_table.h"
#include "ui/coverage_view.h"
#include "ui/coverage_window.h"

namespace zp::test {
namespace {

// The camera frame's outline on the off-screen desktop (at least 800 x 600): a rectangle
// from (100, 50) to (700, 550), 16 points clockwise from the top-left.
const std::array<cv::Point, 16> kOutline = {{{100, 50},  {250, 50},  {400, 50},  {550, 50},
                                              {700, 50},  {700, 175}, {700, 300}, {700, 425},
                                              {700, 550}, {550, 550}, {400, 550}, {250, 550},
                                              {100, 550}, {100, 425}, {100, 300}, {100, 175}}};

// Workflows whose auto alignment finishes once when told to, with part of the screen outside
// the sensor's view; the question goes to the program's pen workflow host.
class FinishingAlignment final : public WaitingWorkflows {
public:
    void StartGainFinding() override { ++gainStarts; }
    int32_t AutoStep(int32_t step) override {
        return step == 7 && finishNow.exchange(false) ? StepFinished : kGoOn;
    }
    bool CoverageOutside() override { return true; }
    bool AskCoverageRealign() override {
        const bool realign = host.load()->AskCoverageRealign(kOutline);
        realignAnswer = realign ? 1 : 0;
        return realign;
    }
    void SaveAlignment() override { ++saves; }
    // Set on the capture thread, read on the main thread.
    void SetPattern(int32_t kind, int32_t) override { patternKind = kind; }
    int32_t PatternKind() const override { return patternKind; }

    std::atomic<PenWorkflowHost*> host{nullptr};
    std::atomic<bool> finishNow{false};
    std::atomic<int> realignAnswer{-1};  // -1: not answered yet
    std::atomic<int> saves{0};
    std::atomic<int> gainStarts{0};
    std::atomic<int32_t> patternKind{0};
};

// What the test saw while the question was open.
struct OpenQuestion {
    bool seen = false;
    bool ownedByCoverageWindow = false;
    bool windowOnTopAndFrameless = false;
    QRect windowGeometry;
    QImage picture;
    std::string body;
};

bool AnyCoverageWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<CoverageWindow*>(widget) != nullptr) return true;
    }
    return false;
}

class CoverageQuestion : public RunningProgram {
protected:
    std::unique_ptr<WorkflowPort> MakeWorkflows() override {
        auto workflows = std::make_unique<FinishingAlignment>();
        workflows_ = workflows.get();
        return workflows;
    }

    void SetUp() override {
        RunningProgram::SetUp();
        if (HasFatalFailure()) return;
        appMessages_ = std::make_unique<TextMessages>(runtime_->MessageFunctions(), nullptr, nullptr);
        host_ = std::make_unique<PenWorkflowHost>(runtime_->App(), *desktop_, *appMessages_,
                                                  runtime_->MessageFunctions());
        InstallCoverageView(*desktop_, *host_);
        workflows_->host = host_.get();
    }

    void TearDown() override {
        if (questionWatch_) questionWatch_->stop();
        RunningProgram::TearDown();  // stops capture before the host goes
        host_.reset();
        appMessages_.reset();
    }

    // Lets the alignment finish, answers the coverage question with `button` once it is open,
    // and waits for the answer to reach the workflows.
    OpenQuestion FinishAlignmentAndAnswer(int button) {
        OpenQuestion open;
        boxAnswerer_->stop();  // the question is answered here; other boxes as the fixture does
        questionWatch_ = std::make_unique<QTimer>();
        QObject::connect(questionWatch_.get(), &QTimer::timeout, [this, button, &open] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<MessageBox*>(widget);
                if (box == nullptr || !box->isVisible() || box->property("answered").toBool()) continue;
                box->setProperty("answered", true);
                QTextDocument text;
                text.setHtml(box->BodyHtml());
                const std::string body = text.toPlainText().toStdString();
                if (body.rfind("#10024", 0) != 0) {
                    box->Button(box->DefaultButton())->click();
                    continue;
                }
                open.seen = true;
                open.body = body;
                auto* window = qobject_cast<CoverageWindow*>(box->parentWidget());
                open.ownedByCoverageWindow = window != nullptr;
                if (window != nullptr) {
                    open.windowOnTopAndFrameless = window->isVisible() &&
                                                   window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
                                                   window->windowFlags().testFlag(Qt::FramelessWindowHint);
                    open.windowGeometry = window->geometry();
                    open.picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
                    SaveScreenshot(open.picture, QStringLiteral("coverage_window"));
                }
                box->Button(button)->click();
            }
        });
        questionWatch_->start(10);

        runtime_->App().Modes().autoStep = 7;  // the alignment's last step
        workflows_->finishNow = true;
        EXPECT_TRUE(WaitFor([this] { return workflows_->realignAnswer.load() >= 0; }))
            << "the coverage question was not answered";
        questionWatch_->stop();
        boxAnswerer_->start(20);
        return open;
    }

    FinishingAlignment* workflows_ = nullptr;
    std::unique_ptr<TextMessages> appMessages_;
    std::unique_ptr<PenWorkflowHost> host_;
    std::unique_ptr<QTimer> questionWatch_;
};

void ExpectTheQuestionOverTheWindow(const OpenQuestion& open) {
    ASSERT_TRUE(open.seen);
    EXPECT_EQ(open.body.rfind("#10024", 0), 0u) << open.body;
    ASSERT_TRUE(open.ownedByCoverageWindow);
    EXPECT_TRUE(open.windowOnTopAndFrameless);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(open.windowGeometry, screen->geometry());
    ASSERT_GE(open.picture.width(), 800);
    ASSERT_GE(open.picture.height(), 600);
    // Inside the outline white, outside green (the outline's edges: x 100 and 700, y 50 and 550).
    const QRgb white = qRgb(255, 255, 255);
    const QRgb green = qRgb(0, 128, 0);
    EXPECT_EQ(open.picture.pixel(400, 300), white);
    EXPECT_EQ(open.picture.pixel(110, 60), white);
    EXPECT_EQ(open.picture.pixel(690, 540), white);
    EXPECT_EQ(open.picture.pixel(50, 300), green);
    EXPECT_EQ(open.picture.pixel(400, 20), green);
    EXPECT_EQ(open.picture.pixel(750, 300), green);
    EXPECT_EQ(open.picture.pixel(400, 580), green);
}

TEST_F(CoverageQuestion, YesRemovesTheWindowAndAlignsAgain) {
    StartProgram();
    const OpenQuestion open = FinishAlignmentAndAnswer(box::kIdYes);
    ExpectTheQuestionOverTheWindow(open);
    EXPECT_EQ(workflows_->realignAnswer.load(), 1);
    EXPECT_FALSE(AnyCoverageWindow());

    Application& app = runtime_->App();
    // Back at the waiting step of auto alignment, frames flowing, nothing saved.
    EXPECT_TRUE(WaitFor([&app] { return app.Gates().framesSuspended.Load() == 0; }));
    EXPECT_EQ(app.Modes().mode.Load(), ModeAutoAlign);
    EXPECT_EQ(app.Modes().autoStep.Load(), 1);
    EXPECT_EQ(app.Modes().aligned.Load(), 0);
    EXPECT_EQ(workflows_->saves.load(), 0);
    EXPECT_EQ(workflows_->gainStarts.load(), 0);
}

TEST_F(CoverageQuestion, NoRemovesTheWindowKeepsTheAlignmentAndFindsTheGain) {
    StartProgram();
    const OpenQuestion open = FinishAlignmentAndAnswer(box::kIdNo);
    ExpectTheQuestionOverTheWindow(open);
    EXPECT_EQ(workflows_->realignAnswer.load(), 0);
    EXPECT_FALSE(AnyCoverageWindow());

    Application& app = runtime_->App();
    EXPECT_TRUE(WaitFor([&app] { return app.Modes().mode.Load() == ModeFindGain; }))
        << "mode " << app.Modes().mode.Load();
    EXPECT_EQ(app.Modes().aligned.Load(), 1);
    EXPECT_EQ(workflows_->saves.load(), 1);
    EXPECT_EQ(workflows_->gainStarts.load(), 1);
}

TEST_F(CoverageQuestion, WithoutItsWindowTheQuestionGoesOverTheMainWindow) {
    // The desktop's fallback when the window could not be made: no coverage window is set.
    StartProgram();
    boxAnswerer_->stop();  // the box below is answered here
    desktop_->SetCoverageWindow(nullptr);
    QWidget* owner = nullptr;
    bool asked = false;
    WhenWidget([](QWidget* w) { return qobject_cast<MessageBox*>(w) != nullptr; },
               [&](QWidget* w) {
                   asked = true;
                   owner = w->parentWidget();
                   qobject_cast<MessageBox*>(w)->Button(box::kIdNo)->click();
               });
    MessageBoxRequest request;
    request.text = "#10024";
    request.style = box::kQuestion;
    request.owner = BoxOwner::CoverageWindow;
    EXPECT_EQ(desktop_->ShowMessageBox(request), box::kIdNo);
    EXPECT_TRUE(asked);
    EXPECT_EQ(owner, desktop_->Window());
}

}  // namespace
}  // namespace zp::test
