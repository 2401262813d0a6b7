#include "selection/StockpileRegistration.h"

#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/FileError.h"

#include <QHash>
#include <QStringView>
#include <vector>

namespace {

const QLatin1String kLineEnd("\r\n");

// The merge as the selection text defines it: each entry looked up in the text as it stands.
QString mergeByText(const QString& checkedList, const QVector<StockpileRegistration::Tick>& form,
                    qint32 rowCount) {
    QString list = checkedList;
    for (qint32 i = 0; i < rowCount; ++i) {
        const StockpileRegistration::Tick& tick = form[i];
        const QString entry = QLatin1Char('/') + tick.name + QLatin1Char('/');
        const qsizetype at = list.indexOf(entry);
        if (tick.checked) {
            if (at < 0) {
                list += entry;
                list += kLineEnd;
            }
        } else if (at >= 0) {
            // The entry's line: its two slashes, the name and the CR LF behind it.
            list.remove(at, tick.name.size() + 4);
        }
    }
    return list;
}

qsizetype slashes(QStringView s) {
    return s.count(QLatin1Char('/'));
}

// The same merge in one pass over the lines, for a text where an entry can only be found as a
// whole line: every line ends with CR LF, every name has the same number of slashes, and no
// line holds that many slashes unless it starts and ends with one (then a match is the whole
// line). Otherwise nullopt, and the text is searched as it stands.
std::optional<QString> mergeByLines(const QString& checkedList,
                                    const QVector<StockpileRegistration::Tick>& form, qint32 rowCount) {
    if (!checkedList.isEmpty() && !checkedList.endsWith(kLineEnd))
        return std::nullopt;
    qsizetype nameSlashes = -1;
    for (qint32 i = 0; i < rowCount; ++i) {
        const QString& name = form[i].name;
        if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
            return std::nullopt;
        const qsizetype n = slashes(name);
        if (nameSlashes >= 0 && n != nameSlashes)
            return std::nullopt;
        nameSlashes = n;
    }
    const qsizetype entrySlashes = nameSlashes + 2;

    // Lines in order; the ones an entry can match, by text, with their places still standing in
    // order (a removal takes the first, an append comes last).
    struct Places {
        std::vector<qsizetype> at;
        size_t first = 0;
    };
    std::vector<QStringView> lines;
    std::vector<bool> removed;
    QHash<QStringView, Places> matchable;
    const QStringView text(checkedList);
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = text.indexOf(kLineEnd, start);
        const QStringView line = text.mid(start, end - start);
        start = end + 2;
        const qsizetype n = slashes(line);
        if (n >= entrySlashes) {
            if (n > entrySlashes || !line.startsWith(QLatin1Char('/')) || !line.endsWith(QLatin1Char('/')))
                return std::nullopt;
            matchable[line].at.push_back(qsizetype(lines.size()));
        }
        lines.push_back(line);
    }
    removed.assign(lines.size(), false);

    std::vector<QString> added;
    added.reserve(size_t(rowCount));
    for (qint32 i = 0; i < rowCount; ++i) {
        const StockpileRegistration::Tick& tick = form[i];
        QString entry = QLatin1Char('/') + tick.name + QLatin1Char('/');
        const auto found = matchable.find(QStringView(entry));
        const bool listed = found != matchable.end() && found->first < found->at.size();
        if (tick.checked) {
            if (!listed) {
                added.push_back(std::move(entry));
                const QStringView line(added.back());
                matchable[line].at.push_back(qsizetype(lines.size()));
                lines.push_back(line);
                removed.push_back(false);
            }
        } else if (listed) {
            removed[size_t(found->at[found->first++])] = true;
        }
    }

    QString list;
    list.reserve(checkedList.size() + qsizetype(added.size()) * 48);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (removed[i])
            continue;
        list += lines[i];
        list += kLineEnd;
    }
    return list;
}

} // namespace

std::optional<QString> StockpileRegistration::merge(const QString& checkedList, const QVector<Tick>& form,
                                                    qint32 rowCount) {
    if (rowCount < 0 || form.size() < rowCount)
        return std::nullopt;
    if (auto merged = mergeByLines(checkedList, form, rowCount))
        return merged;
    return mergeByText(checkedList, form, rowCount);
}

void StockpileRegistration::save(const AppFolder& folder, const QString& checkedList) {
    FileError::about(FileError::Subject::Selection, [&] {
        AtomicFile::write(folder.path(QStringLiteral("\\Data\\Checked.txt")),
                          AnsiCodec::encodePreserving(checkedList));
    });
}
