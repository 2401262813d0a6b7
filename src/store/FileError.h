#pragma once

#include <QString>
#include <stdexcept>

// A file the program needs could not be read or written, or holds data it cannot use.
class FileError : public std::runtime_error {
public:
    enum class Kind { Missing, Unreadable, Unwritable, Malformed };
    // What the file is to the program. The code that knows which file it reads or writes says so,
    // and windows choose their message by it rather than by the file's name.
    enum class Subject {
        Unknown,
        Database,      // data1.txt
        Index,         // data1o.txt, data1n.txt, data1h.txt
        Selection,     // Checked.txt, the stockpile selection
        PharmacyFile,  // Name.txt
        DocumentTable, // data2.txt
        StockpileCsv,  // Bichiku.csv
        PrintFile,     // Print.txt
    };

    FileError(Kind kind, const QString& path, const QString& detail = QString(), qsizetype line = -1);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    const QString& detail() const { return m_detail; }
    // 0-based line of the offending record, or -1 when the fault is not tied to a line.
    qsizetype line() const { return m_line; }
    Subject subject() const { return m_subject; }

    // Runs work; a FileError it throws that names no subject yet leaves marked with subject.
    template <typename Work> static auto about(Subject subject, Work&& work) -> decltype(work()) {
        try {
            return work();
        } catch (FileError& e) {
            if (e.m_subject == Subject::Unknown)
                e.m_subject = subject;
            throw;
        }
    }

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
    qsizetype m_line;
    Subject m_subject = Subject::Unknown;
};
