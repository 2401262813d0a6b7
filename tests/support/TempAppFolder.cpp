/*
 * Builds a temporary application folder for tests and reads and writes its files by paths relative
 * to its root. Every write goes through writeBytes, which creates missing parent folders, replaces
 * the file whole and throws std::runtime_error on any failure. writeLines and writeScrambled
 * differ only in how each line is encoded before its CR LF.
 */
#include "support/TempAppFolder.h"

#include "store/AnsiCodec.h"
#include "store/LineCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <stdexcept>

// m_folder is built from m_dir's path, which needs m_dir declared first. The HTML files are copied
// from the source tree named by TANSY_SOURCE_DIR.
TempAppFolder::TempAppFolder() : m_folder(m_dir.path()) {
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("Data"));
    root.mkpath(QStringLiteral("HTML"));
    root.mkpath(QStringLiteral("PDF"));
    const QDir shipped(QStringLiteral(TANSY_SOURCE_DIR "/appfolder/HTML"));
    for (const QString& name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), root.filePath(QStringLiteral("HTML/") + name));
}

void TempAppFolder::writeBytes(const QString& relative, const QByteArray& bytes) const {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    // A new file renamed into place, as the update and AtomicFile replace files: a reader that
    // keeps files by their stamp sees the change even within one clock tick.
    QSaveFile file(p);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write test file");
}

void TempAppFolder::writeLines(const QString& relative, const QStringList& lines) const {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += AnsiCodec::encode(line) + "\r\n";
    writeBytes(relative, bytes);
}

void TempAppFolder::writeScrambled(const QString& relative, const QStringList& plainLines) const {
    QByteArray bytes;
    for (const QString& line : plainLines)
        bytes += EncodeLine(line).toLatin1() + "\r\n";
    writeBytes(relative, bytes);
}

QByteArray TempAppFolder::readBytes(const QString& relative) const {
    QFile file(path(relative));
    // A missing or unreadable file reads as an empty array, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString TempAppFolder::databaseLine(const QMap<int, QString>& columns, int columnCount) {
    QStringList cols;
    // Columns absent from the map come out empty and keys at or above columnCount are dropped, so
    // {0:"a", 2:"b"} with 4 columns gives "a", "", "b", "" joined by tabs.
    for (int i = 0; i < columnCount; ++i)
        cols.append(columns.value(i));
    return cols.join(QLatin1Char('\t'));
}
