#pragma once

#include "pricelist/TableFile.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A list file whose header row is found by its column names, wherever it stands (title lines
// above it are skipped) and in whatever order its columns come. Header texts match without regard
// to spaces and line breaks inside a cell, whole or by their first line (a name with an example
// below it). A column whose header cell is empty is known by its place and content when it can
// only be one mark column; any other column without a header that holds data is an error. Sheets
// of a workbook without the header (notes, a cover sheet) are passed over; the data rows of every
// sheet that has it are read, empty rows left out.
class ListTable {
public:
    struct Column {
        QString name;
        QStringList aliases;
        bool required = true;
        // For a column the publisher leaves without a header: the only texts it holds ("局").
        QStringList marks = {};
    };
    struct Row {
        int sheet = 0;  // index into sheets()
        int number = 0; // the row's number in the file, from 1
    };

    // Throws PriceListError naming the missing columns when no sheet has a header row with all
    // required columns, or when the file cannot be read.
    ListTable(const QString& path, const QVector<Column>& columns);

    const QString& path() const { return m_path; }
    const QVector<Row>& rows() const { return m_rows; }
    // Whether the file has the column (always true for a required one).
    bool has(int column) const;
    // Cell text with TAB and line breaks turned into spaces and the ends trimmed.
    QString value(const Row& row, int column) const { return view(row, column).toString(); }
    // The same, as a view into the table (valid while the table lives).
    QStringView view(const Row& row, int column) const;
    // The file, and the sheet where a workbook has names for them: what an error message names.
    const QString& where(const Row& row) const { return m_where[row.sheet]; }
    const QString& columnName(int column) const { return m_columns[column].name; }
    // The worksheet names (empty for CSV).
    const QStringList& sheets() const { return m_sheetNames; }

    static QString normalizedHeader(const QString& text);
    // "A" for the first column, "AA" for the 27th: how a spreadsheet program names it.
    static QString columnLetters(qsizetype column);

private:
    QString m_path;
    QVector<Column> m_columns;
    QStringList m_sheetNames;
    QStringList m_where;                // per sheet: what where() names
    QVector<TableFile::Sheet> m_sheets; // the sheets with a header row
    QVector<QVector<int>> m_maps;       // per sheet: column -> cell index, -1 when absent
    QVector<Row> m_rows;
};
