/*
 * Wraps a QWebEngineView in a widget whose pages all share one off-the-record profile. A refusing
 * handler serves the private scheme on that profile. Main-frame navigations pass through
 * acceptNavigation to the screen's veto. Generated pages collect text between openDocument and
 * closeDocument and are then loaded from a numbered file in a temporary folder. Forms are read by
 * running a script and waiting for its result in a local event loop, and readForm first waits for
 * any page still loading.
 */
#include "shell/HtmlView.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

const char kScheme[] = "qvdetail";

// Links of the private scheme never load anything: the screens veto them. A request that still
// arrives is refused.
class DetailSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

QWebEngineProfile* sharedProfile() {
    // Built on the first call and shared by every view after that. The handler is parented to the
    // profile, so it lives as long as the profile does.
    static QWebEngineProfile* profile = [] {
        auto* p = new QWebEngineProfile(); // off the record: nothing of the pages is kept on disk
        p->installUrlSchemeHandler(kScheme, new DetailSchemeHandler(p));
        return p;
    }();
    return profile;
}

} // namespace

class HtmlPage : public QWebEnginePage {
public:
    HtmlPage(HtmlView* owner) : QWebEnginePage(sharedProfile(), owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // Subframe loads are never vetoed; only main-frame navigations reach the screen's handler.
        if (!isMainFrame)
            return true;
        return m_owner->acceptNavigation(url, type == NavigationTypeLinkClicked);
    }

private:
    HtmlView* m_owner;
};

void HtmlView::registerSchemes() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

HtmlView::HtmlView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_page = new HtmlPage(this);
    m_view->setPage(m_page);
    // Generated pages carry no script; the program reads forms through its own isolated world.
    QWebEngineSettings* s = m_page->settings();
    // Page script is off, while runScript still reads forms through a separate world.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_view);
    // m_loading is what waitForLoad and readForm test before waiting.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        m_lastLoadOk = ok;
        Q_EMIT loadFinished(ok);
    });
}

HtmlView::~HtmlView() = default;

void HtmlView::navigate(const QString& target) {
    // Any target not starting with "about:" is taken as a local file path.
    const QUrl url = target.startsWith(QLatin1String("about:")) ? QUrl(target) : QUrl::fromLocalFile(target);
    // Set before load, so a waitForLoad right after this waits instead of returning the previous
    // page's result before loadStarted arrives.
    m_loading = true;
    m_page->load(url);
}

void HtmlView::clearDocument() {
    m_pending.clear();
    m_open = false;
}

void HtmlView::openDocument(const QString& mimeType) {
    Q_UNUSED(mimeType);
    m_pending.clear();
    m_open = true;
}

void HtmlView::write(const QString& piece) {
    // Pieces written outside an open document are dropped.
    if (m_open)
        m_pending += piece;
}

void HtmlView::closeDocument() {
    if (!m_open)
        return;
    m_open = false;
    m_written = m_pending;
    m_pending.clear();
    // A file, not setHtml: pages may exceed the 2 MB that setHtml takes.
    if (!m_tempDir)
        m_tempDir = std::make_unique<QTemporaryDir>();
    // Each close writes a new numbered file.
    const QString path = m_tempDir->filePath(QStringLiteral("page%1.html").arg(++m_pageCounter));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write("\xEF\xBB\xBF"); // UTF-8 byte order mark: the page's encoding beyond doubt
        file.write(m_written.toUtf8());
        file.close();
    }
    // Keeps the current and the previous file, since the previous one may still be shown. Closing
    // page5 removes page3; for the first two pages the missing file simply fails to be removed.
    QFile::remove(m_tempDir->filePath(QStringLiteral("page%1.html").arg(m_pageCounter - 2)));
    m_loading = true;
    m_page->load(QUrl::fromLocalFile(path));
}

bool HtmlView::acceptNavigation(const QUrl& url, bool isLinkClick) {
    if (!m_beforeNavigate)
        return true;
    // With no handler installed, every navigation is accepted and nothing is reported.
    QString reported = url.toString(QUrl::FullyEncoded);
    // A private-scheme link is reported as the page resolves it against its base, behind the
    // page's own address, so screens see it after at least one leading character.
    if (isLinkClick && url.scheme() == QLatin1String(kScheme)) {
        QString base = m_page->url().adjusted(QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment)
                           .toString(QUrl::FullyEncoded);
        if (base.isEmpty())
            base = QStringLiteral("about:");
        reported = base + reported;
    }
    bool cancel = false;
    m_beforeNavigate(reported, cancel);
    return !cancel;
}

void HtmlView::setBeforeNavigate(BeforeNavigate handler) { m_beforeNavigate = std::move(handler); }

bool HtmlView::waitForLoad(int timeoutMs) {
    // Not loading: the outcome of the last finished load, without waiting.
    if (!m_loading)
        return m_lastLoadOk;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &HtmlView::loadFinished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    // After a timeout the load is still running, so this returns false.
    return !m_loading && m_lastLoadOk;
}

QVariant HtmlView::runScript(const QString& script, int timeoutMs) {
    QEventLoop loop;
    QVariant result;
    bool done = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        done = true;
        loop.quit();
    });
    timer.start(timeoutMs);
    // The callback may already have run; entering the loop then would wait for the full timeout.
    if (!done)
        loop.exec();
    // An invalid QVariant when the script gave no result within the timeout.
    return result;
}

std::optional<QVector<HtmlView::FormElement>> HtmlView::readForm(const QString& formName) {
    if (m_loading && !waitForLoad())
        return std::nullopt;
    QString escaped = formName;
    // Backslashes are doubled first, then quotes escaped, so the name fits inside the script's
    // single-quoted string.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    const QString script =
        QStringLiteral("(function(){var f=document.forms['%1'];if(!f)return null;var r=[];"
                       "for(var i=0;i<f.elements.length;i++){var e=f.elements[i];"
                       "r.push([String(e.name||''),e.checked===true]);}return r;})()")
            .arg(escaped);
    const QVariant v = runScript(script);
    // A null result means the page has no form of that name.
    if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QVector<FormElement> out;
    for (const QVariant& item : v.toList()) {
        const QVariantList pair = item.toList();
        // One malformed entry makes the whole read fail rather than return a partial list.
        if (pair.size() != 2)
            return std::nullopt;
        out.append(FormElement{pair[0].toString(), pair[1].toBool()});
    }
    return out;
}

QString HtmlView::currentUrl() const { return m_page->url().toString(); }
