/*
 * Starts the program in a fixed order. The Data folder must exist, then the optional
 * single-instance lock is taken and an interrupted update is recovered. Next the stockpile CSV is
 * refreshed, and only then is the main menu loaded, placed and shown. Each refusal shows its own
 * parentless message and returns false.
 */
#include "shell/gui/Startup.h"

#include "app/gui/MessageBoxes.h"
#include "shell/InstanceLock.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "store/FileError.h"
#include "update/UpdateJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {
// Fatal start-up message: the reason, the path with native separators, and a line saying the
// program ends.
void refuse(const QString& what, const QString& path) {
    MessageBoxes::error(nullptr, QStringLiteral("エラー"),
                        what + QStringLiteral("\r\n") + QDir::toNativeSeparators(path) +
                            QStringLiteral("\r\nプログラムを終了します。"));
}
} // namespace

QString Startup::lockPath(const AppFolder& folder) {
    return folder.path(QStringLiteral("\\Data\\tansy.lock"));
}

bool Startup::run(AppWindows& context, QLockFile* lock) {
    const QString dataDir = context.folder().path(QStringLiteral("\\Data"));
    // Checked first, since the lock file itself lives in this folder.
    if (!QFileInfo(dataDir).isDir()) {
        refuse(QStringLiteral("データフォルダが見つかりません。"), dataDir);
        return false;
    }
    // A null lock, the default, skips the single-instance check.
    if (lock) {
        if (!InstanceLock::take(*lock)) {
            // LockFailedError means another process holds the lock, so this copy only says so. Any
            // other error, such as a folder it cannot write to, is fatal and names the lock file.
            if (lock->error() == QLockFile::LockFailedError) {
                MessageBoxes::exclamation(nullptr, QStringLiteral("タンジー"),
                                          QStringLiteral("タンジーはすでに起動しています。\r\n"
                                                         "同じデータフォルダーで二つ同時には使えません。"
                                                         "起動中のタンジーをお使いください。"));
            } else {
                refuse(QStringLiteral("データフォルダーに書き込めないため、起動できません。"
                                      "フォルダーの書き込み権限を確認してください。"),
                       lockPath(context.folder()));
            }
            return false;
        }
    }
    // An update that a crash interrupted after its point of no return is completed before
    // anything reads the data; one interrupted before it leaves the previous data as it was.
    const UpdateJournal::Recovery recovery = UpdateJournal::recover(context.folder());
    // The message depends on replacedAny: if files were already replaced, the data is mixed;
    // otherwise the old data stands. Either way the program stops.
    if (!recovery) {
        MessageBoxes::error(
            nullptr, QStringLiteral("エラー"),
            QStringLiteral("前回のデータアップデートで、データの入れ替えが途中で止まっています。"
                           "入れ替えを完了できませんでした。\r\n\r\n") +
                recovery.failure + QStringLiteral("\r\n\r\n") +
                (recovery.replacedAny
                     ? QStringLiteral(
                           "データが古いものと新しいものの混ざった状態のため、タンジーを起動できません。")
                     : QStringLiteral(
                           "データの入れ替えは行っていないため、以前のデータがそのまま残っていますが、"
                           "入れ替えを終えるか取りやめるまでタンジーを起動できません。")) +
                QStringLiteral(
                    "このファイルを使っている他のプログラムを閉じてから、もう一度タンジーを起動して"
                    "ください。それでも起動できないときは、Data フォルダーの中の "
                    ".update-staging フォルダーを削除してからタンジーを起動し、"
                    "すぐにデータアップデートを行ってください。"));
        return false;
    }
    // A run that stopped between the selection and its CSV, or data replaced meanwhile.
    context.refreshStockpileCsv(nullptr);
    MainMenuScreen* menu = context.mainWindow();
    try {
        menu->load();
    } catch (const FileError& e) {
        refuse(QStringLiteral("必要なファイルを読み込めませんでした。"), e.path());
        return false;
    }
    // Placement is restored before show, so the window first appears where it was left.
    menu->restorePlacement();
    menu->show();
    return true;
}
