#pragma once

#include "store/DatabaseWriter.h"

#include <QString>
#include <QStringView>
#include <QVector>

// The cells of a list file as text, sheet by sheet: an .xlsx workbook (every worksheet) or a CSV
// file (one sheet). Row i of a sheet is the file's row i + 1, so messages can name the row a
// spreadsheet program shows.
class TableFile {
public:
    // A sheet keeps every cell's text in one buffer and each cell as a place in it: a list of
    // tens of thousands of cells costs a few allocations, not one per cell.
    struct Sheet {
        struct Cell { // a list's text stays far below 2^31 characters (the readers check)
            qint32 begin = 0;
            qint32 size = 0;
        };
        QString name;                      // the worksheet's name; empty for CSV
        QString text;                      // the cells' texts
        QVector<Cell> cells;               // row by row, from column A / the first field on
        QVector<qsizetype> rowStart = {0}; // row r is cells[rowStart[r], rowStart[r + 1])

        qsizetype rowCount() const { return rowStart.size() - 1; }
        qsizetype cellCount(qsizetype row) const { return rowStart[row + 1] - rowStart[row]; }
        // Empty for a column the row does not reach.
        QStringView cell(qsizetype row, qsizetype column) const {
            if (column < 0 || column >= cellCount(row))
                return QStringView();
            const Cell& c = cells[rowStart[row] + column];
            return QStringView(text.constData() + c.begin, c.size);
        }

        // Building, row by row: a cell whose text already stands in text, a cell with its text
        // appended, or column's text (empty cells fill the gap; a column set twice keeps the
        // last text); then the row's end.
        void addCell(qsizetype begin, qsizetype size) {
            cells.append(Cell{static_cast<qint32>(begin), static_cast<qint32>(size)});
        }
        void addCell(QStringView value);
        void setCell(qsizetype column, QStringView value);
        void endRow() { rowStart.append(cells.size()); }
    };

    // What a list file may hold. A price list is a few MB of some 20,000 rows of a few dozen
    // columns; the bounds leave room for growth while keeping a hostile file from taking all
    // memory. Rows and columns are a spreadsheet's own; a cell holds no more than a line of the
    // database can (DatabaseWriter::kMaxLineBytes).
    static constexpr qint64 kMaxFileBytes = qint64(64)
                                            << 20; // a CSV file, or one part of a workbook unpacked
    static constexpr qsizetype kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;
    static constexpr qsizetype kMaxCells = 4000000;
    static constexpr qsizetype kMaxCellChars = DatabaseWriter::kMaxLineBytes;
    static constexpr qsizetype kMaxLineChars = qsizetype(1) << 20; // one line of a CSV file
    // The most characters a sheet's text may hold.
    static constexpr qsizetype kMaxText = kMaxFileBytes;

    // A column as a spreadsheet names it: 0 -> "A", 26 -> "AA".
    static QString columnName(qsizetype index);
    // "1,048,576": numbers in messages.
    static QString number(qint64 n);

    // By the file's suffix: ".xlsx" is a workbook, anything else CSV. Throws PriceListError.
    static QVector<Sheet> read(const QString& path);
};
