/*
 * Runs one file download from start() to a single finished() signal. start() opens the
 * DownloadSink, then either copies a local file through LocalFileCopy or starts a CurlTransfer.
 * The transfer's header lines go to ResponseHead, and its body bytes reach the sink only after a
 * head is accepted. Every byte, heads included, is counted with the elapsed time for the sink's
 * rate measure, and a one-shot timer wakes checkRate() when the rate would fail. Every ending goes
 * through complete() or fail(), which release the workers, clear m_running and post finished().
 */
#include "update/UpdateDownload.h"

#include "update/DownloadErrors.h"
#include "update/DownloadSink.h"
#include "update/LocalFileCopy.h"
#include "update/ResponseHead.h"

#include <algorithm>

UpdateDownload::UpdateDownload(std::shared_ptr<const CurlLibrary> curl, QObject* parent)
    : QObject(parent), m_curl(std::move(curl)) {
    // Single-shot because checkRate() re-arms it for each next moment the rate could fail.
    m_rateCheck.setSingleShot(true);
    connect(&m_rateCheck, &QTimer::timeout, this, &UpdateDownload::checkRate);
}

UpdateDownload::~UpdateDownload() = default;

qint64 UpdateDownload::received() const {
    return m_sink ? m_sink->received() : 0;
}

void UpdateDownload::start(const QUrl& url, const QString& targetPath, const Limits& limits,
                           const std::optional<IntegrityList::Entry>& expected) {
    // A restart first drops any transfer or copy still held from an earlier start().
    release();
    m_limits = limits;
    m_error.reset();
    m_running = true;
    m_cancelled = false;
    m_notFound = false;
    m_head.reset();
    m_sink = std::make_unique<DownloadSink>(targetPath, limits.maxBytes, expected,
                                            MinimumRate(limits.minBytesPerSecond, limits.rateWindowMs));
    // The sink opens before any transfer or copy, so an unwritable target fails without
    // connecting.
    if (auto error = m_sink->open()) {
        fail(*error);
        return;
    }
    if (!url.isLocalFile()) {
        // Whether the integrity list has an entry decides if ResponseHead may accept a body that
        // only the closed connection ends.
        startTransfer(url, expected.has_value());
        return;
    }
    m_local = new LocalFileCopy(*m_sink, this);
    connect(m_local, &LocalFileCopy::progress, this, &UpdateDownload::progress);
    connect(m_local, &LocalFileCopy::ended, this, [this](bool ok) {
        if (ok)
            complete();
        else if (m_local && m_local->error())
            fail(*m_local->error());
    });
    // notFound is copied before fail(), so it is already set when finished(false) is delivered.
    if (auto error = m_local->start(url.toLocalFile())) {
        m_notFound = m_local->notFound();
        fail(*error);
    }
}

void UpdateDownload::abort() {
    if (!m_running)
        return;
    // Set before fail() so cancelled() is true by the time finished(false) arrives.
    m_cancelled = true;
    fail(DownloadErrors::cancelled());
}

void UpdateDownload::startTransfer(const QUrl& url, bool sizeVouched) {
    m_head = std::make_unique<ResponseHead>(url, sizeVouched);
    m_transfer = new CurlTransfer(m_curl, this);
    CurlTransfer::Receiver receiver;
    // Each callback returns false once fail() has cleared m_running, and true while the download
    // goes on.
    receiver.headerLine = [this](QByteArrayView line) { return headerLine(line); };
    receiver.body = [this](QByteArrayView bytes) { return body(bytes); };
    receiver.ended = [this](const CurlTransfer::Result& result) { transferEnded(result); };
    // curl's own low-speed check averages the last few seconds, which bursts between long pauses
    // keep above any limit: the sink measures the rate over a sliding window instead.
    m_wireBytes = 0;
    // countWire() and checkRate() measure time from this start.
    m_clock.start();
    switch (m_transfer->start(url, m_limits.idleTimeoutMs, std::move(receiver))) {
    case CurlTransfer::Start::Started:
        break;
    case CurlTransfer::Start::NoLibrary:
        fail(DownloadErrors::curlUnavailable());
        return;
    case CurlTransfer::Start::NoMemory:
        fail(DownloadErrors::noMemoryToPrepare());
        return;
    }
    // Arms the first rate check at once, so a server that sends nothing is measured too.
    checkRate();
}

void UpdateDownload::countWire(qsizetype n) {
    // Cumulative over every answer: a redirect's head and body count toward the rate as well.
    m_wireBytes += n;
    m_sink->countWire(m_clock.elapsed(), m_wireBytes);
}

// Runs when the minimum rate would fail if nothing more had come, and waits for the next such
// moment while enough does come.
void UpdateDownload::checkRate() {
    if (!m_running || !m_transfer)
        return;
    const qint64 now = m_clock.elapsed();
    if (auto error = m_sink->checkRate(now)) {
        fail(*error);
        return;
    }
    const qint64 at = m_sink->slowFrom();
    // A negative slowFrom() means no minimum and no timer. Otherwise the delay is clamped: a
    // moment 58500 ms away waits 58500 ms, one already past waits 1 ms, and anything beyond a day
    // waits a day, which fits the timer's int.
    if (at >= 0)
        m_rateCheck.start(int(std::clamp<qint64>(at - now, 1, 24LL * 3600 * 1000)));
}

