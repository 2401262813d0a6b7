#pragma once

#include "update/UpdateError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// Reads the heads of one HTTP answer line by line (the status line first, the empty line last)
// and decides whether the body that follows is the file: interim answers and redirects are passed
// over, any other status, a compressed body, a conflicting or impossible length, an unknown
// transfer coding or an oversized head refuse the answer. A body that only the closed connection
// ends is taken only when the size is vouched for elsewhere (the integrity list). Nothing here
// touches the network: the transfer hands over the lines as they come.
class ResponseHead {
public:
    static constexpr qsizetype kMaxBytes = 64 * 1024;

    enum class Framing { Length, Chunked, Close };
    enum class Step {
        More,     // the line is taken; the final head or the body is still to come
        Accepted, // this line ended the final head: its body is the file
        Refused,  // error() says why; nothing more is taken
    };

    // address: what was asked for (redirects are resolved against it and then against each other).
    // sizeVouched: the integrity list gives this file's size and SHA-256.
    ResponseHead(const QUrl& address, bool sizeVouched);

    // One line as it came, line end included. After Accepted, the lines are a chunked body's
    // trailer and are ignored.
    Step take(QByteArrayView line);

    bool answered() const { return m_answered; } // a status line has arrived
    bool accepted() const { return m_accepted; }
    Framing framing() const { return m_framing; }
    qint64 length() const { return m_length; } // with Framing::Length; else -1
    bool notFound() const { return m_notFound; }
    const std::optional<UpdateError>& error() const { return m_error; }
    const QUrl& address() const { return m_address; } // after the redirects taken so far

private:
    Step statusLine(const QByteArray& line);
    Step headerField(const QByteArray& line);
    Step ended();
    Step redirect(int status);
    Step finalAnswer(int status);
    Step refuse(const UpdateError& error);

    QUrl m_address;
    bool m_sizeVouched;

    // The head being read (interim answers and redirects each start one).
    qsizetype m_headBytes = 0;
    int m_status = 0; // 0 between heads
    QString m_reason;
    QList<QByteArray> m_lengths;
    QList<QByteArray> m_codings;
    QByteArray m_encoding;
    QByteArray m_location;

    bool m_answered = false;
    bool m_accepted = false;
    bool m_notFound = false;
    Framing m_framing = Framing::Close;
    qint64 m_length = -1;
    std::optional<UpdateError> m_error;
};
