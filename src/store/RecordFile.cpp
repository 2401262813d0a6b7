#include "store/RecordFile.h"

#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "store/LineCodec.h"
#include "store/LineDecoder.h"
#include "store/TextLines.h"

#include <algorithm>

namespace {

// Decoded lines are packed into chunks: one text and one table of column starts shared by the
// records of many lines, so a file costs a few allocations instead of two per record, and freeing
// it costs as few. Chunks stay moderate so that the allocator reuses their memory from one reading
// of a file to the next instead of handing fresh pages from the system every time.
class ChunkWriter {
public:
    explicit ChunkWriter(QVector<Record>& records) : m_records(records) {}
    ~ChunkWriter() { finish(); }

    // Room for a line of up to `units` characters; returns where to write it.
    char16_t* reserve(qsizetype units) {
        if (m_used + units > m_text.size()) {
            finish();
            m_text.resize(std::max(kChunkUnits, units));
            m_starts.reserve(std::max(kChunkUnits, units) / 8);
        }
        return reinterpret_cast<char16_t*>(m_text.data()) + m_used;
    }
    QVector<int>& starts() { return m_starts; }
    // The line just written to reserve()'s room: `units` characters, its column starts appended since
    // `firstStart`.
    void commit(qsizetype units, qsizetype firstStart) {
        m_spans.append(Span{m_used, units, firstStart});
        m_used += units;
    }

private:
    static constexpr qsizetype kChunkUnits = qsizetype(1) << 18;
    struct Span {
        qsizetype begin, size, firstStart;
    };

    void finish() {
        if (m_spans.isEmpty())
            return;
        // Sized to what was used before any record shares it (a shared text would be copied).
        m_text.truncate(m_used);
        m_text.squeeze();
        m_starts.squeeze();
        for (qsizetype i = 0; i < m_spans.size(); ++i) {
            const Span& s = m_spans[i];
            const qsizetype end = i + 1 < m_spans.size() ? m_spans[i + 1].firstStart : m_starts.size();
            m_records.append(RecordFile::sharedRecord(m_text, m_starts, s.begin, s.size, s.firstStart,
                                                      end - s.firstStart));
        }
        m_spans.clear();
        m_text = QString();
        m_starts = QVector<int>();
        m_used = 0;
    }

    QVector<Record>& m_records;
    QString m_text;
    QVector<int> m_starts;
    QVector<Span> m_spans;
    qsizetype m_used = 0;
};

} // namespace

Record RecordFile::sharedRecord(const QString& text, const QVector<int>& starts, qsizetype begin,
                                qsizetype size, qsizetype firstStart, qsizetype columns) {
    return Record(text, starts, begin, size, firstStart, columns);
}

std::shared_ptr<const RecordSet> RecordFile::decodeScrambled(const QString& path) {
    const QByteArray data = TextLines::readBytes(path);
    auto set = std::make_shared<RecordSet>();
    set->records.reserve(data.size() / 256 + 1); // a guess; counting the lines costs a pass
    {
        ChunkWriter chunks(set->records);
        LineDecoder decoder;
        // Line ends as TextLines reads them (CR LF or a lone CR), found by the decoder's own pass.
        const char* p = data.constData();
        const char* const end = p + data.size();
        while (p < end) {
            const qsizetype length = decoder.readLine(p, end - p);
            if (decoder.wellFormed()) {
                char16_t* out = chunks.reserve(decoder.byteCount() + LineDecoder::kSlack);
                const qsizetype firstStart = chunks.starts().size();
                chunks.commit(decoder.writeText(out, chunks.starts()), firstStart);
            } else {
                const QString plain = LineCodec::decode(p, length);
                char16_t* out = chunks.reserve(plain.size());
                const qsizetype firstStart = chunks.starts().size();
                std::copy(plain.utf16(), plain.utf16() + plain.size(), out);
                Record::findColumns(plain, chunks.starts());
                chunks.commit(plain.size(), firstStart);
            }
            p += length;
            if (p < end) { // at the CR
                ++p;
                if (p < end && *p == '\n')
                    ++p;
            }
        }
    }
    return set;
}

RecordSet RecordFile::readPlain(const QString& path) {
    const QByteArray data = TextLines::readBytes(path);
    RecordSet set;
    TextLines::forEach(data, [&](QByteArrayView line) {
        set.records.append(Record(AnsiCodec::decode(line.data(), line.size())));
    });
    return set;
}
