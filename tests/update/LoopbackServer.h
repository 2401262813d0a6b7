#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 that plays the update server: it serves a tree of files
// below /bookdata/tansy/ and can misbehave on purpose: error status, broken or silent answers,
// bodies cut with or without a length or in chunks, a drip, and any head (extraHeaders: repeated
// or impossible lengths, redirects, oversized headers) or raw bytes. Runs on the caller's event
// loop.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    enum class Behaviour {
        Normal,
        Truncate,      // announce more bytes than are sent, then close
        Die,           // send half the body, then drop every connection and stop listening
        Silent,        // accept and never answer
        Slow,          // send the body in small pieces over time
        HalfThenClose, // no length: send half the body, then close as if it were all
        Chunked,       // chunked transfer coding, ended by its last chunk
        ChunkedCut,    // every data chunk, then close without the last chunk
        ChunkedHalf,   // chunked, closed in the middle of a chunk
        Drip,          // one byte every 100 ms
        Burst,         // the head at once, then burstBytes every burstIntervalMs
        Raw,           // the body is the whole answer, head included
    };
    struct Response {
        int status = 200;
        QByteArray body;
        Behaviour behaviour = Behaviour::Normal;
        bool sendLength = true;
        QByteArray contentType = "application/octet-stream";
        QByteArray extraHeaders; // whole lines, each ended by CR LF
        // Chunked answers: the body in pieces of this many bytes (0: seven pieces).
        qsizetype chunkSize = 0;
        qsizetype burstBytes = 0;
        int burstIntervalMs = 0;
    };

    LoopbackServer();
    ~LoopbackServer() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>/bookdata/tansy/"
    QString baseUrl() const;
    // A port on which nothing listens.
    static quint16 closedPort();

    // target: relative to /bookdata/tansy/, with "?query" for the list ("update.cgi?v=...").
    void setFile(const QString& target, const QByteArray& body);
    void setResponse(const QString& target, const Response& response);
    void remove(const QString& target);
    // Every target asked for, in order (path decoded, relative to /bookdata/tansy/).
    const QStringList& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // The User-Agent of every request that named one, in order.
    const QList<QByteArray>& userAgents() const { return m_userAgents; }
    // Drops every connection and stops listening.
    void stop();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QString& target);

    QTcpServer m_server;
    QHash<QString, Response> m_files;
    QStringList m_requests;
    QList<QByteArray> m_userAgents;
    QList<QPointer<QTcpSocket>> m_sockets;
};
