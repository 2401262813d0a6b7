/*
 * Puts new update files in place through a journal, so an interrupted replacement can be finished
 * later. begin() first finishes or discards what an earlier run left in the staging folder, then
 * creates it. commit() records each staged name, relative live path, required or optional flag,
 * size and SHA-256 in commit.txt, ending with an end line. It then calls replay(), which checks
 * everything before renaming anything. recover() replays a journal left behind, and discard()
 * drops the staging folder.
 */
#include "update/UpdateJournal.h"

#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "update/UpdateError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QString kStagingName = QStringLiteral(".update-staging");
const QString kJournalName = QStringLiteral("commit.txt");
const QByteArray kEndMark = "end";

std::filesystem::path fsPath(const QString& path) {
    // Uses QFile's name encoding, so std::filesystem::rename sees the same name QFile would.
    return std::filesystem::path(QFile::encodeName(QDir::toNativeSeparators(path)).toStdString());
}

// A directory's entries (the renames into it) reach the disk.
void syncDirectory(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
#else
    // A folder that cannot be opened is skipped, and the fsync result is not checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#endif
}

struct FileStamp {
    qint64 size = -1;
    QByteArray sha256;
};

// Returns nullopt when the file cannot be opened or read, which callers count as matching no
// recorded stamp.
std::optional<FileStamp> stampOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return FileStamp{file.size(), hash.result()};
}

// A staged name is one plain file name inside the staging folder.
bool isPlainName(const QString& name) {
    // The journal's own name is refused, so no entry can rename commit.txt.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           name != kJournalName && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

// A live path stays inside the application folder.
bool isInsideName(const QString& relative) {
    // Both separators are unified before the parts are checked: 'Data/../x' and 'Data\.\x' fail,
    // while 'Data/x.db' passes.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char(':')) ||
        relative.contains(QChar(0)))
        return false;
    QString unified = relative;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : unified.split(QLatin1Char('/')))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

UpdateError replaceError(const QString& what) {
    return UpdateError(UpdateError::Kind::Replace, what);
}

struct JournalLine {
    QString staged;
    QString liveRelative;
    bool optional = false;
    FileStamp stamp;
};

} // namespace

UpdateJournal::UpdateJournal(const AppFolder& folder) : m_folder(folder) {}

QString UpdateJournal::stagingDir() const {
    return m_folder.path(QStringLiteral("\\Data\\") + kStagingName);
}

QString UpdateJournal::stagedPath(const QString& name) const {
    return stagingDir() + QLatin1Char('/') + name;
}

QString UpdateJournal::journalPath() const {
    return stagedPath(kJournalName);
}

void UpdateJournal::begin() {
    const QFileInfo staging(stagingDir());
    // A file in the folder's place is reported here, because recover() returns success for it.
    if (staging.exists() && !staging.isDir())
        throw UpdateError(
            UpdateError::Kind::Disk,
            QStringLiteral("作業用フォルダーの場所 (%1) に同じ名前のファイルがあるため、"
                           "アップデートを始められません。このファイルを削除するか別の場所へ移してから、"
                           "もう一度アップデートしてください。")
                .arg(QDir::toNativeSeparators(stagingDir())));
    // A journal left by an interrupted update is finished before new files are staged; if that
    // fails, the update stops with the Replace kind.
    const Recovery recovery = recover(m_folder);
    if (!recovery)
        throw replaceError(recovery.failure);
    // recover() removes the folder after a replay or when no journal exists, so a folder still
    // here means its removal failed.
    if (QFileInfo::exists(stagingDir()))
        throw UpdateError(UpdateError::Kind::Disk,
                          QStringLiteral("前回のアップデートの作業用フォルダーを削除できませんでした: ") +
                              QDir::toNativeSeparators(stagingDir()));
    if (!QDir().mkpath(stagingDir()))
        throw UpdateError(UpdateError::Kind::Disk, QStringLiteral("作業用フォルダーを作れませんでした: ") +
                                                       QDir::toNativeSeparators(stagingDir()));
}

void UpdateJournal::discard() {
    if (QFileInfo(stagingDir()).isDir())
        QDir(stagingDir()).removeRecursively();
}

