#pragma once

#include "store/AppFolder.h"
#include "store/TickMigration.h"

#include <QString>
#include <QStringList>

// Which application folder the program works in, and keeping a per-user folder in step with the
// installed defaults.
//
// A folder named on the command line is used as it is. Otherwise the program works beside its
// executable when that folder holds Data and can be written (a build, a portable copy). An
// installed program cannot write there: each user then works in $XDG_DATA_HOME/tansy, created
// from the installed read-only defaults on first start and refreshed from them after an upgrade.
class AppFolderChoice {
public:
    struct Places {
        QString explicitFolder; // --app-folder; empty when not given
        QString executableFolder;
        bool executableFolderWritable = false;
        QString installedDefaults; // the shipped folder of an installed program
        QString userFolder;        // $XDG_DATA_HOME/tansy
    };
    struct Choice {
        QString folder;
        // The folder to create or refresh `folder` from; empty when `folder` is used as it is.
        QString defaults;
        bool operator==(const Choice& o) const { return folder == o.folder && defaults == o.defaults; }
    };

    static Places standardPlaces(const QString& explicitFolder);
    static Choice choose(const Places& places);

    // Brings `folder` in step with `defaults` and returns the relative paths it wrote. Missing
    // files are copied. Templates, news page and documents are replaced where the user's copy is
    // older than the shipped one. The database files go together: when any of them is missing or
    // older, all are replaced, so an online update newer than the package is kept whole. The
    // user's own files (selection, pharmacy, CSV, update server) are only ever created, never
    // replaced. Every copy keeps the shipped file's time. When the database is replaced, the
    // selection's ticks follow their preparations to the shipped keys first (what moved goes to
    // `ticks`). Throws FileError.
    static QStringList refresh(const QString& defaults, const QString& folder,
                               TickMigration::Result* ticks = nullptr);

    // standardPlaces(), choose() and refresh() together. Throws FileError.
    static AppFolder resolve(const QString& explicitFolder, TickMigration::Result* ticks = nullptr);

    // Data files the user owns, relative to the application folder.
    static bool isUserFile(const QString& relative);
};
