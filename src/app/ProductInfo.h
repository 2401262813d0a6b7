#pragma once

#include "TansyVersion.h"

#include <QString>

// What the program's version information holds. The numbers come from the build (project VERSION).
struct ProductInfo {
    static QString productName() { return QStringLiteral("タンジー"); }
    static constexpr int kMajor = TANSY_VERSION_MAJOR;
    static constexpr int kMinor = TANSY_VERSION_MINOR;
    static constexpr int kRevision = TANSY_VERSION_PATCH;
    static QString legalNotice() {
        return QStringLiteral("© 2026 タンジー開発者　無断複製・転載を禁じます。");
    }
    // "<product> Version 8.0 Revision 3"
    static QString versionText();
    // "8.0.3", as the package and --version name it.
    static QString versionNumber() { return QStringLiteral(TANSY_VERSION); }
};
