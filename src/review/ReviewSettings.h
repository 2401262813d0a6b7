#pragma once

#include "store/AppFolder.h"

// What the review screen remembers between runs: the months an expiry counts as soon.
// Data\Review.txt, one line "months" TAB the number.
class ReviewSettings {
public:
    static constexpr int kDefaultMonths = 6;
    static constexpr int kMaxMonths = 60;

    // The default when the file is missing or does not hold a usable number.
    static int months(const AppFolder& folder);
    // Throws FileError when the file cannot be written.
    static void setMonths(const AppFolder& folder, int months);
};
