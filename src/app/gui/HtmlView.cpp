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

// Row groups built right after the first screenful; the others are built as they come near the view.
constexpr int kFirstStepGroups = 1;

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

HtmlView::RowGroupText HtmlView::splitGroups(QStringView rest) {
    RowGroupText groups;
    const QString opening = RowGroups::groupOpening();
    const QLatin1String row("<tr");
    qsizetype start = 0;
    while (start < rest.size()) {
        qsizetype end = rest.indexOf(opening, start + 1);
        if (end < 0)
            end = rest.size(); // the last group holds the bottom template too
        groups.bounds.append(start);
        groups.rows.append(int(rest.mid(start, end - start).count(row, Qt::CaseInsensitive)));
        start = end;
    }
    groups.bounds.append(rest.size());
    return groups;
}

void HtmlView::addRowGroups(quint64 serial) {
    // The groups follow the rows already there, inside the same parent (the form of a detail page),
    // and only on the page they belong to. The first group comes with the script; every other
    // group is a placeholder of about its height until it comes near the view: building every
    // row of a 12,000-row list took the browser most of a second, and as long to clear away.
    // The browser reads the groups' text from their own file, so the window thread hands over
    // no megabytes of script.
    const RowGroupText groups =
        m_restWrite.isValid() ? m_restWrite.result() : splitGroups(QStringView(m_written).mid(m_restStart));
    m_restWrite = QFuture<RowGroupText>();
    m_stepsLeft = 0;
    const QString href = scriptString(m_expected.toString(QUrl::FullyEncoded));
    const qsizetype count = groups.rows.size();
    const qsizetype built = std::min<qsizetype>(kFirstStepGroups, count);
    QStringList bounds;
    QStringList rows;
    for (qsizetype i = 0; i < count; ++i) {
        bounds.append(QString::number(groups.bounds[i]));
        rows.append(QString::number(groups.rows[i]));
    }
    bounds.append(QString::number(groups.bounds[count]));
    // Runs on the first screenful's page, whose last table holds its rows. A placeholder takes the
    // height of its rows at that table's mean row height, so the scroll bar is about right from
    // the start.
    const QString place =
        QStringLiteral(
            "(function(){if(location.href!==%1)return false;"
            "var t=document.getElementsByTagName('table');if(!t.length)return false;"
            "var f=t[t.length-1],p=f.parentNode,h=f.rows.length?f.offsetHeight/f.rows.length:24;"
            "var b=[%2],n=[%3],k=%4;"
            "var T={rows:null,b:b,ph:[],want:[],left:0};window.tansy=T;"
            "T.fill=function(i){var d=T.ph[i];if(!d)return;if(T.rows===null){T.want.push(i);return;}"
            "T.ph[i]=null;T.o.unobserve(d);"
            "d.insertAdjacentHTML('beforebegin',T.rows.substring(T.b[i],T.b[i+1]));d.remove();"
            "if(--T.left===0)T.o.disconnect();};"
            "T.all=function(){for(var i=0;i<T.ph.length;i++)T.fill(i);return T.left===0;};"
            "T.ready=function(r,from){T.rows=r;T.from=from;var w=T.want;T.want=[];"
            "for(var i=0;i<w.length;i++)T.fill(w[i]);};"
            "T.o=new IntersectionObserver(function(e){for(var j=0;j<e.length;j++)"
            "if(e[j].isIntersecting)T.fill(e[j].target.tansyGroup);},{rootMargin:'100% 0px'});"
            "p.insertAdjacentHTML('beforeend',%5);"
            "for(var i=k;i<n.length;i++){var d=document.createElement('div');"
            "d.style.height=Math.max(1,Math.round(n[i]*h))+'px';d.tansyGroup=i;"
            "p.appendChild(d);T.ph[i]=d;T.left++;T.o.observe(d);}"
            "if(!T.left)T.o.disconnect();return true;})()")
            .arg(href, bounds.join(QLatin1Char(',')), rows.join(QLatin1Char(',')), QString::number(built),
                 scriptString(QStringView(m_written).mid(m_restStart, groups.bounds[built])));
    sendGroupScript(serial, place);
    if (groups.path.isEmpty()) {
        sendGroupText(serial);
        return;
    }
    // Read after the first group has been painted; a file the browser cannot read makes the
    // groups go as script text.
    const QString read =
        QStringLiteral("(function(){if(location.href!==%1)return false;var T=window.tansy;if(!T)return false;"
                       "var r=null;try{var x=new XMLHttpRequest();x.open('GET',%2,false);"
                       "x.overrideMimeType('text/plain; charset=utf-8');x.send();"
                       "if(x.responseText.length===%3)r=x.responseText;}catch(e){}"
                       "if(r===null)return 'unread';T.ready(r,'file');return true;})()")
            .arg(href, scriptString(QUrl::fromLocalFile(groups.path).toString(QUrl::FullyEncoded)),
                 QString::number(m_written.size() - m_restStart));
    sendGroupScript(serial, read);
}

void HtmlView::sendGroupText(quint64 serial) {
    const QString script =
        QStringLiteral("(function(){if(location.href!==%1)return false;var T=window.tansy;if(!T)return false;"
                       "T.ready(%2,'text');return true;})()")
            .arg(scriptString(m_expected.toString(QUrl::FullyEncoded)),
                 scriptString(QStringView(m_written).mid(m_restStart)));
    sendGroupScript(serial, script);
}

void HtmlView::sendGroupScript(quint64 serial, const QString& script) {
    ++m_stepsLeft;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [this, serial](const QVariant& done) {
        if (serial != m_loadSerial || !m_addingGroups)
            return; // another page was asked for meanwhile, or an earlier script failed
        --m_stepsLeft;
        if (done.toString() == QLatin1String("unread")) {
            sendGroupText(serial);
        } else if (!done.toBool()) {
            m_addingGroups = false;
            finishLoad(false);
        } else if (m_stepsLeft == 0) {
            m_addingGroups = false;
            finishLoad(true);
        }
    });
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
    m_restWrite = QFuture<RowGroupText>();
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
    // The row groups lie beside it, split and written on a pool thread while the browser loads
    // the first screenful, for it to read once that shows. Without the file they go as script text.
    if (m_restStart < m_written.size()) {
        const QString restPath = m_tempDir->filePath(QStringLiteral("page%1-rows.txt").arg(m_pageCounter));
        m_restWrite = QtConcurrent::run([restPath, text = m_written, start = m_restStart]() {
            const QStringView restText = QStringView(text).mid(start);
            RowGroupText groups = splitGroups(restText);
            QFile rest(restPath);
            const QByteArray restBytes = restText.toUtf8();
            const bool restWritten = rest.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                                     rest.write(restBytes) == restBytes.size() && rest.flush();
            rest.close();
            if (restWritten && rest.error() == QFileDevice::NoError)
                groups.path = restPath;
            else
                QFile::remove(restPath);
            return groups;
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
    // A box in a group not yet built would read as unticked.
    if (!buildAllRowGroups())
        return std::nullopt;
    QString escaped = formName;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\''), QLatin1String("\\'"));
    // Names and states come back as two flat lists: one value each, however many boxes.
    const QString script =
        QStringLiteral(
            "(function(){"
            "var f=document.forms['%1'];if(!f)return null;var e=f.elements;"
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

bool HtmlView::buildAllRowGroups() {
    if (m_loading && !waitForLoad())
        return false;
    return runScript(QStringLiteral("(function(){return window.tansy?window.tansy.all():true;})()")).toBool();
}

QString HtmlView::currentUrl() const {
    return m_page->url().toString();
}
