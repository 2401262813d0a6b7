#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// Answers "does the selection text contain "/" + key + "/"" (the stockpiled test) without scanning
// the whole text once per record. A line of the usual form "/a/b/c/" can only hold an entry by
// being that entry, so such lines go into a hash; unusual lines (a name holding "/") are searched.
class SelectionIndex {
public:
    explicit SelectionIndex(const QString& checkedList);

    // entry is "/" + preparation key + "/".
    bool containsEntry(QStringView entry) const;
    bool containsKey(QStringView categoryNo, QStringView genericName, QStringView brandName) const;

private:
    QString m_text;
    QSet<QString> m_lines;
    QStringList m_unusual;
};
