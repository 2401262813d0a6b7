/*
 * Reads and writes the review's months setting in a small tab-separated file under Data.
 */
#include "review/ReviewSettings.h"

#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "store/TextLines.h"

#include <QFileInfo>

namespace {

QString pathOf(const AppFolder& folder) {
    return folder.path(QStringLiteral("\\Data\\Review.txt"));
}

} // namespace

int ReviewSettings::months(const AppFolder& folder) {
    const QString path = pathOf(folder);
    if (!QFileInfo::exists(path))
        return kDefaultMonths;
    try {
        for (const QString& line : TextLines::readFile(path)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Other keys and malformed lines are skipped. The first months line with a number from
            // 1 to kMaxMonths wins, so "months\t0" falls through to later lines or to the default.
            if (f.size() != 2 || f[0] != QLatin1String("months"))
                continue;
            bool ok = false;
            const int n = f[1].toInt(&ok);
            if (ok && n >= 1 && n <= kMaxMonths)
                return n;
        }
    } catch (const FileError&) {
        // an unreadable setting falls back to the default; the screen still works
    }
    return kDefaultMonths;
}

void ReviewSettings::setMonths(const AppFolder& folder, int months) {
    // The value is written as given; months reads any value outside 1 to kMaxMonths back as the
    // default.
    AtomicFile::write(pathOf(folder), QByteArray("months\t") + QByteArray::number(months) + "\r\n");
}
