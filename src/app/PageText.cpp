#include "app/PageText.h"

#include <QUrl>

QString PageText::escape(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString PageText::folderUrl(const AppFolder& folder) {
    QString url = QUrl::fromLocalFile(folder.root()).toString(QUrl::FullyEncoded);
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString PageText::baseTag(const AppFolder& folder) {
    return QStringLiteral("<base href=\"") + escape(folderUrl(folder)) + QStringLiteral("\">");
}
