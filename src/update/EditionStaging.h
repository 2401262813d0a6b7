#pragma once

#include "store/AppFolder.h"
#include "store/RecordFile.h"
#include "store/TickMigration.h"
#include "update/UpdateJournal.h"

#include <QDate>
#include <QList>
#include <memory>

// What a new data set brings besides its database files: the selection moved to the new keys, the
// stockpile CSV made from it, the summary of the edition it replaces and the new edition's date.
// All of it is written into the staging folder and replaced in the same journal as the database,
// so the selection and the database never belong to different editions.
class EditionStaging {
public:
    struct Staged {
        QList<UpdateJournal::Entry> entries;
        TickMigration::Result ticks;
    };

    // newDatabase: the staged data1.txt, decoded. newEdition: invalid when not known. Throws
    // UpdateError when the selection cannot be read or a staged file cannot be written.
    static Staged stage(const AppFolder& folder, const UpdateJournal& journal,
                        const std::shared_ptr<const RecordSet>& newDatabase, const QDate& newEdition);
};
