#include "update/UpdateDownload.h"

#include "store/FileError.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

constexpr qint64 kLocalPiece = 1 << 20;
// Longer than any chunk-size line a server writes, even with extensions.
constexpr qsizetype kMaxChunkLine = 1024;
// 16 hexadecimal or 18 decimal digits stay far below qint64's limit.
constexpr int kMaxLengthDigits = 18;

QString bytesText(qint64 n) {
    return QLocale(QLocale::Japanese).toString(n);
}

QString tooLarge(qint64 limit) {
    return QStringLiteral(
               "ファイルが大きすぎます（上限 %1 バイト）。サーバーの設定またはファイルを確認してください。")
        .arg(bytesText(limit));
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

UpdateDownload::UpdateDownload(QObject* parent) : QObject(parent) {
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        fail(UpdateError::Kind::Network, QStringLiteral("サーバーから応答がありませんでした（時間切れ）。"));
    });
    connect(&m_rate, &QTimer::timeout, this, &UpdateDownload::checkRate);
}

UpdateDownload::~UpdateDownload() {
    dropSocket();
}

void UpdateDownload::start(const QUrl& url, const QString& targetPath, const Limits& limits,
                           const std::optional<IntegrityList::Entry>& expected) {
    m_limits = limits;
    m_expected = expected;
    m_error.reset();
    m_visited.clear();
    m_received = 0;
    m_receivedAtTick = 0;
    m_hash.reset();
    m_running = true;
    m_cancelled = false;
    m_notFound = false;
    m_file = std::make_unique<AtomicFile>(targetPath);
    try {
        m_file->open();
    } catch (const FileError&) {
        fail(UpdateError::Kind::Disk,
             QStringLiteral("作業用ファイルを作れませんでした: ") + QDir::toNativeSeparators(targetPath));
        return;
    }
    if (m_limits.minBytesPerSecond > 0 && m_limits.rateWindowMs > 0)
        m_rate.start(m_limits.rateWindowMs);
    if (url.isLocalFile()) {
        m_source.setFileName(url.toLocalFile());
        if (!m_source.open(QIODevice::ReadOnly)) {
            m_notFound = !m_source.exists();
            fail(UpdateError::Kind::Server, m_notFound ? QStringLiteral("ファイルが見つかりませんでした。")
                                                       : QStringLiteral("ファイルを読み込めませんでした。"));
            return;
        }
        m_framing = Framing::Length;
        m_length = m_source.size();
        if (m_length > m_limits.maxBytes) {
            fail(UpdateError::Kind::Server, tooLarge(m_limits.maxBytes));
            return;
        }
        QTimer::singleShot(0, this, &UpdateDownload::copyLocalPiece);
        return;
    }
    connectTo(url);
}

void UpdateDownload::abort() {
    if (!m_running)
        return;
    m_cancelled = true;
    fail(UpdateError::Kind::Network, QStringLiteral("中止しました。"));
}

qint64 UpdateDownload::total() const {
    if (m_framing == Framing::Length && m_length >= 0)
        return m_length;
    return m_expected ? m_expected->size : -1;
}

void UpdateDownload::copyLocalPiece() {
    if (!m_running)
        return;
    const QByteArray piece = m_source.read(kLocalPiece);
    if (piece.isEmpty() && !m_source.atEnd()) {
        fail(UpdateError::Kind::Server, QStringLiteral("ファイルを読み込めませんでした。"));
        return;
    }
    store(piece);
    if (!m_running)
        return;
    if (m_source.atEnd()) {
        m_source.close();
        // The file may have changed while it was read.
        if (m_received != m_length) {
            fail(UpdateError::Kind::Server, QStringLiteral("ファイルが読み込み中に変わりました。"));
            return;
        }
        complete();
        return;
    }
    QTimer::singleShot(0, this, &UpdateDownload::copyLocalPiece);
}

