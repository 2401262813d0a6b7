#include "store/AtomicFile.h"

#include "store/FileError.h"

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool isSpaceError(int error) {
    switch (error) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return true;
    default:
        return false;
    }
}

// The content reaches the disk before the rename publishes it; a failure here (a full disk on a
// file system that allocates late, an I/O error) means the new file is not safe to use.
bool syncToDisk(int fd) {
    if (fd < 0)
        return false;
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno == EINVAL || errno == EROFS; // a file system that cannot sync: nothing to wait for
    }
    return true;
#endif
}

} // namespace

void AtomicFile::write(const QString& path, const QByteArray& content) {
    AtomicFile file(path);
    file.open();
    file.append(content);
    file.commit();
}

AtomicFile::AtomicFile(const QString& path) : m_file(path) {}

AtomicFile::~AtomicFile() {
    cancel();
}

void AtomicFile::open() {
    m_written = 0;
    m_outOfSpace = false;
    errno = 0;
    // Unbuffered: every write reaches the file system at once, so its failure shows here.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(isSpaceError(errno) || m_file.error() == QFileDevice::ResourceError, m_file.errorString());
}

void AtomicFile::append(QByteArrayView bytes) {
    if (!m_file.isOpen())
        throw FileError(FileError::Kind::Unwritable, m_file.fileName(), QStringLiteral("not open"));
    errno = 0;
    const qint64 n = m_file.write(bytes.data(), bytes.size());
    if (n != bytes.size()) {
        const bool full = isSpaceError(errno) || m_file.error() == QFileDevice::ResourceError;
        const QString why = m_file.errorString();
        m_file.cancelWriting();
        fail(full, why);
    }
    m_written += n;
}

void AtomicFile::commit() {
    if (!m_file.isOpen())
        throw FileError(FileError::Kind::Unwritable, m_file.fileName(), QStringLiteral("not open"));
    // QSaveFile::commit() ignores a failing sync and renames a file whose buffered data could not
    // be written: flush and sync here, and check both.
    errno = 0;
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError || !syncToDisk(m_file.handle())) {
        const bool full = isSpaceError(errno) || m_file.error() == QFileDevice::ResourceError;
        const QString why = m_file.errorString();
        m_file.cancelWriting();
        fail(full, why);
    }
    errno = 0;
    if (!m_file.commit())
        fail(isSpaceError(errno) || m_file.error() == QFileDevice::ResourceError, m_file.errorString());
}

void AtomicFile::cancel() {
    if (!m_file.isOpen())
        return;
    m_file.cancelWriting();
    m_file.commit(); // after a cancel, commit() only removes the new file
}

void AtomicFile::fail(bool outOfSpace, const QString& why) {
    m_outOfSpace = outOfSpace;
    if (outOfSpace)
        throw FileError::outOfSpace(m_file.fileName(), why);
    throw FileError(FileError::Kind::Unwritable, m_file.fileName(), why);
}
