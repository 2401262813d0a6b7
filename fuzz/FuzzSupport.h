#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// An invariant that must hold for every input: a violation is a finding, reported as a crash so
// libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// One scratch folder for the whole run; readers that only take a path read files written here.
inline const QString& scratch() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

inline void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(content);
}

// Splits the input at the first NUL: inputs that carry two files or a text and a parameter.
inline std::pair<QByteArray, QByteArray> splitAtNul(const QByteArray& in) {
    const qsizetype nul = in.indexOf('\0');
    if (nul < 0)
        return {in, QByteArray()};
    return {in.left(nul), in.mid(nul + 1)};
}

} // namespace fuzz
