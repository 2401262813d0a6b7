#include "app/gui/HtmlView.h"

#include "app/RowGroups.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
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

// A call of the program's page script (tansyPage), with the script itself: each call runs on
// its own, and the page may have changed since the last.
QString pageCall(const QString& call) {
    static const QString library = [] {
        QFile file(QStringLiteral(":/app/scripts/page.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return library + QStringLiteral("\ntansyPage.") + call + QLatin1Char(';');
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

// How long a page may take to load, or a script to answer, before it counts as failed.
constexpr int kAnswerTimeoutMs = 15000;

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
    // Script answers still on their way find no page of theirs, and nobody hears of them.
    m_destroying = true;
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
    const QString first = scriptString(QStringView(m_written).mid(m_restStart, groups.bounds[built]));
    sendGroupScript(serial, pageCall(QStringLiteral("place(%1,[%2],[%3],%4,%5)")
                                         .arg(href, bounds.join(QLatin1Char(',')),
                                              rows.join(QLatin1Char(',')), QString::number(built), first)));
    if (groups.path.isEmpty()) {
        sendGroupText(serial);
        return;
    }
    // Read after the first group has been painted; a file the browser cannot read makes the
    // groups go as script text.
    sendGroupScript(
        serial,
        pageCall(QStringLiteral("read(%1,%2,%3)")
                     .arg(href, scriptString(QUrl::fromLocalFile(groups.path).toString(QUrl::FullyEncoded)),
                          QString::number(m_written.size() - m_restStart))));
}

void HtmlView::sendGroupText(quint64 serial) {
    sendGroupScript(serial, pageCall(QStringLiteral("text(%1,%2)")
                                         .arg(scriptString(m_expected.toString(QUrl::FullyEncoded)),
                                              scriptString(QStringView(m_written).mid(m_restStart)))));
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

void HtmlView::afterLoad(std::function<void(bool loaded)> next) {
    // Later in every case: the caller finishes its own step first.
    if (!m_loading) {
        QTimer::singleShot(0, this, [next = std::move(next)] { next(true); });
        return;
    }
    // Once, for the page last asked for; a load that never ends counts as failed.
    auto step = std::make_shared<std::function<void(bool)>>(std::move(next));
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto take = [step, timer, connection](bool loaded) {
        QObject::disconnect(*connection);
        timer->deleteLater();
        if (*step)
            std::exchange(*step, nullptr)(loaded);
    };
    *connection = connect(this, &HtmlView::loadFinished, timer, [take](bool ok) { take(ok); });
    connect(timer, &QTimer::timeout, this, [take] { take(false); });
    timer->start(kAnswerTimeoutMs);
}

void HtmlView::runInPage(const QString& script, std::function<void(const QVariant& result)> answer) {
    // One answer: the script's, or an invalid value when the page never gives it.
    auto step = std::make_shared<std::function<void(const QVariant&)>>(std::move(answer));
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    const QPointer<QTimer> guard(timer);
    auto take = [this, step, guard](const QVariant& result) {
        if (m_destroying || !*step)
            return; // a page torn down with the view answers nobody
        if (guard)
            guard->deleteLater();
        std::exchange(*step, nullptr)(result);
    };
    connect(timer, &QTimer::timeout, this, [take] { take(QVariant()); });
    timer->start(kAnswerTimeoutMs);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, take);
}

void HtmlView::readForm(const QString& formName, QObject* receiver, FormAnswer answer) {
    const QPointer<QObject> alive(receiver);
    // The script's answer, or an invalid value when there is none.
    auto deliver = [alive, answer = std::move(answer)](const QVariant& lists) {
        if (alive)
            answer(formElements(lists));
    };
    // The page shown or loading now; once another is asked for, no box read is an answer.
    const quint64 serial = m_loadSerial;
    afterLoad([this, formName, deliver, serial](bool loaded) {
        if (!loaded || serial != m_loadSerial) {
            deliver(QVariant());
            return;
        }
        runInPage(pageCall(QStringLiteral("form(%1)").arg(scriptString(formName))),
                  [this, serial, deliver](const QVariant& v) {
                      // The answer goes out of the browser's callback: it may ask the user.
                      const QVariant lists = serial == m_loadSerial && !m_loading ? v : QVariant();
                      QMetaObject::invokeMethod(
                          this, [deliver, lists] { deliver(lists); }, Qt::QueuedConnection);
                  });
    });
}

std::optional<QVector<HtmlView::FormElement>> HtmlView::formElements(const QVariant& v) {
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
