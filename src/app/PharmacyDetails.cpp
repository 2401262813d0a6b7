#include "app/PharmacyDetails.h"

#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "store/TextLines.h"

#include <QFileInfo>

namespace {

QString fileOf(const AppFolder& folder) {
    return folder.path(QStringLiteral("\\Data\\Name.txt"));
}

} // namespace

void PharmacyDetails::load(const AppFolder& folder) {
    const QStringList lines = FileError::about(FileError::Subject::PharmacyFile, [&] {
        const QString path = fileOf(folder);
        if (!QFileInfo::exists(path))
            AtomicFile::write(path, QByteArray());
        return TextLines::readFile(path);
    });
    QString all;
    for (const QString& line : lines) {
        all += line;
        all += QLatin1String("\r\n");
    }
    // Splitting the joined text gives one more (empty) part than there are lines; an empty text
    // gives no part at all.
    const QStringList parts = all.isEmpty() ? QStringList() : all.split(QLatin1String("\r\n"));
    QString* const values[] = {&name, &address, &tel};
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i)
        *values[i] = parts[i];
}

void PharmacyDetails::save(const AppFolder& folder) const {
    AtomicFile::write(fileOf(folder), TextLines::join({name, address, tel}));
}
