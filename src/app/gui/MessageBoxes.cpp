/*
 * Each kind of message box comes down to one Modal::messageBox call, so every box the program
 * shows is recorded, or answered in advance, in Modal.
 */
#include "app/gui/MessageBoxes.h"

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                               QMessageBox::StandardButton defaultButton) {
    return Modal::messageBox(parent,
                             Modal::Box{title, text, icon, buttons, defaultButton, QMessageBox::NoButton});
}

void MessageBoxes::information(QWidget* parent, const QString& title, const QString& text) {
    // The three shorthands differ only in their icon: each offers Ok alone, which test mode
    // answers without a queued answer and without reporting it.
    show(parent, title, text, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok);
}

void MessageBoxes::exclamation(QWidget* parent, const QString& title, const QString& text) {
    show(parent, title, text, QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok);
}

void MessageBoxes::error(QWidget* parent, const QString& title, const QString& text) {
    show(parent, title, text, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok);
}
