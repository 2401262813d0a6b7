#pragma once

#include <QString>

class AppWindows;
class AppFolder;
class QLockFile;

// Brings the program up on its application folder: the main menu's start-up sequence, then the
// menu on screen. A missing data folder or template gets a Japanese message naming it.
class Startup {
public:
    // The lock that keeps a second copy of the program off the same folder (Data\tansy.lock).
    static QString lockPath(const AppFolder& folder);

    // False when the program cannot run; the message has been shown then. With a lock, the
    // program runs only when it can take it (and keeps it while lock lives): a second copy on the
    // same folder says so and stops. An update that was interrupted while replacing the data is
    // finished first; when that cannot be done the program does not start, since the data would
    // be part old, part new.
    static bool run(AppWindows& context, QLockFile* lock = nullptr);
};
