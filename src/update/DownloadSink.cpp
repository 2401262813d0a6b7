/*
 * Collects one download into a file and keeps every limit as the bytes arrive. The caller opens
 * the sink, may give it a length, appends each piece, then commits or cancels. Each step returns
 * an UpdateError instead of throwing: FileError from AtomicFile is caught and turned into one.
 * Size limits are checked before a piece is written, so a refused piece never reaches the file or
 * the hash.
 */
#include "update/DownloadSink.h"

#include "store/FileError.h"
#include "update/DownloadErrors.h"

DownloadSink::DownloadSink(const QString& targetPath, qint64 maxBytes,
                           const std::optional<IntegrityList::Entry>& expected, const MinimumRate& rate)
    : m_targetPath(targetPath), m_maxBytes(maxBytes), m_expected(expected), m_rate(rate), m_file(targetPath) {
    // Gives the rate a first step of zero bytes at time zero, so a transfer that never delivers a
    // byte still turns tooSlow() true once the window has passed; with no samples it never would.
    m_rate.record(0, 0);
}

std::optional<UpdateError> DownloadSink::open() {
    try {
        m_file.open();
    } catch (const FileError&) {
        return DownloadErrors::cannotCreate(m_targetPath);
    }
    return std::nullopt;
}

std::optional<UpdateError> DownloadSink::expectLength(qint64 length, bool binding) {
    m_length = length;
    m_lengthBinding = binding;
    // The length is stored even when it is refused here.
    if (length > m_maxBytes)
        return DownloadErrors::tooLarge(m_maxBytes);
    return std::nullopt;
}

qint64 DownloadSink::total() const {
    // An announced or local length wins over the integrity list's size.
    if (m_length >= 0)
        return m_length;
    return m_expected ? m_expected->size : -1;
}

std::optional<UpdateError> DownloadSink::append(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return std::nullopt;
    const qint64 after = m_received + bytes.size();
    // The checks run in this order, so the integrity size is named first. Example: list size 100,
    // 90 received, a 20-byte piece gives 110 and fails with beyondIntegritySize(100).
    if (m_expected && after > m_expected->size)
        return DownloadErrors::beyondIntegritySize(m_expected->size);
    if (m_lengthBinding && after > m_length)
        return DownloadErrors::beyondAnnounced(m_length);
    if (after > m_maxBytes)
        return DownloadErrors::tooLarge(m_maxBytes);
    try {
        m_file.append(bytes);
    } catch (const FileError& e) {
        return DownloadErrors::disk(m_file.outOfSpace(), e.path());
    }
    // The hash and the count move only after the write succeeded, so both describe exactly the
    // bytes in the file.
    m_hash.addData(bytes);
    m_received = after;
    return std::nullopt;
}

std::optional<UpdateError> DownloadSink::commit() {
    if (m_expected) {
        // The size is compared before the hash; without a list entry only the file is committed.
        if (m_received != m_expected->size)
            return DownloadErrors::integritySize(m_expected->size, m_received);
        if (m_hash.result() != m_expected->sha256)
            return DownloadErrors::integrityHash();
    }
    try {
        m_file.commit();
    } catch (const FileError& e) {
        return DownloadErrors::disk(m_file.outOfSpace(), e.path());
    }
    return std::nullopt;
}

void DownloadSink::cancel() {
    m_file.cancel();
}

void DownloadSink::countWire(qint64 atMs, qint64 wireBytes) {
    m_rate.record(atMs, wireBytes);
}

std::optional<UpdateError> DownloadSink::checkRate(qint64 nowMs) {
    if (m_rate.tooSlow(nowMs))
        return DownloadErrors::tooSlow(m_rate.windowMs(), m_rate.bytesPerSecond());
    return std::nullopt;
}
