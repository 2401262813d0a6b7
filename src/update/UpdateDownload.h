#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One asynchronous GET of the update, its body streamed into a file. Succeeds only for the whole
// body: an HTTP status other than 200, a body shorter than its announced length, a broken
// connection or a time-out is a failure, and the file is removed again.
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    UpdateDownload(QNetworkAccessManager& network, QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Starts fetching url into targetPath (created or truncated). timeoutMs: longest time without
    // any data before giving up.
    void start(const QUrl& url, const QString& targetPath, int timeoutMs);
    // Stops a running download; finished() follows with cancelled() true.
    void abort();
    bool running() const { return m_reply != nullptr; }
    bool cancelled() const { return m_cancelled; }
    qint64 received() const { return m_received; }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    // error: the reason in Japanese, empty on success.
    void finished(bool ok, const QString& error);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString& error);
    QString describeFailure() const;

    QNetworkAccessManager& m_network;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
    QUrl m_url;
    qint64 m_received = 0;
    bool m_cancelled = false;
    bool m_writeFailed = false;
};
