// Scrambled database lines: LineCodec::decode / decodeToBytes, LineDecoder and DecodeLine.
#include "FuzzSupport.h"

#include "store/AnsiCodec.h"
#include "store/LineCodec.h"
#include "store/LineDecoder.h"
#include "store/Record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);
    const qsizetype n = in.size();

    const QByteArray plain = LineCodec::decodeToBytes(in.constData(), n);
    FUZZ_CHECK(plain.size() == (n <= 1 ? 0 : (n - 1) / 2));
    const QString text = LineCodec::decode(in.constData(), n);
    FUZZ_CHECK(text == AnsiCodec::decode(plain));
    // The file reader (bytes) and DecodeLine (text) read a line alike.
    FUZZ_CHECK(DecodeLine(QString::fromLatin1(in)) == text);

    // The one-pass reader of the database files reads a line as the general rule does, and finds
    // the columns a Record finds.
    QString fused(n / 2 + LineDecoder::kSlack, Qt::Uninitialized);
    QVector<int> starts;
    LineDecoder decoder;
    const qsizetype units =
        decoder.decode(in.constData(), n, reinterpret_cast<char16_t*>(fused.data()), starts);
    FUZZ_CHECK(units >= 0 || starts.isEmpty());
    if (units >= 0) {
        fused.truncate(units);
        FUZZ_CHECK(fused == text);
        const Record r(text);
        FUZZ_CHECK(starts.size() == r.columnCount());
        for (qsizetype i = 0; i < starts.size(); ++i)
            FUZZ_CHECK(QStringView(fused).mid(starts[i]).startsWith(r.col(i)));
    }

    // Any bytes survive scrambling with any key.
    const quint8 key = n > 0 ? static_cast<quint8>(in[0]) : 1;
    const QByteArray scrambled = LineCodec::encodeBytes(in, key == 0 ? 1 : key);
    FUZZ_CHECK(LineCodec::decodeToBytes(scrambled.constData(), scrambled.size()) == in);

    // Text the code page holds comes back from EncodeLine unchanged.
    const QString asText = AnsiCodec::decode(in);
    if (AnsiCodec::canEncode(asText))
        FUZZ_CHECK(DecodeLine(EncodeLineWithKey(asText, key == 0 ? 1 : key)) == asText);
    return 0;
}
