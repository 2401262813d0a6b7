#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

// Replaces a file whole so that a crash leaves either the old or the new content, never a torn
// file. Every write is checked, and the new content is on the disk before it takes the old one's
// place: a failing write, flush or sync throws FileError and leaves the old file.
//
// write() replaces a file with content held in memory; an instance streams content piece by piece
// (a download) and replaces the file at commit().
class AtomicFile {
public:
    static void write(const QString& path, const QByteArray& content);

    explicit AtomicFile(const QString& path);
    // Unless committed, the old file stays and the new content is thrown away.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Each throws FileError.
    void open();
    void append(QByteArrayView bytes);
    void commit();
    void cancel();

    bool isOpen() const { return m_file.isOpen(); }
    qint64 written() const { return m_written; }
    // The last failure came from a full disk or a file-size limit, not from a missing right.
    bool outOfSpace() const { return m_outOfSpace; }

private:
    [[noreturn]] void fail(bool outOfSpace, const QString& why);

    QSaveFile m_file;
    qint64 m_written = 0;
    bool m_outOfSpace = false;
};
