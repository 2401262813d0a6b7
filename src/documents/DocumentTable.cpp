/*
 * Reads the document table file anew on each lookup and returns the first record whose category
 * number and generic name both match exactly. found stays false, with every status and file name
 * empty, when reading throws a FileError or no record matches.
 */
#include "documents/DocumentTable.h"

#include "store/DataSetLayout.h"
#include "store/FileError.h"
#include "store/RecordFile.h"

DocumentInfo DocumentTable::lookup(const AppFolder& folder, const QString& categoryNo,
                                   const QString& genericName) {
    DocumentInfo info;
    RecordSet set;
    try {
        set =
            RecordFile::readPlain(folder.path(DataSetLayout::folderPath(DataSetLayout::File::DocumentTable)));
    } catch (const FileError&) {
        return info;
    }
    for (const Record& r : set.records) {
        if (r.col(Record::DocCategoryNo) != categoryNo || r.col(Record::DocGenericName) != genericName)
            continue;
        info.found = true;
        info.kyokugaiStatus = r.text(Record::KyokugaiStatus);
        info.kyodouStatus = r.text(Record::KyodouStatus);
        info.butsuriStatus = r.text(Record::ButsuriStatus);
        info.kyokugaiPdf = r.text(Record::KyokugaiPdf);
        info.kyodouPdf = r.text(Record::KyodouPdf);
        info.butsuriPdf = r.text(Record::ButsuriPdf);
        break;
    }
    return info;
}
