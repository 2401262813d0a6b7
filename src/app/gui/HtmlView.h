#pragma once

#include <QFuture>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QWebEngineView;
class HtmlPage;

// The embedded HTML pane of every screen, over Qt WebEngine. It offers what the screens need:
// navigate, show or hide, generate a page from written pieces, read the checkboxes of a form,
// and a before-navigate notification that can veto.
class HtmlView : public QWidget {
    Q_OBJECT
public:
    struct FormElement {
        QString name;
        bool checked = false;
    };
    // Receives the URL about to load; setting cancel keeps the current page.
    using BeforeNavigate = std::function<void(const QString& url, bool& cancel)>;

    explicit HtmlView(QWidget* parent = nullptr);
    ~HtmlView() override;

    // Must run before QApplication exists.
    static void registerSchemes();

    // Where a link for the system browser goes. Tests replace it to see what would open; the
    // default is the desktop's browser.
    using ExternalOpener = std::function<void(const QUrl& url)>;
    static void setExternalOpener(ExternalOpener opener);

    // For a page that comes from outside (the news page): the main frame shows only what
    // navigate() asked for, a clicked http(s) link opens in the system browser, and every other
    // navigation of the main frame is refused.
    // Such a page also gets no access to local files beyond the frames allowed below.
    void setOwnPagesOnly(bool on);
    // Frames inside a page may show local files from this folder only (and no other scheme but
    // about:blank and about:srcdoc). Without a folder no frame shows a local file.
    void setFrameFolder(const QString& folder);

    // A local file path, or "about:blank".
    void navigate(const QString& target);

    // Page generation: clear, open, write pieces, close. The page loads once closed.
    void clearDocument();
    void openDocument(const QString& mimeType = QStringLiteral("text/html"));
    void write(const QString& piece);
    // False when the page could not be written for the view: nothing loads then, and the
    // previous page stays.
    bool closeDocument();
    // The text of the last generated page (what close showed).
    const QString& documentText() const { return m_written; }

    // The elements of the named form, in document order, read once the page last asked for has
    // loaded and every row group of it is built. `answer` runs later from the event loop (never
    // inside this call) and only while `receiver` lives; it gets nullopt when the page has no
    // such form or cannot be read, or when another page was asked for before the answer came.
    using FormAnswer = std::function<void(std::optional<QVector<FormElement>> form)>;
    void readForm(const QString& formName, QObject* receiver, FormAnswer answer);

    void setBeforeNavigate(BeforeNavigate handler);

    // Hides the pane now and shows it once the page last asked for (navigate or close) has
    // finished loading, so the pane never shows an earlier page or a page half laid out. A long
    // list in row groups (RowGroups) shows once its first screenful has loaded; its first group
    // follows at once, every further group is built when it comes near the view (or when the form
    // is read), and loadFinished comes when the browser holds every group's text. Shows at once
    // when nothing is loading.
    void showWhenLoaded();
    // The one call that shows a generated page: the pane hides now and comes back once the page
    // has loaded. False when the page could not be written for the view; the pane then comes back
    // with the page it had, and the window says so (pageFailureMessage()).
    bool showPage(const QString& html);
    static QString pageFailureMessage();
    // Whether the last page asked for is still loading.
    bool isLoading() const { return m_loading; }

    // Waits for tests and benchmarks, defined beside them (tests/support/HtmlViewWaits.cpp): the
    // program itself never waits on a page, it reads forms with readForm().
    bool waitForLoad(int timeoutMs = 15000);
    QVariant runScript(const QString& script, int timeoutMs = 15000);
    // Builds every row group of the current page still waiting to come into view; false when the
    // page could not.
    bool buildAllRowGroups();
    QString currentUrl() const;
    QWebEngineView* view() const { return m_view; }

Q_SIGNALS:
    // The page last asked for has finished loading; earlier pages that finish later are not
    // reported.
    void loadFinished(bool ok);

private:
    friend class HtmlPage;
    bool acceptNavigation(const QUrl& url, bool isLinkClick);
    bool acceptFrameNavigation(const QUrl& url) const;
    void startLoad(const QUrl& url);
    void loadEnded(const QUrl& url, bool ok);
    void finishLoad(bool ok);
    void addRowGroups(quint64 serial);
    void sendGroupText(quint64 serial);
    void sendGroupScript(quint64 serial, const QString& script);
    // Runs next once the page last asked for has finished loading (false: it failed or never
    // finished), always from the event loop.
    void afterLoad(std::function<void(bool loaded)> next);
    // Runs a script in the program's own world; answer gets its result, or an invalid value when
    // none comes in time. Nothing is answered once the view is being destroyed.
    void runInPage(const QString& script, std::function<void(const QVariant& result)> answer);
    static std::optional<QVector<FormElement>> formElements(const QVariant& lists);

    // The row groups of a page after its first screenful: where each begins in the text after
    // the first screenful (one more entry for the end), how many rows each holds, and the file
    // the browser reads them from (empty: they go as script text).
    struct RowGroupText {
        QString path;
        QVector<qsizetype> bounds;
        QVector<int> rows;
    };
    static RowGroupText splitGroups(QStringView rest);

    QWebEngineView* m_view = nullptr;
    HtmlPage* m_page = nullptr;
    BeforeNavigate m_beforeNavigate;
    QString m_pending;
    QString m_written;
    bool m_open = false;
    bool m_loading = false;
    bool m_lastLoadOk = false;
    bool m_showWhenLoaded = false;
    bool m_ownPagesOnly = false;
    bool m_destroying = false;
    QUrl m_expected;
    quint64 m_loadSerial = 0;
    // Where the row groups of the last generated page start (-1 for a page navigated to).
    qsizetype m_restStart = -1;
    // The row groups, split and written to their file on a pool thread while the first
    // screenful loads.
    QFuture<RowGroupText> m_restWrite;
    int m_stepsLeft = 0; // scripts adding the row groups that have yet to answer
    bool m_addingGroups = false;
    QString m_frameFolder;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    int m_pageCounter = 0;
};
