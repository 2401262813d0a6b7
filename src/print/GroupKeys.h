#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The lists of the all-lists print: one group key ("CategoryNo/GenericName") per ingredient group
// named in the selection, in order of first occurrence.
class GroupKeys {
public:
    struct Group {
        QString number;
        QString name;
    };

    // The group key of one selection entry "/No/Generic/Brand/": the text between its first
    // character and the last "/" before its final character. Empty when the entry is too short
    // to hold a key (fewer than three slashes).
    static QString keyOfEntry(const QString& entry);
    // Every distinct key of the selection text (entries separated by CR LF), first occurrence
    // first. Entries that hold no key are passed over.
    static QStringList fromCheckedList(const QString& checkedList);
    // Splits a key at its first "/" (the generic name may hold further ones).
    static std::optional<Group> split(const QString& key);
};
