#pragma once

#include "store/AppFolder.h"

#include <QString>

// A reference PDF named by data2.txt, relative to the PDF folder.
class ReferenceDocument {
public:
    // The name as the confirmation shows it: "/" turned into "\".
    static QString displayName(const QString& name);
    // The document's local path inside the PDF folder; empty when the name would leave it.
    static QString localPath(const AppFolder& folder, const QString& name);
    // The confirmation asked in operation-check mode.
    static QString confirmationText(const QString& name);
};
