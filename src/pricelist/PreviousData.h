#pragma once

#include <QHash>
#include <QString>

// The preparations of an earlier database, by price-list code (column 2) with their unit prices:
// what the news page compares a new edition with.
class PreviousData {
public:
    // folder: an application folder, its Data folder, or a published data directory (plain
    // data1.txt). Throws PriceListError when there is no readable data1.txt.
    static QHash<QString, QString> load(const QString& folder);
};
