#pragma once

#include "store/AppFolder.h"

#include <QString>
#include <QStringView>

// Small pieces every generated page shares.
class PageText {
public:
    // Text made safe for HTML element content and quoted attribute values.
    static QString escape(QStringView text);
    // The base tag written after a top template, so relative links and pictures resolve
    // against the application folder.
    static QString baseTag(const AppFolder& folder);
    // The folder as a URL ending in "/".
    static QString folderUrl(const AppFolder& folder);
};
