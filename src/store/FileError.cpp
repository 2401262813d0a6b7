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
    QString text = path + QStringLiteral(": ") + QLatin1String(what);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return text.toStdString();
}
} // namespace

FileError::FileError(Kind kind, const QString& path, const QString& detail, qsizetype line)
    : std::runtime_error(describe(kind, path, detail)), m_kind(kind), m_path(path), m_detail(detail),
      m_line(line) {}
