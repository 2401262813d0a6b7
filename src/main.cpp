#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "shell/CommandLine.h"
#include "shell/QtTranslations.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/Startup.h"
#include "store/AppFolderChoice.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLockFile>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    // Before any window: --help and --version need no display.
    const CommandLine options = CommandLine::parse(CommandLine::fromArgv(argc, argv));
    if (options.action() != CommandLine::Action::Run)
        return options.answer();

    // The web engine's start-up report (GL type, surface, parameters) is for its developers; it
    // would bury --startup-check's one line. QT_LOGGING_RULES still brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    HtmlView::registerSchemes();
    QApplication app(argc, argv);
    QtTranslations::installJapanese();
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(9.5);
    QApplication::setFont(font);

    AppFolder folder;
    TickMigration::Result ticks;
    try {
        folder = AppFolderChoice::resolve(options.appFolder(), &ticks);
    } catch (const FileError& e) {
        MessageBoxes::error(nullptr, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::PrepareAppFolder, e));
        return 1;
    }
    if (!ticks.quiet() && !options.startupCheck())
        MessageBoxes::information(nullptr, QStringLiteral("新しいデータ"), TickMigration::message(ticks));
    AppWindows context(folder);
    // Only whoever checks an edition before publishing it asks for this; the caution says so.
    context.checkMode().pdf = options.checkMode();
    context.checkMode().server = options.checkMode();
    QLockFile lock(Startup::lockPath(context.folder()));
    if (!Startup::run(context, &lock))
        return 1;
    if (options.startupCheck()) {
        std::printf("%s\n", QDir::toNativeSeparators(folder.root()).toLocal8Bit().constData());
        QTimer::singleShot(0, &app, &QApplication::quit);
    }
    return app.exec();
}
