#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Windows-31J (code page 932) text, the encoding of every file of the application folder.
// Characters the code page cannot hold become "?", as the code page's default character.
class AnsiCodec {
public:
    static QByteArray encode(QStringView text);
    static QString decode(const char* data, qsizetype size);
    static QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }
    // Appends the decoded text to out; avoids an allocation per line in hot loops.
    static void decodeAppend(const char* data, qsizetype size, QString& out);
    // True when every character survives a round trip through the code page.
    static bool canEncode(QStringView text);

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
