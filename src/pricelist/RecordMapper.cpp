#include "pricelist/RecordMapper.h"

#include "pricelist/CategoryTable.h"
#include "pricelist/DrugNaming.h"
#include "pricelist/GenericInfo.h"
#include "reading/NameReader.h"
#include "store/Record.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

constexpr int kColumns = 37;
constexpr int kDocumentColumns = 25;

// Columns carried for whoever reads the plain download; the screens do not show them.
enum Carried {
    Serial = 1,
    Code = 2,
    Kind = 12,
    BrandKana = 14,
    Originator = 17,
    IngredientCode = 26,
    FormLetter = 30,
    Pharmacopoeia = 31,
    Narcotic = 32,
    OriginatorWithGenerics = 33,
    Note = 34,
    GenericStatus = 35,
};

class Readings {
public:
    explicit Readings(const NameReader& reader) : m_reader(reader) {}
    QString operator()(const QString& name) {
        auto found = m_cache.constFind(name);
        if (found != m_cache.constEnd())
            return *found;
        return *m_cache.insert(name, m_reader.reading(name));
    }

private:
    const NameReader& m_reader;
    QHash<QString, QString> m_cache;
};

QString listingText(const QString& yyyymmdd) {
    const QDate d = QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy.MM")) + QStringLiteral(" 収載") : QString();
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
    t[Record::DailyPriceMax] = QStringLiteral("１日薬価（最大）");
    t[Record::GenericMark] = QStringLiteral("後発品");
    t[Record::Specification] = QStringLiteral("規格");
    t[Record::ApprovalInfo] = QStringLiteral("公示 承認");
    t[IngredientCode] = QStringLiteral("成分コード");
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

RecordMapper::Output RecordMapper::map(QVector<PriceItem> items, const GenericInfo& genericInfo,
                                       const CategoryTable& categories, const NameReader& reader,
                                       const QDate& edition) {
    std::stable_sort(items.begin(), items.end(),
                     [](const PriceItem& a, const PriceItem& b) { return a.code < b.code; });

    QVector<QString> oldNames(items.size());
    QHash<QString, int> uses;
    for (qsizetype i = 0; i < items.size(); ++i) {
        oldNames[i] = DrugNaming::oldGenericName(items[i].ingredient);
        ++uses[items[i].code.left(3) + QLatin1Char('/') + oldNames[i] + QLatin1Char('/') + items[i].brand];
    }
    QVector<QString> brands(items.size());
    QSet<QString> taken;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PriceItem& it = items[i];
        const QString group = it.code.left(3) + QLatin1Char('/') + oldNames[i] + QLatin1Char('/');
        QString name = it.brand;
        if (uses.value(group + it.brand) > 1) {
            const QStringList candidates = {
                it.brand + DrugNaming::contentOf(it.specification).remove(QLatin1Char('"')),
                it.brand + it.specification,
                it.brand + it.specification + QStringLiteral("（%1）").arg(it.maker),
            };
            name.clear();
            for (const QString& c : candidates)
                if (!taken.contains(group + c)) {
                    name = c;
                    break;
                }
            for (int n = 2; name.isEmpty(); ++n) {
                const QString c = it.brand + it.specification + QStringLiteral("（%1）").arg(n);
                if (!taken.contains(group + c))
                    name = c;
            }
        }
        taken.insert(group + name);
        brands[i] = name;
    }

    Readings read(reader);
    Output out;
    out.databaseLines.reserve(items.size() + 1);
    out.databaseLines.append(titleLine());
    QSet<QString> groups;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const PriceItem& it = items[i];
        const QString category = it.code.left(3);
        const DrugNaming::Form form = DrugNaming::formOf(it.brand, it.specification, it.code, it.kind);
        const GenericInfo::Entry info = genericInfo.entry(it.code);
        const QDate expiry = DrugNaming::expiryDate(it.expiry);
        const bool expired = expiry.isValid() && edition.isValid() && edition > expiry;

        QStringList approval;
        if (it.pharmacopoeia)
            approval.append(QStringLiteral("局"));
        if (it.narcotic)
            approval.append(QStringLiteral("麻"));
        const QString listed = listingText(info.listedDate);
        if (!listed.isEmpty())
            approval.append(listed);
        if (!it.expiry.isEmpty())
            approval.append(QStringLiteral("経過措置 ") + it.expiry);

        QStringList c(kColumns);
        c[Record::RecordFlag] = expired ? QStringLiteral("0") : QStringLiteral("1");
        c[Serial] = QString::number(i + 1);
        c[Code] = it.code;
        c[Record::CategoryNo] = category;
        c[Record::CategoryName] = categories.name(category);
        c[Record::GenericNameKana] = read(oldNames[i]);
        c[Record::GenericName] = oldNames[i];
        c[Record::DosageForm] = form.dosageForm;
        c[Record::FormulationTrait] = form.trait;
        c[Record::Content] = DrugNaming::contentOf(it.specification);
        c[Kind] = it.kind;
        c[Record::BrandName] = brands[i];
        c[BrandKana] = read(brands[i]);
        c[Record::CompanyName] = it.maker;
        c[Record::MarketingCompany] = it.maker;
        c[Originator] = it.originator;
        c[Record::UnitPrice] = it.price;
        c[Record::GenericMark] = it.genericMark;
        c[Record::Specification] = it.specification;
        c[Record::ApprovalInfo] = approval.join(QLatin1Char(' '));
        c[IngredientCode] = it.code.left(7);
        c[Record::NewGenericNameKana] = read(it.ingredient);
        c[Record::NewGenericName] = it.ingredient;
        c[FormLetter] = it.code.mid(7, 1);
        c[Pharmacopoeia] = it.pharmacopoeia ? QStringLiteral("局") : QString();
        c[Narcotic] = it.narcotic ? QStringLiteral("麻") : QString();
        c[OriginatorWithGenerics] = it.originatorWithGenerics ? QStringLiteral("○") : QString();
        c[Note] = it.note;
        c[GenericStatus] = GenericInfo::statusText(info.status);
        c[Record::BrandSortKey] = c[BrandKana];
        out.databaseLines.append(c.join(QLatin1Char('\t')));
        ++out.records;
        if (expired)
            ++out.expired;

        const QString groupKey = category + QLatin1Char('/') + oldNames[i];
        if (!groups.contains(groupKey)) {
            groups.insert(groupKey);
            QStringList d(kDocumentColumns);
            d[0] = QString::number(groups.size());
            d[3] = categories.name(category);
            d[Record::DocGenericName] = oldNames[i];
            d[5] = it.ingredient;
            d[Record::DocCategoryNo] = category;
            out.documentLines.append(d.join(QLatin1Char('\t')));
        }
    }
    return out;
}
