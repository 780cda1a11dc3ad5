// Decimal numbers in dialog edits, written the user's way: the decimal separator of the user's
// locale is shown, and either it or a point is read back. No grouping is ever shown, so a point
// typed in a comma locale is still a decimal point.
#pragma once

#include <QLocale>
#include <QString>
#include <string>
#include <string_view>

namespace zp {

// A number written with a point (as the program's own formatting writes it), shown with the
// locale's decimal separator.
QString ToUserDecimal(std::string_view pointNumber, const QLocale& locale = QLocale());

// The user's text with the locale's decimal separator turned back into a point.
std::string FromUserDecimal(const QString& text, const QLocale& locale = QLocale());

}  // namespace zp
