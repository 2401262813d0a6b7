#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <optional>

// The server's list of every file the update may fetch, with its size and SHA-256
// (integrity.txt in the data directory). Windows-31J, CR LF lines; empty lines and lines starting
// with "#" are skipped; every other line is <sha256> TAB <size> TAB <path>, the path relative to
// UpdateBaseUrl exactly as the update requests it ("200908/data1.txt",
// "update.cgi?v=kirune&dir=200908/pdf"). The line "#edition" TAB yyyy-MM-dd names the edition the
// files belong to.
class IntegrityList {
public:
    static constexpr const char* kFileName = "integrity.txt";

    struct Entry {
        QByteArray sha256; // 32 bytes
        qint64 size = 0;
    };

    // Throws UpdateError (Integrity) naming the first line that is not of the form above, a path
    // listed twice, or an empty list.
    static IntegrityList parse(const QByteArray& bytes);

    std::optional<Entry> find(const QString& path) const;
    qsizetype size() const { return m_entries.size(); }
    // Invalid when the list names no edition.
    const QDate& edition() const { return m_edition; }

private:
    QHash<QString, Entry> m_entries;
    QDate m_edition;
};
