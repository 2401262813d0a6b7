#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

// Answers "does this selection entry occur in the selection text?" with exactly the answer of a plain
// substring search, without scanning the whole list for every database record.
//
// An entry begins and ends with "/" and holds no CR. Any occurrence of it therefore lies inside one
// CR-free stretch of the list and runs from one "/" of that stretch to a later one, so it is one
// of the stretch's slash-to-slash pieces, with as many slashes as the entry. Those pieces are kept in a hash
// set; a stretch with very many slashes (hand-edited files) is searched directly instead of exploding into
// pieces.
class SelectionIndex {
public:
    explicit SelectionIndex(QString checkedList);

    bool contains(QStringView entry) const;
    // The same, for an entry whose hashOf() is known.
    bool contains(QStringView entry, size_t hash) const;

    // The hash the index files its pieces under; callers that meet the same entries again and
    // again (every rendering of the cached database) keep it.
    static size_t hashOf(QStringView entry) {
        quint64 h = kHashStart;
        for (const QChar c : entry)
            h = step(h, c);
        return size_t(h);
    }
    // Entries the pieces answer for: "/" first and last, at least kMinSlashes slashes (a selection
    // entry has four), no CR. Others are searched in the text.
    static constexpr int kMinSlashes = 4;
    static bool isShaped(QStringView entry);
    // Quick rejection of a shaped entry by its hashOf(): false means contains() is false; true
    // means ask contains().
    bool mayContainShaped(size_t hash) const {
        if (!m_wideStretches.isEmpty())
            return true;
        const size_t bit = hash >> (64 - kFilterBits);
        return (m_filter[bit / 64] >> (bit % 64)) & 1u;
    }

    static constexpr int kMaxSlashesPerStretch = 64;

private:
    // 64-bit FNV-1a over the UTF-16 units: cheap, and extendable one character at a time.
    static constexpr quint64 kHashStart = 14695981039346656037ull;
    static quint64 step(quint64 h, QChar c) { return (h ^ c.unicode()) * 1099511628211ull; }
    bool hasPiece(QStringView entry, size_t hash) const;

    struct Piece {
        size_t hash;
        QStringView text;
    };
    // A bitmap over the top bits of the piece hashes rejects most entries within the first-level
    // cache; the rest are looked up among the pieces sorted by hash.
    static constexpr int kFilterBits = 18;
    QVector<quint64> m_filter;
    QVector<Piece> m_pieces;

    QString m_text;
    QVector<QStringView> m_wideStretches;
};
