#pragma once

#include <QString>
#include <stdexcept>

// Input the data tool cannot use, or output it cannot write. The message names the file and,
// where the fault sits in a table, its row and column, so that whoever prepared the list can
// find the cell.
class PriceListError : public std::runtime_error {
public:
    explicit PriceListError(const QString& message);
    // "<file> <row> 行目 列「<column>」: <detail>"; row 0 and an empty column are left out.
    PriceListError(const QString& file, int row, const QString& column, const QString& detail);

    const QString& message() const { return m_message; }

private:
    QString m_message;
};
