/*
 * Reads whole files as bytes and converts between bytes and lines of text through AnsiCodec,
 * splitting by forEach's line rule and ending every joined line with CR LF.
 */
#include "store/TextLines.h"

#include "store/AnsiCodec.h"
#include "store/FileError.h"

#include <QFile>
#include <QFileInfo>

QList<QByteArray> TextLines::split(QByteArrayView data) {
    QList<QByteArray> lines;
    forEach(data, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

QByteArray TextLines::readBytes(const QString& path) {
    QFile file(path);
    // A failed open is reported as Missing when nothing exists at path and as Unreadable
    // otherwise, so callers can tell the two apart.
    if (!file.open(QIODevice::ReadOnly)) {
        const bool exists = QFileInfo::exists(path);
        throw FileError(exists ? FileError::Kind::Unreadable : FileError::Kind::Missing, path,
                        file.errorString());
    }
    // The error check keeps a read that failed partway from being returned as the whole file.
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(FileError::Kind::Unreadable, path, file.errorString());
    return data;
}

QStringList TextLines::readFile(const QString& path) {
    const QByteArray data = readBytes(path);
    QStringList lines;
    forEach(data, [&](QByteArrayView line) { lines.append(AnsiCodec::decode(line.data(), line.size())); });
    return lines;
}

QByteArray TextLines::join(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += AnsiCodec::encode(line);
        out += "\r\n";
    }
    return out;
}
