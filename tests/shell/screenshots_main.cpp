// Takes a picture of every screen as the user sees it. Run under an X server (scripts/screenshots
// starts one with Xvfb): only a real window system paints the HTML panes into the grab.
#include "detail/frmDetail.h"
#include "search/frmList.h"
#include "settings/frmSetting.h"
#include "shell/AppContext.h"
#include "shell/HtmlView.h"
#include "shell/MessageBoxes.h"
#include "shell/frmMain.h"
#include "stockpile/frmDetail2.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool copyTree(const QString& from, const QString& to) {
    QDir source(from);
    if (!source.exists())
        return false;
    QDir().mkpath(to);
    for (const QFileInfo& info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir())
            copyTree(info.filePath(), target);
        else
            QFile::copy(info.filePath(), target);
    }
    return true;
}

// With --outline every child control is framed in red, to check that the pictures lie under them.
bool shoot(QWidget* window, const QString& file, bool outline) {
    window->move(0, 0);
    window->show();
    window->raise();
    window->activateWindow();
    settle(2500);
    QPixmap pixmap;
    if (QScreen* screen = window->screen();
        screen && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        pixmap = screen->grabWindow(0, origin.x(), origin.y(), window->width(), window->height());
    } else {
        pixmap = window->grab();
    }
    if (outline) {
        QPainter painter(&pixmap);
        painter.setPen(QPen(QColor(230, 0, 0, 200), 1));
        for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                painter.drawRect(child->geometry().adjusted(0, 0, -1, -1));
        }
    }
    const bool ok = pixmap.save(file);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    HtmlView::registerSchemes();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(9.5);
    QApplication::setFont(font);
    MessageBoxes::setTestMode(true);

    const QStringList args = app.arguments();
    const bool outline = args.contains(QStringLiteral("--outline"));
    QStringList positional;
    for (int i = 1; i < args.size(); ++i)
        if (!args[i].startsWith(QLatin1String("--")))
            positional.append(args[i]);
    if (positional.isEmpty()) {
        std::fprintf(stderr, "usage: tansy_screenshots <output folder> [application folder] [--outline]\n");
        return 2;
    }
    const QString out = QDir(positional[0]).absolutePath();
    QDir().mkpath(out);

    // Work on a copy, so the pictures never change the user's files.
    QTemporaryDir work;
    const QString source =
        positional.size() > 1 ? positional[1] : QStringLiteral(TANSY_SOURCE_DIR "/appfolder");
    if (!copyTree(source, work.path())) {
        std::fprintf(stderr, "no application folder at %s\n", qPrintable(source));
        return 2;
    }
    QDir(work.path()).mkpath(QStringLiteral("Data"));
    QDir(work.path()).mkpath(QStringLiteral("PDF"));

    AppContext context{AppFolder(work.path())};
    context.setEndProgramHook([] {});
    frmMain* menu = context.mainWindow();
    menu->load();
    bool ok = shoot(menu, out + QStringLiteral("/frmMain.png"), outline);

    QWidget* list = context.list();
    menu->lblMOList_Click();
    ok = shoot(list, out + QStringLiteral("/frmList.png"), outline) && ok;
    // With data: every run listed, at its top and scrolled to the seam of the first row group.
    if (QFileInfo::exists(context.folder().path(QStringLiteral("\\Data\\data1o.txt")))) {
        auto* search = static_cast<frmList*>(list);
        search->RunSearch(QString());
        ok = shoot(list, out + QStringLiteral("/frmList_results.png"), outline) && ok;
        search->webMain->runScript(QStringLiteral(
            "(function(){var "
            "r=document.getElementsByTagName('tr');if(r.length>55)r[45].scrollIntoView();})()"));
        ok = shoot(list, out + QStringLiteral("/frmList_results_seam.png"), outline) && ok;
    }
    list->hide();

    frmSetting* setting = context.setting();
    setting->Timer1.start();
    ok = shoot(setting, out + QStringLiteral("/frmSetting.png"), outline) && ok;
    setting->hide();

    menu->lblMOBichiku_Click();
    ok = shoot(context.detail2(), out + QStringLiteral("/frmDetail2.png"), outline) && ok;
    context.detail2()->hide();

    QWidget* detail = context.detail();
    ok = shoot(detail, out + QStringLiteral("/frmDetail.png"), outline) && ok;
    detail->hide();
    return ok ? 0 : 1;
}
