#pragma once

class QLockFile;

// The lock that keeps a second copy of the program off one folder, held for the program's life.
// QLockFile counts a lock stale only when it can read the owner and that owner is gone; a file it
// cannot read (left empty by a crash while it was written, or random bytes from elsewhere) would
// refuse every start forever. Such a file is taken over unless a live process still holds it.
class InstanceLock {
public:
    // True when the lock is now held; otherwise lock.error() says why.
    static bool take(QLockFile& lock);
};
