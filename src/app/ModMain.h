#pragma once

#include "store/AppFolder.h"

#include <QString>

// The program-wide state shared by every window, and the small file routines around it.
// Single-threaded: windows read and write the members directly.
class ModMain {
public:
    explicit ModMain(AppFolder folder);

    const AppFolder& folder() const { return m_folder; }

    QString ListMainTop;
    QString ListMainBot;
    QString DetailMainTop;
    QString DetailMainBot;
    // The selection file's text, every line followed by CR LF.
    QString CheckedList;
    bool FilterListReady = false;
    qint32 DetailRowCount = 0;
    QString PharmacyName;
    QString PharmacyAddress;
    QString PharmacyTel;
    bool OpCheckPdf = false;
    bool OpCheckServer = false;

    // Throws FileError naming the template that is missing or unreadable.
    void LoadHtmlTemplates();
    // Reads the selection file (SelectionFile::load); when there was none and none could be made,
    // the selection is empty and checkedListUnsaveable() says so. Throws FileError.
    void LoadCheckedList();
    // The last LoadCheckedList found no selection file and could not create one.
    bool checkedListUnsaveable() const { return m_checkedListUnsaveable; }
    // True once per run, after LoadCheckedList first found that: the caller tells the user that ticks cannot
    // be saved.
    bool takeCheckedListNotice();
    void LoadPharmacyInfo();
    // Atomic: a failure leaves the previous file. Throws FileError.
    void SavePharmacyInfo();

    // The caution label shows while either check flag is on.
    bool operationCheckMode() const { return OpCheckPdf || OpCheckServer; }

private:
    // Reads a text file as lines, creating it empty first when it does not exist.
    QStringList readOrCreate(const QString& relative) const;

    AppFolder m_folder;
    bool m_checkedListUnsaveable = false;
    bool m_checkedListNotice = false;
    bool m_checkedListNoticeRaised = false;
};
