#pragma once

#include "store/AppFolder.h"

#include <QString>

// The reference-document line of one ingredient group in data2.txt.
struct DocumentInfo {
    bool found = false;
    QString kyokugaiStatus;
    QString kyodouStatus;
    QString butsuriStatus;
    QString kyokugaiPdf;
    QString kyodouPdf;
    QString butsuriPdf;
};

class DocumentTable {
public:
    // The first line whose category number and generic name equal the group's. A missing or
    // unreadable data2.txt finds nothing: the screens then show empty statuses and no button.
    static DocumentInfo lookup(const AppFolder& folder, const QString& categoryNo,
                               const QString& genericName);
};
