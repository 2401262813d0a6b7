/*
 * Turns the ministry price lists into a data edition. prepare reads the lists, the optional
 * generic information and the category table, maps them to database and document lines, counts
 * changes against previous data when asked, and refuses any database line the program's update
 * would reject. build writes that result into an output folder in the program's data-set layout.
 * publish writes it under bookdata/tansy for every server tree, with an integrity list and, given
 * a key, its signature. Both run their writes inside writing and call commit only after all of
 * them succeed.
 */
#include "pricelist/DataBuilder.h"

#include "pricelist/CategoryTable.h"
#include "pricelist/DrugNaming.h"
#include "pricelist/GenericInfo.h"
#include "pricelist/OutputFolder.h"
#include "pricelist/PreviousData.h"
#include "pricelist/PriceList.h"
#include "pricelist/PriceListError.h"
#include "pricelist/RecordMapper.h"
#include "pricelist/TableFile.h"
#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataSetLayout.h"
#include "store/DatabaseWriter.h"
#include "store/EditionDate.h"
#include "store/EditionSignature.h"
#include "store/FileError.h"
#include "store/IntegrityList.h"
#include "store/Record.h"
#include "store/ServerTree.h"
#include "store/TextLines.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

using File = DataSetLayout::File;

// Runs a writing step, turning a file error into the tool's error.
template <typename F> void writing(F&& f) {
    // The FileError's path and detail carry over; row 0 and an empty column stand for no place in
    // a table.
    try {
        f();
    } catch (const FileError& e) {
        throw PriceListError(e.path(), 0, QString(), QStringLiteral("書き込めません（%1）").arg(e.detail()));
    }
}

// The program's update refuses a database line longer than the scrambled files can hold; the
// tool must not publish what the program will not take. Names the preparation of the first one.
void refuseLinesTheUpdateRefuses(const QStringList& lines, const QVector<PriceItem>& items) {
    // Stops at the first line that is too long, measured in bytes after AnsiCodec encoding, which
    // is the unit kMaxLineBytes limits.
    for (const QString& line : lines) {
        const qsizetype bytes = AnsiCodec::encode(line).size();
        if (bytes <= DatabaseWriter::kMaxLineBytes)
            continue;
        // Field 2 of the record is taken as the item code and matched against the items to name
        // the list file and row the line came from.
        const QString code = Record(line).text(2);
        QString where;
        int row = 0;
        QString brand;
        for (const PriceItem& item : items) {
            if (item.code == code) {
                where = item.source;
                row = item.row;
                // Long names are cut to 20 characters plus "…", so a 25-character brand shows only
                // its first 20.
                brand = item.brand.left(20) + (item.brand.size() > 20 ? QStringLiteral("…") : QString());
                break;
            }
        }
        const QString detail =
            QStringLiteral("コード %1（品名「%2」）のデータが長すぎます（%3 バイト、上限 %4 バイト）。"
                           "タンジーのアップデートが受け付けない長さです")
                .arg(code, brand, TableFile::number(bytes), TableFile::number(DatabaseWriter::kMaxLineBytes));
        // When no item has the code, the error names no file.
        throw where.isEmpty() ? PriceListError(detail) : PriceListError(where, row, QString(), detail);
    }
}

QByteArray signature(const QByteArray& key, const QByteArray& list) {
    // sign throws AppError for a key it cannot use; every such error here becomes the keygen hint.
    try {
        return EditionSignature::sign(key, list);
    } catch (const AppError&) {
        throw PriceListError(QStringLiteral(
            "署名の鍵が Ed25519 の秘密鍵ではありません（tansy-data keygen で作ってください）"));
    }
}

} // namespace

DataBuilder::Built DataBuilder::prepare(const Options& options, const NameReader& reader) {
    if (options.priceLists.isEmpty())
        throw PriceListError(QStringLiteral("薬価基準収載品目リストのファイルが指定されていません"));
    // At least one price list is required; the generic-info name may be empty, and an empty name
    // is skipped in this existence check.
    for (const QString& file : options.priceLists + QStringList{options.genericInfo})
        if (!file.isEmpty() && !QFileInfo(file).isFile())
            throw PriceListError(file, 0, QString(), QStringLiteral("ファイルがありません"));
    QDate edition = options.edition;
    // An edition given on the command line wins; otherwise the first list's file name must carry
    // the date.
    if (!edition.isValid())
        edition = DrugNaming::dateInName(QFileInfo(options.priceLists.first()).fileName());
    if (!edition.isValid())
        throw PriceListError(
            options.priceLists.first(), 0, QString(),
            QStringLiteral("ファイル名から版の日付がわかりません。--date YYYY-MM-DD で指定してください"));

    const QVector<PriceItem> items = PriceList::read(options.priceLists);
    const GenericInfo info =
        options.genericInfo.isEmpty() ? GenericInfo() : GenericInfo::read(options.genericInfo);
    const CategoryTable categories;
    RecordMapper::Output mapped = RecordMapper::map(items, info, categories, reader, edition);

    Built built;
    built.summary.edition = edition;
    built.summary.records = mapped.records;
    built.summary.groups = static_cast<int>(mapped.documentLines.size());
    built.summary.expired = mapped.expired;
    // Changes are counted by code. Codes new now are added, codes present before and now whose
    // prices differ as numbers are repriced, and codes only present before are removed. Before
    // {A:10, B:5} and now {A:10.0, C:3} give added 1, repriced 0, removed 1.
    if (!options.previous.isEmpty()) {
        const QHash<QString, QString> before = PreviousData::load(options.previous);
        NewsPage::Changes changes;
        QSet<QString> now;
        for (const PriceItem& item : items) {
            now.insert(item.code);
            const auto old = before.constFind(item.code);
            if (old == before.constEnd())
                ++changes.added;
            else if (old->toDouble() != item.price.toDouble())
                ++changes.repriced;
        }
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            if (!now.contains(it.key()))
                ++changes.removed;
        built.summary.changes = changes;
    }
    // Runs before the lines are moved into built, and before build or publish writes anything, so
    // an over-long line stops the tool with no file written.
    refuseLinesTheUpdateRefuses(mapped.databaseLines, items);
    built.topic = NewsPage::html(edition, built.summary.records, built.summary.groups, built.summary.changes);
    built.databaseLines = std::move(mapped.databaseLines);
    built.documentLines = std::move(mapped.documentLines);
    return built;
}

