#pragma once

#include <QString>
#include <QTemporaryDir>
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

    // A local file path, or "about:blank".
    void navigate(const QString& target);

    // Page generation: clear, open, write pieces, close. The page shows once closed.
    void clearDocument();
    void openDocument(const QString& mimeType = QStringLiteral("text/html"));
    void write(const QString& piece);
    void closeDocument();
    // The text of the last generated page (what close showed).
    const QString& documentText() const { return m_written; }

    // Elements of the named form of the current page in document order; nullopt when the page
    // has no such form or cannot be read.
    std::optional<QVector<FormElement>> readForm(const QString& formName);

    void setBeforeNavigate(BeforeNavigate handler);

    // For tests and callers that need the page loaded.
    bool waitForLoad(int timeoutMs = 15000);
    QVariant runScript(const QString& script, int timeoutMs = 15000);
    QString currentUrl() const;
    QWebEngineView* view() const { return m_view; }

Q_SIGNALS:
    void loadFinished(bool ok);

private:
    friend class HtmlPage;
    bool acceptNavigation(const QUrl& url, bool isLinkClick);

    QWebEngineView* m_view = nullptr;
    HtmlPage* m_page = nullptr;
    BeforeNavigate m_beforeNavigate;
    QString m_pending;
    QString m_written;
    bool m_open = false;
    bool m_loading = false;
    bool m_lastLoadOk = false;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    int m_pageCounter = 0;
};
