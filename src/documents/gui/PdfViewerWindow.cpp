/*
 * Shows a PDF in a window with a toolbar for pages, zoom, printing and handing the file to the
 * desktop viewer. open() brings forward a visible window already showing the same canonical path.
 * Otherwise it loads the document, builds a window that owns the document and deletes itself on
 * close, and restores its saved placement. Every change of page, zoom, zoom mode or size ends in
 * updateControls(), which sets the page box, the enabled buttons, the checked fit button and the
 * zoom percentage from the view.
 */
#include "documents/gui/PdfViewerWindow.h"

#include "app/ProductInfo.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "app/gui/WindowPlacement.h"
#include "print/gui/PrintOutput.h"
#include "store/FileError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// Each zoom step multiplies or divides the factor by 1.25, bounded to 10% to 800%.
constexpr qreal kZoomStep = 1.25;
constexpr qreal kSmallestZoom = 0.1;
constexpr qreal kLargestZoom = 8.0;
// Pages go to the printer as pictures; beyond this the picture only grows, not the print.
constexpr int kPrintDpi = 300;

// A function-local static, so setDesktopOpener() changes the program for every later
// openOnDesktop() in the process.
QString& desktopOpener() {
    static QString program = QStringLiteral("xdg-open");
    return program;
}

QToolButton* makeButton(QToolBar* bar, const QString& name, const QString& text, const QString& tip) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

// The key under which the viewer's placement is kept in the user preferences.
const QString kPlacement = QStringLiteral("pdfViewer");

} // namespace

PdfViewerWindow* PdfViewerWindow::open(QWidget* parent, const QString& path, UserPreferences* preferences) {
    // canonicalFilePath() is empty for a file that does not exist, and it makes two spellings of
    // one path compare equal below.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* shown = qobject_cast<PdfViewerWindow*>(w);
        // Only a visible window is reused; a hidden one with the same path is passed over and a
        // new window is made.
        if (shown && shown->filePath() == canonical && shown->isVisible()) {
            shown->raise();
            shown->activateWindow();
            return shown;
        }
    }
    auto* document = new QPdfDocument();
    // A file that fails to load, or loads with no pages, gives nullptr; the caller reports that as
    // not found.
    if (document->load(canonical) != QPdfDocument::Error::None || document->pageCount() < 1) {
        delete document;
        return nullptr;
    }
    auto* window = new PdfViewerWindow(parent, canonical, document);
    // Set after construction, so the placement is restored here and not in the constructor.
    window->m_preferences = preferences;
    if (preferences)
        WindowPlacement::restore(window, *preferences, kPlacement);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

PdfViewerWindow::PdfViewerWindow(QWidget* parent, const QString& path, QPdfDocument* document)
    : QMainWindow(parent), m_path(path), m_document(document) {
    setObjectName(QStringLiteral("PdfViewerWindow"));
    // Closing deletes the window, and with it the document it adopts on the next line.
    setAttribute(Qt::WA_DeleteOnClose);
    m_document->setParent(this);
    setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" - PDF表示 - ") + ProductInfo::productName());

    auto* bar = addToolBar(QStringLiteral("操作"));
    bar->setObjectName(QStringLiteral("tbrViewer"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setEnabled(false);
    m_previous = makeButton(bar, QStringLiteral("cmdPrevious"), QStringLiteral("◀ 前のページ"),
                            QStringLiteral("前のページ (PageUp)"));
    m_page = new QSpinBox(bar);
    m_page->setObjectName(QStringLiteral("spnPage"));
    // The box counts from 1 while the navigator counts from 0; every crossing adds or subtracts
    // one.
    m_page->setRange(1, pageCount());
    // The page is taken only when typing is finished, not on each digit.
    m_page->setKeyboardTracking(false);
    m_page->setAlignment(Qt::AlignRight);
    bar->addWidget(m_page);
    m_pages = new QLabel(QStringLiteral(" / %1 ページ ").arg(pageCount()), bar);
    m_pages->setObjectName(QStringLiteral("lblPages"));
    bar->addWidget(m_pages);
    m_next = makeButton(bar, QStringLiteral("cmdNext"), QStringLiteral("次のページ ▶"),
                        QStringLiteral("次のページ (PageDown)"));
    bar->addSeparator();
    m_zoomOut = makeButton(bar, QStringLiteral("cmdZoomOut"), QStringLiteral("縮小"),
                           QStringLiteral("縮小 (Ctrl+-)"));
    m_zoom = new QLabel(bar);
    m_zoom->setObjectName(QStringLiteral("lblZoom"));
    m_zoom->setMinimumWidth(48);
    m_zoom->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoom);
    m_zoomIn =
        makeButton(bar, QStringLiteral("cmdZoomIn"), QStringLiteral("拡大"), QStringLiteral("拡大 (Ctrl++)"));
    m_fitWidth = makeButton(bar, QStringLiteral("cmdFitWidth"), QStringLiteral("幅に合わせる"),
                            QStringLiteral("ページの幅をウィンドウに合わせる"));
    m_fitPage = makeButton(bar, QStringLiteral("cmdFitPage"), QStringLiteral("ページ全体"),
                           QStringLiteral("ページ全体をウィンドウに収める"));
    m_fitWidth->setCheckable(true);
    m_fitPage->setCheckable(true);
    bar->addSeparator();
    m_print = makeButton(bar, QStringLiteral("cmdPrint"), QStringLiteral("印刷..."),
                         QStringLiteral("印刷 (Ctrl+P)"));
    m_desktop = makeButton(bar, QStringLiteral("cmdDesktop"), QStringLiteral("別のビューアで開く"),
                           QStringLiteral("デスクトップのPDFビューアで開く"));
    m_zoomIn->setShortcut(QKeySequence::ZoomIn);
    m_zoomOut->setShortcut(QKeySequence::ZoomOut);
    m_print->setShortcut(QKeySequence::Print);

    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("viewPdf"));
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    setCentralWidget(m_view);

    connect(m_previous, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(m_page, qOverload<int>(&QSpinBox::valueChanged), this, [this](int page) {
        // Jumps only on a real change; updateControls() also sets this box, but under a signal
        // blocker.
        if (page - 1 != currentPage())
            goToPage(page - 1);
    });
    connect(m_zoomIn, &QToolButton::clicked, this, &PdfViewerWindow::zoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, &PdfViewerWindow::zoomOut);
    connect(m_fitWidth, &QToolButton::clicked, this, &PdfViewerWindow::fitToWidth);
    connect(m_fitPage, &QToolButton::clicked, this, &PdfViewerWindow::fitToPage);
    connect(m_print, &QToolButton::clicked, this, &PdfViewerWindow::printDocument);
    connect(m_desktop, &QToolButton::clicked, this, &PdfViewerWindow::openOnDesktop);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &PdfViewerWindow::updateControls);
    connect(m_view, &QPdfView::zoomFactorChanged, this, &PdfViewerWindow::updateControls);
    connect(m_view, &QPdfView::zoomModeChanged, this, &PdfViewerWindow::updateControls);
    // The fitted zoom follows the page area, which settles after the window (scroll bars).
    m_view->viewport()->installEventFilter(this);

    // A page in full width on most screens; never larger than the screen.
    QSize size(900, 1000);
    if (const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.92);
    resize(size);
    updateControls();
}

void PdfViewerWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    updateControls(); // a fitted zoom follows the window
}

bool PdfViewerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        updateControls();
    return QMainWindow::eventFilter(watched, event);
}

void PdfViewerWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the viewer as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void PdfViewerWindow::closeEvent(QCloseEvent* event) {
    if (m_preferences)
        WindowPlacement::remember(this, *m_preferences, kPlacement);
    QMainWindow::closeEvent(event);
}

int PdfViewerWindow::pageCount() const {
    return m_document->pageCount();
}

int PdfViewerWindow::currentPage() const {
    return m_view->pageNavigator()->currentPage();
}

void PdfViewerWindow::goToPage(int page) {
    // Clamped, so "previous" on page 0 or "next" on the last page stays put.
    page = qBound(0, page, pageCount() - 1);
    // The jump keeps the current zoom and goes to the top of the page.
    m_view->pageNavigator()->jump(page, QPointF(), m_view->pageNavigator()->currentZoom());
    updateControls();
}

void PdfViewerWindow::setZoom(qreal factor) {
    // The page is taken before the mode changes, so the view returns to it after the new factor.
    const int page = currentPage();
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    // Zooming in from 800% asks for 1000% and stays at 800%.
    m_view->setZoomFactor(qBound(kSmallestZoom, factor, kLargestZoom));
    goToPage(page);
}

qreal PdfViewerWindow::zoom() const {
    const QPdfView::ZoomMode mode = m_view->zoomMode();
    if (mode == QPdfView::ZoomMode::Custom)
        return m_view->zoomFactor();
    // The fitted modes keep no factor of their own: work it out as the view does.
    const QSizeF points = m_document->pagePointSize(qMax(0, currentPage()));
    if (points.isEmpty())
        return 1.0;
    // PDF sizes are in points, 72 per inch: on a 96 dpi screen a 595-point page is 793.3 pixels
    // wide.
    const qreal pixelsPerPoint = m_view->logicalDpiX() / 72.0;
    const QMargins margins = m_view->documentMargins();
    const QSize room = m_view->viewport()->size();
    const qreal across =
        (room.width() - margins.left() - margins.right()) / (points.width() * pixelsPerPoint);
    if (mode == QPdfView::ZoomMode::FitToWidth)
        return across;
    const qreal down =
        (room.height() - margins.top() - margins.bottom()) / (points.height() * pixelsPerPoint);
    // Fitting the whole page takes the smaller of the width and height ratios, so neither
    // overflows.
    return qMin(across, down);
}

void PdfViewerWindow::zoomIn() {
    // From a fitted mode, zooming in starts at the fitted factor: 99% becomes 124%, in Custom
    // mode.
    setZoom(zoom() * kZoomStep);
}

void PdfViewerWindow::zoomOut() {
    setZoom(zoom() / kZoomStep);
}

void PdfViewerWindow::fitToWidth() {
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    updateControls();
}

void PdfViewerWindow::fitToPage() {
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    updateControls();
}

