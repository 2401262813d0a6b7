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
constexpr int kDocumentColumns = 25;

// Columns carried for whoever reads the plain download; the screens do not show them.
enum Carried {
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
    if (yyyymmdd.size() != 8)
        return QString();
    for (const QChar c : yyyymmdd)
        if (!c.isDigit())
            return QString();
    return yyyymmdd.left(4) + QLatin1Char('.') + yyyymmdd.mid(4, 2) + QStringLiteral(" 収載");
}

} // namespace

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
    // codes are unique (checked when read), so any sort gives the one order
    QVector<int> order(items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // codes of one length compare as their numbers: digits come before letters in both
    const bool allCodes = std::all_of(items.begin(), items.end(),
                                      [](const PriceItem& it) { return PriceList::isCode(it.code); });
    if (allCodes) {
        std::vector<quint64> codeKeys(static_cast<std::size_t>(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            codeKeys[static_cast<std::size_t>(i)] = PriceList::codeKey(items[i].code);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return codeKeys[static_cast<std::size_t>(a)] < codeKeys[static_cast<std::size_t>(b)];
        });
    } else {
        std::sort(order.begin(), order.end(), [&](int a, int b) { return items[a].code < items[b].code; });
    }
    const auto item = [&](qsizetype i) -> const PriceItem& { return items[order[i]]; };

    // per distinct 成分名: its molecule, older name and reading, worked out once
    struct Naming {
        QString molecule;
        QString oldName;
        QString kana;
    };
    std::vector<Naming> namings;
    QHash<QString, int> namingOf;
    // a group is a category and a molecule; it shows the name its originator uses
    struct Group {
        QString name;
        QString kana;
        QHash<QString, int> originatorNames;
        QHash<QString, int> otherOriginatorNames; // 準先発品
        QHash<QString, int> names;
    };
    std::vector<Group> groups;
    QHash<QString, int> groupOf;
    QVector<int> naming(items.size());
    QVector<int> group(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PriceItem& it = item(i);
        auto known = namingOf.constFind(it.ingredient);
        if (known == namingOf.constEnd()) {
            namings.push_back(Naming{DrugNaming::moleculeOf(it.ingredient),
                                     DrugNaming::oldGenericName(it.ingredient),
                                     reader.reading(it.ingredient)});
            known = namingOf.insert(it.ingredient, static_cast<int>(namings.size() - 1));
        }
        naming[i] = *known;
        const QString key =
            it.code.left(3) + QLatin1Char('/') + namings[static_cast<std::size_t>(*known)].molecule;
        auto g = groupOf.constFind(key);
        if (g == groupOf.constEnd()) {
            groups.emplace_back();
            g = groupOf.insert(key, static_cast<int>(groups.size() - 1));
        }
        group[i] = *g;
        Group& members = groups[static_cast<std::size_t>(*g)];
        ++members.names[it.ingredient];
        if (it.originator == QStringLiteral("先発品"))
            ++members.originatorNames[it.ingredient];
        else if (it.originator == QStringLiteral("準先発品"))
            ++members.otherOriginatorNames[it.ingredient];
    }
    // the most frequent name, then the shorter, then the first in code point order: the same
    // whatever order the list comes in
    const auto mostFrequent = [](const QHash<QString, int>& counts) {
        QString best;
        int bestCount = 0;
        for (auto c = counts.cbegin(); c != counts.cend(); ++c) {
            const bool better =
                c.value() > bestCount ||
                (c.value() == bestCount &&
                 (c.key().size() < best.size() || (c.key().size() == best.size() && c.key() < best)));
            if (better) {
                best = c.key();
                bestCount = c.value();
            }
        }
        return best;
    };
    for (Group& g : groups) {
        g.name = mostFrequent(!g.originatorNames.isEmpty()        ? g.originatorNames
                              : !g.otherOriginatorNames.isEmpty() ? g.otherOriginatorNames
                                                                  : g.names);
        g.kana = reader.reading(g.name);
    }

    // a brand the list repeats within one group takes its own strength, then its maker, then its
    // code: each from the preparation alone, so the name stays from one edition to the next
    const auto nameAt = [&](qsizetype i, int level) {
        const PriceItem& it = item(i);
        if (level == 0)
            return it.brand;
        QString name = DrugNaming::distinctBrand(it.brand, it.strength);
        // the code is unique in the list: the last resort
        if (level == 2 && !it.maker.isEmpty())
            name += QStringLiteral("（%1）").arg(it.maker);
        else if (level >= 2)
            name += QStringLiteral("（%1）").arg(it.code);
        return name;
    };
    QVector<int> levels(items.size(), 0);
    QVector<QString> brands(items.size());
    for (int level = 0; level < 3; ++level) {
        QHash<QString, int> uses;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (levels[i] == level) {
                brands[i] = QString::number(group[i]) + QLatin1Char('/') + nameAt(i, level);
                ++uses[brands[i]];
            }
        for (qsizetype i = 0; i < items.size(); ++i)
            if (levels[i] == level && uses.value(brands[i]) > 1)
                levels[i] = level + 1;
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        brands[i] = nameAt(i, levels[i]);

    Output out;
    out.databaseLines.reserve(items.size() + 1);
    out.databaseLines.append(titleLine());
    QString scratch;
    scratch.reserve(1024);
    QHash<int, QString> categoryNames; // by the category's number
    QHash<QString, int> otherCategories;
    QHash<const void*, QString> listings; // by the (shared) text of the listing date
    QSet<int> groupSeen;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PriceItem& it = item(i);
        const QString category = it.code.left(3);
        bool numeric = false;
        int categoryNumber = category.toInt(&numeric);
        if (!numeric) // not from a checked list: any other category text gets a number of its own
            categoryNumber = -1 - *otherCategories.insert(
                                      category, otherCategories.value(category, int(otherCategories.size())));
        auto categoryName = categoryNames.constFind(categoryNumber);
        if (categoryName == categoryNames.cend())
            categoryName = categoryNames.insert(categoryNumber, categories.name(category));
        const DrugNaming::Form form =
            DrugNaming::formOf(it.brand, it.strength, it.code, it.kind, it.ingredient);
        const GenericInfo::Entry& info = genericInfo.entry(it.code);
        const QDate expiry = ExpiryDate::parse(it.expiry);
        const bool expired = expiry.isValid() && edition.isValid() && edition > expiry;

        // the line is built in one buffer kept across the loop (this runs once per preparation)
        // and stored at its own size
        QString& line = scratch;
        line.resize(0);
        int column = 0;
        const auto put = [&](int at, QStringView value) {
            for (; column < at; ++column)
                line += QLatin1Char('\t');
            line += value;
        };
        put(Record::RecordFlag, expired ? u"0" : u"1");
        put(Serial, QString::number(i + 1));
        put(Code, it.code);
        put(Record::CategoryNo, category);
        put(Record::CategoryName, *categoryName);
        const Naming& names = namings[static_cast<std::size_t>(naming[i])];
        const Group& shown = groups[static_cast<std::size_t>(group[i])];
        put(Record::GenericNameKana, shown.kana);
        put(Record::GenericName, shown.name);
        put(Record::DosageForm, form.dosageForm);
        put(Record::FormulationTrait, form.trait);
        put(Record::Content, DrugNaming::contentOf(it.strength));
        put(Kind, it.kind);
        put(Record::BrandName, brands[i]);
        const QString brandKana = reader.reading(brands[i]);
        put(BrandKana, brandKana);
        put(Record::CompanyName, it.maker);
        put(Record::MarketingCompany, it.maker);
        put(Originator, it.originator);
        put(Record::UnitPrice, it.price);
        put(BonusExcluded, info.bonusExcluded);
        put(CutoffCounted, info.cutoffCounted);
        put(Record::GenericMark, it.genericMark);
        put(Record::Strength, it.strength);
        // approval: 局, 麻, the listing month and the transitional expiry, as words with spaces
        put(Record::ApprovalInfo, QStringView());
        const qsizetype approvalFrom = line.size();
        const auto word = [&](QStringView text) {
            if (line.size() > approvalFrom)
                line += QLatin1Char(' ');
            line += text;
        };
        if (it.pharmacopoeia)
            word(u"局");
        if (it.narcotic)
            word(u"麻");
        auto listing = listings.constFind(info.listedDate.constData());
        if (listing == listings.cend())
            listing = listings.insert(info.listedDate.constData(), listingText(info.listedDate));
        const QString& listed = *listing;
        if (!listed.isEmpty())
            word(listed);
        if (!it.expiry.isEmpty()) {
            word(u"経過措置 ");
            line += it.expiry;
        }
        put(IngredientCode, QStringView(it.code).left(7));
        put(Record::OldGenericName, names.oldName);
        put(Record::NewGenericNameKana, names.kana);
        put(Record::NewGenericName, it.ingredient);
        put(FormLetter, QStringView(it.code).mid(7, 1));
        put(Pharmacopoeia, it.pharmacopoeia ? u"局" : u"");
        put(Narcotic, it.narcotic ? u"麻" : u"");
        put(OriginatorWithGenerics, it.originatorWithGenerics ? u"○" : u"");
        put(Note, it.note);
        put(GenericStatus, GenericInfo::statusText(info.status));
        put(Record::BrandSortKey, brandKana);
        out.databaseLines.append(QString(line.constData(), line.size()));
        ++out.records;
        if (expired)
            ++out.expired;

        if (!groupSeen.contains(group[i])) {
            groupSeen.insert(group[i]);
            QStringList d(kDocumentColumns);
            d[0] = QString::number(groupSeen.size());
            d[3] = *categoryName;
            d[Record::DocGenericName] = shown.name;
            d[5] = shown.name;
            d[Record::DocCategoryNo] = category;
            out.documentLines.append(d.join(QLatin1Char('\t')));
        }
    }
    return out;
}
