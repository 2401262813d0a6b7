#include "app/gui/HtmlView.h"

#include "app/RowGroups.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QtConcurrent/QtConcurrentRun>

namespace {

HtmlView::ExternalOpener& externalOpener() {
    static HtmlView::ExternalOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return opener;
}

// A piece of page text as a script's string literal. Runs without a character to escape are
// copied whole: the pieces are megabytes of markup.
QString scriptString(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out += QLatin1Char('\'');
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QLatin1String escaped;
        switch (text[i].unicode()) {
        case '\\':
            escaped = QLatin1String("\\\\");
            break;
        case '\'':
            escaped = QLatin1String("\\'");
            break;
        case '\n':
            escaped = QLatin1String("\\n");
            break;
        case '\r':
            escaped = QLatin1String("\\r");
            break;
        case 0x2028:
            escaped = QLatin1String("\\u2028");
            break;
        case 0x2029:
            escaped = QLatin1String("\\u2029");
            break;
        default:
            continue;
        }
        out += text.mid(plain, i - plain);
        out += escaped;
        plain = i + 1;
    }
    out += text.mid(plain);
    out += QLatin1Char('\'');
    return out;
}

// Row groups of the first step once the first screenful shows; each further step takes twice as
// many. The steps go out together and the browser paints between them.
constexpr int kFirstStepGroups = 2;

// A file inside folder, symbolic links and ".." resolved; a file that does not exist is outside.
bool isInside(const QString& folder, const QString& file) {
    if (folder.isEmpty())
        return false;
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    return canonical.startsWith(folder + QLatin1Char('/'));
}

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
        if (!isMainFrame)
            return m_owner->acceptFrameNavigation(url);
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
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // Generated pages lie in a temporary folder and show pictures of the application folder
    // through their base; pages from outside get no such access (setOwnPagesOnly).
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_view);
    // Finished loads are told apart by their address: an earlier page can finish after a later
    // one was asked for, and must not pass for it.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            loadEnded(info.url(), info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
}

HtmlView::~HtmlView() {
    // Script answers still on their way find no page of theirs.
    ++m_loadSerial;
    m_restWrite.waitForFinished(); // before its folder goes
    delete m_view;
    delete m_page;
}

void HtmlView::setExternalOpener(ExternalOpener opener) {
    externalOpener() =
        opener ? std::move(opener) : ExternalOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
}

void HtmlView::setOwnPagesOnly(bool on) {
    m_ownPagesOnly = on;
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !on);
}

void HtmlView::setFrameFolder(const QString& folder) {
    m_frameFolder = QFileInfo(folder).canonicalFilePath();
}

void HtmlView::navigate(const QString& target) {
    m_restStart = -1;
    startLoad(target.startsWith(QLatin1String("about:")) ? QUrl(target) : QUrl::fromLocalFile(target));
}

void HtmlView::startLoad(const QUrl& url) {
    ++m_loadSerial;
    m_addingGroups = false;
    m_stepsLeft = 0;
    m_expected = url;
    m_loading = true;
    m_page->load(url);
}

void HtmlView::loadEnded(const QUrl& url, bool ok) {
    if (!m_loading || url != m_expected || m_addingGroups)
        return;
    if (ok && m_restStart >= 0 && m_restStart < m_written.size()) {
        m_addingGroups = true;
        if (m_showWhenLoaded) {
            m_showWhenLoaded = false;
            show();
        }
        addRowGroups(m_loadSerial);
        return;
    }
    finishLoad(ok);
}

