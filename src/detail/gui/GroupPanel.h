#pragma once

#include "documents/DocumentTable.h"

#include <QWidget>

class NameBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The header panel of both detail screens: one ingredient group's category number,
// classification, generic name, dosage forms and formulation traits, and the three reference
// documents with their statuses and PDF buttons. It lies over the panel the screen's background
// picture draws; a PDF button asks the screen to open its file through pdfRequested.
class GroupPanel : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString number;
        QString type;
        QString name;
        QString zaikei;  // one entry per line, CR LF or LF
        QString tokusei; // the same
        DocumentInfo documents;
    };

    explicit GroupPanel(QWidget* screen);

    QLineEdit* txtNumber = nullptr;
    QPlainTextEdit* txtType = nullptr;
    NameBox* txtName = nullptr;
    QPlainTextEdit* txtZaikei = nullptr;
    QPlainTextEdit* txtTokusei = nullptr;
    QLabel* lblKyokugai = nullptr;
    QLabel* lblKyodou = nullptr;
    QLabel* lblButsuri = nullptr;
    QPushButton* cmdKyokugai = nullptr;
    QPushButton* cmdKyodou = nullptr;
    QPushButton* cmdButsuri = nullptr;

    // Fills every control from content and shows the panel, with a button for each document that
    // has a file.
    void showGroup(const Content& content);
    // The documents of the group shown; the buttons open their files.
    const DocumentInfo& documents() const { return m_documents; }

Q_SIGNALS:
    // The stored name of the document whose button was pressed.
    void pdfRequested(const QString& name);

private:
    DocumentInfo m_documents;
};
