#include "update/UpdateJournal.h"

#include "update/UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    return std::filesystem::path(QFile::encodeName(QDir::toNativeSeparators(path)).toStdString());
}

// Data written so far reaches the disk before the journal says it may be used.
void syncPath(const QString& path, bool directory) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(directory);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#endif
}

QString failedRename(const QString& live) {
    return QStringLiteral("ファイルを置き換えられませんでした: ") + QDir::toNativeSeparators(live);
}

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
    if (!recover(m_folder))
        throw UpdateError(QStringLiteral("前回のアップデートの後始末ができませんでした。\r\n") +
                          QDir::toNativeSeparators(stagingDir()));
    if (!QDir().mkpath(stagingDir()))
        throw UpdateError(QStringLiteral("作業用フォルダーを作れませんでした: ") +
                          QDir::toNativeSeparators(stagingDir()));
}

void UpdateJournal::discard() {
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
        syncPath(stagedPath(e.staged), false);
        text += e.staged.toUtf8() + '\t' + root.relativeFilePath(e.live).toUtf8() + '\t' +
                (e.optional ? "optional" : "required") + '\n';
    }
    text += kEndMark + '\n';
    syncPath(stagingDir(), true);
    QSaveFile journal(journalPath());
    if (!journal.open(QIODevice::WriteOnly) || journal.write(text) != text.size() || !journal.commit())
        throw UpdateError(QStringLiteral("作業用フォルダーに書き込めませんでした: ") +
                          QDir::toNativeSeparators(journalPath()));
    syncPath(stagingDir(), true);
}

QStringList UpdateJournal::replay() {
    QFile journal(journalPath());
    if (!journal.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("作業用フォルダーを読み込めませんでした: ") +
                          QDir::toNativeSeparators(journalPath()));
    const QList<QByteArray> lines = journal.readAll().split('\n');
    journal.close();
    if (!lines.contains(kEndMark)) {
        // A journal without its end was never committed: the previous files stand.
        discard();
        return {};
    }
    QStringList kept;
    QStringList touchedDirs;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        const QString staged = stagedPath(QString::fromUtf8(fields[0]));
        const QString liveRelative = QString::fromUtf8(fields[1]);
        const bool optional = fields[2] == "optional";
        if (QDir::isAbsolutePath(liveRelative) ||
            liveRelative.split(QLatin1Char('/')).contains(QLatin1String("..")))
            continue;
        const QString live = m_folder.path(liveRelative);
        if (!QFileInfo::exists(staged))
            continue; // renamed before the interruption
        const QString dir = QFileInfo(live).absolutePath();
        QDir().mkpath(dir);
        std::error_code ec;
        std::filesystem::rename(fsPath(staged), fsPath(live), ec);
        if (ec) {
            if (!optional)
                throw UpdateError(failedRename(live));
            kept.append(live);
            continue;
        }
        if (!touchedDirs.contains(dir))
            touchedDirs.append(dir);
    }
    for (const QString& dir : touchedDirs)
        syncPath(dir, true);
    discard();
    return kept;
}

bool UpdateJournal::recover(const AppFolder& folder) {
    UpdateJournal journal(folder);
    if (!QFileInfo::exists(journal.stagingDir()))
        return true;
    if (!QFileInfo::exists(journal.journalPath())) {
        journal.discard();
        return !QFileInfo::exists(journal.stagingDir());
    }
    try {
        journal.replay();
    } catch (const UpdateError&) {
        return false;
    }
    return true;
}
