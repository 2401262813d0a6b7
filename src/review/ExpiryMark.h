#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// The transitional expiry (経過措置) of a preparation: read from its approval column, and the mark
// the lists put beside it so the warning is seen where the pharmacist works.
class ExpiryMark {
public:
    enum class State { None, Expired, Soon, Later };

    // The last day of use; invalid when the column names none or one the program cannot read.
    static QDate dateOf(QStringView approvalInfo);
    // Expired: today is past the last day; Soon: the last day falls within `months` of today.
    static State stateOf(const QDate& expiry, const QDate& today, int months);
    static QString stateText(State state, int months);

    // The approval cell's HTML: the escaped text, preceded by the mark when the preparation has an
    // expiry ("&nbsp;" for an empty column, as every cell). The mark does not depend on today, so
    // a page kept for a session never shows a stale state. With a lineWidth, numbers in the text stay
    // whole within a column that wide (see CellText).
    static QString cellHtml(QStringView approvalInfo, int lineWidth = 0);
    // yyyy/MM/dd, as the lists print dates.
    static QString dateText(const QDate& date);
};
