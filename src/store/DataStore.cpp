/*
 * Keeps decoded scrambled files by path, each with a Stamp taken from stat (QFileInfo off Unix),
 * and decodes a file again once its stamp changes. Values derived from a decoded set sit in
 * m_derived, tied to that set by a weak pointer. readScrambled is the read path: it first takes in
 * a preparation handed over through prepare() for that path, then reuses the kept set while the
 * stamp matches. When a set is replaced, forget() drops what was derived from it.
 */
#include "store/DataStore.h"

#include "store/DataSetLayout.h"
#include "store/FileError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

bool DataStore::Stamp::operator==(const Stamp& o) const {
    return size == o.size && modified == o.modified && changed == o.changed && device == o.device &&
           inode == o.inode;
}

DataStore::Stamp DataStore::stampOf(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st;
    // A failing stat (a missing file, no permission) gives the default Stamp, and its size of -1
    // is what readers take as missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Stamp{};
    Stamp s;
    s.size = st.st_size;
    // Nanoseconds since the epoch: 12 s and 5 ns give 12000000005.
    s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
#else
    // Off Unix the times have millisecond precision and device and inode stay 0, so only the size
    // and the two times tell versions apart.
    QFileInfo info(path);
    if (!info.exists())
        return Stamp{};
    Stamp s;
    s.size = info.size();
    s.modified = info.lastModified().toMSecsSinceEpoch();
    s.changed = info.metadataChangeTime().toMSecsSinceEpoch();
    return s;
#endif
}

DataStore::DataStore(AppFolder folder) : m_folder(std::move(folder)) {}

DataStore::~DataStore() {
    // A preparation still running reads only its own copies, but is not left behind.
    for (QFuture<Prepared>& future : m_prepared)
        future.waitForFinished();
}

QString DataStore::databasePath() const {
    return m_folder.path(DataSetLayout::folderPath(DataSetLayout::File::Database));
}

std::shared_ptr<const RecordSet> DataStore::database() {
    return FileError::about(FileError::Subject::Database, [&] { return readScrambled(databasePath()); });
}

std::shared_ptr<const RecordSet> DataStore::readScrambled(const QString& path) {
    // The preparation is taken first so its set can land in m_files, where the lookup below finds
    // it if the stamp still holds.
    if (m_prepared.contains(path))
        takePrepared(path);
    const Stamp before = stampOf(path);
    if (before.size < 0)
        throw FileError(FileError::Kind::Missing, path);
    const auto it = m_files.constFind(path);
    if (it != m_files.cend() && it->stamp == before)
        return it->set;
    auto set = RecordFile::decodeScrambled(path);
    if (it != m_files.cend()) {
        // forget() runs while the entry is still there. It also drops values whose source set is
        // no longer alive.
        forget(it->set.get());
        m_files.remove(path);
    }
    // Only keep what was read from an unchanged file; a file rewritten meanwhile is read again next time.
    if (stampOf(path) == before)
        m_files.insert(path, File{before, set});
    return set;
}

DataStore::Prepared DataStore::load(const QString& path) {
    Prepared prepared;
    prepared.path = path;
    prepared.stamp = stampOf(path);
    if (prepared.stamp.size < 0)
        throw FileError(FileError::Kind::Missing, path);
    prepared.set = RecordFile::decodeScrambled(path);
    return prepared;
}

void DataStore::prepare(const QString& path, QFuture<Prepared> future) {
    // A second preparation of the same path waits for the first one to finish before its future is
    // replaced.
    if (const auto it = m_prepared.find(path); it != m_prepared.end())
        it->waitForFinished();
    m_prepared.insert(path, std::move(future));
}

void DataStore::takePrepared(const QString& path) {
    QFuture<Prepared> future = m_prepared.take(path);
    future.waitForFinished();
    // A future that gave no result leaves the file to be decoded by readScrambled itself.
    if (future.resultCount() == 0)
        return;
    const Prepared prepared = future.result();
    // A file the preparation could not read is left for the reader to report.
    if (!prepared.set || m_files.contains(prepared.path) || stampOf(prepared.path) != prepared.stamp)
        return;
    m_files.insert(prepared.path, File{prepared.stamp, prepared.set});
    // The values are filed under the prepared set, so the first derived() call for each key finds
    // them and does not make them again.
    for (const auto& [key, value] : prepared.derived)
        keepDerived(key, prepared.set, value);
}

std::shared_ptr<const void> DataStore::findDerived(const QString& key,
                                                   const std::shared_ptr<const RecordSet>& source) const {
    const auto it = m_derived.constFind(key);
    // lock() gives null once the set is freed, so a value kept for a freed set or for another set
    // is never handed back.
    if (it != m_derived.cend() && it->source.lock() == source)
        return it->value;
    return nullptr;
}

void DataStore::keepDerived(const QString& key, const std::shared_ptr<const RecordSet>& source,
                            std::shared_ptr<const void> value) {
    // insert overwrites: each key holds one value, made from the latest source.
    m_derived.insert(key, Derived{source, std::move(value)});
}

void DataStore::forget(const RecordSet* source) {
    for (auto it = m_derived.begin(); it != m_derived.end();) {
        const auto kept = it->source.lock();
        if (!kept || kept.get() == source)
            it = m_derived.erase(it);
        else
            ++it;
    }
}
