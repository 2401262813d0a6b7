#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The cells of a list file as text, sheet by sheet: an .xlsx workbook (every worksheet) or a CSV
// file (one sheet). Row i of a sheet is the file's row i + 1, so messages can name the row a
// spreadsheet program shows.
class TableFile {
public:
    struct Sheet {
        QString name;              // the worksheet's name; empty for CSV
        QVector<QStringList> rows; // cells from column A / the first field on
    };

    // By the file's suffix: ".xlsx" is a workbook, anything else CSV. Throws PriceListError.
    static QVector<Sheet> read(const QString& path);
};
