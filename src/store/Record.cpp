#include "store/Record.h"

Record::Record(QString line) : m_line(std::move(line)) {
    m_starts.reserve(40);
    m_starts.append(0);
    const QChar* p = m_line.constData();
    const qsizetype n = m_line.size();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] == QLatin1Char('\t'))
            m_starts.append(static_cast<int>(i + 1));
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