void UpdateDownload::connectTo(const QUrl& url) {
    dropSocket();
    m_url = url;
    m_visited.append(url);
    m_buffer.clear();
    m_headDone = false;
    m_framing = Framing::Close;
    m_length = -1;
    m_chunkState = ChunkState::Size;
    m_chunkLeft = 0;
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (tls && !QSslSocket::supportsSsl()) {
        fail(UpdateError::Kind::Network,
             QStringLiteral("安全な接続（SSL）を使えません。この環境には暗号化通信の部品がありません。"));
        return;
    }
    QTcpSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, &UpdateDownload::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &UpdateDownload::onClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, &UpdateDownload::onSocketError);
    m_idle.start(m_limits.idleTimeoutMs);
    const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &UpdateDownload::sendRequest);
        ssl->connectToHostEncrypted(url.host(), port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &UpdateDownload::sendRequest);
        socket->connectToHost(url.host(), port);
    }
}

void UpdateDownload::sendRequest() {
    if (!m_running || !m_socket)
        return;
    m_idle.start(m_limits.idleTimeoutMs);
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const bool tls = m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (m_url.port() != -1 && m_url.port() != (tls ? 443 : 80))
        host += ':' + QByteArray::number(m_url.port());
    // The body is stored byte for byte: no compression on the way, one request per connection.
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                               "\r\nUser-Agent: Tansy/8.0\r\nAccept-Encoding: identity\r\n"
                               "Connection: close\r\n\r\n";
    m_socket->write(request);
}

void UpdateDownload::onReadyRead() {
    if (!m_running || !m_socket)
        return;
    m_idle.start(m_limits.idleTimeoutMs);
    const QByteArray data = m_socket->readAll();
    if (m_headDone) {
        feedBody(data);
        return;
    }
    m_buffer += data;
    // A head may be preceded by interim answers (100 Continue): each ends at an empty line.
    while (m_running && !m_headDone) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > kMaxHeaderBytes)
                fail(UpdateError::Kind::Server,
                     QStringLiteral(
                         "サーバーの応答の見出し（ヘッダー）が大きすぎます（%1 バイトを超えています）。")
                         .arg(bytesText(kMaxHeaderBytes)));
            return;
        }
        if (end > kMaxHeaderBytes) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral(
                     "サーバーの応答の見出し（ヘッダー）が大きすぎます（%1 バイトを超えています）。")
                     .arg(bytesText(kMaxHeaderBytes)));
            return;
        }
        const QByteArray head = m_buffer.left(end);
        const QByteArray rest = m_buffer.mid(end + 4);
        m_buffer = rest;
        if (!parseHead(head))
            return; // failed, redirected, or an interim answer consumed
    }
    if (m_running && m_headDone) {
        const QByteArray body = m_buffer;
        m_buffer.clear();
        feedBody(body);
    }
}

