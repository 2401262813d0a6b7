/*
 * Reads the built-in tab-separated table into a number-to-name map once, at construction, and
 * answers lookups from that map; a number the table lacks gets a label made from the number's
 * first digit.
 */
#include "pricelist/CategoryTable.h"

#include <QStringList>

CategoryTable::CategoryTable() {
    const QString text = QString::fromUtf8(tableText());
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Lines with no tab, or with nothing before it, are skipped; a number listed twice keeps
        // its last name, since insert replaces.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            m_names.insert(line.left(tab), line.mid(tab + 1).trimmed());
    }
}

QString CategoryTable::name(const QString& number) const {
    const auto found = m_names.constFind(number);
    if (found != m_names.constEnd())
        return *found;
    static const char16_t* const kGroups[] = {
        u"",
        u"神経系及び感覚器官用医薬品",
        u"個々の器官系用医薬品",
        u"代謝性医薬品",
        u"組織細胞機能用医薬品",
        u"生薬及び漢方処方に基づく医薬品",
        u"病原生物に対する医薬品",
        u"治療を主目的としない医薬品",
        u"麻薬",
        u"",
    };
    // digitValue gives -1 for a non-digit, so that case, an empty number, 0 and 9 (empty entries)
    // all give the plain "分類 n"; "112" takes entry 1 into the brackets.
    const int digit = number.isEmpty() ? 0 : number[0].digitValue();
    const QString group = digit > 0 ? QString::fromUtf16(kGroups[digit]) : QString();
    if (group.isEmpty())
        return QStringLiteral("分類 %1").arg(number);
    return QStringLiteral("分類 %1（%2）").arg(number, group);
}
