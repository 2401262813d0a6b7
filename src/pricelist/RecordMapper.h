#pragma once

#include "pricelist/PriceItem.h"

#include <QDate>
#include <QStringList>
#include <QVector>

class CategoryTable;
class GenericInfo;
class NameReader;

// The price list as the database's records (37 columns, line 0 the column titles) and the
// document table (one line per ingredient group, no documents).
class RecordMapper {
public:
    struct Output {
        QStringList databaseLines; // plain, line 0 first
        QStringList documentLines;
        int records = 0;
        int expired = 0; // records flagged "0": past their transitional expiry on the edition date
    };

    // Records in code order. A brand name that the list repeats within one ingredient group (one
    // name for several strengths or makers) gets its content, then its strength, then its
    // maker added, so each preparation keeps a key of its own for the stockpile.
    static Output map(const QVector<PriceItem>& items, const GenericInfo& genericInfo,
                      const CategoryTable& categories, const NameReader& reader, const QDate& edition);

    static QString titleLine();
};
