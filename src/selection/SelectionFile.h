#pragma once

#include "store/AppFolder.h"

#include <QString>

// The stockpile selection file, Data\Checked.txt.
class SelectionFile {
public:
    struct Loaded {
        // Every line followed by CR LF. Bytes that form no character are kept (see
        // AnsiCodec::decodePreserving), so the text is saved with AnsiCodec::encodePreserving.
        QString text;
        // There was no file and the folder did not allow creating one: nothing is stockpiled.
        bool unsaveable = false;
    };

    // Creates an empty file when there is none. Throws FileError (Selection) when an existing file
    // cannot be read.
    static Loaded load(const AppFolder& folder);
};
