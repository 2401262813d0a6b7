#include "store/AtomicFile.h"

#include "store/FileError.h"

#include <QSaveFile>

void AtomicFile::write(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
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
