#pragma once

#include "store/AppError.h"

#include <QString>

// Input the data tool cannot use, or output it cannot write. The message names the file and,
// where the fault sits in a table, its row and column, so that whoever prepared the list can
// find the cell.
class PriceListError : public AppError {
public:
    explicit PriceListError(const QString& message);
    // "<file> <row> 行目 列「<column>」: <detail>"; row 0 and an empty column are left out.
    PriceListError(const QString& file, int row, const QString& column, const QString& detail);

    // The whole text, as the tool prints it.
    const QString& message() const { return detail(); }
};
