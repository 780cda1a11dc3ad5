// The parts of the interface outside the dialog templates in the language in use: the pen-screen
// choice and Qt's own texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTranslator>

#include "text/string_table.h"
#include "ui/pen_screen_dialog.h"
#include "ui/qt_translations.h"

namespace zp {
namespace {

// Builds the dialog from a copy of the built-in table with three ids replaced, then reads the
// question label, the OK and Cancel buttons and the title. A second dialog from the untouched
// table shows the English defaults, so the texts follow the table passed in.
TEST(PenScreenDialogLanguage, QuestionAndButtonsComeFromTheStrings) {
    StringTable german = BuiltinStringTable();
    // As the checks below show, id 21310 is the question, and 9001 and 9002 are the OK and Cancel
    // labels.
    german.Set(21310, "Welchen Bildschirm zeigt der Projektor?");
    german.Set(9001, "Übernehmen");
    german.Set(9002, "Abbrechen");
    // A single monitor, whose name is also passed as the current pen screen.
    const MonitorList monitors = {{"HDMI-1", {0, 0, 1024, 768}, true}};
    PenScreenDialog dialog(monitors, "HDMI-1", QStringLiteral("ZorvanePen"), nullptr, german);
    const auto* question = dialog.findChild<QLabel*>(QStringLiteral("question"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Welchen Bildschirm zeigt der Projektor?"));
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Übernehmen"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ZorvanePen"));

    // The built-in table reads English.
    PenScreenDialog english(monitors, "HDMI-1", QStringLiteral("ZorvanePen"), nullptr, BuiltinStringTable());
    EXPECT_EQ(english.findChild<QLabel*>(QStringLiteral("question"))->text(),
              QStringLiteral("Which monitor does the projector show? The pen works on that screen."));
    EXPECT_EQ(english.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
              QStringLiteral("Cancel"));
}

// Each three-letter code maps to a Qt locale name. "DEF" and the empty code both map to the empty
// string.
TEST(QtTranslations, LanguageCodesNameTheirLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"DEU", "de_DE"}, {"FRA", "fr_FR"}, {"CHS", "zh_CN"}, {"CHT", "zh_TW"},
        {"PTB", "pt_BR"}, {"ESN", "es_ES"}, {"DEF", ""},      {"", ""},
    };
    // The code streamed after the check names the failing case.
    for (const auto& [code, locale] : cases) {
        EXPECT_EQ(LocaleNameOfLanguageCode(code), QString::fromLatin1(locale)) << code;
    }
}

// Relies on Qt's installed catalogues: without the German qtbase file the test is skipped rather
// than failed.
TEST(QtTranslations, QtsOwnTextsFollowThePacksLanguage) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_de.qm"))) {
        GTEST_SKIP() << "Qt's translations are not installed (Debian package qt6-translations-l10n)";
    }
    EXPECT_EQ(InstallQtTranslations("DEF"), nullptr);  // no language: Qt stays English
    // The caller owns the returned translator. The test removes it from the application and
    // deletes it, so later tests see English again.
    QTranslator* german = InstallQtTranslations("DEU");
    ASSERT_NE(german, nullptr);
    // Qt's German catalogue: the standard buttons and the edit fields' menus.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Kopieren"));
    // A button box built after the install already shows the translated label.
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    // The translator is removed before it is deleted, so the application no longer holds it. The
    // last check proves the removal took effect.
    QCoreApplication::removeTranslator(german);
    delete german;
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace zp
