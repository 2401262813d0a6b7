// The result links of the search screen: the group key decoded from a clicked "QVDetail:" link.
// Input: category number, a NUL, generic name (UTF-8); also decoded as a whole reported URL.
#include "FuzzSupport.h"

#include "search/DetailLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);

    const QString url = QString::fromUtf8(in);
    const auto any = DetailLink::decode(url);
    if (any)
        FUZZ_CHECK(DetailLink::isDetailLink(url));

    // A link written for a group reads back as exactly that group, whatever its names hold.
    const auto [a, b] = fuzz::splitAtNul(in);
    const QString categoryNo = QString::fromUtf8(a);
    const QString genericName = QString::fromUtf8(b);
    const QString reported =
        QStringLiteral("file:///C:/app/html/") + DetailLink::href(categoryNo, genericName);
    const auto key = DetailLink::decode(reported);
    FUZZ_CHECK(key.has_value());
    FUZZ_CHECK(key->categoryNo == categoryNo);
    FUZZ_CHECK(key->genericName == genericName);
    return 0;
}
