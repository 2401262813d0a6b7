#pragma once

#include <QHash>
#include <QString>

// The ministry's companion list on generics, by price-list code: whether an originator has
// generics, when a preparation was listed and its two flags on the generic-substitution rules.
class GenericInfo {
public:
    struct Entry {
        QString status;     // 1, 2, 3, ★ or ☆
        QString listedDate; // 収載年月日 as yyyyMMdd, empty when not given
        // 診療報酬における加算等の算定対象から除外する品目 and カットオフ値の計算に含める品目, as
        // the list gives them ("1"), empty when not set
        QString bonusExcluded;
        QString cutoffCounted;
        int row = 0; // the row of the file it came from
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
