/*
 * Turns the checked price list into tab-separated database lines and one document line per
 * ingredient group. map() first puts the items in code order. It then gives each distinct 成分名 one
 * Naming and each category-and-molecule pair one Group, names every group and settles every item's
 * brand text. Only after that does it walk the items in code order, filling one reused LineBuilder
 * per record and adding a document line the first time a group is met. OrderedItems, Grouping and
 * the brand list are all indexed by the same code-order position i, so they must come from the
 * same items.
 */
#include "pricelist/RecordMapper.h"

#include "pricelist/CategoryTable.h"
#include "pricelist/DrugNaming.h"
#include "pricelist/GenericInfo.h"
#include "pricelist/PriceList.h"
#include "reading/NameReader.h"
#include "store/DatabaseWriter.h"
#include "store/ExpiryDate.h"
#include "store/Record.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

constexpr int kColumns = DatabaseWriter::kColumns;
// Width of a document line; documentLine sets only a few of these cells and the rest join as empty
// fields.
constexpr int kDocumentColumns = 25;

// Columns carried for whoever reads the plain download; the screens do not show them.
enum Carried {
    // Indices into the database line, interleaved with Record's columns: putRecord and titleLine
    // write both sets by index, so two names with one index would write one column twice.
    Serial = 1,
    Code = 2,
    Kind = 12,
    BrandKana = 14,
    Originator = 17,
    BonusExcluded = 20,
    CutoffCounted = 22,
    IngredientCode = 26,
    FormLetter = 30,
    Pharmacopoeia = 31,
    Narcotic = 32,
    OriginatorWithGenerics = 33,
    Note = 34,
    GenericStatus = 35,
};

// "20250521" -> "2025.05 収載"
QString listingText(const QString& yyyymmdd) {
    // Anything but exactly eight digits gives empty text, which putApproval then leaves out.
    if (yyyymmdd.size() != 8)
        return QString();
    for (const QChar c : yyyymmdd)
        if (!c.isDigit())
            return QString();
    return yyyymmdd.left(4) + QLatin1Char('.') + yyyymmdd.mid(4, 2) + QStringLiteral(" 収載");
}

