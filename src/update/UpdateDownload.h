#pragma once

#include "store/AtomicFile.h"
#include "store/IntegrityList.h"
#include "update/MinimumRate.h"
#include "update/UpdateError.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

// One GET of the update, its body streamed into a file (through AtomicFile). libcurl speaks
// HTTP and reports a body cut short; this class decides what the update accepts: a body only
// when it is known to be whole (its Content-Length received in full, or a chunked body ended by
// its last chunk), and a body that only ends because the server closed the connection only when
// the server's integrity list vouches for its size and SHA-256. Conflicting or impossible
// lengths, oversized headers, redirect loops, compressed bodies, bodies beyond a size cap and
// transfers slower than a minimum rate over a sliding window all fail. Local files (file: URLs)
// are copied the same way.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = qint64(1) << 30;
        int idleTimeoutMs = 30000;       // longest time without any data
        int rateWindowMs = 60000;        // the minimum rate holds over every such window
        qint64 minBytesPerSecond = 1024; // 0: no minimum
    };
    static constexpr int kMaxRedirects = 5;
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

    explicit UpdateDownload(QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Starts fetching url into targetPath. expected: the integrity list's entry for this file.
    void start(const QUrl& url, const QString& targetPath, const Limits& limits,
               const std::optional<IntegrityList::Entry>& expected);
    // Stops a running download; finished(false) follows with cancelled() true.
    void abort();
    bool running() const { return m_running; }
    bool cancelled() const { return m_cancelled; }
    qint64 received() const { return m_received; }
    // After a failure: the server has no such file (HTTP 404, or a missing local file).
    bool notFound() const { return m_notFound; }
    // After a failure: what failed.
    const std::optional<UpdateError>& error() const { return m_error; }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    // The file is in place when ok; otherwise error() says why and nothing was written.
    void finished(bool ok);

private:
    struct Transfer;
    enum class Framing { Length, Chunked, Close };

    void startTransfer(const QUrl& url);
    void poll();
    bool headerLine(QByteArrayView line);
    bool headEnded();
    void transferEnded(int code);
    bool store(QByteArrayView bytes);
    void complete();
    void copyLocalPiece();
    void fail(UpdateError::Kind kind, const QString& detail);
    void failCut();
    void failSlow();
    void failHeaderTooLarge();
    void releaseTransfer();
    qint64 total() const;

    std::unique_ptr<Transfer> m_transfer;
    std::unique_ptr<AtomicFile> m_file;
    QFile m_source;
    QTimer m_poll;
    QTimer m_idle;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    Limits m_limits;
    std::optional<IntegrityList::Entry> m_expected;
    std::optional<UpdateError> m_error;
    QUrl m_url;

    // The answer whose head is being read (interim answers and redirects each start one).
    qsizetype m_headBytes = 0;
    int m_status = 0;        // of the head being read; 0 between heads
    bool m_answered = false; // a status line has arrived
    QString m_reason;
    QList<QByteArray> m_lengths;
    QList<QByteArray> m_codings;
    QByteArray m_encoding;
    QByteArray m_location;

    bool m_headDone = false; // the final answer's head is accepted: its body is the file
    Framing m_framing = Framing::Close;
    qint64 m_length = -1;
    qint64 m_received = 0;
    qint64 m_wireBytes = 0; // every byte of every answer, heads included: what the rate counts
    MinimumRate m_rate;
    QElapsedTimer m_clock;

    bool m_running = false;
    bool m_cancelled = false;
    bool m_notFound = false;
    bool m_inCurl = false; // inside curl_multi_perform: its handles must live until it returns
};
