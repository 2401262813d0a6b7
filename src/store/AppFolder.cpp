/*
 * Resolves relative paths under the application root one name at a time, matching each name to an
 * existing entry whatever its letter case. While every earlier name exists, a name is kept as
 * given if that spelling exists; otherwise it takes the on-disk entry equal to it ignoring case.
 * From the first name that matches nothing, that name and the rest get spellings from
 * canonicalSpelling. pathInside screens names taken from outside data before handing them to path.
 */
#include "store/AppFolder.h"

#include "store/DataSetLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Data, HTML and PDF are respelled only when not the last name, while the news file name is
// respelled anywhere; for example a missing "html" folder becomes "HTML".
QString canonicalSpelling(const QString& name, bool isLast) {
    static const char* const kFolders[] = {"Data", "HTML", "PDF"};
    if (!isLast) {
        for (const char* f : kFolders)
            if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                return QLatin1String(f);
    }
    const QString news = DataSetLayout::fileName(DataSetLayout::File::News);
    if (name.compare(news, Qt::CaseInsensitive) == 0)
        return news;
    return name;
}

} // namespace

// The root is made absolute and cleaned once, so every path joins onto the same prefix.
AppFolder::AppFolder(const QString& root) : m_root(QDir::cleanPath(QDir(root).absolutePath())) {}

AppFolder AppFolder::ofExecutable() {
    return AppFolder(QCoreApplication::applicationDirPath());
}

QString AppFolder::path(const QString& relative) const {
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = m_root;
    bool exists = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool isLast = i + 1 == parts.size();
        QString chosen;
        if (exists) {
            const QString direct = current + QLatin1Char('/') + part;
            if (QFileInfo::exists(direct)) {
                chosen = part;
            } else {
                // The folder is listed only when the spelling given does not exist as it stands.
                const QStringList entries =
                    QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        break;
                    }
                }
            }
        }
        // Once a name is missing, exists stays false, so deeper names are not looked up: in
        // "\Data\New\x.txt" with New missing, "x.txt" is kept as spelled.
        if (chosen.isEmpty()) {
            exists = false;
            chosen = canonicalSpelling(part, isLast);
        }
        current += QLatin1Char('/') + chosen;
    }
    return current;
}

QString AppFolder::pathInside(const QString& folder, const QString& name) const {
    if (name.isEmpty())
        return QString();
    QString rel = name;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading separator or a colon anywhere gives an empty result, so both "/etc" and "C:x" are
    // refused.
    if (rel.startsWith(QLatin1Char('/')) || rel.contains(QLatin1Char(':')))
        return QString();
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (const QString& part : parts) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return QString();
        // Control characters in any name refuse it as well.
        for (const QChar c : part)
            if (c.unicode() < 0x20)
                return QString();
    }
    return path(folder + QLatin1Char('/') + parts.join(QLatin1Char('/')));
}
