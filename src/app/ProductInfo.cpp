/*
 * Builds the version line from the product name and the build's three version numbers.
 */
#include "app/ProductInfo.h"

QString ProductInfo::versionText() {
    return productName() + QStringLiteral(" Version ") + QString::number(kMajor) + QLatin1Char('.') +
           QString::number(kMinor) + QStringLiteral(" Revision ") + QString::number(kRevision);
}
