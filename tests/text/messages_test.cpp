/*
 * Tests Messages, which composes message-box texts from a StringTable and hands each box to a
 * presenter as a MessageRequest. A request carries text, caption, style, countdown, owner, button
 * captions and message id. The fixture records requests in a RecordingPresenter and supplies a
 * describer that knows only code 5, so system-error texts can be compared with and without a
 * description. Question methods answer true or false from the button the presenter returns.
 * Further tests cover the accuracy and aspect reports, templates with stray conversions, and two
 * threads showing boxes at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/text/recording_presenter.h"
#include "text/messages.h"

namespace zp {
namespace {

using test::RecordingPresenter;

class MessagesTest : public ::testing::Test {
protected:
    RecordingPresenter presenter;
    // The fourth argument is the system-error describer: code 5 gives a description and any other
    // code gives empty text, which SystemErrorText then leaves out.
    Messages messages{BuiltinStringTable(), presenter, nullptr,
                      [](int code) { return code == 5 ? std::string("Access is denied.") : std::string(); }};

    // The most recently shown box; callers must first make sure requests is not empty.
    const MessageRequest& Last() const { return presenter.requests.back(); }
};

TEST_F(MessagesTest, NumberedTextIsNumberSignDigitsTwoBreaksAndTheText) {
    // With true the text gets #10011 and a blank line before it; with false it is the table text
    // alone.
    EXPECT_EQ(messages.MessageText(10011, true),
              "#10011\n\n" + BuiltinStringTable().Text(10011));
    EXPECT_EQ(messages.MessageText(10011, false), BuiltinStringTable().Text(10011));
}

TEST_F(MessagesTest, FatalFormOfSensorLost) {
    messages.ShowFatal(10012);
    EXPECT_EQ(Last().text,
              "#10012\n\nThe sensor disconnected.\nPlease plug it into USB port and try again."
              "\n\nApplication will exit now.");
}

TEST_F(MessagesTest, SystemErrorWithAndWithoutDescription) {
    const std::string numbered =
        "#10001\n\nOperating system internal error.\nPlease restart application.";
    // Code 5 adds the describer's text as its own paragraph, while 12345 has none, so that
    // paragraph is dropped. InternalErrorText does the same with an empty detail.
    EXPECT_EQ(messages.SystemErrorText(5),
              numbered + "\n\nAccess is denied.\n\nApplication will exit now.");
    EXPECT_EQ(messages.SystemErrorText(12345), numbered + "\n\nApplication will exit now.");
    EXPECT_EQ(messages.InternalErrorText("0x1f\nno device"),
              numbered + "\n\n0x1f\nno device\n\nApplication will exit now.");
    EXPECT_EQ(messages.InternalErrorText(""), numbered + "\n\nApplication will exit now.");
}

TEST_F(MessagesTest, DefaultDescriberNamesKnownCodesOnly) {
    // Only three facts are required of the default describer: text for 2, and empty text for 0 and
    // for an unknown code.
    EXPECT_FALSE(DescribeSystemError(2).empty());
    EXPECT_TRUE(DescribeSystemError(0).empty());
    EXPECT_TRUE(DescribeSystemError(987654).empty());
}

TEST_F(MessagesTest, FileErrorNamesTheFile) {
    // The file name sits in brackets on the line after the number, with a space before it.
    messages.ShowFileError("zorvane_param.zvd");
    EXPECT_EQ(Last().text,
              "#10003\n[ zorvane_param.zvd]\n\nFile access error.\nPlease copy source file and "
              "try again.\n\nApplication will exit now.");
}

// Each function with the style, countdown and answer it must use.
TEST_F(MessagesTest, EveryFunctionUsesItsStyleCountdownAndTopmostFlag) {
    struct Case {
        const char* name;
        std::function<void(Messages&)> call;
        std::uint32_t style;
        int countdown;
    };
    // Every method adds kTopmost to its style. The error and warning methods and AskCoverage count
    // down 7 seconds; the others count down 0.
    const std::vector<Case> cases = {
        {"ShowInfo", [](Messages& m) { m.ShowInfo("x"); }, box_style::kInformation, 0},
        {"ShowFatal", [](Messages& m) { m.ShowFatal(10010); }, box_style::kError, 7},
        {"ShowWarning", [](Messages& m) { m.ShowWarning(10026, true); }, box_style::kWarning, 7},
        {"ShowSystemError", [](Messages& m) { m.ShowSystemError(5); }, box_style::kError, 7},
        {"ShowInternalError", [](Messages& m) { m.ShowInternalError(); }, box_style::kError, 7},
        {"ShowFileError", [](Messages& m) { m.ShowFileError("f"); }, box_style::kError, 7},
        {"ShowLaunchError", [](Messages& m) { m.ShowLaunchError("p.txt", 2); }, box_style::kWarning, 7},
        {"AskYesNo", [](Messages& m) { m.AskYesNo(10013); }, box_style::kQuestion, 0},
        {"ShowNumbered", [](Messages& m) { m.ShowNumbered(10018, box_style::kInformation); },
         box_style::kInformation, 0},
        {"ConfirmClose", [](Messages& m) { m.ConfirmClose(); }, box_style::kCloseQuestion, 0},
        {"AskCoverage", [](Messages& m) { m.AskCoverage(77); }, box_style::kQuestion, 7},
        {"ShowMessage", [](Messages& m) { m.ShowMessage("t", box_style::kQuestion, 0); },
         box_style::kQuestion, 0},
    };
    for (const Case& c : cases) {
        c.call(messages);
        ASSERT_FALSE(presenter.requests.empty()) << c.name;
        // The style must equal the base style plus kTopmost exactly, so a method that sets any
        // other bit fails here.
        EXPECT_EQ(Last().style, c.style | box_style::kTopmost) << c.name;
        EXPECT_TRUE(Last().Topmost()) << c.name;
        EXPECT_EQ(Last().countdownSeconds, c.countdown) << c.name;
        EXPECT_EQ(Last().caption, "Pennix 100") << c.name;
    }
    // After the loop, Last() is ShowMessage's box, which was given no owner and so carries
    // kMainWindowOwner.
    EXPECT_EQ(Last().owner, kMainWindowOwner);
}

TEST_F(MessagesTest, StylesHaveTheClassicValues) {
    EXPECT_EQ(box_style::kError, 16U);
    EXPECT_EQ(box_style::kWarning, 48U);
    EXPECT_EQ(box_style::kInformation, 64U);
    EXPECT_EQ(box_style::kQuestion, 36U);
    EXPECT_EQ(box_style::kCloseQuestion, 33U);
}

TEST_F(MessagesTest, ButtonsCarryTheirCaptions) {
    messages.AskYesNo(10013);
    // Captions are keyed by button id: 6 and 7 for Yes and No, 1 and 2 for OK and Cancel, and
    // kHelp adds 9 beside 1.
    EXPECT_EQ(Last().buttonCaptions, (std::map<int, std::string>{{6, "Yes"}, {7, "No"}}));
    messages.ConfirmClose();
    EXPECT_EQ(Last().buttonCaptions, (std::map<int, std::string>{{1, "OK"}, {2, "Cancel"}}));
    messages.ShowMessage("t", box_style::kWarning | box_style::kHelp, 0);
    EXPECT_EQ(Last().buttonCaptions, (std::map<int, std::string>{{1, "OK"}, {9, "Help"}}));
}

TEST_F(MessagesTest, QuestionsAnswerByTheButtonPressed) {
    // The answers are used one per box in order, and only kYes makes AskYesNo true.
    presenter.answers = {box_button::kYes, box_button::kNo, box_button::kNone};
    EXPECT_TRUE(messages.AskYesNo(10013));
    EXPECT_FALSE(messages.AskYesNo(10013));
    EXPECT_FALSE(messages.AskYesNo(10013));  // cancelled by shutdown

    presenter.answers = {box_button::kOk, box_button::kCancel};
    EXPECT_TRUE(messages.ConfirmClose());
    EXPECT_FALSE(messages.ConfirmClose());

    presenter.answers = {box_button::kYes};
    // AskCoverage passes its argument on as the box owner and shows text 10024 in its numbered
    // form.
    EXPECT_TRUE(messages.AskCoverage(42));
    EXPECT_EQ(Last().owner, 42U);
    EXPECT_EQ(Last().text, messages.MessageText(10024, true));
}

TEST_F(MessagesTest, ConfirmCloseNamesTheProduct) {
    // The product name changes both the text and the caption of the close question.
    messages.SetProductName("Board Pen");
    messages.ConfirmClose();
    EXPECT_EQ(Last().text, "Close Board Pen now?");
    EXPECT_EQ(Last().caption, "Board Pen");
}

TEST_F(MessagesTest, WarningWithoutNumber) {
    // With false, the #number line and its blank line are left out.
    messages.ShowWarning(20209, false);
    EXPECT_EQ(Last().text, "Last alignment result is poor.\n\nPlease do alignment first.");
}

TEST_F(MessagesTest, AccuracyReportOfFailedAlignmentShowsDashes) {
    AccuracyFigures figures;
    // Grade 1 reads Alignment Failed, and every figure shows as --, even though lostCorners is 9.
    figures.grade = 1;
    figures.lostCorners = 9;
    messages.ShowAccuracyReport(figures);
    EXPECT_EQ(Last().text,
              "Accuracy:\tAlignment Failed\n\nLost corners:\t\t--\nBad corners:\t\t--\n"
              "Max error:\t\t--\nAve error\t\t--");
    EXPECT_EQ(Last().style, box_style::kInformation | box_style::kTopmost);
    EXPECT_EQ(Last().countdownSeconds, 0);
}

TEST_F(MessagesTest, AccuracyReportOfGoodAlignmentShowsFigures) {
    // Grade 4 reads Good. Each error value prints with two decimals in a field five wide, so 0.5
    // shows as " 0.50" after x:, while 12.126 rounds to 12.13 and fills the field with no space
    // after y:.
    const AccuracyFigures figures{4, 1.5F, 2.25F, 0.5F, 12.126F, 3, 1};
    EXPECT_EQ(AccuracyReportText(BuiltinStringTable(), figures),
              "Accuracy:\tGood\n\nLost corners:\t\t3\nBad corners:\t\t1\n"
              "Max error:\t\tx: 1.50\ty: 2.25\nAve error\t\tx: 0.50\ty:12.13");
}

TEST_F(MessagesTest, AccuracyReportOfUnknownGradeHasEmptyState) {
    const AccuracyFigures figures{9, 0, 0, 0, 0, 0, 0};
    const std::string text = AccuracyReportText(BuiltinStringTable(), figures);
    EXPECT_EQ(text.rfind("Accuracy:\t\n\nLost corners:\t\t0", 0), 0U);
}

TEST_F(MessagesTest, SystemAspectReport) {
    // Width and height are right-aligned in six characters, so 1920 gets two spaces before it, and
    // the ratio parts print with four decimals.
    messages.ShowSystemAspect({16.0F, 9.0F, 1920, 1080});
    EXPECT_EQ(Last().text, "Desktop aspect:\t  1920 x   1080\n\nDisplay aspect:\t16.0000 x 9.0000");
}

TEST_F(MessagesTest, TranslatedTemplateWithStrayFormatsIsSafe) {
    StringTable table;
    // FillTemplate leaves %d and %n as written, fills the first %s with the product name and
    // leaves the second empty.
    table.Set(10060, "%d %n Close %s %s?");
    Messages translated(table, presenter);
    EXPECT_EQ(translated.ConfirmCloseText(), "%d %n Close Pennix 100 ?");
}

// Both threads show messages at once; each call composes its own text.
TEST_F(MessagesTest, TwoThreadsComposeIndependently) {
    constexpr int kRounds = 200;
    // Each thread shows its own warning while the other changes the product name. Every recorded
    // text must be exactly one of the two numbered texts, and the count shows that no box was
    // lost.
    auto run = [this](int id) {
        for (int i = 0; i < kRounds; ++i) {
            messages.ShowWarning(id, true);
            messages.SetProductName(id == 10026 ? "A" : "B");
        }
    };
    std::thread other(run, 10026);
    run(10030);
    other.join();
    ASSERT_EQ(presenter.requests.size(), 2U * kRounds);
    for (const MessageRequest& request : presenter.requests) {
        EXPECT_TRUE(request.text == messages.MessageText(10026, true) ||
                    request.text == messages.MessageText(10030, true));
    }
}

TEST_F(MessagesTest, EveryBoxCarriesTheNumberOfItsText) {
    // Scripted runs answer boxes by this number; texts without one carry 0.
    struct Case {
        const char* name;
        std::function<void(Messages&)> call;
        std::int32_t id;
    };
    // ShowSystemError and ShowInternalError share 10001, and ShowFileError and ShowLaunchError
    // share 10003. ConfirmClose carries 10060 although its text is the filled template.
    // ShowMessage carries 0 unless it is given an id as its fifth argument.
    const std::vector<Case> cases = {
        {"ShowInfo", [](Messages& m) { m.ShowInfo("x"); }, 0},
        {"ShowFatal", [](Messages& m) { m.ShowFatal(10010); }, 10010},
        {"ShowWarning", [](Messages& m) { m.ShowWarning(10026, true); }, 10026},
        {"ShowPlainWarning", [](Messages& m) { m.ShowWarning(10027, false); }, 10027},
        {"ShowSystemError", [](Messages& m) { m.ShowSystemError(5); }, 10001},
        {"ShowInternalError", [](Messages& m) { m.ShowInternalError(); }, 10001},
        {"ShowFileError", [](Messages& m) { m.ShowFileError("f"); }, 10003},
        {"ShowLaunchError", [](Messages& m) { m.ShowLaunchError("p.txt", 2); }, 10003},
        {"AskYesNo", [](Messages& m) { m.AskYesNo(10013); }, 10013},
        {"ShowNumbered", [](Messages& m) { m.ShowNumbered(10018, box_style::kInformation); }, 10018},
        {"ConfirmClose", [](Messages& m) { m.ConfirmClose(); }, 10060},
        {"AskCoverage", [](Messages& m) { m.AskCoverage(77); }, 10024},
        {"ShowMessage", [](Messages& m) { m.ShowMessage("t", box_style::kQuestion, 0); }, 0},
        {"ShowMessageWithId",
         [](Messages& m) { m.ShowMessage("t", box_style::kInformation, 0, kMainWindowOwner, 20206); }, 20206},
    };
    for (const Case& c : cases) {
        c.call(messages);
        ASSERT_FALSE(presenter.requests.empty()) << c.name;
        EXPECT_EQ(Last().messageId, c.id) << c.name;
    }
}

}  // namespace
}  // namespace zp
