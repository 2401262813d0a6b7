#pragma once

#include "store/AppFolder.h"
#include "store/RecordFile.h"

#include <QFuture>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <memory>

// The database as the running program holds it: every scrambled file decoded once and kept until
// it changes on disk, and what features derive from a decoded file (row tables, selection hashes,
// the last stockpile) kept beside it. The application owns one; tests make a fresh one. Used from
// one thread only; work done elsewhere comes in through prepare().
class DataStore {
public:
    explicit DataStore(AppFolder folder);
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // What tells a file's versions apart without reading it. The file number changes with every
    // replacement by rename (as the update and AtomicFile write), the times catch rewrites in place.
    struct Stamp {
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Stamp& o) const;
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };
    static Stamp stampOf(const QString& path);

    // The one application folder every reader resolves its files in.
    const AppFolder& folder() const { return m_folder; }

    // A scrambled database file (data1.txt and the three index files), decoded on first use and
    // again whenever its size, times or file number change. Throws FileError when the file is
    // missing or unreadable.
    std::shared_ptr<const RecordSet> readScrambled(const QString& path);
    // A file decoded away from the store (load() touches no store, so any thread may call it),
    // with the stamp it had and what was derived from it, under the keys derived() uses.
    struct Prepared {
        QString path;
        Stamp stamp;
        std::shared_ptr<const RecordSet> set; // null when the file could not be read
        QVector<QPair<QString, std::shared_ptr<const void>>> derived;
    };
    // Throws FileError when the file is missing or unreadable.
    static Prepared load(const QString& path);
    // Hands over a preparation of `path` running on another thread (one per file). The first read
    // of that file takes its result (waiting for it if need be; the future is the only thing both
    // threads touch) if the file still has the stamp it was read with, and reads the file anew
    // otherwise.
    void prepare(const QString& path, QFuture<Prepared> future);

    // data1.txt of the folder.
    std::shared_ptr<const RecordSet> database();
    QString databasePath() const;

    // What `make` derives from `source`, kept under `key` while `source` is the decoded file the
    // store hands out; made again for another source.
    template <class T, class Make>
    std::shared_ptr<const T> derived(const QString& key, const std::shared_ptr<const RecordSet>& source,
                                     Make&& make) {
        if (auto kept = findDerived(key, source))
            return std::static_pointer_cast<const T>(kept);
        std::shared_ptr<const T> value = make();
        keepDerived(key, source, value);
        return value;
    }
    // The value kept under `key` for `source`, or null.
    std::shared_ptr<const void> findDerived(const QString& key,
                                            const std::shared_ptr<const RecordSet>& source) const;
    void keepDerived(const QString& key, const std::shared_ptr<const RecordSet>& source,
                     std::shared_ptr<const void> value);

private:
    struct File {
        Stamp stamp;
        std::shared_ptr<const RecordSet> set;
    };
    struct Derived {
        std::weak_ptr<const RecordSet> source;
        std::shared_ptr<const void> value;
    };
    // Drops what was derived from a set the store no longer hands out.
    void forget(const RecordSet* source);
    // Takes the result of prepare() once the file it prepared is read.
    void takePrepared(const QString& path);

    AppFolder m_folder;
    QHash<QString, File> m_files;
    QHash<QString, Derived> m_derived;
    QHash<QString, QFuture<Prepared>> m_prepared;
};
