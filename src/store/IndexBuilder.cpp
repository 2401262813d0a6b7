#include "store/IndexBuilder.h"

#include "store/DatabaseWriter.h"

#include <algorithm>

namespace {

// Plain UTF-16 code-unit order, a proper prefix first; no locale, no case folding.
inline int ordinalCompare(const QString& a, const QString& b) {
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A sequence with O(log m) rotation and append: an implicit treap over the members of one key
// group. Only groups large enough for plain vector rotation to hurt use it.
class RotatingSequence {
public:
    explicit RotatingSequence(qsizetype capacity) {
        m_value.reserve(capacity + 1);
        m_left.reserve(capacity + 1);
        m_right.reserve(capacity + 1);
        m_size.reserve(capacity + 1);
        m_prio.reserve(capacity + 1);
        // node 0 is the empty tree
        m_value.push_back(0);
        m_left.push_back(0);
        m_right.push_back(0);
        m_size.push_back(0);
        m_prio.push_back(0);
    }

    qsizetype size() const { return m_size[m_root]; }

    void append(int value) {
        const int node = static_cast<int>(m_value.size());
        m_value.push_back(value);
        m_left.push_back(0);
        m_right.push_back(0);
        m_size.push_back(1);
        m_seed = m_seed * 6364136223846793005ULL + 1442695040888963407ULL;
        m_prio.push_back(static_cast<quint32>(m_seed >> 33) | 1u);
        m_root = merge(m_root, node);
    }

    void rotateLeft(qsizetype k) {
        const qsizetype n = size();
        if (n <= 1)
            return;
        k %= n;
        if (k == 0)
            return;
        int a = 0, b = 0;
        split(m_root, static_cast<int>(k), a, b);
        m_root = merge(b, a);
    }

    template <typename F> void forEach(F&& f) const {
        std::vector<int> stack;
        int node = m_root;
        while (node != 0 || !stack.empty()) {
            while (node != 0) {
                stack.push_back(node);
                node = m_left[node];
            }
            node = stack.back();
            stack.pop_back();
            f(m_value[node]);
            node = m_right[node];
        }
    }

private:
    void update(int t) { m_size[t] = 1 + m_size[m_left[t]] + m_size[m_right[t]]; }

    int merge(int a, int b) {
        if (a == 0)
            return b;
        if (b == 0)
            return a;
        if (m_prio[a] > m_prio[b]) {
            m_right[a] = merge(m_right[a], b);
            update(a);
            return a;
        }
        m_left[b] = merge(a, m_left[b]);
        update(b);
        return b;
    }

    // First k elements into a, the rest into b.
    void split(int t, int k, int& a, int& b) {
        if (t == 0) {
            a = b = 0;
            return;
        }
        if (m_size[m_left[t]] < k) {
            split(m_right[t], k - m_size[m_left[t]] - 1, m_right[t], b);
            update(t);
            a = t;
        } else {
            split(m_left[t], k, a, m_left[t]);
            update(t);
            b = t;
        }
    }

    std::vector<int> m_value, m_left, m_right, m_size;
    std::vector<quint32> m_prio;
    int m_root = 0;
    quint64 m_seed = 0x9E3779B97F4A7C15ULL;
};

// Below this group size a vector with std::rotate is faster than the treap.
constexpr qsizetype kSmallGroup = 64;

// One distinct key: its first twelve code units packed for a quick comparison, the first line
// holding it and its place in first-seen order.
struct DistinctKey {
    quint64 hi, lo, more; // code units 0-3, 4-7, 8-11
    int line;             // first line with this key
    int distinct;         // index in first-seen order
};

struct DistinctKeys {
    std::vector<DistinctKey> items;
    std::vector<int> distinctOf; // line -> distinct key
};

// Equal keys merged (indexes repeat keys a lot), in first-seen order, so that only the distinct
// ones need sorting.
DistinctKeys mergeEqualKeys(const QVector<int>& perm, const QStringList& keys, int maxLine) {
    const qsizetype n = perm.size() - 1;
    DistinctKeys out;
    out.distinctOf.assign(static_cast<size_t>(maxLine) + 1, 0);
    std::vector<DistinctKey>& items = out.items;
    // open addressing; slots hold a distinct index + 1
    size_t capacity = 16;
    while (capacity < static_cast<size_t>(n) * 2)
        capacity <<= 1;
    std::vector<int> slots(capacity, 0);
    std::vector<quint64> hashes;
    for (qsizetype i = 1; i <= n; ++i) {
#if defined(__GNUC__)
        // the key texts lie scattered in memory: ask for them well before they are read
        if (i + 32 <= n)
            __builtin_prefetch(&keys[perm[i + 32]]);
        if (i + 16 <= n) {
            const QString& ahead = keys[perm[i + 16]];
            __builtin_prefetch(ahead.constData());
            __builtin_prefetch(ahead.constData() + ahead.size());
        }
#endif
        const int line = perm[i];
        const QString& k = keys[line];
        const char16_t* u = reinterpret_cast<const char16_t*>(k.constData());
        const qsizetype len = k.size();
        // the hash only spreads the slots (equality is checked in full): the first twelve and
        // the last four code units and the length are enough, and cheap
        quint64 hi = 0, lo = 0, tail = 0;
        for (qsizetype j = 0; j < 4; ++j)
            hi = (hi << 16) | (j < len ? u[j] : 0u);
        for (qsizetype j = 4; j < 8; ++j)
            lo = (lo << 16) | (j < len ? u[j] : 0u);
        quint64 more = 0;
        for (qsizetype j = 8; j < 12; ++j)
            more = (more << 16) | (j < len ? u[j] : 0u);
        for (qsizetype j = std::max<qsizetype>(12, len - 4); j < len; ++j)
            tail = (tail << 16) | u[j];
        quint64 h = (hi * 0x9E3779B97F4A7C15ULL) ^ (lo * 0xC2B2AE3D27D4EB4FULL) ^
                    (more * 0x27D4EB2F165667C5ULL) ^ (tail * 0x165667B19E3779F9ULL) ^
                    static_cast<quint64>(len);
        h ^= h >> 32;
        size_t at = static_cast<size_t>(h ^ (h >> 29)) & (capacity - 1);
        int found = -1;
        for (; slots[at] != 0; at = (at + 1) & (capacity - 1)) {
            const int d = slots[at] - 1;
            if (hashes[static_cast<size_t>(d)] == h && keys[items[static_cast<size_t>(d)].line] == k) {
                found = d;
                break;
            }
        }
        if (found >= 0) {
            out.distinctOf[static_cast<size_t>(line)] = found;
            continue;
        }
        const int d = static_cast<int>(items.size());
        slots[at] = d + 1;
        hashes.push_back(h);
        out.distinctOf[static_cast<size_t>(line)] = d;
        items.push_back(DistinctKey{hi, lo, more, line, d});
    }
    return out;
}

// Sorts the distinct keys on their packed prefixes, on the strings only on a tie there.
void sortDistinctKeys(std::vector<DistinctKey>& items, const QStringList& keys) {
    // padding makes "a" and "a\0" tie on the prefix; the strings then decide
    std::sort(items.begin(), items.end(), [&](const DistinctKey& x, const DistinctKey& y) {
        if (x.hi != y.hi)
            return x.hi < y.hi;
        if (x.lo != y.lo)
            return x.lo < y.lo;
        if (x.more != y.more)
            return x.more < y.more;
        return ordinalCompare(keys[x.line], keys[y.line]) < 0;
    });
}

struct Ranks {
    int count = 0;
    std::vector<int> rankOf;     // line -> rank; equal keys share one
    std::vector<int> groupStart; // rank -> records with smaller keys; one more entry ends the last
};

Ranks rankRecords(const QVector<int>& perm, const DistinctKeys& distinct, int maxLine) {
    const qsizetype n = perm.size() - 1;
    Ranks ranks;
    ranks.count = static_cast<int>(distinct.items.size());
    std::vector<int> rankOfDistinct(static_cast<size_t>(ranks.count));
    for (int r = 0; r < ranks.count; ++r)
        rankOfDistinct[static_cast<size_t>(distinct.items[static_cast<size_t>(r)].distinct)] = r;
    ranks.rankOf.assign(static_cast<size_t>(maxLine) + 1, 0);
    ranks.groupStart.assign(static_cast<size_t>(ranks.count) + 1, 0);
    for (qsizetype i = 1; i <= n; ++i) {
        const int line = perm[i];
        const int r = rankOfDistinct[static_cast<size_t>(distinct.distinctOf[static_cast<size_t>(line)])];
        ranks.rankOf[static_cast<size_t>(line)] = r;
        ++ranks.groupStart[static_cast<size_t>(r) + 1];
    }
    for (int r = 0; r < ranks.count; ++r)
        ranks.groupStart[static_cast<size_t>(r) + 1] += ranks.groupStart[static_cast<size_t>(r)];
    return ranks;
}

// The records bucketed by rank, keeping current order, each with the number of smaller-keyed
// records before it in current order (counted on a Fenwick tree over ranks).
struct Buckets {
    std::vector<int> member, smallerBefore;
};

Buckets bucketByRank(const QVector<int>& perm, const Ranks& ranks) {
    const qsizetype n = perm.size() - 1;
    std::vector<int> fenwick(static_cast<size_t>(ranks.count) + 1, 0);
    std::vector<int> fill(ranks.groupStart.begin(), ranks.groupStart.end() - 1);
    Buckets buckets;
    buckets.member.resize(static_cast<size_t>(n));
    buckets.smallerBefore.resize(static_cast<size_t>(n));
    for (qsizetype p = 1; p <= n; ++p) {
        const int line = perm[p];
        const int r = ranks.rankOf[static_cast<size_t>(line)];
        int count = 0;
        for (int i = r; i > 0; i -= i & -i)
            count += fenwick[static_cast<size_t>(i)];
        for (int i = r + 1; i <= ranks.count; i += i & -i)
            ++fenwick[static_cast<size_t>(i)];
        const int slot = fill[static_cast<size_t>(r)]++;
        buckets.member[static_cast<size_t>(slot)] = line;
        buckets.smallerBefore[static_cast<size_t>(slot)] = count;
    }
    return buckets;
}

// One key group [begin, end) of the buckets through the rotations of the exchange rule, written to
// out: starting from B_0, rotate left once per smaller-keyed record passed and append each block.
// Sequence is a std::vector (small groups) or a RotatingSequence.
template <typename Rotate, typename Append>
void replayGroup(const Buckets& buckets, int begin, int end, Rotate&& rotateLeft, Append&& append) {
    const int t = begin; // records with a smaller key
    int done = 0;        // steps applied so far
    for (int j = begin; j < end;) {
        const int c = buckets.smallerBefore[static_cast<size_t>(j)];
        if (c > done)
            rotateLeft(c - done);
        done = c;
        for (; j < end && buckets.smallerBefore[static_cast<size_t>(j)] == c; ++j)
            append(buckets.member[static_cast<size_t>(j)]);
    }
    if (t > done)
        rotateLeft(t - done);
}

void placeSmallGroup(const Buckets& buckets, int begin, int end, std::vector<int>& seq, int* out) {
    seq.clear();
    replayGroup(
        buckets, begin, end,
        [&seq](int steps) {
            if (seq.size() > 1) {
                const auto k = static_cast<std::ptrdiff_t>(static_cast<size_t>(steps) % seq.size());
                std::rotate(seq.begin(), seq.begin() + k, seq.end());
            }
        },
        [&seq](int line) { seq.push_back(line); });
    std::copy(seq.begin(), seq.end(), out);
}

void placeLargeGroup(const Buckets& buckets, int begin, int end, int* out) {
    RotatingSequence rs(end - begin);
    replayGroup(
        buckets, begin, end, [&rs](int steps) { rs.rotateLeft(steps); },
        [&rs](int line) { rs.append(line); });
    rs.forEach([&](int line) { *out++ = line; });
}

} // namespace

IndexBuilder::Keys IndexBuilder::keysOf(const QStringList& plainLines) {
    Keys keys;
    keys.o.reserve(plainLines.size());
    keys.n.reserve(plainLines.size());
    keys.h.reserve(plainLines.size());
    for (const QString& line : plainLines) {
        QString o, n, h;
        DatabaseWriter::keysOf(line, o, n, h);
        keys.o.append(std::move(o));
        keys.n.append(std::move(n));
        keys.h.append(std::move(h));
    }
    return keys;
}

// The exchange rule leaves every key group in a position-dependent order that only depends on how
// many smaller-keyed records stand before each member. Members with c smaller-keyed records before
// them form block B_c (contiguous in current order, since c only grows along it); starting from
// R = B_0, each step i = 1..t (t = all smaller-keyed records) rotates R left by one and appends B_i.
void IndexBuilder::order(QVector<int>& perm, const QStringList& keys) {
    const qsizetype n = perm.size() - 1;
    if (n <= 1)
        return;
    int maxLine = 0;
    for (qsizetype i = 1; i <= n; ++i)
        maxLine = std::max(maxLine, perm[i]);

    DistinctKeys distinct = mergeEqualKeys(perm, keys, maxLine);
    sortDistinctKeys(distinct.items, keys);
    const Ranks ranks = rankRecords(perm, distinct, maxLine);
    if (ranks.count == n) {
        // all keys distinct: the order is the sorted one
        for (int r = 0; r < ranks.count; ++r)
            perm[r + 1] = distinct.items[static_cast<size_t>(r)].line;
        return;
    }

    const Buckets buckets = bucketByRank(perm, ranks);
    std::vector<int> seq;
    for (int r = 0; r < ranks.count; ++r) {
        const int begin = ranks.groupStart[static_cast<size_t>(r)];
        const int end = ranks.groupStart[static_cast<size_t>(r) + 1];
        int* out = perm.data() + 1 + begin;
        if (end - begin == 1 || begin == 0)
            // one member, or nothing to rotate past: current order stands
            std::copy(buckets.member.begin() + begin, buckets.member.begin() + end, out);
        else if (end - begin <= kSmallGroup)
            placeSmallGroup(buckets, begin, end, seq, out);
        else
            placeLargeGroup(buckets, begin, end, out);
    }
}
