/*
 * Exercises PdfViewerWindow through its visible controls: opening a file and listing its pages,
 * stepping between pages, zooming and fitting, remembering the window's place, printing through a
 * queued dialog answer, and handing the file to a desktop opener. Before each test, init writes a
 * fresh three-page PDF whose name holds non-ASCII characters and a space, clears the queued modal
 * answers, and resets the opener, which is static state that desktopViewer replaces. After each
 * test, cleanup requires that every queued answer was used, then closes the viewers and flushes
 * their deferred deletes so no window outlives its test.
 */
#include "app/UserPreferences.h"
#include "documents/gui/PdfViewerWindow.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

namespace {

// A real PDF: A4 portrait pages, each saying its number in large type.
void writePdf(const QString& path, int pages) {
    // All pages go into one file through one painter. Every page after the first needs newPage
    // before it is drawn, and the file is finished when the painter and the writer go out of
    // scope.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font;
    font.setPixelSize(400);
    painter.setFont(font);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            writer.newPage();
        painter.drawText(QPointF(800, 1200), QStringLiteral("Page %1").arg(i));
    }
}

// Returns -1 when the file cannot be loaded, for example when printing never wrote it, so a count
// comparison fails cleanly instead of reading a missing document.
int pagesOf(const QString& path) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return -1;
    return document.pageCount();
}

