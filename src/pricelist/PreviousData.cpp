/*
 * Finds data1.txt under one of three relative names, reads it whole, and returns the code of each
 * line mapped to its unit price. Each line is decoded separately, since a line may be stored as
 * hex text for LineCodec or as plain text for AnsiCodec.
 */
#include "pricelist/PreviousData.h"

#include "pricelist/PriceListError.h"
#include "store/AnsiCodec.h"
#include "store/DataSetLayout.h"
#include "store/LineCodec.h"
#include "store/Record.h"
#include "store/TextLines.h"

#include <QDir>
#include <QFile>

namespace {

// A line counts as encoded only when its length is even and non-zero and it holds hex digits
// alone. Any other line is decoded as plain text.
bool isScrambled(QByteArrayView line) {
    if (line.size() < 2 || line.size() % 2 != 0)
        return false;
    for (const char c : line)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

QHash<QString, QString> PreviousData::load(const QString& folder) {
    const QDir dir(folder);
    QString path;
    // a published data directory, an application folder, or one whose folder is spelt in lower case
    const QString inFolder = DataSetLayout::relativePath(DataSetLayout::File::Database);
    // The candidates are tried in this order, and the first that exists is used.
    for (const QString& candidate :
         {DataSetLayout::fileName(DataSetLayout::File::Database), inFolder, inFolder.toLower()})
        if (QFile::exists(dir.filePath(candidate))) {
            path = dir.filePath(candidate);
            break;
        }
    if (path.isEmpty())
        throw PriceListError(folder, 0, QString(), QStringLiteral("前の版の data1.txt が見つかりません"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PriceListError(path, 0, QString(),
                             QStringLiteral("読み込めません（%1）").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    QHash<QString, QString> prices;
    bool first = true;
    // The first line is skipped whatever it holds, so a file without a title line loses its first
    // record.
    TextLines::forEach(bytes, [&](QByteArrayView line) {
        if (first) { // column titles
            first = false;
            return;
        }
        const QString text = isScrambled(line) ? LineCodec::decode(line.data(), line.size())
                                               : AnsiCodec::decode(line.data(), line.size());
        const Record r(text);
        // Lines without a code are skipped. A later line with the same code replaces the earlier
        // price, because QHash::insert overwrites.
        const QString code = r.text(2);
        if (!code.isEmpty())
            prices.insert(code, r.text(Record::UnitPrice));
    });
    return prices;
}
