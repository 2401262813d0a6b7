// The plain TAB files read from disk: data2.txt (document table, reference PDF names) and
// Update.txt, through RecordFile::readPlain, DocumentTable::lookup and ReferenceDocument::localPath;
// and the same bytes as a scrambled database file through a fresh DataStore.
#include "FuzzSupport.h"

#include "documents/DocumentTable.h"
#include "documents/ReferenceDocument.h"
#include "store/AnsiCodec.h"
#include "store/AppFolder.h"
#include "store/DataStore.h"
#include "store/LineCodec.h"
#include "store/RecordFile.h"
#include "store/TextLines.h"

#include <QDir>

namespace {

void checkConfined(const AppFolder& folder, const QString& name) {
    const QString local = ReferenceDocument::localPath(folder, name);
    if (local.isEmpty())
        return;
    const QString pdf = QDir::cleanPath(folder.root() + QStringLiteral("/PDF")) + QLatin1Char('/');
    FUZZ_CHECK(QDir::cleanPath(local).startsWith(pdf, Qt::CaseInsensitive));
    FUZZ_CHECK(QDir::cleanPath(local) == local);
    FUZZ_CHECK(!name.contains(QLatin1Char(':')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AppFolder folder = [] {
        QDir(fuzz::scratch()).mkpath(QStringLiteral("Data"));
        QDir(fuzz::scratch()).mkpath(QStringLiteral("PDF"));
        return AppFolder(fuzz::scratch());
    }();
    const QByteArray in = fuzz::bytes(data, size);
    const QString path = folder.path(QStringLiteral("\\Data\\data2.txt"));
    fuzz::writeFile(path, in);

    const RecordSet set = RecordFile::readPlain(path);
    const QList<QByteArray> lines = TextLines::split(in);
    FUZZ_CHECK(set.records.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(set.records[i].line() == AnsiCodec::decode(lines[i]));

    if (!set.records.isEmpty()) {
        // The first line is found by its own key, with its names as they stand.
        const Record& first = set.records.first();
        const DocumentInfo info = DocumentTable::lookup(folder, first.text(Record::DocCategoryNo),
                                                        first.text(Record::DocGenericName));
        FUZZ_CHECK(info.found);
        FUZZ_CHECK(info.kyokugaiPdf == first.col(Record::KyokugaiPdf));
        FUZZ_CHECK(info.butsuriStatus == first.col(Record::ButsuriStatus));
    }
    // The database reader: one record per line, each the line as LineCodec::decode reads it, split
    // as Record splits it.
    const QString data1 = folder.path(QStringLiteral("\\Data\\data1.txt"));
    fuzz::writeFile(data1, in);
    const auto scrambled = DataStore(folder).readScrambled(data1);
    FUZZ_CHECK(scrambled->records.size() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Record& r = scrambled->records[i];
        const QString text = LineCodec::decode(lines[i].constData(), lines[i].size());
        FUZZ_CHECK(r.line() == text);
        const Record plain(text);
        FUZZ_CHECK(r.columnCount() == plain.columnCount());
        for (qsizetype c = 0; c < r.columnCount(); ++c)
            FUZZ_CHECK(r.col(c) == plain.col(c));
    }

    qsizetype checked = 0;
    for (const Record& r : set.records) {
        if (++checked > 64)
            break;
        checkConfined(folder, r.text(Record::ButsuriPdf));
        checkConfined(folder, r.text(Record::KyodouPdf));
        checkConfined(folder, r.text(Record::KyokugaiPdf));
        checkConfined(folder, r.text(Record::DocPath));
    }
    return 0;
}
