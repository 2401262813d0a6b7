/*
 * Derives three things from a stored document name: the shown form with each "/" as "\", the
 * confirmation text, and the path the app folder builds inside \PDF.
 */
#include "documents/ReferenceDocument.h"

QString ReferenceDocument::displayName(const QString& name) {
    QString shown = name;
    shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return shown;
}

QString ReferenceDocument::localPath(const AppFolder& folder, const QString& name) {
    return folder.pathInside(QStringLiteral("\\PDF"), name);
}

QString ReferenceDocument::confirmationText(const QString& name) {
    return QStringLiteral("表示しますか? PDFファイル名 ") + displayName(name);
}
