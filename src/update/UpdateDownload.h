#pragma once

#include "store/AtomicFile.h"
#include "update/IntegrityList.h"
#include "update/UpdateError.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class QTcpSocket;

// One GET of the update, its body streamed into a file (through AtomicFile). It speaks HTTP/1.1
// itself rather than through QNetworkAccessManager, because the update may store a body only
// when it is known to be whole, and Qt's reply hides the framing: a body is complete when its
// Content-Length has arrived in full, or when a chunked body has ended with its last chunk.
// A body that only ends because the server closed the connection is accepted only when the
// server's integrity list vouches for its size and SHA-256. Conflicting or impossible lengths,
// oversized headers, redirect loops, compressed bodies, bodies beyond a size cap and transfers
// slower than a minimum rate all fail. Local files (file: URLs) are copied the same way.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = qint64(1) << 30;
        int idleTimeoutMs = 30000;       // longest time without any data
        int rateWindowMs = 60000;        // the minimum rate is checked over each such window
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
    enum class Framing { Length, Chunked, Close };
    enum class ChunkState { Size, Data, DataEnd, Trailer, Done };

    void connectTo(const QUrl& url);
    void sendRequest();
    void onReadyRead();
    void onClosed();
    void onSocketError();
    bool parseHead(const QByteArray& head);
    void feedBody(QByteArrayView bytes);
    void feedChunked(QByteArrayView bytes);
    void store(QByteArrayView bytes);
    void complete();
    void copyLocalPiece();
    void checkRate();
    void dropSocket();
    void fail(UpdateError::Kind kind, const QString& detail);
    qint64 total() const;

    std::unique_ptr<AtomicFile> m_file;
    QPointer<QTcpSocket> m_socket;
    QFile m_source;
    QTimer m_idle;
    QTimer m_rate;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    Limits m_limits;
    std::optional<IntegrityList::Entry> m_expected;
    std::optional<UpdateError> m_error;
    QList<QUrl> m_visited;
    QUrl m_url;

    QByteArray m_buffer;
    bool m_headDone = false;
    Framing m_framing = Framing::Close;
    qint64 m_length = -1;
    ChunkState m_chunkState = ChunkState::Size;
    qint64 m_chunkLeft = 0;
    qint64 m_received = 0;
    qint64 m_receivedAtTick = 0;

    bool m_running = false;
    bool m_cancelled = false;
    bool m_notFound = false;
};
