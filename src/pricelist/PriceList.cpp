/*
 * Reads the price-list files into PriceItems. Each file becomes a ListTable over the column list,
 * and each data row is converted cell by cell, with codes and prices normalized. Row faults are
 * gathered across all files and thrown together at the end, so a single run reports many of them.
 * A file without a usable header throws at once from ListTable instead. Duplicate codes are found
 * through a base-36 key of each valid code.
 */
#include "pricelist/PriceList.h"

#include "pricelist/ListTable.h"
#include "pricelist/PriceListError.h"
#include "pricelist/TextInterner.h"

#include <QFileInfo>
#include <QHash>

namespace {

// The order must follow columns(): each value is an index into that list and into the table's
// column maps.
enum Col {
    Kind,
    Code,
    Ingredient,
    Strength,
    Pharmacopoeia,
    Narcotic,
    // No item field reads this column. It is listed so that the run of unnamed mark columns
    // between 規格 and 品名 has its full length of three when placed by position.
    MakerAppended,
    Brand,
    Maker,
    Generic,
    Originator,
    OriginatorWithGenerics,
    Price,
    Expiry,
    Note,
};

// Built once and then shared. Each entry gives name, aliases, required and marks. Only code,
// ingredient, strength, brand and price are required.
const QVector<ListTable::Column>& columns() {
    static const QVector<ListTable::Column> c = {
        {QStringLiteral("区分"), {}, false},
        {QStringLiteral("薬価基準収載医薬品コード"), {}, true},
        {QStringLiteral("成分名"), {}, true},
        {QStringLiteral("規格"), {}, true},
        // the published workbooks leave the headers of these three empty
        {QStringLiteral("日本薬局方"), {QStringLiteral("局")}, false, {QStringLiteral("局")}},
        {QStringLiteral("麻薬"), {QStringLiteral("麻")}, false, {QStringLiteral("麻")}},
        {QStringLiteral("業者名追記"), {}, false, {QStringLiteral("※")}},
        {QStringLiteral("品名"), {}, true},
        {QStringLiteral("メーカー名"), {}, false},
        {QStringLiteral("診療報酬において加算等の算定対象となる後発医薬品"),
         {QStringLiteral("後発医薬品")},
         false},
        {QStringLiteral("先発医薬品"), {}, false},
        {QStringLiteral("同一剤形・規格の後発医薬品がある先発医薬品"), {}, false},
        {QStringLiteral("薬価"), {}, true},
        {QStringLiteral("経過措置による使用期限"), {}, false},
        {QStringLiteral("備考"), {}, false},
    };
    return c;
}

// Where a workbook has no 区分 column, its route of administration is in the sheet or file name.
QString kindFromName(const QString& name) {
    static const QList<QPair<QString, QString>> words = {
        {QStringLiteral("内用"), QStringLiteral("内用薬")},
        {QStringLiteral("注射"), QStringLiteral("注射薬")},
        {QStringLiteral("外用"), QStringLiteral("外用薬")},
        {QStringLiteral("歯科"), QStringLiteral("歯科用薬剤")},
    };
    // The first word found in list order wins. An empty name, such as a CSV's sheet name, gives an
    // empty kind.
    for (const auto& [word, kind] : words)
        if (name.contains(word))
            return kind;
    return QString();
}

// The error message lists at most this many faults and gives a count of the rest.
constexpr int kMaxReported = 20;

} // namespace

// Plain ASCII codes without lowercase letters are returned as they are. Otherwise full-width forms
// U+FF01–U+FF5E are shifted down by 0xFEE0 to ASCII and letters are uppercased: "１２３ａ" becomes
// "123A".
QString PriceList::normalizedCode(const QString& text) {
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) {
            plain = false;
            break;
        }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(static_cast<char16_t>(u - 0xFEE0));
        out += c.toUpper();
    }
    return out;
}

// Expects a normalized code: three digits, followed by nine characters that are digits or
// uppercase letters.
bool PriceList::isCode(const QString& code) {
    if (code.size() != 12)
        return false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = code[i];
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        if (i < 3 ? !digit : !(digit || letter))
            return false;
    }
    return true;
}

// Precondition: isCode(code). Because the length is fixed and each character has one value,
// distinct valid codes give distinct keys: "000000000001" is 1 and "00000000000A" is 10.
quint64 PriceList::codeKey(const QString& code) {
    // twelve base-36 digits: 36^12 < 2^64
    quint64 key = 0;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        key = key * 36 + (u <= u'9' ? u - u'0' : u - u'A' + 10);
    }
    return key;
}

