#pragma once

#include "store/AppFolder.h"
#include "store/ServerTree.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The server's list of documents (Update.txt) and the choice of the documents to fetch: those
// missing locally or older than the server's copy.
class DocumentList {
public:
    struct Document {
        QString docPath;   // column 0: the tree's document folder + "/" + name, fetched from UpdateBaseUrl +
                           // docPath
        QString localPath; // the file in the PDF folder
    };
    struct Selection {
        QList<Document> toFetch;
        // Lines whose name cannot be a file of the PDF folder (it leaves the folder, is too long
        // for the file system, or names a folder); skipped, never fetched. The reasons, in
        // Japanese, in the same order.
        QStringList refused;
        QStringList refusedReasons;
    };

    // Throws UpdateError for a listed document without a readable date-time.
    static Selection select(const QByteArray& updateTxt, const ServerTree& tree, const AppFolder& folder);

    // The server's date-time text: "yyyy/MM/dd HH:mm:ss" and its "-" form, one-digit month, day
    // and hour, seconds optional, a date alone (midnight), ISO 8601 with "T" and an optional
    // offset, or an HTTP date. Local time unless the text carries its own offset.
    static std::optional<QDateTime> parseDateTime(const QString& text);
};