// codes are unique (checked when read), so any sort gives the one order
QVector<int> codeOrder(const QVector<PriceItem>& items) {
    QVector<int> order(items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // codes of one length compare as their numbers: digits come before letters in both
    const bool allCodes = std::all_of(items.begin(), items.end(),
                                      [](const PriceItem& it) { return PriceList::isCode(it.code); });
    // Keys are worked out once per item, so the sort compares integers rather than strings on
    // every step.
    if (allCodes) {
        std::vector<quint64> codeKeys(static_cast<std::size_t>(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            codeKeys[static_cast<std::size_t>(i)] = PriceList::codeKey(items[i].code);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return codeKeys[static_cast<std::size_t>(a)] < codeKeys[static_cast<std::size_t>(b)];
        });
    } else {
        // A list with any code outside the 12-character shape falls back to QString's comparison,
        // code unit by code unit.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return items[a].code < items[b].code; });
    }
    return order;
}

// The price list's items in code order.
class OrderedItems {
public:
    // Keeps only a reference to items, so the vector must outlive this object. operator[] maps a
    // position in code order to the item there: with order {2, 0, 1}, item[0] is the list's third
    // item.
    explicit OrderedItems(const QVector<PriceItem>& items) : m_items(items), m_order(codeOrder(items)) {}
    const PriceItem& operator[](qsizetype i) const { return m_items[m_order[i]]; }
    qsizetype size() const { return m_items.size(); }

private:
    const QVector<PriceItem>& m_items;
    QVector<int> m_order;
};

// per distinct 成分名: its molecule, older name and reading, worked out once
struct Naming {
    QString molecule;
    QString oldName;
    QString kana;
};

// a group is a category and a molecule; it shows the name its originator uses
struct Group {
    QString name;
    QString kana;
    QHash<QString, int> originatorNames;
    QHash<QString, int> otherOriginatorNames; // 準先発品
    QHash<QString, int> names;
};

// Every item's naming and group, by its place in code order.
struct Grouping {
    std::vector<Naming> namings;
    std::vector<Group> groups;
    // For position i in code order, naming[i] indexes namings and group[i] indexes groups.
    QVector<int> naming;
    QVector<int> group;

    const Naming& namingAt(qsizetype i) const { return namings[static_cast<std::size_t>(naming[i])]; }
    const Group& groupAt(qsizetype i) const { return groups[static_cast<std::size_t>(group[i])]; }
};

// One pass in code order. A 成分名 seen before reuses its Naming, so moleculeOf, oldGenericName and
// the reading run once per distinct 成分名. The group key is the code's first three characters, a
// slash and the molecule: category 114 with molecule M gives "114/M". Groups are numbered in the
// order they are first met, so a lower group number always holds a lower first code.
Grouping groupItems(const OrderedItems& item, const NameReader& reader) {
    Grouping out;
    QHash<QString, int> namingOf;
    QHash<QString, int> groupOf;
    out.naming.resize(item.size());
    out.group.resize(item.size());
    for (qsizetype i = 0; i < item.size(); ++i) {
        const PriceItem& it = item[i];
        auto known = namingOf.constFind(it.ingredient);
        if (known == namingOf.constEnd()) {
            out.namings.push_back(Naming{DrugNaming::moleculeOf(it.ingredient),
                                         DrugNaming::oldGenericName(it.ingredient),
                                         reader.reading(it.ingredient)});
            known = namingOf.insert(it.ingredient, static_cast<int>(out.namings.size() - 1));
        }
        out.naming[i] = *known;
        const QString key =
            it.code.left(3) + QLatin1Char('/') + out.namings[static_cast<std::size_t>(*known)].molecule;
        auto g = groupOf.constFind(key);
        if (g == groupOf.constEnd()) {
            out.groups.emplace_back();
            g = groupOf.insert(key, static_cast<int>(out.groups.size() - 1));
        }
        out.group[i] = *g;
        Group& members = out.groups[static_cast<std::size_t>(*g)];
        // Every 成分名 is counted in names; 先発品 and 準先発品 items are counted again in their own tables,
        // which nameGroups prefers.
        ++members.names[it.ingredient];
        if (it.originator == QStringLiteral("先発品"))
            ++members.originatorNames[it.ingredient];
        else if (it.originator == QStringLiteral("準先発品"))
            ++members.otherOriginatorNames[it.ingredient];
    }
    return out;
}

// the most frequent name, then the shorter, then the first in code point order: the same
// whatever order the list comes in
QString mostFrequent(const QHash<QString, int>& counts) {
    // Empty counts give an empty name. Ties are broken on length, then on code points, so the
    // hash's iteration order cannot change the result: {"AB": 2, "C": 2, "D": 1} gives "C", and
    // {"B": 2, "A": 2} gives "A".
    QString best;
    int bestCount = 0;
    for (auto c = counts.cbegin(); c != counts.cend(); ++c) {
        const bool better = c.value() > bestCount ||
                            (c.value() == bestCount && (c.key().size() < best.size() ||
                                                        (c.key().size() == best.size() && c.key() < best)));
        if (better) {
            best = c.key();
            bestCount = c.value();
        }
    }
    return best;
}

void nameGroups(std::vector<Group>& groups, const NameReader& reader) {
    for (Group& g : groups) {
        // The first non-empty table wins. A group with one 先発品 and ten generics under another 成分名
        // takes the 先発品's name, although the other name is counted more often.
        g.name = mostFrequent(!g.originatorNames.isEmpty()        ? g.originatorNames
                              : !g.otherOriginatorNames.isEmpty() ? g.otherOriginatorNames
                                                                  : g.names);
        g.kana = reader.reading(g.name);
    }
}

// a brand the list repeats within one group takes its own strength, then its maker, then its
// code: each from the preparation alone, so the name stays from one edition to the next
QString brandAtLevel(const PriceItem& it, int level) {
    // Level 0 is the brand as listed and level 1 is DrugNaming::distinctBrand with the strength.
    // Level 2 adds the maker in full-width parentheses, or the code when the maker is empty. Any
    // higher level adds the code.
    if (level == 0)
        return it.brand;
    QString name = DrugNaming::distinctBrand(it.brand, it.strength);
    // the code is unique in the list: the last resort
    if (level == 2 && !it.maker.isEmpty())
        name += QStringLiteral("（%1）").arg(it.maker);
    else if (level >= 2)
        name += QStringLiteral("（%1）").arg(it.code);
    return name;
}

// An item's level rises only while its text collides with another item at the same level. The
// group number is prefixed, so equal brands in different groups never collide. Two items of group
// 5, both listed as "X", meet at level 0 as "5/X" and both move to level 1; they stay there if
// their strengths tell them apart. An item still colliding at level 2 ends at level 3, which adds
// the unique code, so no further pass is needed.
QVector<QString> distinctBrands(const OrderedItems& item, const QVector<int>& group) {
    QVector<int> levels(item.size(), 0);
    QVector<QString> brands(item.size());
    for (int level = 0; level < 3; ++level) {
        QHash<QString, int> uses;
        for (qsizetype i = 0; i < item.size(); ++i)
            if (levels[i] == level) {
                brands[i] = QString::number(group[i]) + QLatin1Char('/') + brandAtLevel(item[i], level);
                ++uses[brands[i]];
            }
        for (qsizetype i = 0; i < item.size(); ++i)
            if (levels[i] == level && uses.value(brands[i]) > 1)
                levels[i] = level + 1;
    }
    // The final texts drop the group prefix, which served only for the comparison.
    for (qsizetype i = 0; i < item.size(); ++i)
        brands[i] = brandAtLevel(item[i], levels[i]);
    return brands;
}

// Category names by the category's number, worked out once per category.
class CategoryNames {
public:
    explicit CategoryNames(const CategoryTable& categories) : m_categories(categories) {}

    // A numeric text keys by its number. Any other text gets a negative key from m_others: the
    // first such text gets -1 and the second -2, apart from the non-negative category numbers.
    // CategoryTable::name is then asked once per key.
    const QString& of(const QString& category) {
        bool numeric = false;
        int number = category.toInt(&numeric);
        if (!numeric) // not from a checked list: any other category text gets a number of its own
            number = -1 - *m_others.insert(category, m_others.value(category, int(m_others.size())));
        auto name = m_names.constFind(number);
        if (name == m_names.cend())
            name = m_names.insert(number, m_categories.name(category));
        return *name;
    }

private:
    const CategoryTable& m_categories;
    QHash<int, QString> m_names;
    QHash<QString, int> m_others;
};

// One database line, built in a buffer kept across the records (this runs once per preparation).
class LineBuilder {
public:
    LineBuilder() { m_line.reserve(1024); }

    void start() {
        // Resizing to zero keeps the reserved capacity for the next record.
        m_line.resize(0);
        m_column = 0;
    }
    // Pads with tabs from the current column up to at, then appends. It never moves back, so
    // columns must be put in rising order; a second put to the current column appends to its text.
    // The line ends after the last column put, with no trailing tabs.
    void put(int at, QStringView value) {
        for (; m_column < at; ++m_column)
            m_line += QLatin1Char('\t');
        m_line += value;
    }
    // Words within the current column, separated by spaces.
    void startWords() { m_wordsFrom = m_line.size(); }
    void word(QStringView text) {
        // The first word of a column gets no leading space.
        if (m_line.size() > m_wordsFrom)
            m_line += QLatin1Char(' ');
        m_line += text;
    }
    void append(QStringView text) { m_line += text; }
    // Stored at its own size.
    QString take() const { return QString(m_line.constData(), m_line.size()); }

private:
    QString m_line;
    int m_column = 0;
    qsizetype m_wordsFrom = 0;
};

// approval: 局, 麻, the listing month and the transitional expiry, as words with spaces
void putApproval(LineBuilder& line, const PriceItem& it, const QString& listed) {
    // The empty put only moves the line to the approval column, so that startWords marks where its
    // words begin.
    line.put(Record::ApprovalInfo, QStringView());
    line.startWords();
    if (it.pharmacopoeia)
        line.word(u"局");
    if (it.narcotic)
        line.word(u"麻");
    if (!listed.isEmpty())
        line.word(listed);
    if (!it.expiry.isEmpty()) {
        // The trailing space joins 経過措置 to the expiry text appended right after it, so the two
        // form one word.
        line.word(u"経過措置 ");
        line.append(it.expiry);
    }
}

// "20250521" -> "2025.05 収載", worked out once per (shared) text of a listing date.
class ListingTexts {
public:
    const QString& of(const QString& yyyymmdd) {
        // Keyed by the address of the date text's characters, not by its value. Items that share
        // one QString hit one entry, while equal texts held in separate strings each get an entry
        // with the same result.
        auto listing = m_texts.constFind(yyyymmdd.constData());
        if (listing == m_texts.cend())
            listing = m_texts.insert(yyyymmdd.constData(), listingText(yyyymmdd));
        return *listing;
    }

private:
    QHash<const void*, QString> m_texts;
};

// What one record is made of beyond the price list's item.
struct RecordParts {
    qsizetype serial = 0;
    QString category;
    QString categoryName;
    DrugNaming::Form form;
    bool expired = false;
    QString brand;
    QString brandKana;
    QString listed;
};

void putRecord(LineBuilder& line, const PriceItem& it, const RecordParts& r, const GenericInfo::Entry& info,
               const Naming& names, const Group& shown) {
    // Columns must be put in rising index order, as LineBuilder::put requires. Columns that
    // titleLine names but this leaves out, such as Record::Step and the daily prices, stay empty.
    line.start();
    // Expired records are flagged "0", all others "1".
    line.put(Record::RecordFlag, r.expired ? u"0" : u"1");
    line.put(Serial, QString::number(r.serial));
    line.put(Code, it.code);
    line.put(Record::CategoryNo, r.category);
    line.put(Record::CategoryName, r.categoryName);
    line.put(Record::GenericNameKana, shown.kana);
    line.put(Record::GenericName, shown.name);
    line.put(Record::DosageForm, r.form.dosageForm);
    line.put(Record::FormulationTrait, r.form.trait);
    line.put(Record::Content, DrugNaming::contentOf(it.strength));
    line.put(Kind, it.kind);
    line.put(Record::BrandName, r.brand);
    line.put(BrandKana, r.brandKana);
    line.put(Record::CompanyName, it.maker);
    line.put(Record::MarketingCompany, it.maker);
    line.put(Originator, it.originator);
    line.put(Record::UnitPrice, it.price);
    line.put(BonusExcluded, info.bonusExcluded);
    line.put(CutoffCounted, info.cutoffCounted);
    line.put(Record::GenericMark, it.genericMark);
    line.put(Record::Strength, it.strength);
    putApproval(line, it, r.listed);
    // IngredientCode takes the code's first seven characters, and FormLetter takes its eighth.
    line.put(IngredientCode, QStringView(it.code).left(7));
    line.put(Record::OldGenericName, names.oldName);
    line.put(Record::NewGenericNameKana, names.kana);
    line.put(Record::NewGenericName, it.ingredient);
    line.put(FormLetter, QStringView(it.code).mid(7, 1));
    line.put(Pharmacopoeia, it.pharmacopoeia ? u"局" : u"");
    line.put(Narcotic, it.narcotic ? u"麻" : u"");
    line.put(OriginatorWithGenerics, it.originatorWithGenerics ? u"○" : u"");
    line.put(Note, it.note);
    line.put(GenericStatus, GenericInfo::statusText(info.status));
    // The brand's reading fills both the kana column and the sort key.
    line.put(Record::BrandSortKey, r.brandKana);
}

// Flagged "0": past its transitional expiry on the edition date.
bool isExpired(const PriceItem& it, const QDate& edition) {
    // An unreadable expiry or an invalid edition date never flags a record. The expiry day itself
    // still counts as current, since only a later edition date is past it.
    const QDate expiry = ExpiryDate::parse(it.expiry);
    return expiry.isValid() && edition.isValid() && edition > expiry;
}

QString documentLine(int number, const QString& categoryName, const QString& category, const Group& shown) {
    // Cells left unset join as empty fields: the line always has kDocumentColumns fields.
    QStringList d(kDocumentColumns);
    d[0] = QString::number(number);
    d[3] = categoryName;
    d[Record::DocGenericName] = shown.name;
    d[5] = shown.name;
    d[Record::DocCategoryNo] = category;
    return d.join(QLatin1Char('\t'));
}

} // namespace