void HtmlView::addRowGroups(quint64 serial) {
    // The groups follow the rows already there, inside the same parent (the form of a detail page),
    // and only on the page they belong to. All steps are sent at once: no round trip between them.
    // The browser reads the groups from their own file: the window thread then hands over no
    // megabytes of script, only where each step starts and ends.
    const QString opening = RowGroups::groupOpening();
    const qsizetype restLength = m_written.size() - m_restStart;
    m_steps.clear();
    m_stepsLeft = 0;
    qsizetype start = m_restStart;
    int groups = kFirstStepGroups;
    while (start < m_written.size()) {
        qsizetype end = start;
        for (int i = 0; i < groups && end >= 0; ++i)
            end = m_written.indexOf(opening, end + 1);
        if (end < 0)
            end = m_written.size(); // the last step takes the rest with the bottom template
        groups *= 2;
        m_steps.append({start, end});
        start = end;
    }
    if (m_restWrite.isValid()) {
        // Written long before, as a rule: the browser has loaded the first screenful meanwhile.
        m_restPath = m_restWrite.result();
        m_restWrite = QFuture<QString>();
    }
    if (m_restPath.isEmpty()) {
        for (qsizetype step = 0; step < m_steps.size(); ++step)
            sendStepText(serial, step);
        return;
    }
    const QString href = scriptString(m_expected.toString(QUrl::FullyEncoded));
    const QString file = scriptString(QUrl::fromLocalFile(m_restPath).toString(QUrl::FullyEncoded));
    // The first step is small and goes as script text: the browser paints the shown page only after
    // it, and reading the file there (about 90 ms for the 6 MB of a 12,000-row stockpile list) held
    // the first rows back.
    sendStepText(serial, 0);
    for (qsizetype step = 1; step < m_steps.size(); ++step) {
        // The first step to run reads the file; a file the browser cannot read is marked, so that no
        // later step adds rows, and the groups then go as script text (sendStepText). The text
        // stays with the page: letting it go after the last step made the next page wait for the
        // browser's clean-up (a 100-row search after the every-brand-name list 3-4 times slower).
        const QString script =
            QStringLiteral("(function(){if(location.href!==%1)return false;var r=window.tansyRows;"
                           "if(r===undefined){r=null;try{var x=new XMLHttpRequest();x.open('GET',%2,false);"
                           "x.overrideMimeType('text/plain; charset=utf-8');x.send();"
                           "if(x.responseText.length===%3)r=x.responseText;}catch(e){}window.tansyRows=r;}"
                           "if(r===null)return 'unread';%4"
                           "p.insertAdjacentHTML('beforeend',r.substring(%5,%6));"
                           "return true;})()")
                .arg(href, file, QString::number(restLength), groupParentScript(),
                     QString::number(m_steps[step].first - m_restStart),
                     QString::number(m_steps[step].second - m_restStart));
        sendStep(serial, step, script);
    }
    if (m_stepsLeft == 0) {
        m_addingGroups = false;
        finishLoad(true);
    }
}

QString HtmlView::groupParentScript() {
    return QStringLiteral("var g=document.querySelector('div.rows');var p;"
                          "if(g){p=g.parentNode;}else{var t=document.getElementsByTagName('table');"
                          "if(!t.length)return false;p=t[t.length-1].parentNode;}");
}

void HtmlView::sendStep(quint64 serial, qsizetype step, const QString& script) {
    ++m_stepsLeft;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [this, serial, step](const QVariant& done) {
                              if (serial != m_loadSerial || !m_addingGroups)
                                  return; // another page was asked for meanwhile, or an earlier step failed
                              if (done.toString() == QLatin1String("unread")) {
                                  // In order: every earlier step has been sent again before this one.
                                  --m_stepsLeft;
                                  sendStepText(serial, step);
                              } else if (!done.toBool()) {
                                  m_addingGroups = false;
                                  finishLoad(false);
                              } else if (--m_stepsLeft == 0) {
                                  m_addingGroups = false;
                                  finishLoad(true);
                              }
                          });
}

void HtmlView::sendStepText(quint64 serial, qsizetype step) {
    const auto [start, end] = m_steps[step];
    const QString script =
        QStringLiteral("(function(){if(location.href!==%1)return false;%2"
                       "p.insertAdjacentHTML('beforeend',%3);return true;})()")
            .arg(scriptString(m_expected.toString(QUrl::FullyEncoded)), groupParentScript(),
                 scriptString(QStringView(m_written).mid(start, end - start)));
    sendStep(serial, step, script);
}

void HtmlView::finishLoad(bool ok) {
    m_loading = false;
    m_lastLoadOk = ok;
    // A page that failed is shown too: a pane that never comes back would hide the failure.
    if (m_showWhenLoaded) {
        m_showWhenLoaded = false;
        show();
    }
    Q_EMIT loadFinished(ok);
}

void HtmlView::showWhenLoaded() {
    if (!m_loading || m_addingGroups) {
        m_showWhenLoaded = false;
        show();
        return;
    }
    hide();
    m_showWhenLoaded = true;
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
    if (m_open)
        m_pending += piece;
}

