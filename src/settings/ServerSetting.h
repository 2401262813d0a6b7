#pragma once

#include "store/AppFolder.h"

#include <QString>

// The update server setting (Data\UpdateServer.txt) as the registration screen edits it: checked
// before it is saved, so that the update never starts from an address it cannot use.
class ServerSetting {
public:
    // Typed input is judged, not failed: the verdict is a value the window shows, not an AppError.
    struct Checked {
        bool ok = false;
        QString line;    // what is written: the address in the form the update reads
        QString problem; // why it cannot be saved (Japanese), when !ok
    };

    // An http or https URL, or a local folder (a path or a file URL), whose path ends in
    // "bookdata/tansy/"; a folder must exist. Text without a scheme is an https address.
    static Checked check(const QString& text);

    // The first line of the setting file; empty when there is none.
    static QString load(const AppFolder& folder);
    // Writes the checked line as the file's only line. Throws FileError.
    static void save(const AppFolder& folder, const Checked& checked);
};
