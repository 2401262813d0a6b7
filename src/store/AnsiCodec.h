#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Windows-31J (code page 932) text, the encoding of every file of the application folder.
// Characters the code page cannot hold become "?", as the code page's default character. The single
// bytes 0x80, 0xA0 and 0xFD-0xFF are U+0080, U+F8F0 and U+F8F1-U+F8F3, as in the code page's own table.
class AnsiCodec {
public:
    static QByteArray encode(QStringView text);
    static QString decode(const char* data, qsizetype size);
    static QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }
    // Appends the decoded text to out; avoids an allocation per line in hot loops.
    static void decodeAppend(const char* data, qsizetype size, QString& out);
    // A pair that decode() reads keeps a character; bytes that form no character of the code page
    // (a lead byte without a valid partner, a pair the code page writes otherwise) decode to
    // U+DC80..U+DCFF, which encodePreserving() writes back as those bytes. A file read and written
    // again through these two is byte-identical, whatever it holds.
    static QString decodePreserving(const QByteArray& bytes);
    static void decodePreservingAppend(const char* data, qsizetype size, QString& out);
    static QByteArray encodePreserving(QStringView text);

    // True when every character survives a round trip through the code page.
    static bool canEncode(QStringView text);
    // The characters of text that the code page cannot hold, each once, in order of appearance
    // (a character outside the basic plane stays whole).
    static QString unencodable(QStringView text);

    // The code page as lookup tables, for readers that fuse decoding into another pass:
    // single[b] for a byte that starts no pair, pair[(lead << 8) | trail] for a double byte.
    // combined holds both, so a reader needs no branch to pick the table: [(lead << 8) | trail]
    // for a double byte, [b] for any other byte (no lead byte is 0, so the two never meet).
    struct Lookup {
        const char16_t* single;
        const char16_t* pair;
        const char16_t* combined;
    };
    static Lookup lookup();
    static bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
};
