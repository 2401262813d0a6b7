// The stockpile list's row links as the view reports them (StockpileLink::decode).
#include "FuzzSupport.h"

#include "stockpile/StockpileLink.h"

#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    qint32 rowCount;
    std::memcpy(&rowCount, data, 4);
    const QString url = QString::fromUtf8(fuzz::bytes(data + 4, size - 4));

    const StockpileLink::Decision d = StockpileLink::decode(url, rowCount);
    if (d.row) {
        FUZZ_CHECK(d.intercept);
        FUZZ_CHECK(*d.row >= 1 && *d.row <= rowCount);
    }
    // Every private link is held on the list, wherever it points.
    if (url.toLower().indexOf(QLatin1String("qvdetail:")) > 0)
        FUZZ_CHECK(d.intercept);
    const qint32 n = StockpileLink::leadingNumber(url);
    FUZZ_CHECK(n >= -1);
    if (!url.isEmpty() && !url[0].isDigit())
        FUZZ_CHECK(n == 0);

    // A link written for a row the page shows leads back to that row.
    if (rowCount >= 1) {
        const qint32 row =
            1 + static_cast<qint32>(static_cast<quint32>(size) % static_cast<quint32>(rowCount));
        const QString link = QStringLiteral("file:///tmp/html/qvdetail:%1/%2").arg(row).arg(rowCount);
        const StockpileLink::Decision back = StockpileLink::decode(link, rowCount);
        FUZZ_CHECK(back.intercept && back.row && *back.row == row);
    }
    return 0;
}
