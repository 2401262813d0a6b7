#pragma once

#include "app/gui/Modal.h"

#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box of the program goes through here, and from here through Modal, so that tests
// answer questions in advance and read what was shown.
class MessageBoxes {
public:
    using Shown = Modal::Box;

    static QMessageBox::StandardButton
    show(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
         QMessageBox::Icon icon, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static void information(QWidget* parent, const QString& title, const QString& text);
    static void exclamation(QWidget* parent, const QString& title, const QString& text);
    static void error(QWidget* parent, const QString& title, const QString& text);

    // Shorthands of Modal's test side for tests that only meet message boxes.
    static void queueAnswer(QMessageBox::StandardButton answer) { Modal::queueAnswer(answer); }
    static QList<Shown> shown() { return Modal::boxes(); }
    static Shown last() { return Modal::lastBox(); }
    static void clear() { Modal::clear(); }
};