QStringList UpdateJournal::commit(const QList<Entry>& entries) {
    writeJournal(entries);
    return replay();
}

void UpdateJournal::writeJournal(const QList<Entry>& entries) {
    const QDir root(m_folder.root());
    QByteArray text;
    for (const Entry& e : entries) {
        const QString relative = root.relativeFilePath(e.live);
        if (!isPlainName(e.staged) || !isInsideName(relative))
            throw UpdateError(UpdateError::Kind::Disk,
                              QStringLiteral("入れ替えるファイルの名前が正しくありません: ") + e.staged);
        // Staged files were written through AtomicFile, so they are on the disk already.
        const auto stamp = stampOf(stagedPath(e.staged));
        if (!stamp)
            throw UpdateError(UpdateError::Kind::Disk,
                              QStringLiteral("作業用ファイルを読み込めませんでした: ") +
                                  QDir::toNativeSeparators(stagedPath(e.staged)));
        // One tab-separated line per entry: staged name, relative live path, 'optional' or
        // 'required', size in bytes, and the hash as 64 hex digits.
        text += e.staged.toUtf8() + '\t' + relative.toUtf8() + '\t' + (e.optional ? "optional" : "required") +
                '\t' + QByteArray::number(stamp->size) + '\t' + stamp->sha256.toHex() + '\n';
    }
    // The end line comes last; replay() treats a journal without it as never committed.
    text += kEndMark + '\n';
    // Synced before the journal is written, so the staged files' entries reach the disk before a
    // journal that names them, and synced again afterwards for the journal's own entry.
    syncDirectory(stagingDir());
    AtomicFile journal(journalPath());
    try {
        journal.open();
        journal.append(text);
        journal.commit();
    } catch (const FileError&) {
        throw UpdateError(
            UpdateError::Kind::Disk,
            journal.outOfSpace()
                ? QStringLiteral("ディスクの空き容量が足りないため、データを入れ替えられませんでした。")
                : QStringLiteral("作業用フォルダーに書き込めませんでした: ") +
                      QDir::toNativeSeparators(journalPath()));
    }
    syncDirectory(stagingDir());
}

