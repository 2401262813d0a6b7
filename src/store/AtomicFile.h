#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file whole so that a crash leaves either the old or the new content, never a torn
// file. Throws FileError when it cannot.
class AtomicFile {
public:
    static void write(const QString& path, const QByteArray& content);
};
