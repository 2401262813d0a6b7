#include "shell/InstanceLock.h"

#include <QFile>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Whether a running process holds the file: the lock's owner keeps it open under flock() from
// the moment it creates it, before it writes a word of it. Elsewhere the owner keeps the file
// open, so removing it fails instead.
bool heldByLiveProcess(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // releases the probe's own lock with it
    return held;
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

bool InstanceLock::take(QLockFile& lock) {
    // Its age says nothing: only an owner that is gone, or that cannot be read, makes it stale.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    qint64 pid = 0;
    QString host, application;
    if (lock.getLockInfo(&pid, &host, &application))
        return false; // a readable owner that QLockFile found running
    if (heldByLiveProcess(lock.fileName()) || !lock.removeStaleLockFile())
        return false;
    return lock.tryLock(0);
}