// Reads the status line and the headers; false when no body follows on this connection.
bool UpdateDownload::parseHead(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.[01] (\\d{3})(?: (.*))?$"));
    const auto m = statusLine.match(QString::fromLatin1(lines[0]).remove(QLatin1Char('\r')));
    if (!m.hasMatch()) {
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーから正しい応答がありませんでした（HTTP の応答ではありません）。"));
        return false;
    }
    const int status = m.captured(1).toInt();
    const QString reason = UpdateError::serverText(m.captured(2).trimmed(), 40);
    QList<QByteArray> lengths;
    QList<QByteArray> codings;
    QByteArray encoding;
    QByteArray location;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t')) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーの応答の見出し（ヘッダー）が正しくありません。"));
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            for (const QByteArray& v : value.split(','))
                lengths.append(v.trimmed());
        } else if (name == "transfer-encoding") {
            for (const QByteArray& v : value.split(','))
                codings.append(v.trimmed().toLower());
        } else if (name == "content-encoding") {
            encoding = encoding.isEmpty() ? value.toLower() : encoding + ", " + value.toLower();
        } else if (name == "location") {
            location = value;
        }
    }
    if (status >= 100 && status < 200)
        return true; // an interim answer; the real one follows
    if (isRedirect(status)) {
        const QUrl next = m_url.resolved(QUrl::fromEncoded(location));
        if (location.isEmpty() || !next.isValid()) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが転送先を示さずに転送（HTTP %1）を返しました。").arg(status));
            return false;
        }
        const QString scheme = next.scheme().toLower();
        const bool downgrade = m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                               scheme != QLatin1String("https");
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || downgrade) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが安全でない転送先へ転送しようとしました: ") +
                     UpdateError::serverText(next.toDisplayString()));
            return false;
        }
        if (m_visited.contains(next) || m_visited.size() > kMaxRedirects) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral(
                     "サーバーの転送（リダイレクト）が繰り返され、ファイルにたどり着けませんでした。"
                     "サーバーの設定を確認してください。"));
            return false;
        }
        connectTo(next);
        return false;
    }
    if (status != 200) {
        m_notFound = status == 404;
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーがエラーを返しました（HTTP %1 %2）。").arg(status).arg(reason));
        return false;
    }
    // Files are stored byte for byte: a compressed body would be stored compressed.
    if (!encoding.isEmpty() && encoding != "identity") {
        fail(UpdateError::Kind::Server, QStringLiteral("サーバーが圧縮された応答を返しました（%1）。")
                                            .arg(UpdateError::serverText(QString::fromLatin1(encoding), 40)));
        return false;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    for (const QByteArray& v : std::as_const(lengths)) {
        if (!digits.match(QString::fromLatin1(v)).hasMatch() || v.size() > kMaxLengthDigits) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが示したファイルの大きさ（%1）が正しくありません。")
                     .arg(UpdateError::serverText(QString::fromLatin1(v), 40)));
            return false;
        }
        if (v.toLongLong() != lengths.first().toLongLong()) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーがファイルの大きさを食い違った値で二通り示しました（%1 と %2）。")
                     .arg(QString::fromLatin1(lengths.first()), QString::fromLatin1(v)));
            return false;
        }
    }
    if (!codings.isEmpty()) {
        if (codings != QList<QByteArray>{"chunked"}) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが対応していない転送方式で応答しました（%1）。")
                     .arg(UpdateError::serverText(QString::fromLatin1(codings.join(", ")), 40)));
            return false;
        }
        if (!lengths.isEmpty()) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral(
                     "サーバーの応答がファイルの大きさと分割転送を同時に示しており、食い違っています。"));
            return false;
        }
        m_framing = Framing::Chunked;
    } else if (!lengths.isEmpty()) {
        m_framing = Framing::Length;
        m_length = lengths.first().toLongLong();
        if (m_length > m_limits.maxBytes) {
            fail(UpdateError::Kind::Server, tooLarge(m_limits.maxBytes));
            return false;
        }
    } else {
        // Without a length or chunks, only the closed connection ends the body: a cut transfer
        // would look complete. Such a body is taken only when the integrity list can vouch for it.
        m_framing = Framing::Close;
        if (!m_expected) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーがファイルの大きさを知らせなかったため、全部届いたか確かめられません"
                                "（検証用一覧 integrity.txt があれば受け取れます）。"));
            return false;
        }
    }
    m_headDone = true;
    Q_EMIT progress(0, total());
    if (m_framing == Framing::Length && m_length == 0)
        complete();
    return true;
}

void UpdateDownload::feedBody(QByteArrayView bytes) {
    if (!m_running || bytes.isEmpty())
        return;
    switch (m_framing) {
    case Framing::Length:
        if (m_received + bytes.size() > m_length) {
            fail(UpdateError::Kind::Server,
                 QStringLiteral("サーバーが知らせた大きさ（%1 バイト）より多くのデータが届きました。")
                     .arg(bytesText(m_length)));
            return;
        }
        store(bytes);
        if (m_running && m_received == m_length)
            complete();
        break;
    case Framing::Chunked:
        feedChunked(bytes);
        break;
    case Framing::Close:
        store(bytes);
        break;
    }
}

