/*
 * Builds a record from a line it owns by noting where each TAB-separated column starts, and joins
 * columns 3, 6 and 13 into the preparation key and its selection line.
 */
#include "store/Record.h"

Record::Record(QString line) : m_text(std::move(line)) {
    m_size = m_text.size();
    m_starts.reserve(40);
    findColumns(m_text, m_starts);
    m_columns = m_starts.size();
}

// Each TAB adds the start of the next column, so "a\tb\t" gives starts 0, 2 and 4, and the last
// column is empty.
void Record::findColumns(QStringView line, QVector<int>& starts) {
    starts.append(0);
    const QChar* p = line.data();
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] == QLatin1Char('\t'))
            starts.append(static_cast<int>(i + 1));
}

QString Record::preparationKey() const {
    QString key;
    key.reserve(categoryNo().size() + genericName().size() + brandName().size() + 2);
    key += categoryNo();
    key += QLatin1Char('/');
    key += genericName();
    key += QLatin1Char('/');
    key += brandName();
    return key;
}

QString Record::selectionEntry() const {
    return QLatin1Char('/') + preparationKey() + QLatin1Char('/');
}
