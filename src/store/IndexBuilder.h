#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The order of the three index files (DatabaseWriter writes them).
//
// Records with equal keys keep the order that the exchange rule leaves (for a = 1..n, for
// b = a+1..n: swap when K[p[a]] > K[p[b]]), carried from key O to key N to key H. The rule is
// quadratic; order() reaches the same permutation in O(n log n) (the idea is told at its
// definition). The tests hold it against the rule written out literally (tests/support/LiteralOrder).
class IndexBuilder {
public:
    // Key O: GenericNameKana + CategoryNo; key N: NewGenericNameKana + GenericNameKana;
    // key H: BrandSortKey. Columns are counted from 0 after splitting on TAB.
    struct Keys {
        QStringList o, n, h;
    };
    static Keys keysOf(const QStringList& plainLines);

    // Orders perm[1..] by keys (perm[0] takes no part), in place.
    static void order(QVector<int>& perm, const QStringList& keys);
};
