/*
 * Sorts perm[1..n] by the keys they index, with the literal quadratic swap loop, comparing UTF-16
 * code units one by one and putting a shorter prefix first.
 */
#include "support/LiteralOrder.h"

#include <algorithm>
#include <utility>

namespace {

// The first differing code unit decides; otherwise the shorter string is less, so "ab" sorts
// before "abc".
int ordinalCompare(const QString& a, const QString& b) {
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

void LiteralOrder::apply(QVector<int>& perm, const QStringList& keys) {
    // n is the last index, so perm[0] never moves and an empty perm gives n = -1 and no passes.
    const qsizetype n = perm.size() - 1;
    int* p = perm.data();
    for (qsizetype a = 1; a <= n; ++a)
        for (qsizetype b = a + 1; b <= n; ++b)
            if (ordinalCompare(keys[p[a]], keys[p[b]]) > 0)
                std::swap(p[a], p[b]);
}
