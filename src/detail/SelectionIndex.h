#pragma once

#include <QBitArray>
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
    // The parts are record fields, which never hold a CR (a CR ends a line in every file); the
    // export asks this once per database record, so most answers come from a signature alone.
    bool containsKey(QStringView categoryNo, QStringView genericName, QStringView brandName) const;

    // False when no entry with this hash (EntryHashes::hash) can be in the selection.
    bool mayContainHash(size_t entryHash) const;

private:
    bool containsBuilt(const QString& entry) const;
    static uint signature(qsizetype entryLength, QStringView brandName);

    QString m_text;
    QSet<QString> m_lines;
    QSet<size_t> m_lineHashes;
    QStringList m_unusual;
    // Signatures (entry length and the brand's ends) of the usual lines.
    QBitArray m_signatures;
    // Reused for every lookup.
    mutable QString m_entry;
};