bool HtmlView::closeDocument() {
    if (!m_open)
        return false;
    m_open = false;
    // One rows' file at a time: the previous one may be removed below.
    m_restWrite.waitForFinished();
    m_restWrite = QFuture<QString>();
    const QString previous = std::move(m_written);
    const qsizetype previousRestStart = m_restStart;
    m_written = std::move(m_pending);
    m_pending.clear();
    // A long list loads its first screenful as the page and adds its row groups afterwards, so
    // the pane can come back as soon as the top of the new page is there.
    QStringView first(m_written);
    const qsizetype split = m_written.indexOf(RowGroups::groupOpening());
    m_restStart = split > 0 ? split : m_written.size();
    first = first.left(m_restStart);
    // A file, not setHtml: pages may exceed the 2 MB that setHtml takes.
    if (!m_tempDir)
        m_tempDir = std::make_unique<QTemporaryDir>();
    const QString path = m_tempDir->filePath(QStringLiteral("page%1.html").arg(++m_pageCounter));
    QFile file(path);
    const QByteArray bytes = first.toUtf8();
    // UTF-8 byte order mark: the page's encoding beyond doubt.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                   file.write("\xEF\xBB\xBF", 3) == 3 && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        // A page cut short would show as if whole: nothing loads, the previous page stays.
        QFile::remove(path);
        m_written = previous;
        m_restStart = previousRestStart;
        return false;
    }
    QFile::remove(m_tempDir->filePath(QStringLiteral("page%1.html").arg(m_pageCounter - 2)));
    QFile::remove(m_tempDir->filePath(QStringLiteral("page%1-rows.txt").arg(m_pageCounter - 2)));
    startLoad(QUrl::fromLocalFile(path));
    // The row groups lie beside it, written on a pool thread while the browser loads the first
    // screenful, for it to read once that shows. Without the file they go as script text.
    m_restPath.clear();
    if (m_restStart < m_written.size()) {
        const QString restPath = m_tempDir->filePath(QStringLiteral("page%1-rows.txt").arg(m_pageCounter));
        m_restWrite = QtConcurrent::run([restPath, text = m_written, start = m_restStart]() -> QString {
            QFile rest(restPath);
            const QByteArray restBytes = QStringView(text).mid(start).toUtf8();
            const bool restWritten = rest.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                                     rest.write(restBytes) == restBytes.size() && rest.flush();
            rest.close();
            if (restWritten && rest.error() == QFileDevice::NoError)
                return restPath;
            QFile::remove(restPath);
            return QString();
        });
    }
    return true;
}

bool HtmlView::showPage(const QString& html) {
    clearDocument();
    openDocument(QStringLiteral("text/html"));
    write(html);
    if (!closeDocument()) {
        show();
        return false;
    }
    showWhenLoaded();
    return true;
}

QString HtmlView::pageFailureMessage() {
    return QStringLiteral("ページを表示できませんでした。\n"
                          "一時ファイルを書き込めません（ディスクの空きを確かめてください）。");
}

bool HtmlView::acceptFrameNavigation(const QUrl& url) const {
    if (url.scheme() == QLatin1String("about"))
        return url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc");
    return url.isLocalFile() && isInside(m_frameFolder, url.toLocalFile());
}

bool HtmlView::acceptNavigation(const QUrl& url, bool isLinkClick) {
    if (m_ownPagesOnly) {
        if (url == m_expected && m_loading)
            return true;
        const QString scheme = url.scheme();
        if (isLinkClick && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            url.isValid()) {
            // Outside the navigation callback: the opener may take its time or open a window.
            QTimer::singleShot(0, this, [url] { externalOpener()(url); });
        }
        return false;
    }
    if (!m_beforeNavigate)
        return true;
    QString reported = url.toString(QUrl::FullyEncoded);
    // A private-scheme link is reported as the page resolves it against its base, behind the
    // page's own address, so screens see it after at least one leading character.
    if (isLinkClick && url.scheme() == QLatin1String(kScheme)) {
        QString base = m_page->url()
                           .adjusted(QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment)
                           .toString(QUrl::FullyEncoded);
        if (base.isEmpty())
            base = QStringLiteral("about:");
        reported = base + reported;
    }
    bool cancel = false;
    m_beforeNavigate(reported, cancel);
    return !cancel;
}

void HtmlView::setBeforeNavigate(BeforeNavigate handler) {
    m_beforeNavigate = std::move(handler);
}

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
    if (!done)
        loop.exec();
    return result;
}

std::optional<QVector<HtmlView::FormElement>> HtmlView::readForm(const QString& formName) {
    if (m_loading && !waitForLoad())
        return std::nullopt;
    QString escaped = formName;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\''), QLatin1String("\\'"));
    // Names and states come back as two flat lists: one value each, however many boxes.
    const QString script =
        QStringLiteral(
            "(function(){var f=document.forms['%1'];if(!f)return null;var e=f.elements;"
            "var n=e.length,names=new Array(n),checked=new Array(n);"
            "for(var i=0;i<n;i++){var x=e[i];names[i]=String(x.name||'');checked[i]=x.checked===true;}"
            "return [names,checked];})()")
            .arg(escaped);
    const QVariant v = runScript(script);
    if (!v.isValid() || v.isNull() || v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList lists = v.toList();
    if (lists.size() != 2)
        return std::nullopt;
    const QVariantList names = lists[0].toList();
    const QVariantList checked = lists[1].toList();
    if (names.size() != checked.size())
        return std::nullopt;
    QVector<FormElement> out;
    out.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        out.append(FormElement{names[i].toString(), checked[i].toBool()});
    return out;
}

QString HtmlView::currentUrl() const {
    return m_page->url().toString();
}
