#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

// Every modal step of the program goes through here: message boxes, the printer dialog and
// handing a PDF to its viewer. In test mode nothing appears: each step takes the next answer the
// test queued for its kind, and a step that nothing answered is reported as a failure (through the
// hook the test harness installs) and then goes on as cancelled or with its default button.
class Modal {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
    };

    static QMessageBox::StandardButton messageBox(QWidget* parent, const Box& box);
    // The printer dialog over parent; true when the user confirmed. lastPage > 0 offers a page range
    // from 1 to lastPage.
    static bool printDialog(QWidget* parent, QPrinter& printer, int lastPage = 0);
    // The file dialog that asks where to save: the chosen path (empty when cancelled) and the
    // index of the chosen filter.
    struct SavedFile {
        QString path;
        int filter = 0;
    };
    static SavedFile saveFileDialog(QWidget* parent, const QString& title, const QString& suggested,
                                    const QStringList& filters);

    // Shows a checked PDF file; `show` is the real viewer, called outside test mode. True when the
    // file opened.
    static bool openPdf(const QString& path, const std::function<bool()>& show);

    // Test mode.
    static void setTestMode(bool on);
    static bool testMode();
    // Called with a description of every step that found no queued answer.
    static void setUnansweredHook(std::function<void(const QString& what)> hook);
    static void queueAnswer(QMessageBox::StandardButton answer);
    // Receives the printer the dialog would show (a test points it at a PDF file) and the dialog's
    // parent; returns whether the dialog was confirmed.
    using PrintAnswer = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static void queuePrintDialog(PrintAnswer answer);
    // The answer of the next save dialog (an empty path: cancelled).
    static void queueSaveFile(const SavedFile& answer);
    static QStringList saveDialogs();
    // Whether the viewer opened the next PDF; or the real viewer shows it.
    static void queuePdfOpened(bool opened);
    static void queueRealPdfViewer();
    // What was asked and shown so far, oldest first.
    static QList<Box> boxes();
    static Box lastBox();
    static QStringList printDialogs();
    static QStringList openedPdfs();
    // Answers queued but not taken, by kind; a test that queued more than it needed is wrong too.
    static int pendingAnswers();
    // Forgets what was shown and every queued answer.
    static void clear();
};
