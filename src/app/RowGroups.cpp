#include "app/RowGroups.h"

RowGroups::RowGroups(const QString& topTemplate) {
    const qsizetype at = topTemplate.lastIndexOf(QLatin1String("<table"), -1, Qt::CaseInsensitive);
    if (at >= 0)
        m_open = topTemplate.mid(at);
}

void RowGroups::openGroup(QString& out) {
    out += m_inGroup ? QLatin1String("</table></div>") : QLatin1String("</table>");
    out += groupOpening();
    out += m_open;
    m_inGroup = true;
}

void RowGroups::finish(QString& out) {
    if (!m_inGroup)
        return;
    // The bottom template closes a table: an empty one, which shows nothing.
    out += QLatin1String("</table></div>");
    out += m_open;
    m_inGroup = false;
}
