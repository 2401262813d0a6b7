/*
 * Reads a transitional expiry date from price-list text, first making full-width digits, dot and
 * Latin capitals ASCII so one pattern matches both widths.
 */
#include "store/ExpiryDate.h"

#include <QRegularExpression>

namespace {

int toAsciiDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'０' && u <= u'９')
        return u - u'０';
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    return -1;
}

QString asciiDigits(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const int d = toAsciiDigit(c);
        if (d >= 0)
            out += QChar(u'0' + d);
        else if (c == QChar(u'．'))
            out += QLatin1Char('.');
        else if (c.unicode() >= 0xFF21 && c.unicode() <= 0xFF3A)
            out += QChar(c.unicode() - 0xFEE0);
        else
            out += c;
    }
    return out;
}

} // namespace

QDate ExpiryDate::parse(const QString& text) {
    if (text.isEmpty())
        return QDate();
    const QString s = asciiDigits(text);
    // The era is an initial or a kanji, and the rest of its name is skipped; year, month and day
    // are separated by dots or by 年 and 月.
    static const QRegularExpression dotted(
        QStringLiteral("([RH令平])[A-Za-z和成]*\\s*(\\d{1,2})[.年](\\d{1,2})[.月](\\d{1,2})"));
    const QRegularExpressionMatch m = dotted.match(s);
    if (!m.hasMatch())
        return QDate();
    const QString era = m.captured(1);
    // Year 1 of R or 令 is 2019 and of H or 平 is 1989, so "R8.3.31" gives 2026-03-31 and "H31.3.31"
    // gives 2019-03-31. A month or day out of range gives an invalid date.
    const int base = (era == QLatin1String("R") || era == QStringLiteral("令")) ? 2018 : 1988;
    return QDate(base + m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}
