/*
 * Copies a local file into a DownloadSink one piece per event. start() opens the file and gives
 * the sink its size as a length that does not bind, then each copyPiece() appends a piece, reports
 * progress and queues the next through a zero-delay timer. ended(true) only comes when the bytes
 * read match the size seen at start.
 */
#include "update/LocalFileCopy.h"

#include "update/DownloadErrors.h"
#include "update/DownloadSink.h"

#include <QTimer>

namespace {
// 1 << 20 is 1048576 bytes; a file of 2.5 MiB takes three pieces.
constexpr qint64 kPiece = 1 << 20;
}

LocalFileCopy::LocalFileCopy(DownloadSink& sink, QObject* parent) : QObject(parent), m_sink(sink) {}

std::optional<UpdateError> LocalFileCopy::start(const QString& path) {
    m_source.setFileName(path);
    if (!m_source.open(QIODevice::ReadOnly)) {
        // Whether the file exists tells a missing file from an unreadable one.
        m_notFound = !m_source.exists();
        return m_notFound ? DownloadErrors::localMissing() : DownloadErrors::localUnreadable();
    }
    m_length = m_source.size();
    // The sink may refuse the size against its cap; the file is then closed and nothing has been
    // copied.
    if (auto error = m_sink.expectLength(m_length, false)) {
        m_source.close();
        return error;
    }
    m_running = true;
    QTimer::singleShot(0, this, &LocalFileCopy::copyPiece);
    return std::nullopt;
}

void LocalFileCopy::stop() {
    m_running = false;
    if (m_source.isOpen())
        m_source.close();
}

void LocalFileCopy::copyPiece() {
    if (!m_running)
        return;
    const QByteArray piece = m_source.read(kPiece);
    // An empty read before the end is a read error; an empty file reads empty at its end and goes
    // on to end normally.
    if (piece.isEmpty() && !m_source.atEnd()) {
        fail(DownloadErrors::localUnreadable());
        return;
    }
    if (auto error = m_sink.append(piece)) {
        fail(*error);
        return;
    }
    if (!piece.isEmpty())
        Q_EMIT progress(m_sink.received(), m_sink.total());
    if (!m_running)
        return; // stopped by whoever heard the progress
    if (m_source.atEnd()) {
        m_source.close();
        m_running = false;
        // The file may have changed while it was read.
        if (m_sink.received() != m_length) {
            m_error = DownloadErrors::localChanged();
            Q_EMIT ended(false);
            return;
        }
        Q_EMIT ended(true);
        return;
    }
    QTimer::singleShot(0, this, &LocalFileCopy::copyPiece);
}

void LocalFileCopy::fail(const UpdateError& error) {
    // Stops before recording the error, so no queued piece runs after ended(false).
    stop();
    m_error = error;
    Q_EMIT ended(false);
}
