#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The per-line scrambling of the database files: a random key byte, then every byte of the
// Windows-31J line XOR the key, all as hexadecimal digit pairs.
QString EncodeLine(QStringView text);
// Same, with a chosen key (1..255); for tests and reproducible builds.
QString EncodeLineWithKey(QStringView text, quint8 key);
QString DecodeLine(QStringView line);

class LineCodec {
public:
    // Decodes a scrambled line held as ASCII bytes (as read from the file) straight into text.
    static QString decode(const char* data, qsizetype size);
    // The plain Windows-31J bytes of a scrambled line.
    static QByteArray decodeToBytes(const char* data, qsizetype size);
    static QByteArray encodeBytes(const QByteArray& plain, quint8 key);
    static quint8 randomKey();
};
