#pragma once

#include "update/CurlTransfer.h"
#include "update/IntegrityList.h"
#include "update/UpdateError.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class CurlLibrary;
class DownloadSink;
class LocalFileCopy;
class ResponseHead;

// One file of the update, fetched into place: an HTTP transfer (CurlTransfer) whose heads are
// judged by ResponseHead, or a copy from a local folder (LocalFileCopy), either writing into a
// DownloadSink that holds the limits and puts the file in place only when it is whole. A body is
// whole when its Content-Length arrived in full, a chunked body's last chunk arrived, or, for a
// body the closed connection ends, when the integrity list vouches for its size and SHA-256.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = qint64(1) << 30;
        int idleTimeoutMs = 30000;       // longest time without any data
        int rateWindowMs = 60000;        // the minimum rate holds over every such window
        qint64 minBytesPerSecond = 1024; // 0: no minimum
    };
    static constexpr int kMaxRedirects = CurlTransfer::kMaxRedirects;

    UpdateDownload(std::shared_ptr<const CurlLibrary> curl, QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Starts fetching url into targetPath. expected: the integrity list's entry for this file.
    void start(const QUrl& url, const QString& targetPath, const Limits& limits,
               const std::optional<IntegrityList::Entry>& expected);
    // Stops a running download; finished(false) follows with cancelled() true.
    void abort();
    bool running() const { return m_running; }
    bool cancelled() const { return m_cancelled; }
    qint64 received() const;
    // After a failure: the server has no such file (HTTP 404, or a missing local file).
    bool notFound() const { return m_notFound; }
    // After a failure: what failed.
    const std::optional<UpdateError>& error() const { return m_error; }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    // The file is in place when ok; otherwise error() says why and nothing was written.
    void finished(bool ok);

private:
    void startTransfer(const QUrl& url, bool sizeVouched);
    bool headerLine(QByteArrayView line);
    bool body(QByteArrayView bytes);
    void transferEnded(const CurlTransfer::Result& result);
    void countWire(qsizetype n);
    void checkRate();
    void cut();
    void complete();
    void fail(const UpdateError& error);
    void release();

    std::shared_ptr<const CurlLibrary> m_curl;
    Limits m_limits;
    std::unique_ptr<DownloadSink> m_sink;
    std::unique_ptr<ResponseHead> m_head;
    QPointer<CurlTransfer> m_transfer;
    QPointer<LocalFileCopy> m_local;
    QElapsedTimer m_clock;
    QTimer m_rateCheck;     // set for the moment the minimum rate would fail
    qint64 m_wireBytes = 0; // every byte of every answer, heads included: what the rate counts
    std::optional<UpdateError> m_error;

    bool m_running = false;
    bool m_cancelled = false;
    bool m_notFound = false;
};
