/*
 * Splits the list at each CR and keeps every slash-to-slash piece of a stretch as a view into the
 * stored text, which is not changed after construction. A stretch with more than 64 slashes goes
 * whole into the wide list instead. contains asks the set and then those stretches, or searches
 * the whole text for an entry not shaped like one.
 */
#include "stockpile/SelectionIndex.h"

#include <QVarLengthArray>

SelectionIndex::SelectionIndex(QString checkedList) : m_text(std::move(checkedList)) {
    const QStringView text(m_text);
    QVarLengthArray<qsizetype, kMaxSlashesPerStretch + 1> slashes;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // end runs up to n inclusive, so the text after the last CR forms a stretch too.
    for (qsizetype end = 0; end <= n; ++end) {
        if (end < n && text[end] != QLatin1Char('\r'))
            continue;
        const QStringView stretch = text.mid(start, end - start);
        slashes.clear();
        bool wide = false;
        for (qsizetype i = 0; i < stretch.size(); ++i) {
            if (stretch[i] != QLatin1Char('/'))
                continue;
            if (slashes.size() == kMaxSlashesPerStretch) {
                wide = true;
                break;
            }
            slashes.append(i);
        }
        if (wide) {
            m_wideStretches.append(stretch);
        } else {
            // Example: "/1/A/B/" has slashes at 0, 2, 4 and 6 and yields six pieces, from "/1/" to
            // "/1/A/B/".
            for (qsizetype a = 0; a < slashes.size(); ++a)
                for (qsizetype b = a + 1; b < slashes.size(); ++b)
                    m_pieces.insert(stretch.mid(slashes[a], slashes[b] - slashes[a] + 1));
        }
        start = end + 1;
    }
}

bool SelectionIndex::contains(QStringView entry) const {
    const bool shaped = entry.size() >= 2 && entry.front() == QLatin1Char('/') &&
                        entry.back() == QLatin1Char('/') && !entry.contains(QLatin1Char('\r'));
    if (!shaped)
        return QStringView(m_text).contains(entry);
    if (m_pieces.contains(entry))
        return true;
    for (const QStringView& stretch : m_wideStretches)
        if (stretch.contains(entry))
            return true;
    return false;
}
