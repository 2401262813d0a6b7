#pragma once

#include "pricelist/PriceItem.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Reads the price list from one or several files (one workbook per route of administration, or
// one CSV of all) and checks it before anything is built from it.
class PriceList {
public:
    // Throws PriceListError listing every fault found (file, row, column and what is wrong):
    // a missing column, a code that is no 12-character code or occurs twice, a price that is
    // not a number, an empty name.
    static QVector<PriceItem> read(const QStringList& files);

    // "1,234.5" and full-width digits read as "1234.5"; ok false for anything that is no
    // non-negative decimal number.
    static QString normalizedNumber(const QString& text, bool* ok);
    // Full-width letters and digits as ASCII, upper case.
    static QString normalizedCode(const QString& text);
    // Whether a code has the shape of a price-list code: 12 letters and digits, the first three
    // (the therapeutic category) digits.
    static bool isCode(const QString& code);
    // A code (one that isCode()) as a number, distinct for distinct codes: cheap to hash.
    static quint64 codeKey(const QString& code);
};
