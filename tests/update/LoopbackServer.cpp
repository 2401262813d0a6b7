/*
 * Serves canned HTTP answers on a loopback port from a table of targets. onNewConnection collects
 * a connection's bytes until the blank line ending the head, records the User-Agent and the
 * decoded target, then detaches from the socket so each connection carries one request. answer
 * looks the target up in m_files, falling back to a 404 page, then writes a head and the body the
 * way the Response's behaviour asks: some at once, some by timers owned by the socket. stop closes
 * the listener and aborts every tracked socket, and also runs from the destructor.
 */
#include "LoopbackServer.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

const QByteArray kRoot = "/bookdata/tansy/";

// Reason phrase for the status line; any other status gets a generic word, so every number can
// still be sent.
QByteArray reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

LoopbackServer::LoopbackServer() {
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onNewConnection);
}

LoopbackServer::~LoopbackServer() {
    stop();
}

bool LoopbackServer::listen() {
    // Port 0 lets the system pick a free port, which port() then reports.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + QString::fromLatin1(kRoot);
}

// Opens a free port and closes it again, returning a number that had nothing listening on it when
// it was freed.
quint16 LoopbackServer::closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void LoopbackServer::setFile(const QString& target, const QByteArray& body) {
    Response r;
    r.body = body;
    m_files.insert(target, r);
}

void LoopbackServer::setResponse(const QString& target, const Response& response) {
    m_files.insert(target, response);
}

void LoopbackServer::remove(const QString& target) {
    m_files.remove(target);
}

void LoopbackServer::stop() {
    m_server.close();
    // QPointer entries turn null once a disconnected socket has been deleted, so only live sockets
    // are aborted.
    for (const QPointer<QTcpSocket>& s : std::as_const(m_sockets))
        if (s)
            s->abort();
    m_sockets.clear();
}

