#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The server's list of every file the update may fetch, with its size and SHA-256
// (integrity.txt in the data directory). Windows-31J, CR LF lines; empty lines and lines starting
// with "#" are skipped; every other line is <sha256> TAB <size> TAB <path>, the path relative to
// UpdateBaseUrl exactly as the update requests it ("200908/data1.txt",
// "update.cgi?v=kirune&dir=200908/pdf"). The line "#edition" TAB yyyy-MM-dd names the edition the
// files belong to. The data tool writes it, the update reads it, both through here.
class IntegrityList {
public:
    static constexpr const char* kFileName = "integrity.txt";

    struct Entry {
        QByteArray sha256; // 32 bytes
        qint64 size = 0;
    };

    // One file to list: its request path and its content.
    struct Listed {
        QString path;
        QByteArrayView bytes;
    };

    // Throws FileError (Malformed, its detail the whole message) naming the first line that is not
    // of the form above, a path listed twice, or an empty list.
    static IntegrityList parse(const QByteArray& bytes);
    // The list of files, in the order given, for the edition (none when invalid).
    static QByteArray write(const QDate& edition, const QList<Listed>& files);

    std::optional<Entry> find(const QString& path) const;
    qsizetype size() const { return m_entries.size(); }
    // Invalid when the list names no edition.
    const QDate& edition() const { return m_edition; }

private:
    QHash<QString, Entry> m_entries;
    QDate m_edition;
};
