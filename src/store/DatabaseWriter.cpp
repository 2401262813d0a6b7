/*
 * Gathers database lines, each scrambled on its own, into one byte buffer, with m_lineStart
 * marking where each line begins and m_keys holding the O, N and H sort keys of every line.
 * writeFiles writes data1.txt in the order the lines were added. Then, for each index in
 * DataSetLayout's order, it sorts one permutation by that index's keys and writes the lines
 * through it. The permutation carries over from one ordering to the next, so the order of calls
 * shapes the files. Every file goes to AtomicFile in pieces of about 1 MiB.
 */
#include "store/DatabaseWriter.h"

#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataSetLayout.h"
#include "store/FileError.h"
#include "store/IndexBuilder.h"
#include "store/LineCodec.h"
#include "store/Record.h"

#include <QDir>
#include <numeric>

namespace {

// Files are handed to AtomicFile in pieces of about this size, never joined whole.
constexpr qsizetype kPiece = 1 << 20;

} // namespace

DatabaseWriter::DatabaseWriter(const QString& sourceName, KeyOfLine keyOfLine)
    : m_sourceName(sourceName), m_keyOfLine(std::move(keyOfLine)) {}

// 1000 lines of 100000 plain bytes reserve 2 * 100000 + 4 * 1000 = 204000 bytes.
void DatabaseWriter::reserve(qsizetype lines, qsizetype plainBytes) {
    // scrambled text takes two digits per byte plus the key and the line end
    m_data.reserve(2 * plainBytes + 4 * lines);
    // writeLines takes line i as the bytes between entries i and i + 1, hence one entry more than
    // lines.
    m_lineStart.reserve(lines + 1);
    for (QStringList& keys : m_keys)
        keys.reserve(lines);
}

// Each key is two fields joined with no separator; h is the brand sort key as a string.
void DatabaseWriter::keysOf(const QString& plain, QString& o, QString& n, QString& h) {
    const Record r(plain);
    o.reserve(r.genericNameKana().size() + r.categoryNo().size());
    o += r.genericNameKana();
    o += r.categoryNo();
    n.reserve(r.newGenericNameKana().size() + r.genericNameKana().size());
    n += r.newGenericNameKana();
    n += r.genericNameKana();
    h = r.brandSortKey().toString();
}

void DatabaseWriter::addLine(const QString& plain, QByteArrayView bytes) {
    const qsizetype line = lineCount();
    // Fields are tab-separated, so a line with no tab counts one column. The throw comes before
    // anything is appended, so a rejected line leaves every buffer unchanged. The message shows
    // the one-based line number, the columns found and kColumns, and the zero-based line goes
    // along as the last argument.
    const qsizetype columns = plain.count(QLatin1Char('\t')) + 1;
    if (columns < kColumns)
        throw FileError(FileError::Kind::Malformed, m_sourceName,
                        QStringLiteral("%1 行目の列が %2 個しかありません（%3 個必要です）")
                            .arg(line + 1)
                            .arg(columns)
                            .arg(kColumns),
                        line);
    // keyOfLine picks each line's key from its number; without it, LineCodec::randomKey picks one.
    quint8 key = m_keyOfLine ? m_keyOfLine(line) : LineCodec::randomKey();
    if (key == 0)
        key = 1; // a zero key would leave the line readable
    // fromRawData wraps the bytes without copying, so `bytes` has to stay alive through
    // encodeBytes.
    append(LineCodec::encodeBytes(QByteArray::fromRawData(bytes.data(), bytes.size()), key));
    QString o, n, h;
    keysOf(plain, o, n, h);
    // order() reads m_keys[static_cast<int>(index)], so slots 0, 1 and 2 must match the numeric
    // values of Index O, N and H.
    m_keys[0].append(std::move(o));
    m_keys[1].append(std::move(n));
    m_keys[2].append(std::move(h));
}

void DatabaseWriter::addLine(const QString& plain) {
    addLine(plain, AnsiCodec::encode(plain));
}

void DatabaseWriter::addLines(const QStringList& plain) {
    qsizetype chars = 0;
    for (const QString& line : plain)
        chars += line.size();
    // The plain size is estimated as half the scrambled bytes so far plus two bytes per new
    // character.
    reserve(lineCount() + plain.size(), m_data.size() / 2 + chars * 2);
    for (const QString& line : plain)
        addLine(line);
}

void DatabaseWriter::append(QByteArrayView scrambled) {
    m_data.append(scrambled);
    // After the CRLF, the buffer's end is recorded as the start of the next line.
    m_data.append("\r\n", 2);
    m_lineStart.append(m_data.size());
}

void DatabaseWriter::writeLines(AtomicFile& file, const int* order, qsizetype count) const {
    file.open();
    if (!order) {
        // Without an order, slices of m_data up to 1 MiB each go straight out, with no copy.
        for (qsizetype at = 0; at < m_data.size(); at += kPiece)
            file.append(QByteArrayView(m_data.constData() + at, std::min(kPiece, m_data.size() - at)));
    } else {
        // through one reused buffer rather than as a second copy of the database
        QByteArray piece;
        // The extra 64 KiB lets one more line fit after the piece is nearly full, mostly without
        // growing the buffer.
        piece.reserve(kPiece + 64 * 1024);
        for (qsizetype a = 0; a < count; ++a) {
            const int line = order[a];
            piece.append(m_data.constData() + m_lineStart[line], m_lineStart[line + 1] - m_lineStart[line]);
            if (piece.size() >= kPiece) {
                file.append(piece);
                piece.resize(0);
            }
        }
        // What is left, possibly nothing.
        file.append(piece);
    }
    file.commit();
}

void DatabaseWriter::writeData(AtomicFile& file) const {
    writeLines(file, nullptr, lineCount());
}

void DatabaseWriter::order(Index index) {
    // The permutation is reset to identity only when the line count has changed. Otherwise the
    // previous ordering is where this one starts, which is how O, N and H follow one another.
    if (m_perm.size() != lineCount()) {
        m_perm.resize(lineCount());
        std::iota(m_perm.begin(), m_perm.end(), 0);
    }
    // With zero or one line there is nothing to sort.
    if (lineCount() > 1)
        IndexBuilder::order(m_perm, m_keys[static_cast<int>(index)]);
}

void DatabaseWriter::writeIndex(AtomicFile& file) const {
    // The permutation's first entry is left out, so an index holds lineCount() - 1 records, the
    // count DatabaseHealth expects. With no lines, `none` gives a valid pointer with a count of 0,
    // and an empty file is written.
    const qsizetype records = std::max<qsizetype>(0, m_perm.size() - 1);
    static const int none = 0;
    writeLines(file, records > 0 ? m_perm.constData() + 1 : &none, records);
}

void DatabaseWriter::writeFiles(const QString& dataDir) {
    const QDir dir(dataDir);
    {
        AtomicFile file(dir.filePath(DataSetLayout::fileName(DataSetLayout::File::Database)));
        writeData(file);
    }
    for (const DataSetLayout::IndexFile& i : DataSetLayout::indexOrder()) {
        order(i.index);
        AtomicFile file(dir.filePath(DataSetLayout::fileName(i.file)));
        writeIndex(file);
    }
}
