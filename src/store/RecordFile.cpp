#include "store/RecordFile.h"

#include "store/AnsiCodec.h"
#include "store/FileError.h"
#include "store/LineCodec.h"
#include "store/TextLines.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// What tells a file's versions apart without reading it. The file number changes with every
// replacement by rename (as the update and AtomicFile write), the times catch rewrites in place.
struct Stamp {
    qint64 size = -1;
    qint64 modified = 0;
    qint64 changed = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Stamp& o) const {
        return size == o.size && modified == o.modified && changed == o.changed && device == o.device &&
               inode == o.inode;
    }
};

struct Entry {
    Stamp stamp;
    std::shared_ptr<const RecordSet> set;
};

QMutex& cacheMutex() {
    static QMutex m;
    return m;
}
QHash<QString, Entry>& cache() {
    static QHash<QString, Entry> c;
    return c;
}

Stamp stampOf(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Stamp{};
    Stamp s;
    s.size = st.st_size;
    s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
#else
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

} // namespace

std::shared_ptr<const RecordSet> RecordFile::decodeFile(const QString& path) {
    const QByteArray data = TextLines::readBytes(path);
    auto set = std::make_shared<RecordSet>();
    set->records.reserve(data.size() / 256 + 1); // a guess; counting the lines costs a pass
    // Decoded into scratch space first, then copied at its exact size: smaller records make the
    // first read of a file (page faults included) faster than decoding in place.
    QString text;
    QVector<int> starts;
    starts.reserve(64);
    TextLines::forEach(data, [&](QByteArrayView line) {
        if (LineCodec::decodeWellFormed(line.data(), line.size(), text, starts))
            set->records.append(
                Record(QString(text.constData(), text.size()), QVector<int>(starts.cbegin(), starts.cend())));
        else
            set->records.append(Record(LineCodec::decode(line.data(), line.size())));
    });
    return set;
}

std::shared_ptr<const RecordSet> RecordFile::readScrambledUncached(const QString& path) {
    return decodeFile(path);
}

std::shared_ptr<const RecordSet> RecordFile::readScrambled(const QString& path) {
    const Stamp before = stampOf(path);
    if (before.size < 0)
        throw FileError(FileError::Kind::Missing, path);
    {
        QMutexLocker lock(&cacheMutex());
        auto it = cache().constFind(path);
        if (it != cache().cend() && it->stamp == before)
            return it->set;
    }
    auto set = decodeFile(path);
    // Only keep what was read from an unchanged file; a file rewritten meanwhile is read again next time.
    if (stampOf(path) == before) {
        QMutexLocker lock(&cacheMutex());
        cache().insert(path, Entry{before, set});
    }
    return set;
}

RecordSet RecordFile::readPlain(const QString& path) {
    const QByteArray data = TextLines::readBytes(path);
    RecordSet set;
    TextLines::forEach(data, [&](QByteArrayView line) {
        set.records.append(Record(AnsiCodec::decode(line.data(), line.size())));
    });
    return set;
}

void RecordFile::clearCache() {
    QMutexLocker lock(&cacheMutex());
    cache().clear();
}
