#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// A comma-separated table whose first line names the columns. Fields may be enclosed in double
// quotes; inside quotes a comma or a line end is part of the field and a doubled quote is one
// quote. A row with fewer fields than the header reads the missing ones as empty text.
class CsvTable {
public:
    static CsvTable parse(QStringView text);
    // Reads a Windows-31J file. Throws FileError when it is missing or unreadable.
    static CsvTable readFile(const QString& path);

    const QStringList& columns() const { return m_columns; }
    qsizetype rowCount() const { return m_rows.size(); }
    // -1 when the header has no such name (exact, case-sensitive).
    qsizetype columnIndex(const QString& name) const { return m_columns.indexOf(name); }
    // The fields of a row as they stand in the file (possibly fewer or more than the header).
    const QStringList& row(qsizetype r) const { return m_rows[r]; }
    // Empty text for a missing field or an unknown column name.
    QString value(qsizetype r, const QString& column) const;
    QString value(qsizetype r, qsizetype column) const;

private:
    QStringList m_columns;
    QVector<QStringList> m_rows;
};
