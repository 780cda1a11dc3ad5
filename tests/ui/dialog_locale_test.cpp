// The dialogs in a session whose locale writes a decimal comma: numbers are shown with the comma,
// read back with either separator, and an untouched dialog changes no record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <cstring>
#include <memory>

#include "every_dialog.h"
#include "tests/support/comma_locale.h"
#include "text/string_table.h"

namespace zp {
namespace {

// The C locale and Qt's default locale both set to a comma locale, as in a German session.
class CommaSession {
public:
    // comma_ is declared first, so it is constructed before saved_ and its Name() can be used in
    // the body; saved_ holds Qt's previous default, which the destructor restores.
    CommaSession() : saved_(QLocale()) { QLocale::setDefault(QLocale(QString::fromStdString(comma_.Name()))); }
    ~CommaSession() { QLocale::setDefault(saved_); }
    ::testing::AssertionResult Active() const {
        // Returns the comma locale's own failure, with its message, when the C locale could not be
        // switched.
        if (!comma_.Active()) return comma_.Active();
        // The C locale and Qt must both write a comma, or the test would not show which of the two
        // the dialog follows.
        if (QLocale().decimalPoint() != QStringLiteral(",")) return ::testing::AssertionFailure() << "Qt sees no comma";
        return ::testing::AssertionSuccess();
    }

private:
    test::CommaLocale comma_;
    QLocale saved_;
};

// The floats are compared as bits, so a +0 against -0 mismatch is caught, which == would miss.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CommaSessionDialogs, AspectNumbersShowACommaAndAnUntouchedOkChangesNothing) {
    const CommaSession session;
    ASSERT_TRUE(session.Active());
    struct Case {
        float width, height;
        const char* shownWidth;
        const char* shownHeight;
    };
    const Case cases[] = {
        {1.78F, 1.0F, "1,78", "1"},
        {16.0F, 9.0F, "16", "9"},
        {1.7777778F, 1.0F, "1,7777778", "1"},  // 16/9 as a float: all its digits, so it reads back
        {0.5F, 1e-05F, "0,5", "1e-05"},
        {1920.0F, 1080.0F, "1920", "1080"},
    };
    const StringTable strings = BuiltinStringTable();
    for (const Case& c : cases) {
        test::DialogBench bench(strings);
        bench.aspect = {c.width, c.height, 0};
        DisplayAspectDialog dialog(bench.context, nullptr);
        EXPECT_EQ(dialog.ControlAs<QLineEdit>(1402)->text(), QString::fromUtf8(c.shownWidth));
        EXPECT_EQ(dialog.ControlAs<QLineEdit>(1403)->text(), QString::fromUtf8(c.shownHeight));
        // OK on an untouched dialog must end with 2 and leave the record bit for bit as it was;
        // this only holds if the shown comma text parses back to the same float.
        dialog.PressButton(1);
        EXPECT_EQ(dialog.result(), 2) << c.shownWidth;
        EXPECT_TRUE(SameBits(bench.aspect.width, c.width)) << c.shownWidth;
        EXPECT_TRUE(SameBits(bench.aspect.height, c.height)) << c.shownHeight;
        // Because nothing changed, no display-aspect file may be written.
        EXPECT_FALSE(std::filesystem::exists(bench.context.displayAspectFile)) << c.shownWidth;
    }
}

TEST(CommaSessionDialogs, AspectReadsTheCommaAndThePoint) {
    const CommaSession session;
    ASSERT_TRUE(session.Active());
    struct Case {
        const char* typed;
        float value;
    };
    const Case cases[] = {
        {"1,5", 1.5F}, {"1.5", 1.5F}, {"  2,25", 2.25F}, {"1,6e1", 16.0F}, {"16:9", 16.0F}, {"abc", 0.0F},
    };
    const StringTable strings = BuiltinStringTable();
    for (const Case& c : cases) {
        test::DialogBench bench(strings);
        // The width starts at 4 and every typed value differs from it, so each OK changes the
        // record and the file must be written.
        bench.aspect = {4.0F, 3.0F, 0};
        DisplayAspectDialog dialog(bench.context, nullptr);
        dialog.ControlAs<QLineEdit>(1402)->setText(QString::fromUtf8(c.typed));
        dialog.PressButton(1);
        EXPECT_EQ(bench.aspect.width, c.value) << c.typed;
        DisplayAspectRecord file{};
        ASSERT_EQ(ReadDisplayAspectRecord(bench.context.displayAspectFile, file), FileResult::Ok) << c.typed;
        EXPECT_EQ(file.width, c.value) << c.typed;
    }
}

TEST(CommaSessionDialogs, EveryDialogLeftAsItIsKeepsItsRecords) {
    const CommaSession session;
    ASSERT_TRUE(session.Active());
    const StringTable strings = BuiltinStringTable();
    for (const test::DialogMaker& maker : test::EveryDialog()) {
        test::DialogBench bench(strings);
        bench.aspect = {1.33F, 0.75F, 0};
        // Nonzero values for these fields let a dialog that resets them to defaults on OK be
        // caught.
        bench.options.findGainLevel = bench.options.alignGainLevel = 2;
        bench.options.skipAlignIfGood = 1;
        bench.pen = {1, 4, 5, 1250};
        // Snapshots taken before the dialog opens; each record is compared against them after OK.
        const OptionRecord options = bench.options;
        const DisplayAspectRecord aspect = bench.aspect;
        const PenSettings pen = bench.pen;
        const std::unique_ptr<TemplateDialog> dialog = maker.make(bench.context);
        dialog->PressButton(1);
        EXPECT_EQ(std::memcmp(&bench.options, &options, sizeof options), 0) << maker.name;
        EXPECT_TRUE(SameBits(bench.aspect.width, aspect.width)) << maker.name;
        EXPECT_TRUE(SameBits(bench.aspect.height, aspect.height)) << maker.name;
        EXPECT_EQ(bench.aspect.autoDetect, aspect.autoDetect) << maker.name;
        EXPECT_EQ(bench.pen, pen) << maker.name;
        // Some dialogs may write the option file on OK, but if one does, it must hold the
        // unchanged record.
        if (std::filesystem::exists(bench.context.optionFile)) {
            OptionRecord file{};
            ASSERT_EQ(ReadOptionRecord(bench.context.optionFile, file), FileResult::Ok) << maker.name;
            EXPECT_EQ(std::memcmp(&file, &options, sizeof options), 0) << maker.name;
        }
        EXPECT_FALSE(std::filesystem::exists(bench.context.displayAspectFile)) << maker.name;
        EXPECT_FALSE(std::filesystem::exists(bench.context.penFile)) << maker.name;
    }
}

}  // namespace
}  // namespace zp
