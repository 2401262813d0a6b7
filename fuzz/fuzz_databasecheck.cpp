// The delivered database checked before it replaces anything (DatabaseCheck::check).
#include "FuzzSupport.h"

#include "store/AnsiCodec.h"
#include "store/TextLines.h"
#include "update/DatabaseCheck.h"
#include "update/UpdateError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);
    try {
        const DatabaseCheck::Lines lines = DatabaseCheck::check(in);
        // Accepted: something beyond line 0, every line long enough in columns and short enough in
        // bytes, text and bytes in step, and every view inside the checked data.
        FUZZ_CHECK(lines.bytes.size() >= 2);
        FUZZ_CHECK(lines.bytes.size() == lines.text.size());
        for (qsizetype i = 0; i < lines.bytes.size(); ++i) {
            const QByteArrayView b = lines.bytes[i];
            FUZZ_CHECK(b.size() <= DatabaseCheck::kMaxLineBytes);
            FUZZ_CHECK(b.data() >= in.constData() && b.data() + b.size() <= in.constData() + in.size());
            FUZZ_CHECK(!b.contains('\r'));
            FUZZ_CHECK(lines.text[i] == AnsiCodec::decode(b.data(), b.size()));
            FUZZ_CHECK(lines.text[i].count(QLatin1Char('\t')) + 1 >= DatabaseCheck::kMinColumns);
            FUZZ_CHECK(AnsiCodec::canEncode(lines.text[i]));
        }
    } catch (const UpdateError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}
