/*
 * Runs the message box through its modal loop. The tests check which buttons each style gets and
 * which is the default, and what Escape, Enter, close(), Cancel() and help do. They also check how
 * a countdown presses the default button and how wide bodies wrap. Most tests build options with
 * Options() and either read the box before exec() or schedule an action with ExecWith. The int
 * that exec() returns is then compared with a box_button id. PlainTextToHtml is checked on its own
 * for escaping, line breaks and tab tables.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "richtext/message_box.h"
#include "text/message_request.h"

namespace zp {
namespace {

// Runs `action` on the box once its modal loop runs, then answers what exec() returned.
int ExecWith(MessageBox& box, std::function<void(MessageBox&)> action) {
    // A zero-delay single shot fires only once an event loop runs, here the one exec() starts, so
    // the action meets the shown modal box; with the box as context the call is dropped if the box
    // is destroyed first.
    QTimer::singleShot(0, &box, [&box, action] { action(box); });
    return box.exec();
}

MessageBoxOptions Options(unsigned style) {
    MessageBoxOptions options;
    options.caption = QStringLiteral("Pennix 100");
    options.text = QStringLiteral("Body");
    options.style = style;
    return options;
}

TEST(MessageBox, ButtonsOfEachStyleInOrder) {
    struct Case {
        unsigned style;
        std::vector<int> buttons;
    };
    // Each row lists a style's buttons in display order, and the first is expected as default when
    // no default-button bit is set; for example, kYesNoCancel gives Yes, No, Cancel and defaults
    // to Yes.
    const Case cases[] = {
        {box_style::kError, {box_button::kOk}},
        {box_style::kCloseQuestion, {box_button::kOk, box_button::kCancel}},
        {box_style::kQuestion, {box_button::kYes, box_button::kNo}},
        {box_style::kYesNoCancel, {box_button::kYes, box_button::kNo, box_button::kCancel}},
        {box_style::kAbortRetryIgnore, {box_button::kAbort, box_button::kRetry, box_button::kIgnore}},
        {box_style::kRetryCancel, {box_button::kRetry, box_button::kCancel}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ButtonsOfStyle(c.style), c.buttons) << c.style;
        MessageBox box(Options(c.style));
        for (int id : c.buttons) {
            ASSERT_NE(box.Button(id), nullptr) << c.style << " " << id;
        }
        EXPECT_EQ(box.DefaultButton(), c.buttons.front());
    }
}

TEST(MessageBox, CaptionsTitleOwnerAndTopmost) {
    QWidget owner;
    MessageBoxOptions options = Options(box_style::kQuestion | box_style::kTopmost);
    options.owner = &owner;
    // Captions override button texts by id; the No entry is empty on purpose.
    options.buttonCaptions = {{box_button::kYes, QStringLiteral("Ja")}, {box_button::kNo, QString()}};
    MessageBox box(options);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Pennix 100"));
    EXPECT_EQ(box.parentWidget(), &owner);
    // kTopmost, OR-ed into the style, shows as Qt's stay-on-top hint, and the plain kWarning box
    // must not get it.
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(box.Button(box_button::kYes)->text(), QStringLiteral("Ja"));
    EXPECT_EQ(box.Button(box_button::kNo)->text(), QStringLiteral("No"));  // empty falls back

    MessageBox plain(Options(box_style::kWarning));
    EXPECT_FALSE(plain.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(MessageBox, ResultIsThePressedButton) {
    MessageBox box(Options(box_style::kQuestion));
    EXPECT_EQ(ExecWith(box, [](MessageBox& b) { b.Button(box_button::kNo)->click(); }),
              box_button::kNo);
    MessageBox second(Options(box_style::kCloseQuestion));
    EXPECT_EQ(ExecWith(second, [](MessageBox& b) { b.Button(box_button::kOk)->click(); }),
              box_button::kOk);
}

TEST(MessageBox, EscapeAnswersCancelOrLoneOkAndIsIgnoredOnQuestions) {
    MessageBox okCancel(Options(box_style::kCloseQuestion));
    EXPECT_EQ(ExecWith(okCancel, [](MessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }),
              box_button::kCancel);
    MessageBox ok(Options(box_style::kInformation));
    EXPECT_EQ(ExecWith(ok, [](MessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }),
              box_button::kOk);
    MessageBox question(Options(box_style::kQuestion));
    EXPECT_EQ(ExecWith(question,
                       [](MessageBox& b) {
                           // A Yes/No question has no way out but a button: Escape and close()
                           // both leave it visible, and only the Yes click ends exec().
                           QTest::keyClick(&b, Qt::Key_Escape);
                           b.close();
                           EXPECT_TRUE(b.isVisible());
                           b.Button(box_button::kYes)->click();
                       }),
              box_button::kYes);
}

TEST(MessageBox, EnterPressesTheFocusedButtonWhicheverIsTheDefault) {
    struct Case {
        unsigned style;
        int focused;
        int key;
    };
    // Focus, not the default, decides what Enter presses: OK is the kCloseQuestion default, yet
    // focused Cancel answers kCancel; with kDefaultButton2, focused Yes still beats the default
    // No.
    const Case cases[] = {
        {box_style::kCloseQuestion, box_button::kCancel, Qt::Key_Return},
        {box_style::kCloseQuestion, box_button::kCancel, Qt::Key_Enter},
        {box_style::kCloseQuestion, box_button::kOk, Qt::Key_Return},
        {box_style::kYesNoCancel, box_button::kNo, Qt::Key_Return},
        {box_style::kQuestion | box_style::kDefaultButton2, box_button::kYes, Qt::Key_Return},
        {box_style::kAbortRetryIgnore, box_button::kIgnore, Qt::Key_Enter},
    };
    for (const Case& c : cases) {
        MessageBox box(Options(c.style));
        const int answer = ExecWith(box, [&c](MessageBox& b) {
            b.Button(c.focused)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b.Button(c.focused), static_cast<Qt::Key>(c.key));
        });
        EXPECT_EQ(answer, c.focused) << c.style << " " << c.focused;
    }

    // Away from the buttons Enter still answers with the default button.
    MessageBox box(Options(box_style::kYesNoCancel | box_style::kDefaultButton3));
    // The key goes to the box itself, so no button is focused as target and kDefaultButton3 picks
    // the third of Yes, No, Cancel.
    EXPECT_EQ(ExecWith(box, [](MessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }), box_button::kCancel);

    // The help button, focused, gives help and leaves the box open.
    int helpCalls = 0;
    MessageBoxOptions options = Options(box_style::kCloseQuestion | box_style::kHelp);
    options.onHelp = [&helpCalls] { ++helpCalls; };
    MessageBox withHelp(options);
    EXPECT_EQ(ExecWith(withHelp,
                       [](MessageBox& b) {
                           // Return on the focused help button calls onHelp but must not end
                           // exec(), which the visibility check confirms before Cancel does.
                           QTest::keyClick(b.Button(box_button::kHelp), Qt::Key_Return);
                           EXPECT_TRUE(b.isVisible());
                           b.Button(box_button::kCancel)->click();
                       }),
              box_button::kCancel);
    EXPECT_EQ(helpCalls, 1);
}

TEST(MessageBox, CountdownShowsSecondsAndPressesTheDefaultButton) {
    MessageBoxOptions options = Options(box_style::kQuestion);
    // Three seconds at a 20 ms tick make the whole countdown last about 60 ms.
    options.countdownSeconds = 3;
    options.countdownTickMs = 20;
    MessageBox box(options);
    // Before exec() starts, the default button already shows the seconds left after " = ", while
    // the other buttons keep plain text.
    EXPECT_EQ(box.Button(box_button::kYes)->text(), QStringLiteral("Yes = 3"));
    EXPECT_EQ(box.Button(box_button::kNo)->text(), QStringLiteral("No"));
    QStringList seen;
    QTimer watch;
    // Polling every 2 ms records each distinct text once, so the counts 2 and 1 can be checked
    // after exec() returns.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = box.Button(box_button::kYes)->text();
        if (seen.isEmpty() || seen.back() != text) {
            seen << text;
        }
    });
    watch.start(2);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(box.exec(), box_button::kYes);
    // Three 20 ms ticks add up to 60 ms; 55 leaves room for timers firing slightly early.
    EXPECT_GE(clock.elapsed(), 55);
    EXPECT_TRUE(seen.contains(QStringLiteral("Yes = 2")));
    EXPECT_TRUE(seen.contains(QStringLiteral("Yes = 1")));
}

TEST(MessageBox, CountdownPressesTheSecondButtonWhenItIsTheDefault) {
    MessageBoxOptions options = Options(box_style::kQuestion | box_style::kDefaultButton2);
    options.countdownSeconds = 1;
    options.countdownTickMs = 10;
    MessageBox box(options);
    EXPECT_EQ(box.DefaultButton(), box_button::kNo);
    EXPECT_EQ(box.exec(), box_button::kNo);
}

TEST(MessageBox, PressingAButtonStopsTheCountdown) {
    MessageBoxOptions options = Options(box_style::kCloseQuestion);
    options.countdownSeconds = 2;
    options.countdownTickMs = 10;
    MessageBox box(options);
    EXPECT_EQ(ExecWith(box, [](MessageBox& b) { b.Button(box_button::kCancel)->click(); }),
              box_button::kCancel);
    QTest::qWait(50);  // a late tick would call done() on a finished box
    // Fifty milliseconds is five ticks of 10 ms; the result is still the pressed Cancel, not the
    // default OK.
    EXPECT_EQ(box.result(), box_button::kCancel);
}

TEST(MessageBox, CancelEndsWithoutAnAnswer) {
    MessageBox box(Options(box_style::kQuestion));
    EXPECT_EQ(ExecWith(box, [](MessageBox& b) { b.Cancel(); }), box_button::kNone);
}

TEST(MessageBox, DetailsExpandAndHelpKeepsTheBoxOpen) {
    int helpCalls = 0;
    MessageBoxOptions options = Options(box_style::kWarning | box_style::kHelp);
    options.details = QStringLiteral("0x80004005\nstack");
    options.detailsCaption = QStringLiteral("More");
    options.onHelp = [&helpCalls] { ++helpCalls; };
    MessageBox box(options);
    auto* toggle = box.findChild<QPushButton*>(QStringLiteral("detailsToggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QStringLiteral("More >>"));
    const int answer = ExecWith(box, [&](MessageBox& b) {
        EXPECT_FALSE(b.DetailsShown());
        // Expanding switches the marker after the caption from " >>" to " <<".
        toggle->click();
        EXPECT_TRUE(b.DetailsShown());
        EXPECT_EQ(toggle->text(), QStringLiteral("More <<"));
        b.Button(box_button::kHelp)->click();
        EXPECT_TRUE(b.isVisible());
        b.Button(box_button::kOk)->click();
    });
    EXPECT_EQ(answer, box_button::kOk);
    EXPECT_EQ(helpCalls, 1);
}

TEST(PlainTextToHtml, EscapesMarkUpKeepsBreaksAndTabulatesTabLines) {
    EXPECT_EQ(PlainTextToHtml(QStringLiteral("a<b>\nc & d")),
              QStringLiteral("a&lt;b&gt;<br>c &amp; d"));
    // A run of spaces keeps its width and still lets the line wrap after it.
    EXPECT_EQ(PlainTextToHtml(QStringLiteral("x   y z")), QStringLiteral("x&nbsp;&nbsp; y z"));
    // Lines holding a tab become rows of one table. The heading stays text with its <br>, the two
    // tab lines give two <tr>, and the blank line is absorbed, so End directly follows </table>.
    const QString html = PlainTextToHtml(QStringLiteral("Head\nA:\t1\nB:\t\t2\n\nEnd"));
    EXPECT_TRUE(html.startsWith(QStringLiteral("Head<br><table")));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 2);
    // Inside a cell every space becomes &nbsp;, so a value such as "2 of 40" never wraps.
    EXPECT_TRUE(PlainTextToHtml(QStringLiteral("Lost:\t2 of 40")).contains(QStringLiteral(">2&nbsp;of&nbsp;40</td>")));
    // A run of tabs, as in "B:\t\t2", still gives just two cells, each with 16 px right padding.
    EXPECT_TRUE(html.contains(QStringLiteral("<td style=\"padding-right:16px\">B:</td>"
                                             "<td style=\"padding-right:16px\">2</td>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table>End")));
}

TEST(MessageBox, LongBodiesWrapToStayInsideTheScreenAndShortOnesDoNot) {
    QString longLine;
    // Forty copies of a 28-character phrase make one 1120-character line, far wider than either
    // screen.
    for (int i = 0; i < 40; ++i) longLine += QStringLiteral("Ausrichtung fehlgeschlagen, ");
    struct Case {
        int screenWidth;
        QString text;
        bool wraps;
    };
    const Case cases[] = {
        {1024, longLine, true},
        {800, longLine, true},
        {1024, QStringLiteral("First line\n") + longLine, true},
        {1024, QStringLiteral("Close the program now?"), false},
    };
    for (const Case& c : cases) {
        MessageBoxOptions options = Options(box_style::kCloseQuestion);
        options.text = c.text;
        options.screenWidth = c.screenWidth;
        MessageBox box(options);
        box.layout()->activate();
        const QLabel* body = box.findChild<QLabel*>(QStringLiteral("body"));
        ASSERT_NE(body, nullptr);
        // A wrapped body must be taller than one line more than its explicit lines; for example,
        // the third row has 2 lines and needs over 3 line heights.
        const int lines = c.text.count(QLatin1Char('\n')) + 1;
        const int lineHeight = body->fontMetrics().lineSpacing();
        EXPECT_LE(box.width(), c.screenWidth - 2 * kMessageBoxScreenMargin) << c.screenWidth;
        if (c.wraps) {
            EXPECT_GT(body->height(), (lines + 1) * lineHeight) << c.screenWidth;
        } else {
            // A short body stays one line high and its label is wide enough for the whole text, so
            // it was not wrapped early.
            EXPECT_LT(body->height(), 2 * lineHeight);
            EXPECT_GE(body->width(), body->fontMetrics().horizontalAdvance(c.text));
        }
    }
}

TEST(MessageBox, RichTextIsShownAsGiven) {
    MessageBoxOptions options = Options(box_style::kInformation);
    options.text = QStringLiteral("<b>bold</b>");
    options.richText = true;
    MessageBox box(options);
    // With richText set the body keeps the given markup instead of an escaped copy.
    EXPECT_EQ(box.BodyHtml(), QStringLiteral("<b>bold</b>"));
}

}  // namespace
}  // namespace zp
