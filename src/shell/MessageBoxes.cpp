/*
 * Routes every message box through show(), which records each one in a single process-wide State.
 * In test mode no window appears and answers come from a queue. Otherwise a real modal box runs
 * and its record is kept, trimmed to the latest hundred.
 */
#include "shell/MessageBoxes.h"

#include <QPushButton>

namespace {
struct State {
    bool testMode = false;
    QList<QMessageBox::StandardButton> answers;
    QList<MessageBoxes::Shown> shown;
};
State& state() {
    static State s;
    return s;
}
} // namespace

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                               QMessageBox::StandardButton defaultButton) {
    Shown record{title, text, icon, buttons, defaultButton, QMessageBox::NoButton};
    State& s = state();
    if (s.testMode) {
        // Answer order: the next queued answer, then the default button, then Ok when offered,
        // else Yes. Example: buttons Yes|No with no default and an empty queue gives Yes.
        QMessageBox::StandardButton answer = defaultButton;
        if (!s.answers.isEmpty())
            answer = s.answers.takeFirst();
        else if (answer == QMessageBox::NoButton)
            answer = (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
        record.answer = answer;
        s.shown.append(record);
        return answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    record.answer = answer;
    s.shown.append(record);
    // Only outside test mode is the history cut, dropping the oldest entry once it passes 100.
    if (s.shown.size() > 100)
        s.shown.removeFirst();
    return answer;
}

void MessageBoxes::information(QWidget* parent, const QString& title, const QString& text) {
    show(parent, title, text, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok);
}

void MessageBoxes::exclamation(QWidget* parent, const QString& title, const QString& text) {
    show(parent, title, text, QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok);
}

void MessageBoxes::error(QWidget* parent, const QString& title, const QString& text) {
    show(parent, title, text, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok);
}

void MessageBoxes::setTestMode(bool on) { state().testMode = on; }
bool MessageBoxes::testMode() { return state().testMode; }
void MessageBoxes::queueAnswer(QMessageBox::StandardButton answer) { state().answers.append(answer); }
QList<MessageBoxes::Shown> MessageBoxes::shown() { return state().shown; }
MessageBoxes::Shown MessageBoxes::last() {
    // A Shown with every field at its default when nothing has been shown.
    return state().shown.isEmpty() ? Shown{} : state().shown.constLast();
}
// Leaves test mode as it is.
void MessageBoxes::clear() {
    state().shown.clear();
    state().answers.clear();
}
