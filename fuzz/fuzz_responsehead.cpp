// The heads of an HTTP answer, judged line by line as curl hands them over.
// Input: the first byte chooses the address's scheme (bit 0: https) and whether the integrity list
// vouches for the size (bit 1); the rest is the answer, split after every LF.
#include "FuzzSupport.h"

#include "update/ResponseHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool tls = data[0] & 1;
    const bool vouched = data[0] & 2;
    const QByteArray in = fuzz::bytes(data + 1, size - 1);
    const QUrl start(tls ? QStringLiteral("https://example.jp/bookdata/tansy/200908/data2.txt")
                         : QStringLiteral("http://example.jp/bookdata/tansy/200908/data2.txt"));

    ResponseHead head(start, vouched);
    ResponseHead::Step step = ResponseHead::Step::More;
    bool refused = false;
    qsizetype from = 0;
    while (from < in.size()) {
        const qsizetype end = in.indexOf('\n', from);
        const qsizetype to = end < 0 ? in.size() : end + 1;
        step = head.take(QByteArrayView(in).sliced(from, to - from));
        from = to;
        if (refused)
            FUZZ_CHECK(step == ResponseHead::Step::Refused); // refused for good
        refused = step == ResponseHead::Step::Refused;
        FUZZ_CHECK(refused == head.error().has_value());
    }

    const QString scheme = head.address().scheme();
    // Redirects stay on HTTP and never leave a secure connection.
    FUZZ_CHECK(scheme == QLatin1String("https") || (!tls && scheme == QLatin1String("http")));
    if (head.notFound())
        FUZZ_CHECK(refused);
    if (head.error()) {
        FUZZ_CHECK(!head.accepted());
        FUZZ_CHECK(!head.error()->detail().isEmpty());
        // Server text is cut before it reaches a message.
        FUZZ_CHECK(head.error()->detail().size() < 240);
    }
    if (head.accepted()) {
        FUZZ_CHECK(head.answered());
        switch (head.framing()) {
        case ResponseHead::Framing::Length:
            FUZZ_CHECK(head.length() >= 0 && head.length() < 1000000000000000000LL);
            break;
        case ResponseHead::Framing::Chunked:
            FUZZ_CHECK(head.length() == -1);
            break;
        case ResponseHead::Framing::Close:
            FUZZ_CHECK(vouched && head.length() == -1);
            break;
        }
    }
    return 0;
}
