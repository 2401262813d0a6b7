#pragma once

#include "store/DataSetLayout.h"

#include <QList>
#include <QString>

// One data directory of the tree under UpdateBaseUrl (".../bookdata/tansy/"): "200908/" for a
// pharmacy, "testdir/" for the operation check. It holds the database as plain text, the document
// table, the news page, the integrity list and its signature; the documents lie under its "pdf"
// folder, and the document list is asked of the script update.cgi beside the directories. Paths
// are relative to UpdateBaseUrl, exactly as the update requests them and the integrity list names
// them.
class ServerTree {
public:
    enum class Directory { Normal, OperationCheck };

    explicit ServerTree(Directory directory);
    // Every data directory, the normal one first: what the data tool publishes.
    static QList<ServerTree> all();

    // "200908/" or "testdir/".
    const QString& dir() const { return m_dir; }
    // A file of the data set as the server holds it: "200908/data1.txt", "200908/topic.html".
    // Only the database, the document table and the news page are served.
    QString path(DataSetLayout::File file) const;
    QString integrityListPath() const;
    QString signaturePath() const;
    // "200908/pdf": the prefix of every document the document list names.
    QString documentFolder() const;

    // The script that answers the document list; a folder holds the list under this name.
    static QString documentListScript();
    // "v=kirune&dir=200908/pdf".
    QString documentListQuery() const;
    // "update.cgi?v=kirune&dir=200908/pdf": how the integrity list names the document list.
    QString documentListRequest() const;

private:
    QString m_dir;
};
