#pragma once

#include "print/ReportData.h"
#include "store/RecordFile.h"

#include <QDate>
#include <QString>

class PharmacyDetails;

// The whole stockpile as one continuous report: every stockpiled preparation in database order,
// each ingredient group a heading in the flow above its rows, with the totals and the print date.
class StockpileReport {
public:
    // category empty: every category; otherwise only the groups of that category number. The
    // rows are those of the print file (PrintFile::rowsOf), the price difference within a group.
    // An empty report when nothing is stockpiled.
    static ReportData build(const RecordSet& database, const QString& checkedList,
                            const PharmacyDetails& pharmacy, const QDate& printDate,
                            const QString& category = QString());

    // "1,612品目（1,078成分）": counts are never 〜つ beyond nine.
    static QString countText(qsizetype preparations, qsizetype groups);
};
