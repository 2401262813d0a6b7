/*
 * Maps each file of a data set to a folder and a name in one switch, and builds every name, path
 * and list other code asks for from that one table. indexOrder ties each DatabaseWriter index to
 * its file in the fixed order O, N, H. indexFile searches that order, and replacedFiles builds its
 * list from it, so an added index file needs only a new entry there.
 */
#include "store/DataSetLayout.h"

#include "store/EditionDate.h"
#include "store/EditionSummary.h"

namespace {

// Plain C strings. The public functions wrap them in QLatin1String, so a name must be Latin-1.
struct Place {
    const char* folder;
    const char* name;
};

Place placeOf(DataSetLayout::File file) {
    using File = DataSetLayout::File;
    switch (file) {
    case File::Database:
        return {"Data", "data1.txt"};
    case File::IndexO:
        return {"Data", "data1o.txt"};
    case File::IndexN:
        return {"Data", "data1n.txt"};
    case File::IndexH:
        return {"Data", "data1h.txt"};
    case File::DocumentTable:
        return {"Data", "data2.txt"};
    case File::News:
        return {"HTML", "Topic.html"};
    case File::DocumentList:
        return {"Data", "Update.txt"};
    case File::Edition:
        return {"Data", EditionDate::kFileName};
    case File::PreviousEdition:
        return {"Data", EditionSummary::kFileName};
    }
    // Every enumerator has a case, so control reaches here only with a value outside the enum. The
    // return gives the function a value on any path the compiler cannot rule out.
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString DataSetLayout::fileName(File file) {
    return QLatin1String(placeOf(file).name);
}

QString DataSetLayout::folderName(File file) {
    return QLatin1String(placeOf(file).folder);
}

QString DataSetLayout::folderPath(File file) {
    const Place place = placeOf(file);
    // A backslash goes before the folder and between folder and name: Database gives
    // "\Data\data1.txt".
    return QLatin1Char('\\') + QLatin1String(place.folder) + QLatin1Char('\\') + QLatin1String(place.name);
}

QString DataSetLayout::relativePath(File file) {
    const Place place = placeOf(file);
    return QLatin1String(place.folder) + QLatin1Char('/') + QLatin1String(place.name);
}

const std::array<DataSetLayout::IndexFile, 3>& DataSetLayout::indexOrder() {
    static constexpr std::array<IndexFile, 3> order = {{
        {DatabaseWriter::Index::O, File::IndexO},
        {DatabaseWriter::Index::N, File::IndexN},
        {DatabaseWriter::Index::H, File::IndexH},
    }};
    return order;
}

DataSetLayout::File DataSetLayout::indexFile(DatabaseWriter::Index index) {
    for (const IndexFile& i : indexOrder())
        if (i.index == index)
            return i.file;
    Q_UNREACHABLE();
    return File::IndexO;
}

// replacedFiles(false) gives News, DocumentTable, IndexO, IndexN, IndexH, Database.
// replacedFiles(true) puts DocumentList right after News. Edition and PreviousEdition are in
// neither list.
QList<DataSetLayout::File> DataSetLayout::replacedFiles(bool withDocumentList) {
    QList<File> files = {File::News};
    if (withDocumentList)
        files.append(File::DocumentList);
    files.append(File::DocumentTable);
    for (const IndexFile& i : indexOrder())
        files.append(i.file);
    files.append(File::Database);
    return files;
}
