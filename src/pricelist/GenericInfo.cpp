/*
 * Reads the ministry's generic companion list into a hash keyed by each row's code key, and looks
 * entries up and words their status for records. read checks every row before keeping it and
 * gathers the faults of all rows, so one error reports many bad rows at once. Only the code and
 * status columns are marked required; the other three cells are stored as given. entry turns a bad
 * or unknown code into a shared empty entry rather than failing.
 */
#include "pricelist/GenericInfo.h"

#include "pricelist/ListTable.h"
#include "pricelist/PriceList.h"
#include "pricelist/PriceListError.h"
#include "pricelist/TextInterner.h"

#include <QStringList>

GenericInfo GenericInfo::read(const QString& path) {
    // These values index the columns vector below, so both must stay in the same order.
    enum { Code, Status, Listed, BonusExcluded, CutoffCounted };
    const QVector<ListTable::Column> columns = {
        {QStringLiteral("薬価基準収載医薬品コード"), {}, true},
        {QStringLiteral("各先発医薬品の後発医薬品の有無に関する情報"), {}, true},
        {QStringLiteral("収載年月日"), {}, false},
        {QStringLiteral("診療報酬における加算等の算定対象から除外する品目"), {}, false},
        {QStringLiteral("カットオフ値の計算に含める品目"), {}, false},
    };
    const ListTable table(path, columns);
    GenericInfo info;
    info.m_entries.reserve(table.rows().size());
    // Every cell kept in an entry goes through this one interner.
    TextInterner shared;
    QStringList faults;
    for (const ListTable::Row& row : table.rows()) {
        const QString code = PriceList::normalizedCode(table.value(row, Code));
        // A malformed code is recorded and its row skipped; reading goes on so later rows are
        // still checked.
        if (!PriceList::isCode(code)) {
            faults.append(
                PriceListError(
                    table.where(row), row.number, columns[Code].name,
                    QStringLiteral("コード「%1」は 12 桁の薬価基準収載医薬品コードではありません").arg(code))
                    .message());
            continue;
        }
        const quint64 key = PriceList::codeKey(code);
        const auto entry = info.m_entries.constFind(key);
        // The first row with a code wins; a later duplicate is dropped, and its message names the
        // earlier row from Entry::row.
        if (entry != info.m_entries.cend()) {
            faults.append(
                PriceListError(
                    table.where(row), row.number, columns[Code].name,
                    QStringLiteral("コード %1 が重複しています（%2 行目と同じ）").arg(code).arg(entry->row))
                    .message());
            continue;
        }
        info.m_entries.insert(key, Entry{shared(table.view(row, Status)), shared(table.view(row, Listed)),
                                         shared(table.view(row, BonusExcluded)),
                                         shared(table.view(row, CutoffCounted)), row.number});
    }
    // Any fault discards the whole table, and only the first 20 messages are joined one per line:
    // 35 bad rows give a 20-line error.
    if (!faults.isEmpty())
        throw PriceListError(faults.mid(0, 20).join(QLatin1Char('\n')));
    return info;
}

const GenericInfo::Entry& GenericInfo::entry(const QString& code) const {
    // A function-local static, so the reference returned for a missing code stays valid; all its
    // texts are empty and row is 0.
    static const Entry none;
    if (!PriceList::isCode(code))
        return none;
    const auto found = m_entries.constFind(PriceList::codeKey(code));
    return found == m_entries.cend() ? none : *found;
}

QString GenericInfo::statusText(const QString& status) {
    if (status == QLatin1String("1"))
        return QStringLiteral("後発品がない先発品");
    if (status == QLatin1String("2"))
        return QStringLiteral("後発品がある先発品");
    if (status == QLatin1String("3"))
        return QStringLiteral("後発品");
    if (status == QStringLiteral("★"))
        return QStringLiteral("先発品と同額以上の後発品");
    if (status == QStringLiteral("☆"))
        return QStringLiteral("後発品と同額以下の先発品");
    // Any other value, including an empty one, comes back unchanged.
    return status;
}
