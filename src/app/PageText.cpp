/*
 * Escapes page text through CellText, and builds a base tag whose href is the application folder's
 * file URL.
 */
#include "app/PageText.h"

#include "app/CellText.h"

#include <QUrl>

QString PageText::escape(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    CellText::appendEscaped(out, text);
    return out;
}

QString PageText::folderUrl(const AppFolder& folder) {
    QString url = QUrl::fromLocalFile(folder.root()).toString(QUrl::FullyEncoded);
    // Without the trailing slash, relative links would resolve beside the folder rather than
    // inside it.
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString PageText::baseTag(const AppFolder& folder) {
    return QStringLiteral("<base href=\"") + escape(folderUrl(folder)) + QStringLiteral("\">");
}
