#pragma once

#include "store/AppFolder.h"
#include "store/RecordFile.h"

#include <QHash>
#include <QString>
#include <memory>

// The database as the running program holds it: every scrambled file decoded once and kept until
// it changes on disk, and what features derive from a decoded file (row tables, selection hashes,
// the last stockpile) kept beside it. The application owns one; tests make a fresh one. Used from
// the GUI thread only.
class DataStore {
public:
    explicit DataStore(AppFolder folder);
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
    // A file decoded away from the store, with the stamp it had: another thread may make one
    // (load() touches no store) and hand it to the store's thread, which adopt()s it.
    struct Loaded {
        QString path;
        Stamp stamp;
        std::shared_ptr<const RecordSet> set;
    };
    // Throws FileError when the file is missing or unreadable.
    static Loaded load(const QString& path);
    // Keeps a loaded file unless the store already holds that file or it changed since; returns
    // whether it was kept.
    bool adopt(const Loaded& loaded);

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

    AppFolder m_folder;
    QHash<QString, File> m_files;
    QHash<QString, Derived> m_derived;
};
