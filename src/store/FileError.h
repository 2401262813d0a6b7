#pragma once

#include <QString>
#include <stdexcept>

// A file the program needs could not be read or written, or holds data it cannot use.
class FileError : public std::runtime_error {
public:
    enum class Kind { Missing, Unreadable, Unwritable, Malformed };

    FileError(Kind kind, const QString& path, const QString& detail = QString(), qsizetype line = -1);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    const QString& detail() const { return m_detail; }
    // 0-based line of the offending record, or -1 when the fault is not tied to a line.
    qsizetype line() const { return m_line; }

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
    qsizetype m_line;
};
