#pragma once

#include "review/ReviewTable.h"
#include "store/EditionSummary.h"

#include <QDate>
#include <QVector>
#include <memory>
#include <optional>

class DataStore;

// What the stockpile can tell the pharmacy at a new edition, in four sections: transitional expiry,
// the special charge of long-listed originators, cheaper generics of the same form and strength,
// and what changed since the previous edition.
class StockpileReview {
public:
    enum Section { Expiry = 0, Surcharge, Generics, EditionChanges, SectionCount };

    struct Options {
        QDate today;
        int months = 6;                     // "soon" for an expiry within this many months
        qint64 unitsPerDayHundredths = 100; // the surcharge estimate's prescription
        int days = 30;
    };

    // What the previous edition held, from Data\PreviousEdition.txt.
    struct Previous {
        std::optional<EditionSummary> summary; // none when the folder has no such file
        QString failure;                       // set when the file is there but cannot be used
    };
    static Previous readPrevious(const DataStore& store);

    // The four sections, in Section order, for the selection text (the lines of Checked.txt) on
    // the store's database. Throws FileError when the database cannot be read.
    static QVector<ReviewTable> build(DataStore& store, const QString& checkedList, const Previous& previous,
                                      const Options& options);

    // The same, kept by the store: opened again on the same database, selection, settings and
    // previous edition file, the review is not built anew. The previous edition is read here.
    static std::shared_ptr<const QVector<ReviewTable>> review(DataStore& store, const QString& checkedList,
                                                              const Options& options);

    static QString sectionTitle(Section section);
    // The file each section's CSV export writes, under Data.
    static QString csvFileName(Section section);
};
