/*
 * Both directions swap only the decimal separator: "1.5" shows as "1,5" in a comma locale, and
 * either "1,5" or "1.5" reads back as "1.5".
 */
#include "ui/decimal_text.h"

namespace zp {

QString ToUserDecimal(std::string_view pointNumber, const QLocale& locale) {
    QString text = QString::fromLatin1(pointNumber.data(), static_cast<qsizetype>(pointNumber.size()));
    return text.replace(QLatin1Char('.'), locale.decimalPoint());
}

std::string FromUserDecimal(const QString& text, const QLocale& locale) {
    QString point = text;
    const QString separator = locale.decimalPoint();
    // Skipped when the locale already uses a point.
    if (separator != QLatin1String(".")) point.replace(separator, QStringLiteral("."));
    return point.toStdString();
}

}  // namespace zp