QStringList UpdateJournal::replay() {
    // Reset here, so replacedAny() reports only what this replay found moved or renamed.
    m_replacedAny = false;
    QFile journal(journalPath());
    if (!journal.open(QIODevice::ReadOnly))
        throw replaceError(QStringLiteral("作業用の記録を読み込めませんでした: ") +
                           QDir::toNativeSeparators(journalPath()));
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    if (!lines.contains(kEndMark)) {
        // A journal without its end was never committed: the previous files stand.
        discard();
        return {};
    }
    // Read and check the whole journal before the first rename.
    QList<JournalLine> entries;
    for (const QByteArray& line : lines) {
        if (line.isEmpty() || line == kEndMark)
            continue;
        const QList<QByteArray> fields = line.split('\t');
        JournalLine e;
        bool sizeOk = false;
        // A line with other than five fields leaves sizeOk false, and the check below refuses it
        // before fields[2] is read.
        if (fields.size() == 5) {
            e.staged = QString::fromUtf8(fields[0]);
            e.liveRelative = QString::fromUtf8(fields[1]);
            e.optional = fields[2] == "optional";
            e.stamp.size = fields[3].toLongLong(&sizeOk);
            e.stamp.sha256 = QByteArray::fromHex(fields[4]);
        }
        // Any bad line refuses the whole journal before anything is renamed; the names get the
        // same checks as in writeJournal().
        if (!sizeOk || (fields[2] != "optional" && fields[2] != "required") || fields[4].size() != 64 ||
            e.stamp.sha256.size() != 32 || !isPlainName(e.staged) || !isInsideName(e.liveRelative))
            throw replaceError(QStringLiteral("作業用の記録が壊れています: ") +
                               QDir::toNativeSeparators(journalPath()));
        entries.append(e);
    }
    // A staged file that is gone was renamed before an interruption only if its live file is
    // exactly the staged one; otherwise the new data is lost and nothing may be renamed. A staged
    // file that is there must still be the one the journal describes (a disk may have lost its
    // end): every check comes before the first rename.
    QList<bool> done;
    QList<bool> damaged;
    QString fault;
    for (const JournalLine& e : std::as_const(entries)) {
        const QString staged = stagedPath(e.staged);
        const QString live = m_folder.path(e.liveRelative);
        // A staged file still present is not renamed yet; it is sound only when its size and hash
        // match the journal.
        if (QFileInfo::exists(staged)) {
            const auto stamp = stampOf(staged);
            const bool sound = stamp && stamp->size == e.stamp.size && stamp->sha256 == e.stamp.sha256;
            if (!sound && !e.optional && fault.isEmpty())
                fault = QStringLiteral("新しいデータの作業用ファイルが壊れています（大きさまたは SHA-256 が"
                                       "作業用の記録と一致しません）: ") +
                        QDir::toNativeSeparators(staged) + QStringLiteral("\r\n(入れ替え先: ") +
                        QDir::toNativeSeparators(live) + QLatin1Char(')');
            done.append(false);
            damaged.append(!sound);
            continue;
        }
        // A missing staged file counts as renamed only when the live file carries the recorded
        // stamp.
        const auto now = stampOf(live);
        const bool moved = now && now->size == e.stamp.size && now->sha256 == e.stamp.sha256;
        if (!moved && !e.optional && fault.isEmpty())
            fault = QStringLiteral("新しいデータの作業用ファイルが見つかりません: ") +
                    QDir::toNativeSeparators(staged) + QStringLiteral("\r\n(入れ替え先: ") +
                    QDir::toNativeSeparators(live) + QLatin1Char(')');
        m_replacedAny = m_replacedAny || moved;
        done.append(true);
        damaged.append(false);
    }
    // Only the first fault is reported. It is thrown before any rename, so this replay leaves
    // every live file as it was.
    if (!fault.isEmpty())
        throw replaceError(fault);
    QStringList kept;
    QStringList touchedDirs;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalLine& e = entries[i];
        const QString staged = stagedPath(e.staged);
        const QString live = m_folder.path(e.liveRelative);
        // A damaged required entry would have set the fault, so only optional entries arrive here
        // damaged.
        if (done[i] || damaged[i]) {
            if (e.optional && damaged[i]) {
                kept.append(live); // a damaged document keeps its old copy
                continue;
            }
            if (e.optional) {
                const auto now = stampOf(live);
                if (!now || now->size != e.stamp.size || now->sha256 != e.stamp.sha256)
                    kept.append(live);
            }
            continue;
        }
        const QString dir = QFileInfo(live).absolutePath();
        QDir().mkpath(dir);
        std::error_code ec;
        // A failed required rename stops the replay with earlier renames made and the journal
        // kept; the next replay finds those files through their stamps.
        std::filesystem::rename(fsPath(staged), fsPath(live), ec);
        if (ec) {
            if (!e.optional)
                throw replaceError(QStringLiteral("ファイルを置き換えられませんでした: ") +
                                   QDir::toNativeSeparators(live) + QStringLiteral(" (") +
                                   QString::fromLocal8Bit(ec.message().c_str()) + QLatin1Char(')'));
            kept.append(live);
            continue;
        }
        m_replacedAny = true;
        if (!touchedDirs.contains(dir))
            touchedDirs.append(dir);
    }
    // Each folder that received a file is synced once, after all renames.
    for (const QString& dir : touchedDirs)
        syncDirectory(dir);
    // Removed only after every rename, so an interruption before this point leaves the journal for
    // recover().
    discard();
    // Lists the live paths of optional files that did not get their new content.
    return kept;
}

// Reports failure as a value instead of throwing: a default-built Recovery, which begin() treats
// as success, or the failure's detail and whether any file was already replaced.
UpdateJournal::Recovery UpdateJournal::recover(const AppFolder& folder) {
    UpdateJournal journal(folder);
    // Without a staging folder (or with a file in its place, which begin() reports) there is
    // nothing to finish.
    if (!QFileInfo(journal.stagingDir()).isDir())
        return {};
    // A staging folder without a journal holds no decided update, so it is removed.
    if (!QFileInfo::exists(journal.journalPath())) {
        journal.discard();
        return {};
    }
    try {
        journal.replay();
    } catch (const UpdateError& e) {
        return {false, e.detail(), journal.replacedAny()};
    }
    return {};
}
