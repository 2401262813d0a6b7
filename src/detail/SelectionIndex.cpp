#include "detail/SelectionIndex.h"

namespace {

qsizetype slashCount(QStringView s) {
    return s.count(QLatin1Char('/'));
}

} // namespace

SelectionIndex::SelectionIndex(const QString& checkedList) : m_text(checkedList) {
    // An entry never holds a CR, so every occurrence lies within one CR-free stretch; the LF of a
    // CR LF cannot belong to it either, an entry starting with "/".
    const QStringView all(m_text);
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\r'), start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        if (line.startsWith(QLatin1Char('\n')))
            line = line.mid(1);
        if (!line.isEmpty()) {
            if (slashCount(line) == 4 && line.startsWith(QLatin1Char('/')) && line.endsWith(QLatin1Char('/')))
                m_lines.insert(line.toString());
            else
                m_unusual.append(line.toString());
        }
        start = end + 1;
    }
}

bool SelectionIndex::containsEntry(QStringView entry) const {
    if (entry.contains(QLatin1Char('\r')) || entry.size() < 2 || !entry.startsWith(QLatin1Char('/')) ||
        !entry.endsWith(QLatin1Char('/')) || slashCount(entry) < 4)
        return QStringView(m_text).contains(entry);
    if (m_lines.contains(entry.toString()))
        return true;
    for (const QString& line : m_unusual)
        if (line.contains(entry))
            return true;
    return false;
}

bool SelectionIndex::containsKey(QStringView categoryNo, QStringView genericName,
                                 QStringView brandName) const {
    QString entry;
    entry.reserve(categoryNo.size() + genericName.size() + brandName.size() + 4);
    entry += QLatin1Char('/');
    entry += categoryNo;
    entry += QLatin1Char('/');
    entry += genericName;
    entry += QLatin1Char('/');
    entry += brandName;
    entry += QLatin1Char('/');
    return containsEntry(entry);
}
