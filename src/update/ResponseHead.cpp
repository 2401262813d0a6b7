/*
 * Judges an HTTP answer one line at a time. take() reads a status line whenever no head is open
 * and counts the head's bytes. It passes each field to headerField() and, on the empty line, calls
 * ended(). ended() skips 1xx answers, judges redirects and turns the final head into a framing or
 * a refusal. Each status line clears what the previous head gathered, so a 100 Continue or a 302
 * leaves nothing behind. After refuse() every line is refused, and after acceptance every line is
 * ignored.
 */
#include "update/ResponseHead.h"

#include "update/DownloadErrors.h"

#include <QRegularExpression>

namespace {

// 18 decimal digits stay far below qint64's limit.
constexpr qsizetype kMaxLengthDigits = 18;

// Only these statuses are followed; 300 or 304 reach finalAnswer() and end as HTTP errors.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Empty, signed or fractional values such as '+5', '-1' or '5.0' fail, so they are refused as
// lengths.
bool allDigits(const QByteArray& v) {
    if (v.isEmpty())
        return false;
    for (const char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

ResponseHead::ResponseHead(const QUrl& address, bool sizeVouched)
    : m_address(address), m_sizeVouched(sizeVouched) {}

ResponseHead::Step ResponseHead::take(QByteArrayView raw) {
    if (m_error)
        return Step::Refused;
    if (m_accepted)
        return Step::More; // the trailer of a chunked body
    QByteArray line = raw.toByteArray();
    // m_status is 0 before the first line and after each ended head, so the line opening a head is
    // read as its status line; anything that is no HTTP/1.x status line refuses the answer.
    if (m_status == 0 && statusLine(line) == Step::Refused)
        return Step::Refused;
    // statusLine() zeroed the count first, so the status line itself is counted; a head reaching
    // 65537 bytes (kMaxBytes is 64 * 1024) is refused.
    m_headBytes += line.size();
    if (m_headBytes > kMaxBytes)
        return refuse(DownloadErrors::headerTooLarge(kMaxBytes));
    // Both CRLF and bare LF endings are stripped, so the empty line ending a head is found either
    // way.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return ended();
    if (line.startsWith("HTTP/"))
        return Step::More; // the status line, read above
    return headerField(line);
}

ResponseHead::Step ResponseHead::statusLine(const QByteArray& line) {
    // The reason phrase is optional, so 'HTTP/1.1 200' matches with an empty phrase.
    static const QRegularExpression pattern(QStringLiteral("^HTTP/1\\.[01] (\\d{3})(?: (.*))?$"));
    const auto m =
        pattern.match(QString::fromLatin1(line).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    if (!m.hasMatch())
        return refuse(DownloadErrors::notHttp());
    m_status = m.captured(1).toInt();
    m_answered = true;
    m_reason = UpdateError::serverText(m.captured(2).trimmed(), 40);
    // A new head starts empty, because interim answers and redirects are followed by a fresh head.
    m_headBytes = 0;
    m_lengths.clear();
    m_codings.clear();
    m_encoding.clear();
    m_location.clear();
    return Step::More;
}

ResponseHead::Step ResponseHead::headerField(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    // A line starting with a space or tab would continue the previous field; it is refused rather
    // than joined.
    if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t'))
        return refuse(DownloadErrors::badHeader());
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        // Repeated or comma-joined lengths are kept one by one: 'Content-Length: 10, 10' gives two
        // entries of 10.
        for (const QByteArray& v : value.split(','))
            m_lengths.append(v.trimmed());
    } else if (name == "transfer-encoding") {
        for (const QByteArray& v : value.split(','))
            m_codings.append(v.trimmed().toLower());
    } else if (name == "content-encoding") {
        if (m_encoding.isEmpty())
            m_encoding = value.toLower();
        else
            m_encoding += ", " + value.toLower();
    } else if (name == "location") {
        m_location = value;
    }
    return Step::More;
}

// A whole head has arrived.
ResponseHead::Step ResponseHead::ended() {
    const int status = m_status;
    m_status = 0; // another head may follow
    if (status >= 100 && status < 200)
        return Step::More; // an interim answer; the real one follows
    if (isRedirect(status))
        return redirect(status);
    return finalAnswer(status);
}

// The transfer follows the redirect (a bounded number of times); here it is only judged.
ResponseHead::Step ResponseHead::redirect(int status) {
    const QUrl next = m_address.resolved(QUrl::fromEncoded(m_location));
    if (m_location.isEmpty() || !next.isValid())
        return refuse(DownloadErrors::redirectWithoutTarget(status));
    const QString scheme = next.scheme().toLower();
    // Leaving https for any other scheme is refused; http to https is allowed.
    const bool downgrade = m_address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                           scheme != QLatin1String("https");
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || downgrade)
        return refuse(DownloadErrors::unsafeRedirect(next.toDisplayString()));
    // The next redirect resolves against this address, and address() reports where the file came
    // from.
    m_address = next;
    return Step::More;
}

ResponseHead::Step ResponseHead::finalAnswer(int status) {
    if (status != 200) {
        // Only 404 marks the file as missing; 206 and every other non-200 status are plain HTTP
        // errors.
        m_notFound = status == 404;
        return refuse(DownloadErrors::httpError(status, m_reason));
    }
    // Files are stored byte for byte: a compressed body would be stored compressed.
    if (!m_encoding.isEmpty() && m_encoding != "identity")
        return refuse(DownloadErrors::compressed(QString::fromLatin1(m_encoding)));
    // At most 18 digits, and all must equal the first: '10' and '010' agree, while '10' and '11'
    // conflict.
    for (const QByteArray& v : std::as_const(m_lengths)) {
        if (!allDigits(v) || v.size() > kMaxLengthDigits)
            return refuse(DownloadErrors::badLength(QString::fromLatin1(v)));
        if (v.toLongLong() != m_lengths.first().toLongLong())
            return refuse(DownloadErrors::conflictingLengths(QString::fromLatin1(m_lengths.first()),
                                                             QString::fromLatin1(v)));
    }
    if (!m_codings.isEmpty()) {
        if (m_codings != QList<QByteArray>{"chunked"})
            return refuse(DownloadErrors::unsupportedCoding(QString::fromLatin1(m_codings.join(", "))));
        // Chunked coding beside a length is refused rather than letting one framing win.
        if (!m_lengths.isEmpty())
            return refuse(DownloadErrors::lengthAndChunked());
        m_framing = Framing::Chunked;
    } else if (!m_lengths.isEmpty()) {
        m_framing = Framing::Length;
        m_length = m_lengths.first().toLongLong();
    } else {
        // Without a length or chunks, only the closed connection ends the body: a cut transfer
        // would look complete. Such a body is taken only when its size is vouched for.
        m_framing = Framing::Close;
        if (!m_sizeVouched)
            return refuse(DownloadErrors::unknownLength());
    }
    m_accepted = true;
    return Step::Accepted;
}

ResponseHead::Step ResponseHead::refuse(const UpdateError& error) {
    // take() tests m_error first, so a refused head stays refused.
    m_error = error;
    return Step::Refused;
}