// Returns the number without separators and sets *ok; on failure the result is empty.
QString PriceList::normalizedNumber(const QString& text, bool* ok) {
    // the common case, a plain decimal number, is its own normal form
    bool digits = false, point = false, plain = true;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            plain = false;
            break;
        }
    }
    // Fast path: "123.4" or "12." is returned unchanged. An empty text has no digits, so it falls
    // through and fails.
    if (plain && digits) {
        *ok = true;
        return text;
    }
    // Slow path: full-width characters become ASCII, commas are dropped and the ends are trimmed,
    // so "１,２３４.５" becomes "1234.5".
    QString s;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(static_cast<char16_t>(u - 0xFEE0));
        if (c != QLatin1Char(','))
            s += c;
    }
    s = s.trimmed();
    digits = false;
    point = false;
    // A second point or any other character makes the text invalid, and at least one digit is
    // needed.
    bool valid = !s.isEmpty();
    for (const QChar c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            valid = false;
    }
    *ok = valid && digits;
    return *ok ? s : QString();
}

QVector<PriceItem> PriceList::read(const QStringList& files) {
    QVector<PriceItem> items;
    QStringList faults;
    // Only valid codes are entered. The value is the index of the first item with the code, used
    // to say where a duplicate was first seen.
    QHash<quint64, qsizetype> seen; // code -> the item that has it first
    auto fault = [&](const QString& where, int row, int column, const QString& detail) {
        faults.append(PriceListError(where, row, columns()[column].name, detail).message());
    };
    TextInterner shared; // the columns whose few values repeat down the list
    // ListTable throws for a file without a proper header, and that ends the read before any
    // collected faults are reported.
    for (const QString& file : files) {
        const ListTable table(file, columns());
        items.reserve(items.size() + table.rows().size());
        // Reserves room for items and keys together, so neither reallocates while this file's rows
        // are added.
        seen.reserve(items.size() + table.rows().size());
        for (const ListTable::Row& row : table.rows()) {
            const QString& where = table.where(row);
            const qsizetype index = items.size();
            PriceItem& item = items.emplaceBack(); // reserved above: no earlier item moves
            item.source = where;
            item.row = row.number;
            // When the kind cell is empty, the sheet name is tried, then the file name.
            item.kind = shared(table.view(row, Kind));
            if (item.kind.isEmpty())
                item.kind = kindFromName(table.sheets()[row.sheet]);
            if (item.kind.isEmpty())
                item.kind = kindFromName(QFileInfo(file).fileName());
            // Normalized before isCode, which accepts ASCII uppercase only.
            item.code = normalizedCode(table.value(row, Code));
            item.ingredient = shared(table.view(row, Ingredient));
            item.strength = table.value(row, Strength);
            item.pharmacopoeia = !table.view(row, Pharmacopoeia).isEmpty();
            item.narcotic = !table.view(row, Narcotic).isEmpty();
            item.brand = table.value(row, Brand);
            item.maker = shared(table.view(row, Maker));
            item.genericMark = shared(table.view(row, Generic));
            item.originator = shared(table.view(row, Originator));
            item.originatorWithGenerics = !table.view(row, OriginatorWithGenerics).isEmpty();
            item.expiry = shared(table.view(row, Expiry));
            item.note = shared(table.view(row, Note));

            // Every row goes through every check, so one row may add several faults.
            bool ok = true;
            const QString rawPrice = table.value(row, Price);
            item.price = normalizedNumber(rawPrice, &ok);
            if (!ok)
                fault(where, row.number, Price,
                      QStringLiteral("薬価「%1」が数値ではありません").arg(rawPrice));
            // An invalid code is not checked for duplicates. Only the first holder of a code is
            // recorded, so each later duplicate points back to that first row.
            if (!isCode(item.code)) {
                fault(where, row.number, Code,
                      QStringLiteral("コード「%1」は 12 桁の薬価基準収載医薬品コードではありません")
                          .arg(item.code));
            } else if (const auto first = seen.constFind(codeKey(item.code)); first != seen.constEnd()) {
                fault(where, row.number, Code,
                      QStringLiteral("コード %1 が重複しています（%2 %3 行目と同じ）")
                          .arg(item.code, items.at(*first).source)
                          .arg(items.at(*first).row));
            } else {
                seen.insert(codeKey(item.code), index);
            }
            if (item.ingredient.isEmpty())
                fault(where, row.number, Ingredient, QStringLiteral("成分名が空です"));
            if (item.brand.isEmpty())
                fault(where, row.number, Brand, QStringLiteral("品名が空です"));
        }
    }
    if (!faults.isEmpty()) {
        // Shows the first 20 faults and a count of the others: 25 faults give 20 lines plus one
        // line saying 5 more.
        QStringList shown = faults.mid(0, kMaxReported);
        if (faults.size() > kMaxReported)
            shown.append(QStringLiteral("ほか %1 件").arg(faults.size() - kMaxReported));
        throw PriceListError(shown.join(QLatin1Char('\n')));
    }
    // Files that parse but hold no data rows are an error too.
    if (items.isEmpty())
        throw PriceListError(files.join(QStringLiteral("、")), 0, QString(),
                             QStringLiteral("品目が 1 件もありません"));
    return items;
}
