/*
 * Indexes the selection text once, so membership tests avoid rescanning it. Lines of the form
 * "/a/b/c/" go into a string set, a hash set and a 65536-bit signature filter; every other
 * non-empty line is kept for substring search. containsKey rules most keys out with one bit test.
 */
#include "detail/SelectionIndex.h"

#include "detail/EntryHashes.h"

namespace {

constexpr uint kSignatureBits = 1u << 16;

qsizetype slashCount(QStringView s) {
    return s.count(QLatin1Char('/'));
}

} // namespace

// Mixes the entry length with the brand's first and last characters, folds the high half into the
// low, and keeps 16 bits. Example: length 10 and brand "AB" give (10*31+65)*31+66 = 11691, which
// sets bit 11691.
uint SelectionIndex::signature(qsizetype entryLength, QStringView brandName) {
    uint h = uint(entryLength);
    if (!brandName.isEmpty())
        h = (h * 31u + brandName.front().unicode()) * 31u + brandName.back().unicode();
    return (h ^ (h >> 16)) % kSignatureBits;
}

SelectionIndex::SelectionIndex(const QString& checkedList)
    : m_text(checkedList), m_signatures(kSignatureBits) {
    // An entry never holds a CR, so every occurrence lies within one CR-free stretch; the LF of a
    // CR LF cannot belong to it either, an entry starting with "/".
    const QStringView all(m_text);
    qsizetype start = 0;
    // The <= means the stretch after the last CR, or the whole text when it holds none, is read
    // too; an empty text yields one empty stretch, which is skipped.
    while (start <= all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\r'), start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        if (line.startsWith(QLatin1Char('\n')))
            line = line.mid(1);
        if (!line.isEmpty()) {
            if (slashCount(line) == 4 && line.startsWith(QLatin1Char('/')) &&
                line.endsWith(QLatin1Char('/'))) {
                m_lines.insert(line.toString());
                m_lineHashes.insert(EntryHashes::hash(line));
                // The brand starts one past the slash before the final one. For "/12/x/Y/" (size
                // 8), the search from index 6 finds 5, so the brand is "Y".
                const qsizetype brandStart = line.lastIndexOf(QLatin1Char('/'), line.size() - 2) + 1;
                m_signatures.setBit(
                    signature(line.size(), line.mid(brandStart, line.size() - 1 - brandStart)));
            } else {
                m_unusual.append(line.toString());
            }
        }
        start = end + 1;
    }
}

bool SelectionIndex::containsEntry(QStringView entry) const {
    // Entries of another shape cannot be matched line by line, so the whole text is searched for
    // them.
    if (entry.contains(QLatin1Char('\r')) || !entry.startsWith(QLatin1Char('/')) ||
        !entry.endsWith(QLatin1Char('/')) || slashCount(entry) < 4)
        return QStringView(m_text).contains(entry);
    return containsBuilt(entry.toString());
}

bool SelectionIndex::mayContainHash(size_t entryHash) const {
    // Any unusual line may hold the entry as a substring, so a missing hash rules the entry out
    // only when there are none.
    return !m_unusual.isEmpty() || m_lineHashes.contains(entryHash);
}

bool SelectionIndex::containsBuilt(const QString& entry) const {
    if (m_lines.contains(entry))
        return true;
    for (const QString& line : m_unusual)
        if (line.contains(entry))
            return true;
    return false;
}

bool SelectionIndex::containsKey(QStringView categoryNo, QStringView genericName,
                                 QStringView brandName) const {
    // The built entry's length: the three parts plus its four slashes.
    const qsizetype length = categoryNo.size() + genericName.size() + brandName.size() + 4;
    // A usual line that equals the entry has the entry's signature.
    if (!m_signatures.testBit(signature(length, brandName)) && m_unusual.isEmpty())
        return false;
    m_entry.resize(0); // keeps the buffer
    m_entry += QLatin1Char('/');
    m_entry += categoryNo;
    m_entry += QLatin1Char('/');
    m_entry += genericName;
    m_entry += QLatin1Char('/');
    m_entry += brandName;
    m_entry += QLatin1Char('/');
    return containsBuilt(m_entry);
}
