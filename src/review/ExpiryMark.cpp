/*
 * Finds a preparation's transitional last day of use in its approval text, classes that day
 * against today, and renders the approval cell with a red warning mark that shows only the date.
 * dateOf feeds both stateOf, which the review lists call with today, and cellHtml, which never
 * looks at today.
 */
#include "review/ExpiryMark.h"

#include "app/CellText.h"
#include "app/PageText.h"
#include "store/EditionSummary.h"
#include "store/ExpiryDate.h"

QDate ExpiryMark::dateOf(QStringView approvalInfo) {
    const QString words = EditionSummary::expiryOf(approvalInfo);
    return words.isEmpty() ? QDate() : ExpiryDate::parse(words);
}

// The last day itself is still usable. With today 2025-01-15 and months 6, an expiry of 2025-01-15
// or 2025-07-15 (the limit from addMonths) is Soon, and 2025-07-16 is Later.
ExpiryMark::State ExpiryMark::stateOf(const QDate& expiry, const QDate& today, int months) {
    if (!expiry.isValid() || !today.isValid())
        return State::None;
    if (today > expiry)
        return State::Expired;
    return expiry <= today.addMonths(months) ? State::Soon : State::Later;
}

QString ExpiryMark::stateText(State state, int months) {
    switch (state) {
    case State::Expired:
        return QStringLiteral("期限切れ");
    case State::Soon:
        return QStringLiteral("%1か月以内").arg(months);
    case State::Later:
        return QStringLiteral("%1か月より先").arg(months);
    case State::None:
        break;
    }
    return QString();
}

QString ExpiryMark::dateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QString ExpiryMark::cellHtml(QStringView approvalInfo, int lineWidth) {
    if (approvalInfo.isEmpty())
        return QStringLiteral("&nbsp;");
    const QDate expiry = dateOf(approvalInfo);
    QString text;
    if (lineWidth > 0)
        CellText::appendKeepingNumbers(text, approvalInfo, lineWidth);
    else
        text = PageText::escape(approvalInfo);
    // A column whose expiry cannot be read gets its text with no mark.
    if (!expiry.isValid())
        return text;
    // the date on a line of its own, unbroken, fits the lists' narrow approval column
    return QStringLiteral("<span class=\"expiry-mark\" style=\"color:#C00000;font-weight:bold;font-size:10px;"
                          "white-space:nowrap\" title=\"経過措置による使用期限\">&#9888;期限<br>") +
           dateText(expiry) + QStringLiteral("</span><br>") + text;
}
