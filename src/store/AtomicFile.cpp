#include "store/AtomicFile.h"

#include "store/FileError.h"

#include <QSaveFile>

void AtomicFile::write(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile loses the error of a short write at commit (a full disk
    // would otherwise replace the file with a truncated one); unbuffered, write() reports it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(FileError::Kind::Unwritable, path, file.errorString());
    // A buffered write fails only when flushed, and commit() would rename the torn file over the
    // old one regardless: flush first and check.
    if (file.write(content) != content.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw FileError(FileError::Kind::Unwritable, path, why);
    }
    if (!file.commit())
        throw FileError(FileError::Kind::Unwritable, path, file.errorString());
}
