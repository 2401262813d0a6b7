/*
 * Loads the program-wide state from the application folder and writes part of it back. The page
 * frames are joined from four HTML files. The selection text comes through SelectionFile::load.
 * The pharmacy's name, address and telephone come from Data\Name.txt. readOrCreate makes a missing
 * file empty before reading it. LoadCheckedList raises a notice flag at most once per run, and
 * takeCheckedListNotice hands it out and clears it.
 */
#include "app/ModMain.h"

#include "selection/SelectionFile.h"
#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "store/TextLines.h"

#include <QFileInfo>
#include <utility>

ModMain::ModMain(AppFolder folder) : m_folder(std::move(folder)) {}

void ModMain::LoadHtmlTemplates() {
    struct Item {
        const char* path;
        QString* target;
    };
    // Read in this order; each file's lines are appended to its target without line ends.
    const Item items[] = {{"\\HTML\\List_MainTop.html", &ListMainTop},
                          {"\\HTML\\List_MainBot.html", &ListMainBot},
                          {"\\HTML\\Detail_MainTop.html", &DetailMainTop},
                          {"\\HTML\\Detail_MainBot.html", &DetailMainBot}};
    for (const Item& item : items) {
        const QStringList lines = TextLines::readFile(m_folder.path(QLatin1String(item.path)));
        for (const QString& line : lines)
            *item.target += line;
    }
}

QStringList ModMain::readOrCreate(const QString& relative) const {
    const QString path = m_folder.path(relative);
    // An empty file is created first, so the read that follows finds one.
    if (!QFileInfo::exists(path))
        AtomicFile::write(path, QByteArray());
    return TextLines::readFile(path);
}

void ModMain::LoadCheckedList() {
    SelectionFile::Loaded loaded = SelectionFile::load(m_folder);
    CheckedList = std::move(loaded.text);
    m_checkedListUnsaveable = loaded.unsaveable;
    // m_checkedListNoticeRaised limits the notice to the first load that finds the selection file
    // unsaveable, even after the notice is taken.
    if (m_checkedListUnsaveable && !m_checkedListNoticeRaised)
        m_checkedListNotice = m_checkedListNoticeRaised = true;
}

bool ModMain::takeCheckedListNotice() {
    // Returns the flag and clears it, so a second call gives false.
    return std::exchange(m_checkedListNotice, false);
}

void ModMain::LoadPharmacyInfo() {
    const QStringList lines = FileError::about(
        FileError::Subject::PharmacyFile, [&] { return readOrCreate(QStringLiteral("\\Data\\Name.txt")); });
    QString all;
    for (const QString& line : lines) {
        all += line;
        all += QLatin1String("\r\n");
    }
    // Splitting the joined text gives one more (empty) part than there are lines; an empty text
    // gives no part at all.
    const QStringList parts = all.isEmpty() ? QStringList() : all.split(QLatin1String("\r\n"));
    // Example: lines "A","B" join to "A\r\nB\r\n" and split into "A","B","", so the telephone
    // becomes empty. A single line leaves the telephone unchanged.
    if (parts.size() > 0)
        PharmacyName = parts[0];
    if (parts.size() > 1)
        PharmacyAddress = parts[1];
    if (parts.size() > 2)
        PharmacyTel = parts[2];
}

void ModMain::SavePharmacyInfo() {
    // Writes the three values in the order LoadPharmacyInfo reads them.
    AtomicFile::write(m_folder.path(QStringLiteral("\\Data\\Name.txt")),
                      TextLines::join({PharmacyName, PharmacyAddress, PharmacyTel}));
}
