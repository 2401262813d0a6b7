/*
 * The constructor splits the list at CR into stretches and hashes their slash-to-slash pieces. It
 * then sorts the pieces by hash and sets one filter bit per piece. contains() sends unshaped
 * entries to a text search, and shaped ones through the filter, then the sorted pieces, then the
 * wide stretches.
 */
#include "selection/SelectionIndex.h"

#include <QVarLengthArray>
#include <algorithm>

static_assert(sizeof(size_t) == 8, "piece hashes are 64 bits");

SelectionIndex::SelectionIndex(QString checkedList) : m_text(std::move(checkedList)) {
    const QStringView text(m_text);
    QVarLengthArray<qsizetype, kMaxSlashesPerStretch + 1> slashes;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // end runs up to n inclusive, so the stretch after the last CR, or the whole text when there
    // is none, is also indexed.
    for (qsizetype end = 0; end <= n; ++end) {
        if (end < n && text[end] != QLatin1Char('\r'))
            continue;
        const QStringView stretch = text.mid(start, end - start);
        slashes.clear();
        bool wide = false;
        for (qsizetype i = 0; i < stretch.size(); ++i) {
            if (stretch[i] != QLatin1Char('/'))
                continue;
            // The 65th slash makes the stretch wide. This caps a stretch at 1891 pieces, since 64
            // slashes give 61+60+…+1.
            if (slashes.size() == kMaxSlashesPerStretch) {
                wide = true;
                break;
            }
            slashes.append(i);
        }
        if (wide) {
            m_wideStretches.append(stretch);
        } else {
            // Each piece's hash grows out of the one before it with the same start. Only pieces
            // of at least kMinSlashes slashes are kept: shorter entries search the text.
            for (qsizetype a = 0; a + kMinSlashes - 1 < slashes.size(); ++a) {
                quint64 h = kHashStart;
                qsizetype next = a + kMinSlashes - 1;
                // The hash grows from slash a, and a piece is stored each time slash next is
                // reached. Example: for "/A/B/C/D/E/" from slash 0, the stored pieces are
                // "/A/B/C/", "/A/B/C/D/" and "/A/B/C/D/E/".
                for (qsizetype i = slashes[a]; next < slashes.size(); ++i) {
                    h = step(h, stretch[i]);
                    if (i == slashes[next]) {
                        m_pieces.append(Piece{size_t(h), stretch.mid(slashes[a], i - slashes[a] + 1)});
                        ++next;
                    }
                }
            }
        }
        // The CR is skipped. A following LF lies before the next stretch's first slash, so no
        // piece contains it.
        start = end + 1;
    }
    std::sort(m_pieces.begin(), m_pieces.end(),
              [](const Piece& a, const Piece& b) { return a.hash < b.hash; });
    // 2^18 bits held in 4096 words. Each piece sets the bit named by the top 18 bits of its hash.
    m_filter.fill(0, (qsizetype(1) << kFilterBits) / 64);
    for (const Piece& piece : std::as_const(m_pieces)) {
        const size_t bit = piece.hash >> (64 - kFilterBits);
        m_filter[bit / 64] |= quint64(1) << (bit % 64);
    }
}

bool SelectionIndex::hasPiece(QStringView entry, size_t hash) const {
    // Different texts can share a hash, so every piece with this hash is compared by text.
    auto it = std::lower_bound(m_pieces.cbegin(), m_pieces.cend(), hash,
                               [](const Piece& p, size_t h) { return p.hash < h; });
    for (; it != m_pieces.cend() && it->hash == hash; ++it)
        if (it->text == entry)
            return true;
    return false;
}

bool SelectionIndex::isShaped(QStringView entry) {
    if (entry.size() < 2 || entry.front() != QLatin1Char('/') || entry.back() != QLatin1Char('/'))
        return false;
    qsizetype slashes = 0;
    for (const QChar c : entry) {
        if (c == QLatin1Char('\r'))
            return false;
        if (c == QLatin1Char('/'))
            ++slashes;
    }
    return slashes >= kMinSlashes;
}

bool SelectionIndex::contains(QStringView entry) const {
    return contains(entry, hashOf(entry));
}

bool SelectionIndex::contains(QStringView entry, size_t hash) const {
    // An unshaped entry may cross a CR or start elsewhere than a slash, so the pieces cannot
    // answer for it.
    if (!isShaped(entry))
        return QStringView(m_text).contains(entry);
    if (mayContainShaped(hash) && hasPiece(entry, hash))
        return true;
    for (const QStringView& stretch : m_wideStretches)
        if (stretch.contains(entry))
            return true;
    return false;
}
