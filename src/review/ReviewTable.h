#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One section of the stockpile review as every output shows it: the screen, the printed report and
// the CSV file take the same cells.
struct ReviewTable {
    QString title;
    QString note;      // shown above the rows (may be empty)
    QString emptyText; // shown instead of rows when there are none
    QStringList columns;
    QVector<QStringList> rows;
};
