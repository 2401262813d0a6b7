#pragma once

#include <QString>
#include <stdexcept>

// Something the program set out to do cannot go on. Every error the program throws is one of
// these: FileError (a file, with its subject and path; DatabaseHealth::Damaged is one),
// UpdateError (a step of the update) and PriceListError (input of the data tool). detail() is
// what failed, kept apart from the message so that one place per kind turns it into what the user
// reads (FileErrorMessage for files, UpdateMessage for the update).
//
// Exceptions, not returned values: the work that fails sits deep under the windows (a read inside
// a search, a write inside a registration) and unwinds through AtomicFile, which then keeps the
// old file; one base lets a last-resort handler still say what failed. Input the user typed is
// judged, not failed, and comes back as a value (ServerSetting::Checked); a window function that
// has shown its message through the modal seam returns bool to say whether to go on.
class AppError : public std::runtime_error {
public:
    // what(): the detail as UTF-8, for logs and the command-line tools.
    explicit AppError(const QString& detail);
    AppError(const QString& detail, const std::string& what);

    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};