void LoopbackServer::onNewConnection() {
    // Takes every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_sockets.append(socket);
        // With the server as parent, sockets that never disconnect are still deleted along with
        // it.
        socket->setParent(this);
        // Keeps bytes across readyRead calls until the whole head has arrived.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray requestLine = buffer->left(buffer->indexOf("\r\n"));
            // The head is split at LF and each field trimmed, so the CR of each line is ignored
            // and the field name matches in any case.
            for (const QByteArray& field : buffer->left(end).split('\n')) {
                if (field.trimmed().toLower().startsWith("user-agent:"))
                    m_userAgents.append(field.mid(field.indexOf(':') + 1).trimmed());
            }
            buffer->remove(0, end + 4);
            const QList<QByteArray> parts = requestLine.split(' ');
            QByteArray raw = parts.size() >= 2 ? parts[1] : QByteArray();
            // Cutting every connection from this socket to the server ends readyRead handling, so
            // later bytes on the connection are ignored.
            socket->disconnect(this); // one request per connection
            // Paths outside the root are not recorded in m_requests and get an empty target, which
            // answer turns into a 404.
            if (!raw.startsWith(kRoot)) {
                answer(socket, QString());
                return;
            }
            raw = raw.mid(kRoot.size());
            const qsizetype q = raw.indexOf('?');
            // Path and query are percent-decoded separately, so
            // "update.cgi?v=kirune&dir=200908%2Fpdf" is recorded as
            // "update.cgi?v=kirune&dir=200908/pdf".
            QString target = QUrl::fromPercentEncoding(q < 0 ? raw : raw.left(q));
            if (q >= 0)
                target += QLatin1Char('?') + QUrl::fromPercentEncoding(raw.mid(q + 1));
            m_requests.append(target);
            answer(socket, target);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackServer::answer(QTcpSocket* socket, const QString& target) {
    Response r;
    auto it = m_files.constFind(target);
    // An empty target gives the 404 page even if m_files holds an entry for "".
    if (it == m_files.cend() || target.isEmpty()) {
        r.status = 404;
        r.body = "<html><body><h1>404 Not Found</h1></body></html>";
        r.contentType = "text/html";
    } else {
        r = *it;
    }
    // Silent writes nothing and leaves the connection open.
    if (r.behaviour == Behaviour::Silent)
        return;
    // Raw writes the body as it is, with no head added.
    if (r.behaviour == Behaviour::Raw) {
        socket->write(r.body);
        socket->disconnectFromHost();
        return;
    }
    const bool chunked = r.behaviour == Behaviour::Chunked || r.behaviour == Behaviour::ChunkedCut ||
                         r.behaviour == Behaviour::ChunkedHalf;
    // Truncate announces 1000 bytes more than it sends, so a 10-byte body goes out with
    // Content-Length 1010.
    const qint64 announced = r.behaviour == Behaviour::Truncate ? r.body.size() + 1000 : r.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonOf(r.status) + "\r\n";
    head += "Content-Type: " + r.contentType + "\r\n";
    // Chunked answers carry no Content-Length. HalfThenClose, or sendLength set to false, sends no
    // length of any kind, so only the close ends the body.
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (r.sendLength && r.behaviour != Behaviour::HalfThenClose)
        head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    // extraHeaders follow the generated fields, so they can repeat or contradict the length
    // already written.
    head += r.extraHeaders;
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    switch (r.behaviour) {
    case Behaviour::Normal:
    case Behaviour::Silent:
        socket->write(r.body);
        socket->disconnectFromHost();
        break;
    case Behaviour::Truncate:
        socket->write(r.body);
        socket->disconnectFromHost();
        break;
    case Behaviour::Raw:
        break;
    case Behaviour::HalfThenClose:
        socket->write(r.body.left(r.body.size() / 2));
        socket->disconnectFromHost();
        break;
    case Behaviour::Chunked:
    case Behaviour::ChunkedCut:
    case Behaviour::ChunkedHalf: {
        // The default chunk size is body size / 7 + 1, at least 1. A 20-byte body is cut into
        // 3-byte pieces, giving six chunks of 3 and one of 2. An empty body gives no data chunks.
        const qsizetype size = r.chunkSize > 0 ? r.chunkSize : std::max<qsizetype>(1, r.body.size() / 7 + 1);
        QByteArray out;
        for (qsizetype at = 0; at < r.body.size(); at += size) {
            const QByteArray piece = r.body.mid(at, size);
            // Each chunk is its size in hexadecimal, CR LF, its bytes, then CR LF.
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        // Only Chunked gets the zero-size last chunk. ChunkedCut ends after the last data chunk,
        // and ChunkedHalf keeps the first half of the encoded stream, which may stop inside a size
        // line or inside data.
        if (r.behaviour == Behaviour::Chunked)
            out += "0\r\n\r\n";
        else if (r.behaviour == Behaviour::ChunkedHalf)
            out = out.left(out.size() / 2);
        socket->write(out);
        socket->disconnectFromHost();
        break;
    }
    case Behaviour::Drip: {
        // The timer is parented to the socket so it goes with it; the offset is shared so each
        // tick carries on from the last.
        auto timer = new QTimer(socket);
        auto offset = std::make_shared<qsizetype>(0);
        const QByteArray body = r.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, offset, body] {
            socket->write(body.mid(*offset, 1));
            // An empty body writes one empty piece and closes on the first tick.
            if (++*offset >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(100);
        break;
    }
    case Behaviour::Burst: {
        auto timer = new QTimer(socket);
        auto offset = std::make_shared<qsizetype>(0);
        const QByteArray body = r.body;
        // A burstBytes of 0 or less is treated as 1. The interval is used as given, so 0 fires the
        // timer on every pass of the event loop.
        const qsizetype piece = std::max<qsizetype>(1, r.burstBytes);
        const auto send = [socket, timer, offset, body, piece] {
            socket->write(body.mid(*offset, piece));
            *offset += piece;
            if (*offset >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        };
        connect(timer, &QTimer::timeout, socket, send);
        timer->start(r.burstIntervalMs);
        break;
    }
    case Behaviour::Die: {
        socket->write(r.body.left(r.body.size() / 2));
        QPointer<QTcpSocket> guard(socket);
        auto check = std::make_shared<QMetaObject::Connection>();
        *check = connect(socket, &QTcpSocket::bytesWritten, this, [this, guard, check] {
            if (guard && guard->bytesToWrite() == 0) {
                QObject::disconnect(*check);
                // Let the client read what was sent before the server goes away.
                QTimer::singleShot(100, this, [this] { stop(); });
            }
        });
        break;
    }
    case Behaviour::Slow: {
        auto timer = new QTimer(socket);
        auto offset = std::make_shared<qsizetype>(0);
        const QByteArray body = r.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, offset, body] {
            // Each tick sends a twentieth of the body, at least one byte, every 50 ms; a 100-byte
            // body takes 20 ticks of 5 bytes, about a second.
            const qsizetype piece = std::max<qsizetype>(1, body.size() / 20);
            socket->write(body.mid(*offset, piece));
            *offset += piece;
            if (*offset >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(50);
        break;
    }
    }
}
