#pragma once

#include <QStringList>
#include <QVector>

// The ordering rule IndexBuilder::order() reproduces, written out literally as the oracle of its
// tests and benchmarks: for a = 1..n, for b = a+1..n, swap p[a] and p[b] when K[p[a]] > K[p[b]]
// in plain UTF-16 code-unit order. Quadratic; perm[0] takes no part.
class LiteralOrder {
public:
    static void apply(QVector<int>& perm, const QStringList& keys);
};