// One title per column, joined by tabs; an index not named here is an empty field. The indices
// match putRecord's, so each title heads its value.
QString RecordMapper::titleLine() {
    QStringList t(kColumns);
    t[Record::RecordFlag] = QStringLiteral("区分");
    t[Serial] = QStringLiteral("番号");
    t[Code] = QStringLiteral("コード");
    t[Record::CategoryNo] = QStringLiteral("薬効群");
    t[Record::CategoryName] = QStringLiteral("薬効分類");
    t[Record::GenericNameKana] = QStringLiteral("一般名カナ");
    t[Record::GenericName] = QStringLiteral("有効成分");
    t[Record::DosageForm] = QStringLiteral("剤形");
    t[Record::FormulationTrait] = QStringLiteral("製剤特性");
    t[Record::Content] = QStringLiteral("含量");
    t[Record::Step] = QStringLiteral("ステップ");
    t[Record::Standard] = QStringLiteral("標準");
    t[Kind] = QStringLiteral("種別");
    t[Record::BrandName] = QStringLiteral("販売名");
    t[BrandKana] = QStringLiteral("販売名カナ");
    t[Record::CompanyName] = QStringLiteral("会社名");
    t[Record::MarketingCompany] = QStringLiteral("製造販売");
    t[Originator] = QStringLiteral("先発");
    t[Record::UnitPrice] = QStringLiteral("現行薬価");
    t[Record::DailyPriceMin] = QStringLiteral("１日薬価（最小）");
    t[BonusExcluded] = QStringLiteral("加算対象除外");
    t[Record::DailyPriceMax] = QStringLiteral("１日薬価（最大）");
    t[CutoffCounted] = QStringLiteral("カットオフ");
    t[Record::GenericMark] = QStringLiteral("後発品");
    t[Record::Strength] = QStringLiteral("規格");
    t[Record::ApprovalInfo] = QStringLiteral("公示 承認");
    t[IngredientCode] = QStringLiteral("成分コード");
    t[Record::OldGenericName] = QStringLiteral("旧一般名");
    t[Record::NewGenericNameKana] = QStringLiteral("新一般名カナ");
    t[Record::NewGenericName] = QStringLiteral("新一般名");
    t[FormLetter] = QStringLiteral("剤形記号");
    t[Pharmacopoeia] = QStringLiteral("局");
    t[Narcotic] = QStringLiteral("麻");
    t[OriginatorWithGenerics] = QStringLiteral("後発品あり");
    t[Note] = QStringLiteral("備考");
    t[GenericStatus] = QStringLiteral("後発医薬品情報");
    t[Record::BrandSortKey] = QStringLiteral("販売名ソート");
    return t.join(QLatin1Char('\t'));
}

