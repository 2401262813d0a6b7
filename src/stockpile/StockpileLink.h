#pragma once

#include <QString>
#include <optional>

// The "詳細" links of the stockpile list, "QVDetail:" + row + "/count", as the HTML view reports
// them: behind the page's folder URL, lower-case scheme.
class StockpileLink {
public:
    struct Decision {
        // The navigation is one of the list's links: the pane must stay on the list.
        bool intercept = false;
        // The row to show; empty when the link names no row of the current page.
        std::optional<qint32> row;
    };

    static Decision decode(const QString& url, qint32 rowCount);

    // Leading decimal digits as a number; text that does not start with a digit gives 0, and a
    // number beyond the 32-bit range gives -1 (never a row).
    static qint32 leadingNumber(QStringView text);
};
