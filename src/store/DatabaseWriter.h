#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class AtomicFile;

// The one way data1.txt and its three sorted copies (data1o, data1n, data1h) are made. Plain
// lines go in one at a time; each is checked for its 37 columns, scrambled and kept once, with its
// three index keys. The files are then streamed from that one scrambled copy, each through
// AtomicFile. The update drives it step by step (write data1.txt, order O, write, order N, ...);
// the importer and the sample generator call writeFiles().
class DatabaseWriter {
public:
    static constexpr int kColumns = 37;
    // The longest plain line a database file holds: scrambled, its key and each byte become two
    // hex digits (32,766 characters), with CR LF 32,768. The update refuses a longer line and the
    // data tool never makes one.
    static constexpr qsizetype kMaxLineBytes = 16382;
    enum class Index { O, N, H };
    using KeyOfLine = std::function<quint8(qsizetype line)>;

    // sourceName names the lines in errors. keyOfLine chooses the scrambling key of each line
    // (reproducible output); without it every line gets a random key.
    explicit DatabaseWriter(const QString& sourceName = QString(), KeyOfLine keyOfLine = {});

    // Room for this many lines of about this many plain bytes in all.
    void reserve(qsizetype lines, qsizetype plainBytes);

    // Each throws FileError (Malformed, with the line) when a line has fewer than 37 columns.
    // bytes: the line's code page 932 text, when the caller already holds it.
    void addLine(const QString& plain, QByteArrayView bytes);
    void addLine(const QString& plain);
    void addLines(const QStringList& plain);
    qsizetype lineCount() const { return m_lineStart.size() - 1; }

    // data1.txt: every line in the order added. Opens, fills and commits file; throws FileError.
    void writeData(AtomicFile& file) const;
    // Orders the records (line 0 takes no part) by one index's key, starting from the order the
    // previous call left: the indexes are ordered O, then N, then H.
    void order(Index index);
    // An index file: the records in the order the last order() left. Throws FileError.
    void writeIndex(AtomicFile& file) const;
    // Line numbers 1..n in the order the last order() left.
    QVector<int> currentOrder() const { return m_perm.mid(1); }

    // All four files into dataDir, in the order the update writes them. Throws FileError.
    void writeFiles(const QString& dataDir);

    // The three index keys of one plain line. Key O: GenericNameKana + CategoryNo; key N:
    // NewGenericNameKana + GenericNameKana; key H: BrandSortKey.
    static void keysOf(const QString& plain, QString& o, QString& n, QString& h);

private:
    void append(QByteArrayView scrambled);
    void writeLines(AtomicFile& file, const int* order, qsizetype count) const;

    QString m_sourceName;
    KeyOfLine m_keyOfLine;
    // The scrambled lines, each followed by CR LF; line i starts at m_lineStart[i] (one more
    // entry marks the end).
    QByteArray m_data;
    QVector<qsizetype> m_lineStart{0};
    QStringList m_keys[3];
    QVector<int> m_perm;
};
