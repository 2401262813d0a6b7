#pragma once

#include "store/AppError.h"

#include <QString>

// A step of the update cannot go on. kind() says what failed; detail() is the Japanese fact (what
// happened to which file); the update window turns both into its message (UpdateMessage).
class UpdateError : public AppError {
public:
    enum class Kind {
        Setting,   // Data\UpdateServer.txt
        Network,   // no connection, time-out, too slow
        Server,    // an answer that is no complete file: error status, cut body, bad headers
        Database,  // a delivered file whose content is unusable
        Integrity, // the server's integrity list refuses a file, or the list itself is unusable
        Disk,      // the application folder cannot take the new files
        Replace,   // the new files are decided but not all in place yet (finished at the next start)
        Memory,
    };

    UpdateError(Kind kind, const QString& detail);
    Kind kind() const { return m_kind; }
    // The detail, for readers that only show it.
    const QString& message() const { return detail(); }

    // Text that came from the server (a reason phrase, an address, a line of a list) as it may be
    // shown: control characters replaced and cut to a length a message box can hold.
    static QString serverText(const QString& text, int maxChars = 80);

private:
    Kind m_kind;
};
