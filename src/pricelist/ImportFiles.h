#pragma once

#include "pricelist/DataBuilder.h"

#include <QStringList>

// The ministry's files as a user hands them over (picked or dropped, files or folders holding
// them), sorted into the builder's inputs: the generic-information list is told apart from the
// price-list workbooks by its header, whatever the files are called.
class ImportFiles {
public:
    // Folders give their .xlsx and .csv files (not those of subfolders). Throws PriceListError when
    // no price list is among them or more than one generic-information list is.
    static DataBuilder::Options sort(const QStringList& paths);
    // Whether the file has the generic-information list's header.
    static bool isGenericInfo(const QString& path);
};
