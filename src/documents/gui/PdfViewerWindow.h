#pragma once

#include <QMainWindow>
#include <functional>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QSpinBox;
class QToolButton;
class UserPreferences;

// Tansy's own window for a reference PDF: pages, zoom, fit to width or page, printing, and a
// hand-over to the desktop's viewer. Each window shows one file and goes when closed; opening a
// file that is already shown brings its window forward.
class PdfViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    // Shows the file in a window of its own over parent; nullptr when the file cannot be read
    // as a PDF (no window is left open then). With preferences the window opens where the last
    // one was closed, as big, and leaves its own place there.
    static PdfViewerWindow* open(QWidget* parent, const QString& path,
                                 UserPreferences* preferences = nullptr);

    QString filePath() const { return m_path; }
    QPdfDocument* document() const { return m_document; }
    QPdfView* view() const { return m_view; }
    int pageCount() const;
    // 0-based.
    int currentPage() const;
    void goToPage(int page);
    // The scale pages are shown at (1 = their printed size), in every zoom mode.
    qreal zoom() const;
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void fitToPage();
    // Every page of the chosen range onto the printer (or the PDF file it names); false after a
    // message when it fails.
    bool printTo(QPrinter& printer);

    // The desktop's program to open a file with (xdg-open on Linux); tests point it elsewhere.
    static void setDesktopOpener(const QString& program);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PdfViewerWindow(QWidget* parent, const QString& path, QPdfDocument* document);
    void printDocument();
    void openOnDesktop();
    void updateControls();
    void setZoom(qreal factor);

    QString m_path;
    QPdfDocument* m_document = nullptr;
    QPdfView* m_view = nullptr;
    UserPreferences* m_preferences = nullptr;

    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pages = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QLabel* m_zoom = nullptr;
    QToolButton* m_fitWidth = nullptr;
    QToolButton* m_fitPage = nullptr;
    QToolButton* m_print = nullptr;
    QToolButton* m_desktop = nullptr;
};
