// Every dialog in every shipped language, on a real X server: each control's text fits the
// control (measured with the control's own font and style), no two controls overlap, nothing
// leaves the dialog, and the template's geometry is the least each control gets. The German
// dialogs are saved as screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "every_dialog.h"
#include "screenshots.h"
#include "text/language_pack.h"
#include "text/string_table.h"
#include "x_display.h"

namespace zp {
namespace {

struct Language {
    std::string code;
    StringTable strings;
};

// The built-in English and every pack in resources/lang, each over the built-in table.
std::vector<Language> ShippedLanguages() {
    // English always comes first and uses the built-in table unchanged.
    std::vector<Language> languages{{"ENU", BuiltinStringTable()}};
    const char* source = std::getenv("ZP_SOURCE_DIR");
    // Without ZP_SOURCE_DIR only English is returned, and the test then stops at its check for at
    // least two languages.
    if (source == nullptr) return languages;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "resources" / "lang")) {
        if (entry.path().extension() != ".lang") continue;
        const LanguagePack pack = ReadLanguagePack(entry.path());
        // A pack that fails to read is reported but still added, with whatever strings it holds.
        EXPECT_TRUE(pack.ok) << pack.error;
        // The language code is the file stem with its first four characters dropped; a stem
        // shorter than four characters makes substr throw std::out_of_range.
        Language language{entry.path().stem().string().substr(4), BuiltinStringTable()};
        // The pack's strings are laid over the built-in table, so any id the pack lacks keeps its
        // English text.
        for (const auto& [id, text] : pack.strings.Entries()) language.strings.Set(id, text);
        languages.push_back(std::move(language));
    }
    return languages;
}

// Why a control's text does not fit it; empty when it fits.
std::string Misfit(QWidget& widget) {
    const QStyle* style = widget.style();
    const QFontMetrics metrics = widget.fontMetrics();
    const int width = widget.width();
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        // TextShowMnemonic leaves the mnemonic marker out of the measured width, as the button
        // itself draws it.
        const int text = metrics.size(Qt::TextShowMnemonic, button->text()).width();
        // The usable width is the button width minus the style's button margin and a frame on each
        // side; for example a width of 100 with a margin of 6 and a frame of 2 leaves 100 - 6 - 4
        // = 90.
        const int room = width - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) -
                         2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
        if (text > room) return "button text " + std::to_string(text) + " px in " + std::to_string(room);
    } else if (qobject_cast<QCheckBox*>(&widget) != nullptr || qobject_cast<QRadioButton*>(&widget) != nullptr) {
        // For check boxes and radio buttons the size hint already includes the indicator and its
        // spacing, so it is compared to the width directly.
        if (widget.sizeHint().width() > width) {
            return "needs " + std::to_string(widget.sizeHint().width()) + " px in " + std::to_string(width);
        }
    } else if (qobject_cast<QGroupBox*>(&widget) != nullptr) {
        // A group box's minimum size hint is what its title needs; the controls inside it are
        // measured on their own.
        if (widget.minimumSizeHint().width() > width) {
            return "title needs " + std::to_string(widget.minimumSizeHint().width()) + " px in " + std::to_string(width);
        }
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        // A label counts as one line when it is shorter than two line spacings; with a spacing of
        // 15, a height of 28 is one line and a height of 30 is not.
        const bool oneLine = widget.height() < 2 * metrics.lineSpacing();
        if (oneLine && metrics.height() > widget.height()) {
            return "a line is " + std::to_string(metrics.height()) + " px high in " + std::to_string(widget.height());
        }
        // A wrapping label of several lines is checked by the height its text needs at this width;
        // every other label is checked by the width of its text on one line.
        if (label->wordWrap() && !oneLine) {
            if (label->heightForWidth(width) > widget.height()) {
                return "wrapped text needs " + std::to_string(label->heightForWidth(width)) + " px high in " +
                       std::to_string(widget.height());
            }
        } else if (metrics.horizontalAdvance(label->text()) > width) {
            return "text " + std::to_string(metrics.horizontalAdvance(label->text())) + " px in " + std::to_string(width);
        }
    }
    // Widgets of other kinds, such as line edits, are not measured and always pass.
    return {};
}

TEST(DialogLayout, EveryTextFitsInEveryShippedLanguage) {
    // Fonts and styles are only real on an X server, so without one the test is skipped instead of
    // failing.
    if (!test::XDisplayReady()) GTEST_SKIP() << "no Xvfb: the layout is measured on an X server";
    const std::vector<Language> languages = ShippedLanguages();
    ASSERT_GE(languages.size(), 2U) << "no language pack found";
    for (const Language& language : languages) {
        for (const test::DialogMaker& maker : test::EveryDialog()) {
            SCOPED_TRACE(language.code + " " + maker.name);
            test::DialogBench bench(language.strings);
            const std::unique_ptr<TemplateDialog> dialog = maker.make(bench.context);
            dialog->show();
            // The client rectangle starts at the origin because child geometry is relative to the
            // dialog.
            const QRect client(QPoint(0, 0), dialog->size());
            const DialogUnits& units = dialog->Units();
            std::vector<std::pair<int, QRect>> solid;  // controls that must not overlap
            for (const ControlTemplate& control : maker.dialogTemplate.controls) {
                // Controls with id 0 and hidden controls are neither measured nor counted in the
                // overlap check.
                if (control.id == 0 || control.hidden) continue;
                QWidget* widget = dialog->Control(control.id);
                ASSERT_NE(widget, nullptr) << control.id;
                const std::string why = Misfit(*widget);
                EXPECT_TRUE(why.empty()) << "control " << control.id << ": " << why;
                // The template's rectangle is a lower bound: a control may grow past it for longer
                // text, but never shrink below it.
                const QRect least = units.ToPixels(control.x, control.y, control.width, control.height);
                EXPECT_GE(widget->width(), least.width()) << control.id;
                EXPECT_GE(widget->height(), least.height()) << control.id;
                EXPECT_TRUE(client.contains(widget->geometry())) << control.id;
                // Group boxes are left out of the overlap check because they enclose the controls
                // inside them.
                if (control.kind != ControlKind::GroupBox) solid.emplace_back(control.id, widget->geometry());
            }
            // Each pair of solid controls is compared once, and every overlapping pair is
            // reported.
            for (std::size_t i = 0; i < solid.size(); ++i) {
                for (std::size_t j = i + 1; j < solid.size(); ++j) {
                    EXPECT_FALSE(solid[i].second.intersects(solid[j].second))
                        << solid[i].first << " overlaps " << solid[j].first;
                }
            }
            if (language.code == "DEU") {
                test::SaveScreenshot(*dialog, QStringLiteral("dialog_%1_%2_deu")
                                                  .arg(maker.dialogTemplate.id)
                                                  .arg(QString::fromLatin1(maker.name)));
            }
            // Each dialog is hidden before the next one is built in the same language.
            dialog->hide();
        }
    }
}

}  // namespace
}  // namespace zp
