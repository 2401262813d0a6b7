#include "shell/AppContext.h"
#include "shell/HtmlView.h"
#include "shell/QtTranslations.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QFont>
#include <QLockFile>

int main(int argc, char* argv[]) {
    HtmlView::registerSchemes();
    QApplication app(argc, argv);
    QtTranslations::installJapanese();
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(9.5);
    QApplication::setFont(font);

    AppContext context(AppFolder::ofExecutable());
    QLockFile lock(Startup::lockPath(context.folder()));
    if (!Startup::run(context, &lock))
        return 1;
    return app.exec();
}
