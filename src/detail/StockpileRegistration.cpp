/*
 * Applies the first rowCount ticks of the page's form to the selection text, adding or removing
 * one "/" + name + "/" line per tick. save writes the result atomically to Data\Checked.txt,
 * keeping characters through AnsiCodec.
 */
#include "detail/StockpileRegistration.h"

#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/FileError.h"

std::optional<QString> StockpileRegistration::merge(const QString& checkedList, const QVector<Tick>& form,
                                                    qint32 rowCount) {
    // A negative count, or a form with fewer ticks than rows, gives no result, so nothing is
    // saved.
    if (rowCount < 0 || form.size() < rowCount)
        return std::nullopt;
    QString list = checkedList;
    for (qint32 i = 0; i < rowCount; ++i) {
        const Tick& tick = form[i];
        const QString entry = QLatin1Char('/') + tick.name + QLatin1Char('/');
        // Only the first occurrence counts: a ticked name already present is not added again.
        // Example: the name "a/b/c" gives "/a/b/c/" (7 characters); unticking it removes 9.
        const qsizetype at = list.indexOf(entry);
        if (tick.checked) {
            if (at < 0) {
                list += entry;
                list += QLatin1String("\r\n");
            }
        } else if (at >= 0) {
            // The entry's line: its two slashes, the name and the CR LF behind it.
            list.remove(at, tick.name.size() + 4);
        }
    }
    return list;
}

void StockpileRegistration::save(const AppFolder& folder, const QString& checkedList) {
    FileError::about(FileError::Subject::Selection, [&] {
        AtomicFile::write(folder.path(QStringLiteral("\\Data\\Checked.txt")),
                          AnsiCodec::encodePreserving(checkedList));
    });
}
