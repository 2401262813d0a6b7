#pragma once

#include <QString>

// What the program's version information holds.
struct ProductInfo {
    static QString productName() { return QStringLiteral("タンジー"); }
    static constexpr int kMajor = 8;
    static constexpr int kMinor = 0;
    static constexpr int kRevision = 3;
    static QString legalNotice() {
        return QStringLiteral("© 2026 タンジー開発者　無断複製・転載を禁じます。");
    }
    // "<product> Version 8.0 Revision 3"
    static QString versionText();
};
