#pragma once

#include "store/AtomicFile.h"
#include "update/IntegrityList.h"
#include "update/MinimumRate.h"
#include "update/UpdateError.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>
#include <optional>

// Where one download's bytes go, and every limit they must keep: the file is written through
// AtomicFile and takes its place only at commit(); the size cap, the announced length and the
// integrity list's size hold for every piece as it comes, its SHA-256 at the end; the minimum
// rate counts every byte on the wire. A failure leaves the old file untouched.
class DownloadSink {
public:
    // expected: the integrity list's entry for the file, when the list has one.
    DownloadSink(const QString& targetPath, qint64 maxBytes,
                 const std::optional<IntegrityList::Entry>& expected,
                 const MinimumRate& rate = MinimumRate());
    DownloadSink(const DownloadSink&) = delete;
    DownloadSink& operator=(const DownloadSink&) = delete;

    std::optional<UpdateError> open();
    // The length the file will have. binding: an HTTP answer announced it, and a byte beyond it
    // is an error; otherwise (a local file) it only gives the progress its total.
    std::optional<UpdateError> expectLength(qint64 length, bool binding);
    std::optional<UpdateError> append(QByteArrayView bytes);
    // Checks the whole file against the integrity list, then puts it in place.
    std::optional<UpdateError> commit();
    // Throws the new content away.
    void cancel();

    qint64 received() const { return m_received; }
    // The size the file should reach, or -1 while nobody knows.
    qint64 total() const;

    // wireBytes: everything received since the transfer started, heads included, by atMs.
    void countWire(qint64 atMs, qint64 wireBytes);
    std::optional<UpdateError> checkRate(qint64 nowMs);
    // When checkRate() fails if nothing more arrives; -1: never.
    qint64 slowFrom() const { return m_rate.slowFrom(); }

private:
    QString m_targetPath;
    qint64 m_maxBytes;
    std::optional<IntegrityList::Entry> m_expected;
    MinimumRate m_rate;
    AtomicFile m_file;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_received = 0;
    qint64 m_length = -1;
    bool m_lengthBinding = false;
};
