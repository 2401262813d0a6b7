/*
 * Tests OpenReferencePdf, which resolves a stored name against the application folder's PDF folder
 * and either hands the file to the viewer or shows the not-found error box. Names that climb out,
 * are absolute, carry a drive, or name a folder or a missing file are refused with that same box.
 * With checkMode().pdf set, a Yes/No question showing the name with backslashes comes before any
 * check. Answers for the boxes and the viewer are queued before each call through MessageBoxes and
 * Modal, which also record what was shown and launched; cleanup fails any test that leaves a
 * queued answer unused.
 */
#include "documents/ReferenceDocument.h"
#include "documents/gui/OpenReferencePdf.h"
#include "documents/gui/PdfViewerWindow.h"
#include "shell/gui/AppWindows.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>

namespace {
// The one error text for refused, missing and unopenable names alike; the tests compare against it
// rather than against a text per reason.
const QString kNotFound = QStringLiteral("PDFファイルが見つかりませんでした。");

// A real PDF of the given number of pages.
QByteArray pdfBytes(int pages) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int i = 1; i <= pages; ++i) {
            // The first page exists once painting starts, so newPage() comes only between pages;
            // pages = 3 gives two newPage() calls and three pages.
            if (i > 1)
                writer.newPage();
            painter.drawText(QPointF(500, 500), QStringLiteral("Page %1").arg(i));
        }
    }
    return buffer.data();
}

// Only visible windows count, so a viewer that was closed but not yet deleted is not listed.
QList<PdfViewerWindow*> viewers() {
    QList<PdfViewerWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<PdfViewerWindow*>(w); v && v->isVisible())
            out.append(v);
    return out;
}
} // namespace

class TestReferencePdf : public QObject {
    Q_OBJECT

    // The files handed to the viewer.
    static QStringList launched() { return Modal::openedPdfs(); }

private Q_SLOTS:
    void init() { Modal::clear(); }
    // Every queued answer must have been consumed by the end of a test, so a viewer or box answer
    // that the code never asked for fails it.
    void cleanup() { QCOMPARE(Modal::pendingAnswers(), 0); }