void UpdateDownload::feedChunked(QByteArrayView bytes) {
    qsizetype pos = 0;
    const auto chunkFault = [this] {
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーの分割転送（chunked）の区切りが正しくありません。"));
    };
    while (m_running && pos < bytes.size() && m_chunkState != ChunkState::Done) {
        if (m_chunkState == ChunkState::Data) {
            const qsizetype n = std::min<qint64>(m_chunkLeft, bytes.size() - pos);
            store(bytes.sliced(pos, n));
            pos += n;
            m_chunkLeft -= n;
            if (m_chunkLeft == 0)
                m_chunkState = ChunkState::DataEnd;
            continue;
        }
        // The other states read whole lines.
        const qsizetype lf = bytes.sliced(pos).indexOf('\n');
        if (lf < 0) {
            m_buffer.append(bytes.sliced(pos).data(), bytes.size() - pos);
            if (m_buffer.size() > kMaxChunkLine)
                chunkFault();
            return;
        }
        m_buffer.append(bytes.sliced(pos, lf).data(), lf);
        pos += lf + 1;
        QByteArray line = m_buffer;
        m_buffer.clear();
        if (line.size() > kMaxChunkLine) {
            chunkFault();
            return;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        switch (m_chunkState) {
        case ChunkState::Size: {
            const qsizetype semicolon = line.indexOf(';');
            const QByteArray hex = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            bool ok = false;
            const qint64 size = hex.size() <= 15 ? hex.toLongLong(&ok, 16) : -1;
            static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
            if (!ok || size < 0 || !hexDigits.match(QString::fromLatin1(hex)).hasMatch()) {
                chunkFault();
                return;
            }
            if (m_received + size > m_limits.maxBytes) {
                fail(UpdateError::Kind::Server, tooLarge(m_limits.maxBytes));
                return;
            }
            m_chunkLeft = size;
            m_chunkState = size == 0 ? ChunkState::Trailer : ChunkState::Data;
            break;
        }
        case ChunkState::DataEnd:
            if (!line.isEmpty()) {
                chunkFault();
                return;
            }
            m_chunkState = ChunkState::Size;
            break;
        case ChunkState::Trailer:
            if (line.isEmpty())
                m_chunkState = ChunkState::Done;
            break;
        case ChunkState::Data:
        case ChunkState::Done:
            break;
        }
    }
    if (m_running && m_chunkState == ChunkState::Done)
        complete();
}

void UpdateDownload::store(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    if (m_expected && m_received + bytes.size() > m_expected->size) {
        fail(
            UpdateError::Kind::Integrity,
            QStringLiteral("ファイルが検証用一覧 (integrity.txt) の大きさ（%1 バイト）より大きくなりました。")
                .arg(bytesText(m_expected->size)));
        return;
    }
    if (m_received + bytes.size() > m_limits.maxBytes) {
        fail(UpdateError::Kind::Server, tooLarge(m_limits.maxBytes));
        return;
    }
    try {
        m_file->append(bytes);
    } catch (const FileError& e) {
        fail(UpdateError::Kind::Disk,
             m_file->outOfSpace()
                 ? QStringLiteral(
                       "ディスクの空き容量が足りないため、ダウンロードしたファイルを保存できませんでした。"
                       "空き容量を増やしてから、もう一度アップデートしてください。")
                 : QStringLiteral("ダウンロードしたファイルを保存できませんでした: ") +
                       QDir::toNativeSeparators(e.path()));
        return;
    }
    m_hash.addData(bytes);
    m_received += bytes.size();
    Q_EMIT progress(m_received, total());
}

void UpdateDownload::onClosed() {
    if (!m_running)
        return;
    if (m_socket && m_socket->bytesAvailable() > 0)
        onReadyRead();
    if (!m_running)
        return;
    if (!m_headDone) {
        fail(UpdateError::Kind::Server,
             QStringLiteral("サーバーから正しい応答がありませんでした（応答の途中で接続が切れました）。"));
        return;
    }
    switch (m_framing) {
    case Framing::Length:
        fail(UpdateError::Kind::Server,
             QStringLiteral("ダウンロードが途中で切れました（%1 バイト中 %2 バイト）。")
                 .arg(bytesText(m_length), bytesText(m_received)));
        break;
    case Framing::Chunked:
        fail(UpdateError::Kind::Server,
             QStringLiteral("ダウンロードが途中で切れました（%1 バイトの後、最後の区切りが届いていません）。")
                 .arg(bytesText(m_received)));
        break;
    case Framing::Close:
        complete();
        break;
    }
}

void UpdateDownload::onSocketError() {
    if (!m_running || !m_socket)
        return;
    switch (m_socket->error()) {
    case QAbstractSocket::RemoteHostClosedError:
        onClosed();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(UpdateError::Kind::Network,
             QStringLiteral("サーバーに接続できませんでした（接続を拒否されました）。"));
        return;
    case QAbstractSocket::HostNotFoundError:
        fail(UpdateError::Kind::Network,
             QStringLiteral("サーバーが見つかりませんでした。インターネットへの接続を確認してください。"));
        return;
    case QAbstractSocket::SocketTimeoutError:
        fail(UpdateError::Kind::Network, QStringLiteral("サーバーから応答がありませんでした（時間切れ）。"));
        return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::SslInternalError:
        fail(UpdateError::Kind::Network, QStringLiteral("安全な接続（SSL）を確立できませんでした。"));
        return;
    default:
        fail(UpdateError::Kind::Network, QStringLiteral("通信エラーが発生しました（%1）。")
                                             .arg(UpdateError::serverText(m_socket->errorString())));
        return;
    }
}

void UpdateDownload::checkRate() {
    if (!m_running)
        return;
    const qint64 got = m_received - m_receivedAtTick;
    m_receivedAtTick = m_received;
    const qint64 needed = m_limits.minBytesPerSecond * m_limits.rateWindowMs / 1000;
    if (got < needed)
        fail(UpdateError::Kind::Network,
             QStringLiteral("通信が遅すぎるため中断しました（%1 秒間に %2 バイトしか届きませんでした）。"
                            "通信環境のよいときに、もう一度アップデートしてください。")
                 .arg(m_limits.rateWindowMs / 1000.0, 0, 'g', 3)
                 .arg(bytesText(got)));
}

void UpdateDownload::complete() {
    if (!m_running)
        return;
    m_idle.stop();
    m_rate.stop();
    dropSocket();
    if (m_expected) {
        if (m_received != m_expected->size) {
            fail(UpdateError::Kind::Integrity,
                 QStringLiteral("ファイルの大きさが検証用一覧 (integrity.txt) と違います（一覧 %1 "
                                "バイト、受信 %2 バイト）。")
                     .arg(bytesText(m_expected->size), bytesText(m_received)));
            return;
        }
        if (m_hash.result() != m_expected->sha256) {
            fail(UpdateError::Kind::Integrity,
                 QStringLiteral("ファイルの内容が検証用一覧 (integrity.txt) の SHA-256 と一致しません。"));
            return;
        }
    }
    try {
        m_file->commit();
    } catch (const FileError& e) {
        fail(UpdateError::Kind::Disk,
             m_file->outOfSpace()
                 ? QStringLiteral(
                       "ディスクの空き容量が足りないため、ダウンロードしたファイルを保存できませんでした。"
                       "空き容量を増やしてから、もう一度アップデートしてください。")
                 : QStringLiteral("ダウンロードしたファイルを保存できませんでした: ") +
                       QDir::toNativeSeparators(e.path()));
        return;
    }
    m_running = false;
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(true); });
}

void UpdateDownload::dropSocket() {
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void UpdateDownload::fail(UpdateError::Kind kind, const QString& detail) {
    if (!m_running)
        return;
    m_running = false;
    m_idle.stop();
    m_rate.stop();
    dropSocket();
    if (m_source.isOpen())
        m_source.close();
    if (m_file)
        m_file->cancel();
    m_error = UpdateError(kind, detail);
    QTimer::singleShot(0, this, [this] { Q_EMIT finished(false); });
}