RecordMapper::Output RecordMapper::map(const QVector<PriceItem>& items, const GenericInfo& genericInfo,
                                       const CategoryTable& categories, const NameReader& reader,
                                       const QDate& edition) {
    // Order matters: groups need every item's naming, group names need every group's counts, and
    // brand texts need the group numbers. All of this is finished before any line is written.
    const OrderedItems item(items);
    Grouping grouping = groupItems(item, reader);
    nameGroups(grouping.groups, reader);
    const QVector<QString> brands = distinctBrands(item, grouping.group);

    Output out;
    // One line per item, plus the title line.
    out.databaseLines.reserve(items.size() + 1);
    out.databaseLines.append(titleLine());
    LineBuilder line;
    CategoryNames categoryNames(categories);
    ListingTexts listings;
    QSet<int> groupSeen;
    for (qsizetype i = 0; i < item.size(); ++i) {
        const PriceItem& it = item[i];
        const GenericInfo::Entry& info = genericInfo.entry(it.code);
        RecordParts parts;
        // Serials start at 1 and follow code order.
        parts.serial = i + 1;
        parts.category = it.code.left(3);
        parts.categoryName = categoryNames.of(parts.category);
        parts.form = DrugNaming::formOf(it.brand, it.strength, it.code, it.kind, it.ingredient);
        parts.expired = isExpired(it, edition);
        parts.brand = brands[i];
        // The reading is taken from the final brand text, including any strength, maker or code
        // suffix.
        parts.brandKana = reader.reading(brands[i]);
        parts.listed = listings.of(info.listedDate);
        const Group& shown = grouping.groupAt(i);
        putRecord(line, it, parts, info, grouping.namingAt(i), shown);
        out.databaseLines.append(line.take());
        ++out.records;
        if (parts.expired)
            ++out.expired;

        // A group's document line is written at its first record in code order. Group numbers are
        // handed out in that same order, so the document lines are numbered 1, 2, 3 as groupSeen
        // grows.
        if (!groupSeen.contains(grouping.group[i])) {
            groupSeen.insert(grouping.group[i]);
            out.documentLines.append(
                documentLine(int(groupSeen.size()), parts.categoryName, parts.category, shown));
        }
    }
    return out;
}