    // Backslashes are accepted as separators, and the expected path is always written with
    // slashes. OUTSIDE_ABSOLUTE is a marker that names() swaps for the absolute path of a file in
    // the temporary folder, which is unknown while the rows are built.
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opened"); // relative to the PDF folder; empty when refused or missing
        QTest::newRow("plain file") << "doc.pdf"
                                    << "doc.pdf";
        QTest::newRow("subfolder") << "sub/doc.pdf"
                                   << "sub/doc.pdf";
        QTest::newRow("backslash subfolder") << "sub\\doc.pdf"
                                             << "sub/doc.pdf";
        QTest::newRow("missing file") << "sub/none.pdf"
                                      << "";
        QTest::newRow("folder, not a file") << "sub"
                                            << "";
        QTest::newRow("climbing out") << "../outside.pdf"
                                      << "";
        QTest::newRow("climbing out of a subfolder") << "sub/../../outside.pdf"
                                                     << "";
        QTest::newRow("climbing with backslashes") << "sub\\..\\..\\outside.pdf"
                                                   << "";
        QTest::newRow("absolute") << "OUTSIDE_ABSOLUTE"
                                  << "";
        QTest::newRow("drive letter") << "C:/outside.pdf"
                                      << "";
        QTest::newRow("drive-relative") << "C:outside.pdf"
                                        << "";
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QString, opened);
        // Files sit both inside the PDF folder and beside it, so a climbing or absolute name would
        // find a real file and its refusal cannot come from the file being missing.
        TempAppFolder app;
        app.writeBytes("\\PDF\\doc.pdf", "%PDF-1.4");
        app.writeBytes("\\PDF\\sub\\doc.pdf", "%PDF-1.4");
        app.writeBytes("\\outside.pdf", "%PDF-1.4");
        if (name == QLatin1String("OUTSIDE_ABSOLUTE"))
            name = app.path("\\outside.pdf");
        AppWindows context(app.folder());
        // With the confirmation off, the only box expected is the error.
        context.checkMode().pdf = false;

        // The viewer's success answer is queued only when an open is expected; a refused name must
        // never reach the viewer.
        if (!opened.isEmpty())
            Modal::queuePdfOpened(true);
        OpenReferencePdf(nullptr, context, name);
        if (opened.isEmpty()) {
            QVERIFY(launched().isEmpty());
            QCOMPARE(MessageBoxes::shown().size(), 1);
            QCOMPARE(MessageBoxes::last().title, QStringLiteral("エラー"));
            QCOMPARE(MessageBoxes::last().text, kNotFound);
            QCOMPARE(MessageBoxes::last().icon, QMessageBox::Critical);
            QCOMPARE(MessageBoxes::last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        } else {
            // The expected path is joined onto the PDF folder with QDir, e.g. opened "sub/doc.pdf"
            // gives <PDF folder>/sub/doc.pdf, even when the name was given as sub\doc.pdf.
            QCOMPARE(launched(), QStringList{QDir(app.path("\\PDF")).filePath(opened)});
            QVERIFY(MessageBoxes::shown().isEmpty());
        }
    }

    void confirmationInOperationCheckMode_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("launched");
        QTest::newRow("yes opens") << int(QMessageBox::Yes) << true;
        QTest::newRow("no stops silently") << int(QMessageBox::No) << false;
    }
    void confirmationInOperationCheckMode() {
        QFETCH(int, answer);
        QFETCH(bool, launched);
        TempAppFolder app;
        app.writeBytes("\\PDF\\sub\\dir\\doc.pdf", "%PDF-1.4");
        AppWindows context(app.folder());
        context.checkMode().pdf = true;
        // The question box takes its answer from this queue; Yes is then followed by the viewer
        // answer, while No stops before the viewer is reached.
        MessageBoxes::queueAnswer(QMessageBox::StandardButton(answer));
        if (launched)
            Modal::queuePdfOpened(true);
        OpenReferencePdf(nullptr, context, QStringLiteral("sub/dir/doc.pdf"));
        QCOMPARE(MessageBoxes::shown().size(), 1);
        QCOMPARE(MessageBoxes::shown()[0].title, QStringLiteral("確認"));
        // The name is shown with backslashes even though it was given with slashes.
        QCOMPARE(MessageBoxes::shown()[0].text,
                 QStringLiteral("表示しますか? PDFファイル名 sub\\dir\\doc.pdf"));
        QCOMPARE(MessageBoxes::shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // this-> is needed because the fetched bool launched hides the member function.
        QCOMPARE(this->launched().size(), launched ? 1 : 0);
    }

    // No file is created: the name is checked only after the user says Yes.
    void refusedNameStillAsksFirst() {
        // The question shows the stored name; the refusal follows as the not-found message.
        TempAppFolder app;
        AppWindows context(app.folder());
        context.checkMode().pdf = true;
        MessageBoxes::queueAnswer(QMessageBox::Yes);
        OpenReferencePdf(nullptr, context, QStringLiteral("../../etc/passwd"));
        // Two boxes: the question, then the error instead of the viewer.
        QCOMPARE(MessageBoxes::shown().size(), 2);
        QCOMPARE(MessageBoxes::shown()[0].text,
                 QStringLiteral("表示しますか? PDFファイル名 ..\\..\\etc\\passwd"));
        QCOMPARE(MessageBoxes::shown()[1].text, kNotFound);
        QVERIFY(launched().isEmpty());
    }

    // The viewer is reached and reports failure; that failure is shown with the same not-found
    // text.
    void viewerFailureIsNotFound() {
        TempAppFolder app;
        app.writeBytes("\\PDF\\doc.pdf", "%PDF-1.4");
        AppWindows context(app.folder());
        Modal::queuePdfOpened(false);
        OpenReferencePdf(nullptr, context, QStringLiteral("doc.pdf"));
        QCOMPARE(launched().size(), 1);
        QCOMPARE(MessageBoxes::last().text, kNotFound);
    }

    // Through the real viewer, the file opens in the program's own viewer window; a file that cannot
    // be read as a PDF gives the not-found message and leaves no window behind.
    void ownViewerWindow_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pages"); // 0: cannot be opened
        // One real three-page file; the cut row keeps only its first half, so the header is there
        // but the rest of the document is not.
        const QByteArray real = pdfBytes(3);
        QTest::newRow("three pages") << real << 3;
        QTest::newRow("header only") << QByteArray("%PDF-1.4") << 0;
        QTest::newRow("cut in half") << real.left(real.size() / 2) << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }
    void ownViewerWindow() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pages);
        TempAppFolder app;
        app.writeBytes("\\PDF\\sub\\doc.pdf", bytes);
        AppWindows context(app.folder());
        // The owner becomes the viewer window's parent, which is checked below.
        QWidget owner;
        // Makes this call use the real viewer window instead of the recorded one; it is queued
        // again before the second open.
        Modal::queueRealPdfViewer();
        OpenReferencePdf(&owner, context, QStringLiteral("sub/doc.pdf"));
        const QList<PdfViewerWindow*> shown = viewers();
        if (pages == 0) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(MessageBoxes::shown().size(), 1);
            QCOMPARE(MessageBoxes::last().text, kNotFound);
            return;
        }
        QVERIFY(MessageBoxes::shown().isEmpty());
        QCOMPARE(shown.size(), 1);
        PdfViewerWindow* viewer = shown[0];
        QCOMPARE(viewer->parentWidget(), &owner);
        // The window holds the canonical path of the file.
        QCOMPARE(viewer->filePath(), QFileInfo(app.path("\\PDF\\sub\\doc.pdf")).canonicalFilePath());
        QCOMPARE(viewer->pageCount(), pages);
        // Opening it again brings the same window forward.
        Modal::queueRealPdfViewer();
        OpenReferencePdf(&owner, context, QStringLiteral("sub/doc.pdf"));
        // Still one window: the second open reused the first.
        QCOMPARE(viewers().size(), 1);
        viewer->close();
        // Runs pending deferred deletions, so a window removed on close is really gone before the
        // final check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(viewers().isEmpty());
    }

    void pdfFolderSpelledInAnyCase() {
        TempAppFolder app;
        // The PDF folder is renamed to lower case and the file is written in mixed case, while the
        // name asks for sub/doc.pdf in yet another spelling.
        QDir(app.folder().root()).rename(QStringLiteral("PDF"), QStringLiteral("pdf"));
        app.writeBytes("\\pdf\\Sub\\Doc.pdf", "%PDF-1.4");
        AppWindows context(app.folder());
        Modal::queuePdfOpened(true);
        OpenReferencePdf(nullptr, context, QStringLiteral("sub/doc.pdf"));
        // The launched path keeps the spelling found on disk, not the one in the name.
        QCOMPARE(launched(), QStringList{app.folder().root() + QStringLiteral("/pdf/Sub/Doc.pdf")});
        // displayName turns each slash into a backslash, the form used in the question box.
        QCOMPARE(ReferenceDocument::displayName(QStringLiteral("a/b/c.pdf")), QStringLiteral("a\\b\\c.pdf"));
    }
};

TANSY_GUI_TEST_MAIN(TestReferencePdf)
#include "test_referencepdf.moc"