void PdfViewerWindow::updateControls() {
    const int page = currentPage();
    {
        // Blocked so that setting the box does not call goToPage() through valueChanged.
        const QSignalBlocker blocker(m_page);
        m_page->setValue(page + 1);
    }
    m_previous->setEnabled(page > 0);
    // With one page both buttons are disabled.
    m_next->setEnabled(page < pageCount() - 1);
    const QPdfView::ZoomMode mode = m_view->zoomMode();
    m_fitWidth->setChecked(mode == QPdfView::ZoomMode::FitToWidth);
    m_fitPage->setChecked(mode == QPdfView::ZoomMode::FitInView);
    m_zoom->setText(QStringLiteral("%1%").arg(qRound(zoom() * 100)));
}

void PdfViewerWindow::setDesktopOpener(const QString& program) {
    desktopOpener() = program;
}

void PdfViewerWindow::printDocument() {
    QPrinter printer(QPrinter::HighResolution);
    // The dialog offers the whole document by default.
    printer.setFromTo(1, pageCount());
    printer.setDocName(QFileInfo(m_path).fileName());
    // Printing happens only when Modal::printDialog() returns true.
    if (Modal::printDialog(this, printer, pageCount()))
        printTo(printer);
}

bool PdfViewerWindow::printTo(QPrinter& printer) {
    int first = 1;
    int last = pageCount();
    // Without a page range, or with a from page of 0, every page prints.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qBound(1, printer.fromPage(), pageCount());
        // A to page of 0 means the last page; in a 10-page document a range of 8 to 20 prints
        // pages 8 to 10.
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() : pageCount(), pageCount());
    }
    PrintOutput output(printer);
    output.setTitle(QFileInfo(m_path).fileName());
    QPagedPaintDevice& device = output.device();
    // The document's pages carry their own margins.
    printer.setFullPage(true);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));

    QPainter painter;
    if (!painter.begin(&device)) {
        MessageBoxes::error(this, QStringLiteral("エラー"), QStringLiteral("印刷を開始できませんでした。"));
        return false;
    }
    const QRectF area(0, 0, device.width(), device.height());
    // Pages render at the device's resolution, capped at 300 dpi: an A4 page of 595x842 points
    // becomes about 2479x3508 pixels.
    const qreal dpi = qMin<qreal>(device.logicalDpiX(), kPrintDpi);
    for (int page = first; page <= last; ++page) {
        // A new sheet is started before every page but the first.
        if (page > first)
            device.newPage();
        const QSizeF points = m_document->pagePointSize(page - 1);
        if (points.isEmpty())
            continue;
        const QSize pixels = (points * dpi / 72.0).toSize();
        const QImage image = m_document->render(page - 1, pixels);
        // The page is scaled into the sheet keeping its shape, then centred on both axes.
        const QSizeF target = points.scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF box(area.left() + (area.width() - target.width()) / 2,
                         area.top() + (area.height() - target.height()) / 2, target.width(), target.height());
        painter.drawImage(box, image);
    }
    painter.end();
    try {
        // commit() may throw a FileError, shown with the path and detail; the painter is already
        // ended by then.
        output.commit();
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("PDFファイルを保存できませんでした。\n%1\n\n%2")
                                .arg(QDir::toNativeSeparators(e.path()), e.detail()));
        return false;
    }
    return true;
}

void PdfViewerWindow::openOnDesktop() {
    const QString title = QStringLiteral("エラー");
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The opener may wait for the viewer it starts, so its answer is taken when it comes; the
    // path goes as one argument, never through a shell.
    auto* process = new QProcess(QCoreApplication::instance());
    // A QPointer, so an error shows only while the viewer still exists.
    const QPointer<PdfViewerWindow> self(this);
    const QString program = desktopOpener();
    connect(process, &QProcess::errorOccurred, process,
            [process, self, program, title](QProcess::ProcessError e) {
                // Only a failure to start is handled here; any other error ends in finished below,
                // which frees the process.
                if (e != QProcess::FailedToStart)
                    return;
                process->deleteLater();
                if (self)
                    MessageBoxes::error(
                        self, title,
                        QStringLiteral("デスクトップのPDFビューアを呼び出せませんでした。\n"
                                       "（%1 が見つかりません。xdg-utils をインストールしてください。）")
                            .arg(program));
            });
    connect(process, &QProcess::finished, process,
            [process, self, title](int code, QProcess::ExitStatus status) {
                process->deleteLater();
                // A crash or a non-zero exit code from the opener is reported as no viewer being
                // set up.
                if (self && (status != QProcess::NormalExit || code != 0))
                    MessageBoxes::error(
                        self, title,
                        QStringLiteral("デスクトップでPDFを表示できませんでした。\n"
                                       "PDFを表示するアプリケーションが設定されていない可能性があります。"));
            });
    // The path goes as a single argument with no shell in between.
    process->start(program, {m_path});
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(m_path)))
        MessageBoxes::error(
            this, title,
            QStringLiteral("デスクトップでPDFを表示できませんでした。\n"
                           "PDFを表示するアプリケーションが設定されていない可能性があります。"));
#endif
}
