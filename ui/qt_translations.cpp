/*
 * Maps a language pack's code to a Qt locale name through the language table, then installs Qt's
 * own "qtbase" translation for that locale. InstallQtTranslations needs a non-empty name from
 * LocaleNameOfLanguageCode and an existing application object, because that object becomes the
 * translator's parent.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "text/language_ids.h"

namespace zp {

QString LocaleNameOfLanguageCode(const std::string& code) {
    const LanguageRow* neutral = nullptr;
    for (const LanguageRow& row : LanguageTable()) {
        // A matching row with a territory is returned at once; a matching row without one is kept
        // only as a fallback, and only the first such row. If a code is listed first without a
        // territory and later with "DE", "de_DE" wins.
        if (code != row.code) continue;
        if (row.territory[0] != '\0') {
            return QString::fromLatin1(row.language) + QLatin1Char('_') + QString::fromLatin1(row.territory);
        }
        if (neutral == nullptr) neutral = &row;
    }
    return neutral != nullptr ? QString::fromLatin1(neutral->language) : QString();
}

QTranslator* InstallQtTranslations(const std::string& code, const QString& folder) {
    const QString locale = LocaleNameOfLanguageCode(code);
    // Both refusals happen before anything is allocated, so nothing needs freeing.
    if (locale.isEmpty() || QCoreApplication::instance() == nullptr) return nullptr;
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // Owned by the application, so it lives exactly as long as the texts it translates.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qtbase_de_DE" is tried, then "qtbase_de".
    if (!translator->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"), where)) {
        // The translator was never installed, so it is deleted here instead of staying attached to
        // the application unused.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace zp