bool UpdateDownload::headerLine(QByteArrayView line) {
    if (!m_running)
        return false;
    countWire(line.size());
    switch (m_head->take(line)) {
    case ResponseHead::Step::More:
        return true;
    case ResponseHead::Step::Refused:
        m_notFound = m_head->notFound();
        fail(*m_head->error());
        return false;
    case ResponseHead::Step::Accepted:
        break;
    }
    if (m_head->framing() == ResponseHead::Framing::Length) {
        // A known length goes to the sink when the head is accepted, before any body; an error
        // from the sink ends the download here.
        if (auto error = m_sink->expectLength(m_head->length(), true)) {
            fail(*error);
            return false;
        }
    }
    Q_EMIT progress(0, m_sink->total());
    // A progress handler that calls abort() turns this into false.
    return m_running;
}

bool UpdateDownload::body(QByteArrayView bytes) {
    if (!m_running)
        return false;
    countWire(bytes.size());
    // The bodies of interim answers and redirects are not the file.
    if (!m_head->accepted() || bytes.isEmpty())
        return true;
    if (auto error = m_sink->append(bytes)) {
        fail(*error);
        return false;
    }
    Q_EMIT progress(m_sink->received(), m_sink->total());
    return m_running;
}

void UpdateDownload::transferEnded(const CurlTransfer::Result& result) {
    using End = CurlTransfer::End;
    if (!m_running)
        return;
    switch (result.end) {
    case End::Complete:
        // A clean end is still a cut without an accepted head or when a Content-Length body
        // differs: 900 of 1000 bytes fails as cut(1000, 900).
        if (!m_head->accepted() ||
            (m_head->framing() == ResponseHead::Framing::Length && m_sink->received() != m_head->length()))
            cut(); // curl ends a head cut by the close without an error
        else
            complete();
        return;
    case End::Cut:
        cut();
        return;
    case End::Refused:
        fail(DownloadErrors::refused());
        return;
    case End::Unreachable:
        fail(DownloadErrors::cannotConnect());
        return;
    case End::HostNotFound:
        fail(DownloadErrors::hostNotFound());
        return;
    case End::TimedOut:
        fail(DownloadErrors::tooSlow(m_limits.rateWindowMs, m_limits.minBytesPerSecond));
        return;
    case End::NoAnswer:
        fail(DownloadErrors::noAnswer());
        return;
    case End::OutOfMemory:
        // curl refuses a single header line beyond its own limit (100 KiB) before the line
        // reaches the head, and says so as a memory failure.
        if (!m_head->accepted() || result.curlText.contains(QLatin1String("header"), Qt::CaseInsensitive))
            fail(DownloadErrors::headerTooLarge(ResponseHead::kMaxBytes));
        else
            fail(DownloadErrors::outOfMemory());
        return;
    case End::TooManyRedirects:
        fail(DownloadErrors::tooManyRedirects());
        return;
    case End::NotUnderstood:
        // Without a status line the server did not speak HTTP; after one, curl's text picks
        // between a length error and a header error.
        if (!m_head->answered())
            fail(DownloadErrors::notHttp());
        else if (result.curlText.contains(QLatin1String("Content-Length")))
            fail(DownloadErrors::badLength()); // curl refuses a garbled length before the head sees it
        else
            fail(DownloadErrors::badHeader(result.curlText));
        return;
    case End::Tls:
        fail(DownloadErrors::tls(result.curlText));
        return;
    case End::Failed:
        fail(DownloadErrors::communication(UpdateError::serverText(result.curlText)));
        return;
    case End::MultiFailed:
        fail(DownloadErrors::communication(result.curlText));
        return;
    }
}

// The connection ended before the body did.
void UpdateDownload::cut() {
    // For a body ended by the close, length() is -1.
    if (!m_head->accepted())
        fail(DownloadErrors::cutInHead());
    else if (m_head->framing() == ResponseHead::Framing::Chunked)
        fail(DownloadErrors::cutChunked(m_sink->received()));
    else
        fail(DownloadErrors::cut(m_head->length(), m_sink->received()));
}

void UpdateDownload::complete() {
    if (!m_running)
        return;
    // The transfer or copy is stopped before the sink puts the file in place.
    release();
    if (auto error = m_sink->commit()) {
        fail(*error);
        return;
    }
    m_running = false;
    // Posted, since complete() may run inside a callback of the worker that release() has only
    // scheduled for deletion.
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(true); });
}

// The transfer or the copy may be the one calling: each goes once its call is done.
void UpdateDownload::release() {
    m_rateCheck.stop();
    if (m_transfer) {
        m_transfer->stop();
        m_transfer->deleteLater();
        m_transfer = nullptr;
    }
    if (m_local) {
        m_local->stop();
        // Keeps a later ended signal from the copy away from the lambda set in start().
        m_local->disconnect(this);
        m_local->deleteLater();
        m_local = nullptr;
    }
}

void UpdateDownload::fail(const UpdateError& error) {
    if (!m_running)
        return;
    // Cleared first, so a second fail() reached during release() returns at once and the first
    // error stands.
    m_running = false;
    release();
    if (m_sink)
        m_sink->cancel();
    m_error = error;
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(false); });
}
