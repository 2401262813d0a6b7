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

    // Records in code order. A group is a category and a molecule (DrugNaming::moleculeOf); it
    // shows the 成分名 of its 先発品 (else 準先発品, else of most of its preparations), and each
    // record keeps its own 成分名 and older name beside. A brand name the list repeats within one
    // group gets its strength added (DrugNaming::distinctBrand), then its maker, then its code, so
    // each preparation keeps a key of its own for the stockpile.
    static Output map(const QVector<PriceItem>& items, const GenericInfo& genericInfo,
                      const CategoryTable& categories, const NameReader& reader, const QDate& edition);

    static QString titleLine();
};
