#pragma once

#include "store/AppFolder.h"

#include <QString>

// The pharmacy's name, address and telephone number the printed lists carry (Data\Name.txt, one
// value a line).
class PharmacyDetails {
public:
    QString name;
    QString address;
    QString tel;

    // Reads the file over these values, creating it empty when there is none. The file's lines
    // replace the values in order; when the file has fewer lines, the value right after the last
    // line becomes empty and any further one stays as it was (an empty file changes nothing).
    // Throws FileError (PharmacyFile) and then changes nothing.
    void load(const AppFolder& folder);
    // Atomic: a failure leaves the previous file. Throws FileError.
    void save(const AppFolder& folder) const;

    bool operator==(const PharmacyDetails& other) const {
        return name == other.name && address == other.address && tel == other.tel;
    }
    bool operator!=(const PharmacyDetails& other) const { return !(*this == other); }
};