// A stand-in for the desktop's opener: records its arguments and answers with the given code.
QString writeOpener(const QString& folder, int exitCode) {
    const QString path = folder + QStringLiteral("/opener");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    // printf '%s\n' writes one line per argument, so a path that arrives as a single argument
    // shows up as a single line even though it contains a space.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/opened.txt'\nexit %2\n")
                     .arg(folder)
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    // Without the owner execute bit, the script could not be started as a program.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestPdfViewerWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pdf;

    // Returns null when opening fails. The fixed size keeps the fitted zoom and the viewport
    // measurements predictable across tests.
    PdfViewerWindow* openSample() {
        PdfViewerWindow* viewer = PdfViewerWindow::open(nullptr, m_pdf);
        if (viewer)
            viewer->resize(800, 900);
        return viewer;
    }

private Q_SLOTS:
    void init() {
        Modal::clear();
        m_dir = std::make_unique<QTemporaryDir>();
        // The space and non-ASCII characters in the name test the title, the opener argument and
        // printing with such a path.
        m_pdf = m_dir->filePath(QStringLiteral("溶出 試験.pdf"));
        writePdf(m_pdf, 3);
        PdfViewerWindow::setDesktopOpener(QStringLiteral("xdg-open"));
    }
    void cleanup() {
        // A leftover answer means a dialog the test expected was never shown.
        QCOMPARE(Modal::pendingAnswers(), 0);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<PdfViewerWindow*>(w))
                w->close();
        // Closing a window that deletes itself on close only posts a deferred delete, so flushing
        // here destroys the viewers before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void showsTheFileWithItsPages() {
        PdfViewerWindow* viewer = openSample();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("溶出 試験.pdf - PDF表示 - タンジー"));
        QCOMPARE(viewer->pageCount(), 3);
        QCOMPARE(viewer->view()->document(), viewer->document());
        QCOMPARE(control<QLabel>(viewer, "lblPages")->text().trimmed(), QStringLiteral("/ 3 ページ"));
        QCOMPARE(control<QSpinBox>(viewer, "spnPage")->maximum(), 3);
        // currentPage is zero-based, while the spin box shows one-based numbers, as
        // pagesStepAndJump shows.
        QCOMPARE(viewer->currentPage(), 0);
        QVERIFY(!control<QToolButton>(viewer, "cmdPrevious")->isEnabled() &&
                control<QToolButton>(viewer, "cmdNext")->isEnabled());
        // Opens fitted to the window's width.
        QCOMPARE(viewer->view()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        QVERIFY(control<QToolButton>(viewer, "cmdFitWidth")->isChecked());
    }

    // As it first shows, before any resize by hand: the label tells the zoom the page is drawn
    // at, which for a fitted A4 page in a window this size is near its printed size.
    void fittedZoomShownOnOpening() {
        // Opened without openSample's resize, so the first layout's fit is what gets checked.
        PdfViewerWindow* viewer = PdfViewerWindow::open(nullptr, m_pdf);
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        // QTRY waits because the label may only update after the view has laid out the page.
        QTRY_COMPARE(control<QLabel>(viewer, "lblZoom")->text(),
                     QStringLiteral("%1%").arg(qRound(viewer->zoom() * 100)));
        QVERIFY2(viewer->zoom() > 0.5, qPrintable(control<QLabel>(viewer, "lblZoom")->text()));
    }

    // Escape closes the viewer, as it closes dialogs.
    void escapeCloses() {
        // QPointer turns null once the viewer is deleted, which is how the test detects deletion.
        QPointer<PdfViewerWindow> viewer = openSample();
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QTest::keyClick(viewer.data(), Qt::Key_Escape);
        // Right after Escape, the viewer may still exist but hidden; only after deferred deletes
        // are flushed must it be gone.
        QVERIFY(!viewer || !viewer->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(viewer.isNull());
    }

    // The viewer opens where and as big as the last one was closed.
    void placeRemembered() {
        // The second UserPreferences reads from the folder again, so the place must have been
        // written when the first viewer closed, not just kept in memory.
        TempAppFolder app;
        UserPreferences preferences(app.folder());
        const QRect place(40, 30, 700, 650);
        PdfViewerWindow* first = PdfViewerWindow::open(nullptr, m_pdf, &preferences);
        QVERIFY(first);
        first->setGeometry(place);
        // QTRY because the window system may apply geometry asynchronously.
        QTRY_COMPARE(first->geometry(), place);
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserPreferences reread(app.folder());
        PdfViewerWindow* second = PdfViewerWindow::open(nullptr, m_pdf, &reread);
        QVERIFY(second);
        QTRY_COMPARE(second->geometry(), place);
        second->close();
    }

    void pagesStepAndJump() {
        PdfViewerWindow* viewer = openSample();
        QVERIFY(viewer);
        control<QToolButton>(viewer, "cmdNext")->click();
        QTRY_COMPARE(viewer->currentPage(), 1);
        QCOMPARE(control<QSpinBox>(viewer, "spnPage")->value(), 2);
        control<QToolButton>(viewer, "cmdNext")->click();
        QTRY_COMPARE(viewer->currentPage(), 2);
        QVERIFY(!control<QToolButton>(viewer, "cmdNext")->isEnabled() &&
                control<QToolButton>(viewer, "cmdPrevious")->isEnabled());
        // Spin box value 1 is page index 0.
        control<QSpinBox>(viewer, "spnPage")->setValue(1);
        QTRY_COMPARE(viewer->currentPage(), 0);
        control<QToolButton>(viewer, "cmdPrevious")->click(); // already on the first page: stays
        QCOMPARE(viewer->currentPage(), 0);
    }

    void zoomAndFit() {
        PdfViewerWindow* viewer = openSample();
        QVERIFY(viewer);
        QPdfView* view = viewer->view();
        // Fitted to the width, an A4 page fills the viewport less its margins.
        const qreal fitted = viewer->zoom();
        // A4 is 595 points wide at 72 points per inch, converted to device pixels with the logical
        // DPI; at 96 DPI that is 595*96/72, about 793.3 pixels. The fitted zoom times this must
        // equal the viewport width less the side margins, within 2 pixels.
        const qreal pageWidth = 595.0 * view->logicalDpiX() / 72.0;
        QVERIFY(qAbs(fitted * pageWidth - (view->viewport()->width() - view->documentMargins().left() -
                                           view->documentMargins().right())) < 2);
        QCOMPARE(control<QLabel>(viewer, "lblZoom")->text(), QStringLiteral("%1%").arg(qRound(fitted * 100)));
        // Zooming in starts from what is shown.
        control<QToolButton>(viewer, "cmdZoomIn")->click();
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::Custom);
        const qreal larger = view->zoomFactor();
        // One zoom-in step multiplies the factor shown by 1.25, so a fitted 0.9 becomes 1.125, not
        // 1.25 from an unscaled start.
        QVERIFY(qAbs(larger - fitted * 1.25) < 1e-6);
        QVERIFY(!control<QToolButton>(viewer, "cmdFitWidth")->isChecked());
        QCOMPARE(control<QLabel>(viewer, "lblZoom")->text(), QStringLiteral("%1%").arg(qRound(larger * 100)));
        control<QToolButton>(viewer, "cmdZoomOut")->click();
        control<QToolButton>(viewer, "cmdZoomOut")->click();
        QVERIFY(view->zoomFactor() < larger);
        // Forty steps are enough to reach the floor from any earlier factor, so the lower bound is
        // what gets checked.
        for (int i = 0; i < 40; ++i)
            control<QToolButton>(viewer, "cmdZoomOut")->click();
        QVERIFY(view->zoomFactor() >= 0.1 - 1e-9); // a floor, never zero
        control<QToolButton>(viewer, "cmdFitPage")->click();
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitInView);
        QVERIFY(control<QToolButton>(viewer, "cmdFitPage")->isChecked() &&
                !control<QToolButton>(viewer, "cmdFitWidth")->isChecked());
        control<QToolButton>(viewer, "cmdFitWidth")->click();
        QCOMPARE(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    }

    void notAPdfOpensNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("header only") << QByteArray("%PDF-1.4\n");
        QTest::newRow("text") << QByteArray("not a document");
        // Empty bytes means no file is written, so open is given a path that does not exist.
        QTest::newRow("missing") << QByteArray();
    }
    void notAPdfOpensNothing() {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->filePath(QStringLiteral("bad.pdf"));
        if (!bytes.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QVERIFY(!PdfViewerWindow::open(nullptr, path));
        // Failure may leave a viewer object behind, but not a visible one.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<PdfViewerWindow*>(w) || !w->isVisible());
    }

    // Printing to a PDF file writes the chosen pages, read back as a document.
    void printsToFile_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        // A from of 0 leaves the printer's default of all pages. Otherwise from and to are
        // one-based and inclusive, so 2 to 3 prints 2 pages.
        QTest::newRow("all") << 0 << 0 << 3;
        QTest::newRow("range") << 2 << 3 << 2;
        QTest::newRow("one page") << 3 << 3 << 1;
    }
    void printsToFile() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        PdfViewerWindow* viewer = openSample();
        QVERIFY(viewer);
        const QString out = m_dir->filePath(QStringLiteral("printed.pdf"));
        int dialogs = 0;
        // The queued answer stands in for the print dialog: it configures the printer, and its
        // return value says whether the dialog was accepted.
        Modal::queuePrintDialog([&](QPrinter& printer, QWidget* parent) {
            ++dialogs;
            // QCOMPARE returns from its enclosing function on failure, so it runs inside a void
            // lambda here rather than in this callback, which returns bool.
            [&] { QCOMPARE(parent, viewer); }();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
            return true;
        });
        control<QToolButton>(viewer, "cmdPrint")->click();
        QCOMPARE(dialogs, 1);
        QVERIFY(MessageBoxes::shown().isEmpty());
        QCOMPARE(pagesOf(out), pages);
    }

    void cancelledDialogPrintsNothing() {
        PdfViewerWindow* viewer = openSample();
        QVERIFY(viewer);
        const QString out = m_dir->filePath(QStringLiteral("printed.pdf"));
        Modal::queuePrintDialog([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            // Returning false acts as cancelling the dialog, so no output file may appear.
            return false;
        });
        control<QToolButton>(viewer, "cmdPrint")->click();
        QVERIFY(!QFile::exists(out));
    }

    void printToUnwritablePlaceSaysSo() {
        PdfViewerWindow* viewer = openSample();
        QVERIFY(viewer);
        // The folder does not exist, so the printer cannot create the file and the viewer must
        // report that.
        const QString out = m_dir->filePath(QStringLiteral("no such folder/printed.pdf"));
        Modal::queuePrintDialog([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out);
            return true;
        });
        control<QToolButton>(viewer, "cmdPrint")->click();
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::last().icon, QMessageBox::Critical);
        QVERIFY(MessageBoxes::last().text.startsWith(QStringLiteral("PDFファイルを保存できませんでした。")));
        QVERIFY(!QFile::exists(out));
    }

    // The hand-over gives the desktop's opener the file as one argument and reports a failure.
    void desktopViewer_data() {
        QTest::addColumn<int>("exitCode"); // -1: no opener installed
        QTest::addColumn<QString>("message");
        QTest::newRow("opened") << 0 << QString();
        QTest::newRow("no viewer for PDF")
            << 3 << QStringLiteral("デスクトップでPDFを表示できませんでした。");
        QTest::newRow("no opener") << -1
                                   << QStringLiteral("デスクトップのPDFビューアを呼び出せませんでした。");
    }
    void desktopViewer() {
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        PdfViewerWindow* viewer = openSample();
        QVERIFY(viewer);
        // For -1, the path in the temporary folder is never created, so starting the opener fails
        // instead of the opener returning an error code.
        const QString opener = exitCode < 0 ? m_dir->filePath(QStringLiteral("missing-opener"))
                                            : writeOpener(m_dir->path(), exitCode);
        PdfViewerWindow::setDesktopOpener(opener);
        control<QToolButton>(viewer, "cmdDesktop")->click();
        if (message.isEmpty()) {
            const QString record = m_dir->filePath(QStringLiteral("opened.txt"));
            auto recorded = [&] {
                QFile f(record);
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            };
            // A single line holding the whole path shows the path was passed as one argument
            // despite its space. QTRY because the opener runs as a separate process.
            QTRY_COMPARE(recorded(), viewer->filePath() + QLatin1Char('\n'));
            // The pause gives a late failure report time to appear before the test checks that
            // none was shown.
            QTest::qWait(200);
            QVERIFY(MessageBoxes::shown().isEmpty());
        } else {
            QTRY_COMPARE(MessageBoxes::shown().size(), 1);
            QCOMPARE(MessageBoxes::last().title, QStringLiteral("エラー"));
            // Only the start is compared, so the message may carry further detail after the fixed
            // text.
            QVERIFY2(MessageBoxes::last().text.startsWith(message), qPrintable(MessageBoxes::last().text));
        }
    }
};

TANSY_GUI_TEST_MAIN(TestPdfViewerWindow)
#include "test_pdfviewerwindow.moc"
