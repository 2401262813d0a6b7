/*
 * Turns a navigation URL into a decision: whether to intercept it, and which row of the current
 * page, if any, to show.
 */
#include "stockpile/StockpileLink.h"

#include <limits>

StockpileLink::Decision StockpileLink::decode(const QString& url, qint32 rowCount) {
    Decision decision;
    // A URL that begins with the scheme was not produced by a click on the page: it loads normally.
    if (url.toLower().indexOf(QLatin1String("qvdetail:")) <= 0)
        return decision;
    decision.intercept = true;
    // The text after the last colon, e.g. "12/count"; with rowCount 10 that link is intercepted
    // but names no row.
    const QStringView tail = QStringView(url).mid(url.lastIndexOf(QLatin1Char(':')) + 1);
    const qsizetype slash = tail.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return decision;
    const qint32 row = leadingNumber(tail.left(slash));
    if (row >= 1 && row <= rowCount)
        decision.row = row;
    return decision;
}

qint32 StockpileLink::leadingNumber(QStringView text) {
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Checked after each digit, so the 64-bit value never overflows before -1 is returned.
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return -1;
    }
    return static_cast<qint32>(value);
}
