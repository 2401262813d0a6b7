/*
 * Parses and writes the server's file list. parse walks the lines through TextLines, picks out the
 * edition line, checks each entry line and fills a hash keyed by path, throwing a FileError for
 * the first bad line. write emits the same layout: a skipped header, the edition when valid, then
 * one line per file, hashing each file's bytes itself and taking the size from them.
 */
#include "store/IntegrityList.h"

#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "store/TextLines.h"

#include <QCryptographicHash>

namespace {

const char kEditionTag[] = "#edition\t";

FileError listFault(const QString& message, qsizetype lineNo = 0) {
    // lineNo counts from 1 and is handed on one lower; a whole-file fault passes the default 0,
    // which becomes -1.
    return FileError(FileError::Kind::Malformed, QLatin1String(IntegrityList::kFileName), message,
                     lineNo - 1);
}

FileError lineFault(qsizetype lineNo, const QString& what) {
    return listFault(
        QStringLiteral("サーバーの検証用一覧 (integrity.txt) の %1 行目が正しくありません（%2）。")
            .arg(lineNo)
            .arg(what),
        lineNo);
}

bool isLowerHex(QByteArrayView text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

IntegrityList IntegrityList::parse(const QByteArray& bytes) {
    // Rejected only when no CR occurs anywhere: a single CR in the file lets the line splitting
    // proceed.
    if (bytes.contains('\n') && !bytes.contains('\r'))
        throw listFault(QStringLiteral("サーバーの検証用一覧 (integrity.txt) の改行が LF だけです"
                                       "（CR LF で区切られている必要があります）。"));
    IntegrityList list;
    qsizetype lineNo = 0;
    TextLines::forEach(bytes, [&](QByteArrayView line) {
        ++lineNo;
        // Tested before the comment rule, since the edition line itself starts with #; a later
        // edition line replaces an earlier one.
        if (line.startsWith(kEditionTag)) {
            list.m_edition =
                QDate::fromString(QString::fromLatin1(line.sliced(qstrlen(kEditionTag))), Qt::ISODate);
            if (!list.m_edition.isValid())
                throw lineFault(lineNo, QStringLiteral("版の日付は YYYY-MM-DD です"));
            return;
        }
        if (line.isEmpty() || line.startsWith('#'))
            return;
        // A TAB inside the path or a trailing TAB yields more than three fields, so the line is
        // rejected.
        const QList<QByteArray> fields = QByteArray(line.data(), line.size()).split('\t');
        if (fields.size() != 3)
            throw lineFault(lineNo, QStringLiteral("TAB で区切った 3 つの欄が必要です"));
        if (fields[0].size() != 64 || !isLowerHex(fields[0]))
            throw lineFault(lineNo, QStringLiteral("SHA-256 は小文字の16進数 64 桁です"));
        bool ok = false;
        const qint64 size = fields[1].toLongLong(&ok);
        // Signs are refused explicitly, so only plain digits pass.
        if (!ok || size < 0 || fields[1].startsWith('+') || fields[1].startsWith('-'))
            throw lineFault(lineNo, QStringLiteral("大きさが数字ではありません"));
        const QString path = AnsiCodec::decode(fields[2].constData(), fields[2].size());
        if (path.isEmpty())
            throw lineFault(lineNo, QStringLiteral("ファイル名がありません"));
        if (list.m_entries.contains(path))
            throw lineFault(lineNo, QStringLiteral("同じファイルが二度あります"));
        list.m_entries.insert(path, Entry{QByteArray::fromHex(fields[0]), size});
    });
    // An edition line alone does not count: at least one file entry is required.
    if (list.m_entries.isEmpty())
        throw listFault(
            QStringLiteral("サーバーの検証用一覧 (integrity.txt) にファイルが一つもありません。"));
    return list;
}

std::optional<IntegrityList::Entry> IntegrityList::find(const QString& path) const {
    const auto it = m_entries.constFind(path);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

QByteArray IntegrityList::write(const QDate& edition, const QList<Listed>& files) {
    QStringList lines = {QStringLiteral("# sha256\tsize\tpath")};
    if (edition.isValid())
        lines.append(QLatin1String(kEditionTag) + edition.toString(Qt::ISODate));
    for (const Listed& file : files)
        lines.append(
            QString::fromLatin1(QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex()) +
            QLatin1Char('\t') + QString::number(file.bytes.size()) + QLatin1Char('\t') + file.path);
    return TextLines::join(lines);
}
