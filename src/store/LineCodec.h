#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVector>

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
    // Unscrambles and decodes a well-formed line (even length, hex digits only) in one pass into
    // text, noting where each TAB-separated column starts; the same text as decode(). Returns
    // false for a line that needs the general reading rule of decode() (text and columnStarts are
    // then left as scratch).
    static bool decodeWellFormed(const char* data, qsizetype size, QString& text, QVector<int>& columnStarts);
    static QByteArray encodeBytes(const QByteArray& plain, quint8 key);
    static quint8 randomKey();
};
