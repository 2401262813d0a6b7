#pragma once

#include "store/AppError.h"

#include <QString>

// A file the program needs could not be read or written, or holds data it cannot use. detail() is
// the system's reason or the fault found in the content; FileErrorMessage makes the user's text.
class FileError : public AppError {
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
        Readings,      // the table of word readings and the MeCab dictionary of the converter
    };

    FileError(Kind kind, const QString& path, const QString& detail = QString(), qsizetype line = -1);
    // For code that reads a file only it knows (the reading dictionary).
    FileError(Subject subject, Kind kind, const QString& path, const QString& detail, qsizetype line = -1);
    // A write that failed for want of room (a full disk, a quota, a file-size limit).
    static FileError outOfSpace(const QString& path, const QString& detail);

    Kind kind() const { return m_kind; }
    const QString& path() const { return m_path; }
    // 0-based line of the offending record, or -1 when the fault is not tied to a line.
    qsizetype line() const { return m_line; }
    Subject subject() const { return m_subject; }
    // Set only by outOfSpace(): the user can act on a full disk, not on a missing right.
    bool isOutOfSpace() const { return m_outOfSpace; }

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
    qsizetype m_line;
    Subject m_subject = Subject::Unknown;
    bool m_outOfSpace = false;
};
