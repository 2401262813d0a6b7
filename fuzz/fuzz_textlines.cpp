// TextLines line splitting and the Windows-31J codec.
#include "FuzzSupport.h"

#include "store/AnsiCodec.h"
#include "store/TextLines.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);

    const QList<QByteArray> lines = TextLines::split(in);
    qsizetype total = 0;
    for (const QByteArray& l : lines) {
        FUZZ_CHECK(!l.contains('\r'));
        total += l.size();
    }
    FUZZ_CHECK(total == in.size() - in.count('\r') - in.count("\r\n"));
    // Lines written back with CR LF split into the same lines.
    QByteArray rejoined;
    for (const QByteArray& l : lines)
        rejoined += l + "\r\n";
    FUZZ_CHECK(TextLines::split(rejoined) == lines);

    const QString text = AnsiCodec::decode(in);
    QString appended = QStringLiteral("x");
    AnsiCodec::decodeAppend(in.constData(), in.size(), appended);
    FUZZ_CHECK(appended == QStringLiteral("x") + text);
    const QByteArray back = AnsiCodec::encode(text);
    // Encoding never grows past two bytes per character; a decoded text always encodes.
    FUZZ_CHECK(back.size() <= 2 * text.size());
    if (AnsiCodec::canEncode(text))
        FUZZ_CHECK(AnsiCodec::decode(back) == text);

    // The input read as UTF-8 text: what the windows hand the encoder.
    const QString any = QString::fromUtf8(in);
    const QByteArray enc = AnsiCodec::encode(any);
    if (AnsiCodec::canEncode(any))
        FUZZ_CHECK(AnsiCodec::decode(enc) == any);
    else
        FUZZ_CHECK(enc.contains('?'));
    return 0;
}
