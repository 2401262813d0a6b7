/*
 * Pulls ingredient group keys out of the selection text and splits a key into number and name.
 */
#include "print/GroupKeys.h"

#include <QSet>

QString GroupKeys::keyOfEntry(const QString& entry) {
    if (entry.size() < 2)
        return QString();
    const QString rest = entry.left(entry.size() - 1);
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    // The key runs from the second character up to that slash and must itself hold a "/".
    if (slash < 1)
        return QString();
    // Example: "/12/Generic/Brand/" loses its final "/", the last remaining "/" is at 11, and
    // mid(1, 10) gives "12/Generic".
    const QString key = rest.mid(1, slash - 1);
    return key.contains(QLatin1Char('/')) ? key : QString();
}

QStringList GroupKeys::fromCheckedList(const QString& checkedList) {
    QStringList keys;
    // seen only answers membership; keys keeps the order of first occurrence.
    QSet<QString> seen;
    const QStringList pieces = checkedList.split(QLatin1String("\r\n"));
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QString key = keyOfEntry(piece);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        keys.append(key);
    }
    return keys;
}

std::optional<GroupKeys::Group> GroupKeys::split(const QString& key) {
    // Example: "12/A/B" splits into "12" and "A/B".
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    return Group{key.left(slash), key.mid(slash + 1)};
}