void DataBuilder::writeDatabase(const QStringList& databaseLines, const QString& dataDir) {
    DatabaseWriter writer(DataSetLayout::fileName(File::Database));
    writer.addLines(databaseLines);
    writer.writeFiles(dataDir);
}

DataBuilder::Summary DataBuilder::build(const Options& options, const NameReader& reader,
                                        const QString& outDir) {
    const Built built = prepare(options, reader);
    QSet<QString> ours;
    // ours names every path this build may write: the files the data set replaces, plus the
    // edition file.
    for (const File file : DataSetLayout::replacedFiles(false))
        ours.insert(DataSetLayout::relativePath(file));
    ours.insert(DataSetLayout::relativePath(File::Edition));
    OutputFolder out(outDir, ours);
    writing([&] {
        const auto write = [&out](File file, const QByteArray& bytes) {
            AtomicFile::write(out.filePath(DataSetLayout::relativePath(file)), bytes);
        };
        // The database and news folders are made before their files are written into them.
        QDir(out.path()).mkpath(DataSetLayout::folderName(File::Database));
        QDir(out.path()).mkpath(DataSetLayout::folderName(File::News));
        writeDatabase(built.databaseLines, out.filePath(DataSetLayout::folderName(File::Database)));
        write(File::DocumentTable, TextLines::join(built.documentLines));
        write(File::News, built.topic);
        write(File::Edition, EditionDate::toBytes(built.summary.edition));
    });
    // Reached only when every write above succeeded; a thrown error skips it.
    out.commit();
    return built.summary;
}

DataBuilder::Summary DataBuilder::publish(const Options& options, const NameReader& reader,
                                          const QString& root) {
    // A key that cannot sign stops the tool before it writes anything.
    if (!options.signingKey.isEmpty())
        signature(options.signingKey, QByteArray());
    const Built built = prepare(options, reader);
    const QByteArray data1 = TextLines::join(built.databaseLines);
    const QByteArray data2 = TextLines::join(built.documentLines);
    // The same empty bytes are written as the document-list script and entered in each integrity
    // list under the tree's request path.
    const QByteArray list; // no documents to offer
    QSet<QString> ours = {ServerTree::documentListScript()};
    // ours holds the shared script plus, for each server tree, the five paths written below.
    for (const ServerTree& tree : ServerTree::all())
        ours += {tree.path(File::Database), tree.path(File::DocumentTable), tree.path(File::News),
                 tree.integrityListPath(), tree.signaturePath()};

    OutputFolder out(QDir(root).filePath(QStringLiteral("bookdata/tansy")), ours);
    writing([&] {
        AtomicFile::write(out.filePath(ServerTree::documentListScript()), list);
        for (const ServerTree& tree : ServerTree::all()) {
            QDir(out.path()).mkpath(tree.dir());
            // Each tree gets the same three files; its integrity list covers them and the
            // document-list request, stamped with the edition.
            const QList<IntegrityList::Listed> files = {
                {tree.path(File::Database), data1},
                {tree.path(File::DocumentTable), data2},
                {tree.path(File::News), built.topic},
            };
            for (const IntegrityList::Listed& file : files)
                AtomicFile::write(out.filePath(file.path), file.bytes.toByteArray());
            const QByteArray listBytes = IntegrityList::write(
                built.summary.edition,
                files + QList<IntegrityList::Listed>{{tree.documentListRequest(), list}});
            AtomicFile::write(out.filePath(tree.integrityListPath()), listBytes);
            // The signature is made over exactly the integrity-list bytes just written, so the two
            // match; without a key no signature file is written.
            if (!options.signingKey.isEmpty())
                AtomicFile::write(out.filePath(tree.signaturePath()),
                                  signature(options.signingKey, listBytes));
        }
    });
    // As in build, reached only when every write in every tree succeeded.
    out.commit();
    return built.summary;
}
