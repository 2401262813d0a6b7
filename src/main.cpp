#include "shell/AppContext.h"
#include "shell/HtmlView.h"
#include "shell/MessageBoxes.h"
#include "shell/frmMain.h"
#include "store/FileError.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>

int main(int argc, char* argv[]) {
    HtmlView::registerSchemes();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(9.5);
    QApplication::setFont(font);

    AppContext context(AppFolder::ofExecutable());
    const QString dataDir = context.folder().path(QStringLiteral("\\Data"));
    if (!QFileInfo(dataDir).isDir()) {
        MessageBoxes::error(nullptr, QStringLiteral("エラー"),
                            QStringLiteral("データフォルダが見つかりません。\r\n") + QDir::toNativeSeparators(dataDir) +
                                QStringLiteral("\r\nプログラムを終了します。"));
        return 1;
    }
    frmMain* menu = context.mainWindow();
    try {
        menu->load();
    } catch (const FileError& e) {
        MessageBoxes::error(nullptr, QStringLiteral("エラー"),
                            QStringLiteral("必要なファイルを読み込めませんでした。\r\n") +
                                QDir::toNativeSeparators(e.path()) + QStringLiteral("\r\nプログラムを終了します。"));
        return 1;
    }
    menu->show();
    return app.exec();
}
