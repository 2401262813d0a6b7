// The waits tests and benchmarks use on a page. They spin an event loop of their own, which the
// program never does: it goes on from signals and answers (HtmlView::readForm).
#include "app/gui/HtmlView.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

// Returns at once with the last load result when no load is under way. Otherwise it spins a local
// loop until loadFinished or the timeout, and reports success only if loading has stopped and that
// load succeeded, so a timeout yields false.
bool HtmlView::waitForLoad(int timeoutMs) {
    if (!m_loading)
        return m_lastLoadOk;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &HtmlView::loadFinished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    return !m_loading && m_lastLoadOk;
}

// The callback may run after this frame is gone, so the result and flag live in shared pointers
// and the loop is reached through a QPointer. On timeout the returned QVariant is
// default-constructed.
QVariant HtmlView::runScript(const QString& script, int timeoutMs) {
    QEventLoop loop;
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QPointer<QEventLoop> waiting(&loop);
    m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                  [result, done, waiting](const QVariant& v) {
                                      *result = v;
                                      *done = true;
                                      if (waiting)
                                          waiting->quit();
                                  });
    timer.start(timeoutMs);
    // Skips the loop when the callback has already set done, since nothing else would quit it
    // before the timeout.
    if (!*done)
        loop.exec();
    return *result;
}

bool HtmlView::buildAllRowGroups() {
    if (m_loading && !waitForLoad())
        return false;
    // A page without window.tansy counts as built.
    return runScript(QStringLiteral("(function(){return window.tansy?window.tansy.all():true;})()")).toBool();
}
