#pragma once

#include "update/UpdateError.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <optional>

class DownloadSink;

// An update from a local folder (a file: address): the file is read piece by piece into the sink
// between other events, so the window stays responsive, and refused if it changes while it is read.
class LocalFileCopy : public QObject {
    Q_OBJECT
public:
    LocalFileCopy(DownloadSink& sink, QObject* parent = nullptr);

    // Opens the file and starts copying; an error here means nothing was copied.
    std::optional<UpdateError> start(const QString& path);
    void stop();
    // After a failure at start(): there is no such file.
    bool notFound() const { return m_notFound; }
    const std::optional<UpdateError>& error() const { return m_error; }

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    // ok: every byte is in the sink (not yet committed); otherwise error() says why.
    void ended(bool ok);

private:
    void copyPiece();
    void fail(const UpdateError& error);

    DownloadSink& m_sink;
    QFile m_source;
    qint64 m_length = 0;
    bool m_notFound = false;
    bool m_running = false;
    std::optional<UpdateError> m_error;
};
