/*
 * Every modal step of the program, whether a message box, a print dialog, a save dialog or the PDF
 * viewer, runs through one process-wide State. Outside test mode each step shows the real thing,
 * and message boxes are still recorded. In test mode nothing is shown: a step takes the first
 * queued answer of its kind, notes what was asked, and falls back when its queue is empty,
 * reporting this through the unanswered hook or a warning. Tests queue answers before the steps
 * that take them, read the records afterwards, and call clear() between cases, which leaves test
 * mode and the hook as they were.
 */
#include "app/gui/Modal.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <optional>

namespace {

struct State {
    bool testMode = false;
    std::function<void(const QString&)> unanswered;
    QList<QMessageBox::StandardButton> answers;
    QList<Modal::PrintAnswer> printAnswers;
    QList<std::optional<bool>> pdfAnswers; // nothing: the real viewer
    QList<Modal::SavedFile> saveAnswers;
    QStringList saveDialogs;
    QList<Modal::Box> boxes;
    QStringList printDialogs;
    QStringList openedPdfs;
};

State& state() {
    static State s;
    return s;
}

// Without a hook an unanswered step only warns, and the step goes on with its fallback answer.
void reportUnanswered(const QString& what) {
    if (state().unanswered)
        state().unanswered(what);
    else
        qWarning("Unanswered modal step in test mode: %s", qPrintable(what));
}

// A long-running program keeps only the recent boxes.
void remember(const Modal::Box& box) {
    State& s = state();
    s.boxes.append(box);
    // For example, the 101st box drops the oldest, so boxes() and lastBox() see only the latest
    // hundred.
    if (s.boxes.size() > 100)
        s.boxes.removeFirst();
}

} // namespace

QMessageBox::StandardButton Modal::messageBox(QWidget* parent, const Box& box) {
    Box record = box;
    State& s = state();
    if (s.testMode) {
        if (!s.answers.isEmpty()) {
            record.answer = s.answers.takeFirst();
        } else {
            // A Yes|No question with default No answers No and is reported; an Ok-only box with no
            // default answers Ok silently.
            record.answer = box.defaultButton != QMessageBox::NoButton ? box.defaultButton : QMessageBox::Ok;
            // A box that only informs needs no answer; a question does.
            if (box.buttons != QMessageBox::Ok)
                reportUnanswered(QStringLiteral("message box \"%1\": %2").arg(box.title, box.text));
        }
        remember(record);
        return record.answer;
    }
    QMessageBox dialog(box.icon, box.title, box.text, box.buttons, parent);
    if (box.defaultButton != QMessageBox::NoButton)
        dialog.setDefaultButton(box.defaultButton);
    // exec() returns the clicked standard button as an int.
    record.answer = static_cast<QMessageBox::StandardButton>(dialog.exec());
    remember(record);
    return record.answer;
}

bool Modal::printDialog(QWidget* parent, QPrinter& printer, int lastPage) {
    State& s = state();
    if (s.testMode) {
        // Recorded before the queue is checked, so a dialog left unanswered still shows in
        // printDialogs().
        s.printDialogs.append(printer.docName());
        if (s.printAnswers.isEmpty()) {
            reportUnanswered(QStringLiteral("printer dialog for \"%1\"").arg(printer.docName()));
            return false;
        }
        // The queued answer gets the printer and parent and may set the printer up as a user
        // would; its result stands for accepting the dialog.
        return s.printAnswers.takeFirst()(printer, parent);
    }
    QPrintDialog dialog(&printer, parent);
    // With a known last page the range is limited to 1..lastPage and the page range is offered;
    // zero or less leaves the dialog's own limits.
    if (lastPage > 0) {
        dialog.setMinMax(1, lastPage);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return dialog.exec() == QDialog::Accepted;
}

Modal::SavedFile Modal::saveFileDialog(QWidget* parent, const QString& title, const QString& suggested,
                                       const QStringList& filters) {
    State& s = state();
    if (s.testMode) {
        s.saveDialogs.append(title);
        if (s.saveAnswers.isEmpty()) {
            reportUnanswered(QStringLiteral("save dialog \"%1\"").arg(title));
            return SavedFile();
        }
        return s.saveAnswers.takeFirst();
    }
    QFileDialog dialog(parent, title, suggested);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(suggested);
    // Cancelling, or accepting with no file, gives a default SavedFile.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return SavedFile();
    // A chosen filter missing from the list gives -1, which is clamped to 0.
    return SavedFile{dialog.selectedFiles().constFirst(),
                     int(qMax<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
}

bool Modal::openPdf(const QString& path, const std::function<bool()>& show) {
    State& s = state();
    if (!s.testMode)
        return show();
    s.openedPdfs.append(path);
    if (s.pdfAnswers.isEmpty()) {
        reportUnanswered(QStringLiteral("PDF viewer for %1").arg(path));
        return false;
    }
    // A queued nullopt (queueRealPdfViewer) opens the real viewer even in test mode.
    const std::optional<bool> answer = s.pdfAnswers.takeFirst();
    return answer ? *answer : show();
}

void Modal::setTestMode(bool on) {
    state().testMode = on;
}
bool Modal::testMode() {
    return state().testMode;
}
void Modal::setUnansweredHook(std::function<void(const QString&)> hook) {
    state().unanswered = std::move(hook);
}
void Modal::queueAnswer(QMessageBox::StandardButton answer) {
    state().answers.append(answer);
}
void Modal::queuePrintDialog(PrintAnswer answer) {
    state().printAnswers.append(std::move(answer));
}
void Modal::queueSaveFile(const SavedFile& answer) {
    state().saveAnswers.append(answer);
}
QStringList Modal::saveDialogs() {
    return state().saveDialogs;
}
void Modal::queuePdfOpened(bool opened) {
    state().pdfAnswers.append(opened);
}
void Modal::queueRealPdfViewer() {
    state().pdfAnswers.append(std::nullopt);
}
QList<Modal::Box> Modal::boxes() {
    return state().boxes;
}
Modal::Box Modal::lastBox() {
    return state().boxes.isEmpty() ? Box{} : state().boxes.constLast();
}
QStringList Modal::printDialogs() {
    return state().printDialogs;
}
QStringList Modal::openedPdfs() {
    return state().openedPdfs;
}
int Modal::pendingAnswers() {
    const State& s = state();
    // Counts only the answers still queued across the four queues, not the records.
    return int(s.answers.size() + s.printAnswers.size() + s.pdfAnswers.size() + s.saveAnswers.size());
}
void Modal::clear() {
    State& s = state();
    s.answers.clear();
    s.printAnswers.clear();
    s.pdfAnswers.clear();
    s.saveAnswers.clear();
    s.saveDialogs.clear();
    s.boxes.clear();
    s.printDialogs.clear();
    s.openedPdfs.clear();
}
