/*
 * Builds the located message from the file, then the row and the column only when given, then the
 * detail, and passes that text on to the plain constructor.
 */
#include "pricelist/PriceListError.h"

namespace {

QString located(const QString& file, int row, const QString& column, const QString& detail) {
    QString where = file;
    if (row > 0)
        where += QStringLiteral(" %1 行目").arg(row);
    if (!column.isEmpty())
        where += QStringLiteral(" 列「%1」").arg(column);
    return where + QStringLiteral(": ") + detail;
}

} // namespace

PriceListError::PriceListError(const QString& message) : AppError(message) {}

PriceListError::PriceListError(const QString& file, int row, const QString& column, const QString& detail)
    : PriceListError(located(file, row, column, detail)) {}
