#pragma once

#include "store/RecordFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Keeps the stockpile selection on its preparations when a new data set replaces the old one.
// A line of Checked.txt whose key the new database no longer holds is looked up in the old
// database; the price-list code (column 2) of the preparations it named leads to their keys in the
// new one. Lines that lead nowhere stay as they are: nothing the user registered is deleted.
class TickMigration {
public:
    static constexpr int kCodeColumn = 2;

    struct Result {
        QByteArray bytes; // the selection file to write; the input's bytes when nothing moved
        int moved = 0;    // lines put on a new key
        // "category/generic/brand" of lines kept because their preparation was in the old edition
        // and is in no longer
        QStringList left;
        // "brand (expiry)" of stockpiled preparations whose transitional expiry is new in this edition
        QStringList expiring;
        bool changed() const { return moved > 0; }
        // Nothing worth telling the user.
        bool quiet() const { return moved == 0 && left.isEmpty() && expiring.isEmpty(); }
    };

    // Line 0 of both databases holds column titles and is skipped.
    static Result migrate(const QByteArray& selection, const RecordSet& oldDatabase,
                          const RecordSet& newDatabase);

    // The Japanese message shown after the replacement; empty when the result is quiet.
    static QString message(const Result& result);
};
