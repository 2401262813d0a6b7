#pragma once

#include "store/DatabaseWriter.h"

#include <QList>
#include <QString>
#include <array>

// The files that make up one edition of the data and where each lives in the application folder.
// A replacement stages them under the same names. Whatever writes, replaces or reads a whole data
// set names its files through here, so that a renamed or added file changes in one place.
namespace DataSetLayout {

enum class File {
    Database,        // Data\data1.txt, every line scrambled
    IndexO,          // Data\data1o.txt: the database ordered by key O
    IndexN,          // Data\data1n.txt: by key N
    IndexH,          // Data\data1h.txt: by key H
    DocumentTable,   // Data\data2.txt
    News,            // HTML\Topic.html
    DocumentList,    // Data\Update.txt, the server's list of documents (the online update only)
    Edition,         // Data\Edition.txt
    PreviousEdition, // Data\PreviousEdition.txt
};

// The name in its folder and in a staging folder: "data1.txt", "Topic.html".
QString fileName(File file);
// The folder of the application folder that holds it: "Data", "HTML".
QString folderName(File file);
// Relative to the application folder as AppFolder::path takes it: "\Data\data1.txt".
QString folderPath(File file);
// Relative with "/" as a built folder lists it: "Data/data1.txt".
QString relativePath(File file);

struct IndexFile {
    DatabaseWriter::Index index;
    File file;
};
// The index files in the order they are built: each ordering starts from the order the one
// before left, so O, N, H is part of what the files hold.
const std::array<IndexFile, 3>& indexOrder();
File indexFile(DatabaseWriter::Index index);

// The files a new edition replaces together, in the order the journal puts them in place: the
// database last. withDocumentList: the online update, which also brings Update.txt.
QList<File> replacedFiles(bool withDocumentList);

} // namespace DataSetLayout
