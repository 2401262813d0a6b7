#pragma once

#include <QHash>
#include <QString>

// The ministry's companion list on generics, by price-list code: whether an originator has
// generics and when a preparation was listed.
class GenericInfo {
public:
    struct Entry {
        QString status;     // 1, 2, 3, ★ or ☆
        QString listedDate; // 収載年月日 as yyyyMMdd, empty when not given
        int row = 0;        // the row of the file it came from
    };

    GenericInfo() = default;
    // Throws PriceListError (missing column, a code twice, a malformed code).
    static GenericInfo read(const QString& path);

    // An empty entry for a code the list does not have.
    const Entry& entry(const QString& code) const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    // The status as words for the record ("後発品がある先発品" for "2").
    static QString statusText(const QString& status);

private:
    QHash<quint64, Entry> m_entries; // by PriceList::codeKey
};
