// Qt's own texts (standard buttons, the edit fields' context menus, ...) in the language of the
// program's language pack, from the system's Qt translations (Debian: qt6-translations-l10n)
// when they are installed.
#pragma once

#include <QString>
#include <string>

class QTranslator;

namespace zp {

// The locale name ("de_DE") of a language pack's three-letter code ("DEU"); empty when the
// code names no language (as "DEF" does).
QString LocaleNameOfLanguageCode(const std::string& code);

// Loads and installs Qt's translation for the language of the pack code, looked for in
// `folder` (empty: Qt's own translations folder). The installed translator belongs to the
// application; null when there is none, and Qt then stays in English. Call once, after the
// QApplication exists.
QTranslator* InstallQtTranslations(const std::string& code, const QString& folder = QString());

}  // namespace zp
