#pragma once

#include "store/AppFolder.h"

#include <QList>
#include <QString>

// The staging folder of the update (Data\.update-staging) and the replacement of the live files.
//
// Everything new is written into the staging folder first. Replacing then works in three moves:
// every staged file is flushed to disk, the list of (staged file, live file, size, SHA-256) is
// written to the journal in one atomic step (the point of no return), and the staged files are
// renamed over the live ones, each rename atomic on its own. A crash before the journal leaves the
// previous files untouched (the staging folder is thrown away later); a crash after it is
// completed by recover(), which renames whatever is still staged before anything reads the data.
// A staged file that is gone counts as moved only when its live file holds exactly its bytes.
class UpdateJournal {
public:
    struct Entry {
        QString staged; // file name inside the staging folder
        QString live;   // absolute path of the file it replaces
        // A document that cannot be replaced (open in a viewer, say) keeps its old copy; the
        // database files are never left behind.
        bool optional = false;
    };

    // What recover() found; false when an interrupted replacement could not be finished.
    struct Recovery {
        bool ok = true;
        QString failure; // Japanese: what could not be done, naming the file
        // On failure: some live files had already been replaced (the data is part old, part
        // new); otherwise the previous data is still whole.
        bool replacedAny = false;
        explicit operator bool() const { return ok; }
    };

    explicit UpdateJournal(const AppFolder& folder);

    QString stagingDir() const;
    QString stagedPath(const QString& name) const;
    QString journalPath() const;

    // Completes or discards what an earlier update left, then creates an empty staging folder.
    // Throws UpdateError.
    void begin();
    // Throws the staged files away; the live files stay as they are.
    void discard();
    // Replaces the live files by the staged ones, as described above, and returns the optional
    // files left as they were. Throws UpdateError when the journal cannot be written (nothing
    // replaced) or a required file cannot be put in place (recover() finishes it later).
    QStringList commit(const QList<Entry>& entries);

    // The two halves of commit(), apart for tests that stop between them. replay() checks every
    // staged file against its size and SHA-256 in the journal before the first rename.
    void writeJournal(const QList<Entry>& entries);
    QStringList replay();
    // After replay() failed: whether it, or an interrupted run before it, had replaced any file.
    bool replacedAny() const { return m_replacedAny; }

    // At start-up and before an update: finishes a commit that a crash interrupted, or drops a
    // staging folder that never got its journal. Fails when a required file cannot be put in
    // place; the journal then stays for the next attempt.
    static Recovery recover(const AppFolder& folder);

private:
    AppFolder m_folder;
    bool m_replacedAny = false;
};
