/*
 * Builds FileError's text, "path: kind (detail)", and gives the constructors that set its kind,
 * path, line, subject and out-of-space flag.
 */
#include "store/FileError.h"

namespace {
std::string describe(FileError::Kind kind, const QString& path, const QString& detail) {
    const char* what = "";
    switch (kind) {
    case FileError::Kind::Missing:
        what = "missing";
        break;
    case FileError::Kind::Unreadable:
        what = "unreadable";
        break;
    case FileError::Kind::Unwritable:
        what = "unwritable";
        break;
    case FileError::Kind::Malformed:
        what = "malformed";
        break;
    }
    // The reading dictionary has no path to show.
    QString text = QLatin1String(what);
    // With an empty path the text begins with the kind alone, "malformed (bad date)" for example;
    // an empty detail drops the parentheses.
    if (!path.isEmpty())
        text = path + QStringLiteral(": ") + text;
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return text.toStdString();
}
} // namespace

FileError::FileError(Kind kind, const QString& path, const QString& detail, qsizetype line)
    : AppError(detail, describe(kind, path, detail)), m_kind(kind), m_path(path), m_line(line) {}

FileError::FileError(Subject subject, Kind kind, const QString& path, const QString& detail, qsizetype line)
    : FileError(kind, path, detail, line) {
    m_subject = subject;
}

FileError FileError::outOfSpace(const QString& path, const QString& detail) {
    // Still an Unwritable error, so code that checks only kind() treats it as any failed write.
    FileError e(Kind::Unwritable, path, detail);
    e.m_outOfSpace = true;
    return e;
}
