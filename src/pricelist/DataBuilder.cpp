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
#include "store/DatabaseWriter.h"
#include "store/EditionDate.h"
#include "store/EditionSignature.h"
#include "store/FileError.h"
#include "store/Record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kDocumentList = QStringLiteral("update.cgi");

// Runs a writing step, turning a file error into the tool's error.
template <typename F> void writing(F&& f) {
    try {
        f();
    } catch (const FileError& e) {
        throw PriceListError(e.path(), 0, QString(), QStringLiteral("書き込めません（%1）").arg(e.detail()));
    }
}

QString integrityLine(const QByteArray& bytes, const QString& requestPath) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) +
           QLatin1Char('\t') + QString::number(bytes.size()) + QLatin1Char('\t') + requestPath;
}

// The program's update refuses a database line longer than the scrambled files can hold; the
// tool must not publish what the program will not take. Names the preparation of the first one.
void refuseLinesTheUpdateRefuses(const QStringList& lines, const QVector<PriceItem>& items) {
    for (const QString& line : lines) {
        const qsizetype bytes = AnsiCodec::encode(line).size();
        if (bytes <= DatabaseWriter::kMaxLineBytes)
            continue;
        const QString code = Record(line).text(2);
        QString where;
        int row = 0;
        QString brand;
        for (const PriceItem& item : items) {
            if (item.code == code) {
                where = item.source;
                row = item.row;
                brand = item.brand.left(20) + (item.brand.size() > 20 ? QStringLiteral("…") : QString());
                break;
            }
        }
        const QString detail =
            QStringLiteral("コード %1（品名「%2」）のデータが長すぎます（%3 バイト、上限 %4 バイト）。"
                           "タンジーのアップデートが受け付けない長さです")
                .arg(code, brand, TableFile::number(bytes), TableFile::number(DatabaseWriter::kMaxLineBytes));
        throw where.isEmpty() ? PriceListError(detail) : PriceListError(where, row, QString(), detail);
    }
}

QByteArray signature(const QByteArray& key, const QByteArray& list) {
    try {
        return EditionSignature::sign(key, list);
    } catch (const AppError&) {
        throw PriceListError(QStringLiteral(
            "署名の鍵が Ed25519 の秘密鍵ではありません（tansy-data keygen で作ってください）"));
    }
}

} // namespace

const QStringList& DataBuilder::dataDirectories() {
    static const QStringList dirs = {QStringLiteral("200908"), QStringLiteral("testdir")};
    return dirs;
}

QByteArray DataBuilder::textBytes(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += AnsiCodec::encode(line);
        out += "\r\n";
    }
    return out;
}

DataBuilder::Built DataBuilder::prepare(const Options& options, const NameReader& reader) {
    if (options.priceLists.isEmpty())
        throw PriceListError(QStringLiteral("薬価基準収載品目リストのファイルが指定されていません"));
    for (const QString& file : options.priceLists + QStringList{options.genericInfo})
        if (!file.isEmpty() && !QFileInfo(file).isFile())
            throw PriceListError(file, 0, QString(), QStringLiteral("ファイルがありません"));
    QDate edition = options.edition;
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
    refuseLinesTheUpdateRefuses(mapped.databaseLines, items);
    built.topic = NewsPage::html(edition, built.summary.records, built.summary.groups, built.summary.changes);
    built.databaseLines = std::move(mapped.databaseLines);
    built.documentLines = std::move(mapped.documentLines);
    return built;
}

void DataBuilder::writeDatabase(const QStringList& databaseLines, const QString& dataDir) {
    DatabaseWriter writer(QStringLiteral("data1.txt"));
    writer.addLines(databaseLines);
    writer.writeFiles(dataDir);
}

DataBuilder::Summary DataBuilder::build(const Options& options, const NameReader& reader,
                                        const QString& outDir) {
    const Built built = prepare(options, reader);
    const QSet<QString> ours = {
        QStringLiteral("Data/data1.txt"),
        QStringLiteral("Data/data1o.txt"),
        QStringLiteral("Data/data1n.txt"),
        QStringLiteral("Data/data1h.txt"),
        QStringLiteral("Data/data2.txt"),
        QStringLiteral("HTML/Topic.html"),
        QStringLiteral("Data/") + QLatin1String(EditionDate::kFileName),
    };
    OutputFolder out(outDir, ours);
    writing([&] {
        QDir(out.path()).mkpath(QStringLiteral("Data"));
        QDir(out.path()).mkpath(QStringLiteral("HTML"));
        writeDatabase(built.databaseLines, out.filePath(QStringLiteral("Data")));
        AtomicFile::write(out.filePath(QStringLiteral("Data/data2.txt")), textBytes(built.documentLines));
        AtomicFile::write(out.filePath(QStringLiteral("HTML/Topic.html")), built.topic);
        AtomicFile::write(out.filePath(QStringLiteral("Data/") + QLatin1String(EditionDate::kFileName)),
                          EditionDate::toBytes(built.summary.edition));
    });
    out.commit();
    return built.summary;
}

DataBuilder::Summary DataBuilder::publish(const Options& options, const NameReader& reader,
                                          const QString& root) {
    // A key that cannot sign stops the tool before it writes anything.
    if (!options.signingKey.isEmpty())
        signature(options.signingKey, QByteArray());
    const Built built = prepare(options, reader);
    const QByteArray data1 = textBytes(built.databaseLines);
    const QByteArray data2 = textBytes(built.documentLines);
    const QByteArray list; // no documents to offer
    QSet<QString> ours = {kDocumentList};
    for (const QString& dir : dataDirectories())
        for (const char* name :
             {"data1.txt", "data2.txt", "topic.html", "integrity.txt", "integrity.txt.sig"})
            ours.insert(dir + QLatin1Char('/') + QLatin1String(name));

    OutputFolder out(QDir(root).filePath(QStringLiteral("bookdata/tansy")), ours);
    writing([&] {
        AtomicFile::write(out.filePath(kDocumentList), list);
        for (const QString& dir : dataDirectories()) {
            QDir(out.path()).mkpath(dir);
            const QString prefix = dir + QLatin1Char('/');
            AtomicFile::write(out.filePath(prefix + QStringLiteral("data1.txt")), data1);
            AtomicFile::write(out.filePath(prefix + QStringLiteral("data2.txt")), data2);
            AtomicFile::write(out.filePath(prefix + QStringLiteral("topic.html")), built.topic);
            const QStringList integrity = {
                QStringLiteral("# sha256\tsize\tpath"),
                QStringLiteral("#edition\t") + built.summary.edition.toString(Qt::ISODate),
                integrityLine(data1, prefix + QStringLiteral("data1.txt")),
                integrityLine(data2, prefix + QStringLiteral("data2.txt")),
                integrityLine(built.topic, prefix + QStringLiteral("topic.html")),
                integrityLine(list, QStringLiteral("update.cgi?v=kirune&dir=%1pdf").arg(prefix)),
            };
            const QByteArray listBytes = textBytes(integrity);
            AtomicFile::write(out.filePath(prefix + QStringLiteral("integrity.txt")), listBytes);
            if (!options.signingKey.isEmpty())
                AtomicFile::write(out.filePath(prefix + QLatin1String(EditionSignature::kSignatureFileName)),
                                  signature(options.signingKey, listBytes));
        }
    });
    out.commit();
    return built.summary;
}
