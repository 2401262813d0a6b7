#pragma once

#include "review/StockpileReview.h"
#include "store/AppFolder.h"

#include <QDate>
#include <QString>

// The review's sections as text for the outside: CSV files, the screen's page and the printed report.
class ReviewExport {
public:
    // Header line and rows, every value quoted and guarded against formulas as the stockpile CSV
    // is, CR LF after every line.
    static QString csvText(const ReviewTable& table);
    // Writes Data\<csvFileName> whole (Windows-31J) and returns its path. Throws FileError; the
    // file is then left as it was.
    static QString writeCsv(const AppFolder& folder, StockpileReview::Section section,
                            const ReviewTable& table);

    // One section as the screen shows it; long sections come in row groups.
    static QString pageHtml(const ReviewTable& table);
    // Every section one after the other, for printing.
    static QString reportHtml(const QVector<ReviewTable>& tables, const QString& pharmacy,
                              const QDate& today);
};
