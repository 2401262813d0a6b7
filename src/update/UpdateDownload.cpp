#include "update/UpdateDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateDownload::UpdateDownload(QNetworkAccessManager& network, QObject* parent)
    : QObject(parent), m_network(network) {}

UpdateDownload::~UpdateDownload() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}

void UpdateDownload::start(const QUrl& url, const QString& targetPath, int timeoutMs) {
    m_url = url;
    m_received = 0;
    m_cancelled = false;
    m_writeFailed = false;
    m_file.setFileName(targetPath);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Report from the event loop, as every other outcome.
        QMetaObject::invokeMethod(
            this,
            [this, targetPath] {
                Q_EMIT finished(false, QStringLiteral("作業用ファイルを作れませんでした: ") + targetPath);
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The body is stored byte for byte, so no compression on the way: the announced length then
    // is the length of what is stored.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &UpdateDownload::progress);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::onFinished);
}

void UpdateDownload::abort() {
    if (!m_reply)
        return;
    m_cancelled = true;
    m_reply->abort();
}

void UpdateDownload::onReadyRead() {
    if (!m_reply || !m_reply->isOpen())
        return;
    const QByteArray chunk = m_reply->readAll();
    if (m_writeFailed)
        return;
    if (m_file.write(chunk) != chunk.size())
        m_writeFailed = true;
    m_received += chunk.size();
}

void UpdateDownload::onFinished() {
    if (!m_reply)
        return;
    onReadyRead();
    const QString failure = describeFailure();
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    if (!m_writeFailed && !m_file.flush())
        m_writeFailed = true;
    m_file.close();
    if (failure.isEmpty() && !m_writeFailed) {
        Q_EMIT finished(true, QString());
        return;
    }
    m_file.remove();
    fail(m_writeFailed && failure.isEmpty()
             ? QStringLiteral("作業用ファイルに書き込めませんでした（ディスクの空きを確認してください）。")
             : failure);
}

void UpdateDownload::fail(const QString& error) {
    Q_EMIT finished(false, error);
}

QString UpdateDownload::describeFailure() const {
    const bool http = m_url.scheme().startsWith(QLatin1String("http"));
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = m_reply->error();
    if (m_cancelled)
        return QStringLiteral("中止しました。");
    if (http && status.isValid() && status.toInt() != 200)
        return QStringLiteral("サーバーがエラーを返しました（HTTP %1 %2）。")
            .arg(status.toInt())
            .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    switch (error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("サーバーに接続できませんでした（接続を拒否されました）。");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("サーバーが見つかりませんでした。インターネットへの接続を確認してください。");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("サーバーから応答がありませんでした（時間切れ）。");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("サーバーとの接続が途中で切れました。");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全な接続（SSL）を確立できませんでした。");
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("ファイルが見つかりませんでした。");
    case QNetworkReply::ContentAccessDenied:
        return QStringLiteral("ファイルを読み込めませんでした（アクセスが拒否されました）。");
    default:
        return QStringLiteral("通信エラーが発生しました（%1）。").arg(m_reply->errorString());
    }
    if (http && !status.isValid())
        return QStringLiteral("サーバーから正しい応答がありませんでした。");
    // Files are stored byte for byte: a compressed body would be stored compressed.
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return QStringLiteral("サーバーが圧縮された応答を返しました（%1）。")
            .arg(QString::fromLatin1(encoding));
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != m_received)
        return QStringLiteral("ダウンロードが途中で切れました（%1 バイト中 %2 バイト）。")
            .arg(length.toLongLong())
            .arg(m_received);
    return QString();
}
