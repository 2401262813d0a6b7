#include "shell/ModMain.h"

#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "store/TextLines.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

ModMain::ModMain(AppFolder folder) : m_folder(std::move(folder)) {}

void ModMain::LoadHtmlTemplates() {
    struct Item {
        const char* path;
        QString* target;
    };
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
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw FileError(FileError::Kind::Unwritable, path, file.errorString());
    }
    return TextLines::readFile(path);
}

void ModMain::LoadCheckedList() {
    CheckedList.clear();
    const QString path = m_folder.path(QStringLiteral("\\Data\\Checked.txt"));
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // A folder that cannot be written (a read-only share, a write-protected medium): with no
            // file there is nothing stockpiled, and searching goes on.
            m_checkedListUnsaveable = true;
            if (!m_checkedListNoticeRaised)
                m_checkedListNotice = m_checkedListNoticeRaised = true;
            return;
        }
    }
    m_checkedListUnsaveable = false;
    // Read so that writing the text back reproduces every byte of the entries, even bytes that
    // form no character (the registration rewrites the whole file).
    const QByteArray data =
        FileError::about(FileError::Subject::Selection, [&] { return TextLines::readBytes(path); });
    TextLines::forEach(data, [this](QByteArrayView line) {
        AnsiCodec::decodePreservingAppend(line.data(), line.size(), CheckedList);
        CheckedList += QLatin1String("\r\n");
    });
}

bool ModMain::takeCheckedListNotice() {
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
    if (parts.size() > 0)
        PharmacyName = parts[0];
    if (parts.size() > 1)
        PharmacyAddress = parts[1];
    if (parts.size() > 2)
        PharmacyTel = parts[2];
}

void ModMain::SavePharmacyInfo() {
    AtomicFile::write(m_folder.path(QStringLiteral("\\Data\\Name.txt")),
                      TextLines::join({PharmacyName, PharmacyAddress, PharmacyTel}));
}
