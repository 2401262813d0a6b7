/*
 * Checks that the Data folder exists under the application folder, then runs the main window's
 * load and shows it. Either failure shows an error naming the path, with a line saying the program
 * ends, and returns false.
 */
#include "shell/Startup.h"

#include "shell/AppContext.h"
#include "shell/MessageBoxes.h"
#include "shell/frmMain.h"
#include "store/FileError.h"

#include <QDir>
#include <QFileInfo>

namespace {
void refuse(const QString& what, const QString& path) {
    MessageBoxes::error(nullptr, QStringLiteral("エラー"),
                        what + QStringLiteral("\r\n") + QDir::toNativeSeparators(path) +
                            QStringLiteral("\r\nプログラムを終了します。"));
}
} // namespace

bool Startup::run(AppContext& context) {
    const QString dataDir = context.folder().path(QStringLiteral("\\Data"));
    if (!QFileInfo(dataDir).isDir()) {
        refuse(QStringLiteral("データフォルダが見つかりません。"), dataDir);
        return false;
    }
    frmMain* menu = context.mainWindow();
    try {
        menu->load();
    } catch (const FileError& e) {
        refuse(QStringLiteral("必要なファイルを読み込めませんでした。"), e.path());
        return false;
    }
    menu->show();
    return true;
}
