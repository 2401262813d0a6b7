#pragma once

#include "store/IndexBuilder.h"
#include "store/LineCodec.h"
#include "store/TextLines.h"
#include "support/LiteralOrder.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QVector>
#include <numeric>

// The database files as they must be, made the slow, obvious way: each line scrambled on its own
// with its key, each index in the literal exchange rule's order. A writer's files are compared
// with these byte for byte.
namespace DatabaseOracle {

struct Files {
    QByteArray data, o, n, h;
};

inline Files expected(const QStringList& lines, const QVector<quint8>& keys) {
    QVector<QByteArray> scrambled;
    Files f;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        scrambled.append(EncodeLineWithKey(lines[i], keys[i] == 0 ? 1 : keys[i]).toLatin1() + "\r\n");
        f.data += scrambled.last();
    }
    const IndexBuilder::Keys k = IndexBuilder::keysOf(lines);
    QVector<int> perm(lines.size());
    std::iota(perm.begin(), perm.end(), 0);
    for (const auto& [out, key] : {std::pair{&f.o, &k.o}, std::pair{&f.n, &k.n}, std::pair{&f.h, &k.h}}) {
        LiteralOrder::apply(perm, *key);
        for (qsizetype a = 1; a < perm.size(); ++a)
            *out += scrambled[perm[a]];
    }
    return f;
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files in dataDir, and the plain lines and scrambling keys of its data1.txt.
inline Files read(const QString& dataDir, QStringList* lines = nullptr, QVector<quint8>* keys = nullptr) {
    Files f{
        readFile(dataDir + QStringLiteral("/data1.txt")), readFile(dataDir + QStringLiteral("/data1o.txt")),
        readFile(dataDir + QStringLiteral("/data1n.txt")), readFile(dataDir + QStringLiteral("/data1h.txt"))};
    TextLines::forEach(f.data, [&](QByteArrayView l) {
        if (lines)
            lines->append(LineCodec::decode(l.data(), l.size()));
        if (keys)
            keys->append(static_cast<quint8>(QByteArray(l.data(), 2).toUInt(nullptr, 16)));
    });
    return f;
}

} // namespace DatabaseOracle
