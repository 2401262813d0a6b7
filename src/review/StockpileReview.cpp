/*
 * Builds the four sections of the stockpile review from the current database and the checked list.
 * build picks out the stockpiled records by matching each record's selection entry. Each section
 * function then reads them through a Context, which borrows the records and a per-database
 * ReviewIndex of generics by form and of codes. review wraps build in two caches kept in the
 * DataStore for the database. One holds the previous edition, read again when its file stamp
 * changes. The other holds the built tables, reused while the checked list, the options and that
 * stamp stay the same.
 */
#include "review/StockpileReview.h"

#include "review/ExpiryMark.h"
#include "review/LongListedCharge.h"
#include "selection/EntryHashes.h"
#include "selection/SelectionIndex.h"
#include "store/DataSetLayout.h"
#include "store/DataStore.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"
#include "store/TextLines.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Column indices for Record::text and Record::col. kCode holds the code that links a record to the
// previous edition's entries and fills ReviewIndex::codes.
constexpr int kCode = 2;
constexpr int kOriginator = 17; // 先発品 or 準先発品
constexpr int kLongListed = 33; // ○

QString groupKey(const Record& r) {
    // Category number and generic name are joined by a tab, so records of one ingredient group
    // share a key; the tab keeps the two fields from running together.
    QString key;
    key.reserve(r.categoryNo().size() + r.genericName().size() + 1);
    key += r.categoryNo();
    key += QLatin1Char('\t');
    key += r.genericName();
    return key;
}

// Same ingredient group, dosage form and strength: what a generic must share to replace an originator.
QString formKey(const Record& r) {
    QString key = groupKey(r);
    key += QLatin1Char('\t');
    key += r.dosageForm();
    key += QLatin1Char('\t');
    key += r.strength();
    return key;
}

QString ingredientOf(const Record& r) {
    return r.newGenericName().isEmpty() ? r.genericName().toString() : r.newGenericName().toString();
}

QString signedYen(qint64 cents) {
    // yenText gets only the magnitude here: -250 gives "-2.5".
    return cents < 0 ? QLatin1Char('-') + LongListedCharge::yenText(-cents)
                     : LongListedCharge::yenText(cents);
}

// A generic's record index and its unit price in hundredths of a yen, the price it is sorted by.
struct Generic {
    qsizetype record;
    qint64 cents;
};

// What the review needs of a database whatever is stockpiled, made once per decoded database.
struct ReviewIndex {
    QHash<QString, QVector<Generic>> genericsByForm; // cheapest first
    // The code of every record except index 0, used to find previous-edition entries that are no
    // longer listed.
    QSet<QString> codes;
};

// Borrows the records and the index's tables by reference, so it must not outlive the database and
// index pointers that build holds. stockpiled gives the sections their order, and stockpiledSet
// answers membership.
struct Context {
    const QVector<Record>& records;
    QVector<qsizetype> stockpiled; // record indices, database order
    QSet<qsizetype> stockpiledSet;
    const QHash<QString, QVector<Generic>>& genericsByForm;
    const QSet<QString>& codes;
};

std::shared_ptr<const ReviewIndex> indexOf(DataStore& store,
                                           const std::shared_ptr<const RecordSet>& database) {
    // Computed once per database and kept by the store under this name.
    return store.derived<ReviewIndex>(QStringLiteral("review index"), database, [&] {
        auto made = std::make_shared<ReviewIndex>();
        const QVector<Record>& records = database->records;
        made->codes.reserve(records.size());
        // Index 0 is skipped here, as in every record loop of this file.
        for (qsizetype i = 1; i < records.size(); ++i) {
            const Record& r = records[i];
            made->codes.insert(r.text(kCode));
            if (r.genericMark().isEmpty())
                continue;
            // Only records with a generic mark and a readable price become replacement candidates;
            // a generic whose price cannot be read is dropped.
            if (const auto cents = LongListedCharge::cents(r.unitPrice()))
                made->genericsByForm[formKey(r)].append(Generic{i, *cents});
        }
        for (auto& generics : made->genericsByForm)
            std::stable_sort(generics.begin(), generics.end(),
                             [](const Generic& a, const Generic& b) { return a.cents < b.cents; });
        return std::shared_ptr<const ReviewIndex>(std::move(made));
    });
}

// The previous edition as last read, with the stamp of its file then.
struct KeptPrevious {
    DataStore::Stamp stamp;
    StockpileReview::Previous previous;
};

// The last review built, and what it was built from.
struct KeptReview {
    QString checkedList;
    StockpileReview::Options options;
    DataStore::Stamp previousStamp;
    std::shared_ptr<const QVector<ReviewTable>> tables;
};

// Only these four fields decide whether a kept review is reused, so an Options field not compared
// here causes no rebuild when it changes.
bool sameOptions(const StockpileReview::Options& a, const StockpileReview::Options& b) {
    return a.today == b.today && a.months == b.months && a.unitsPerDayHundredths == b.unitsPerDayHundredths &&
           a.days == b.days;
}

ReviewTable expirySection(const Context& c, const StockpileReview::Options& o) {
    ReviewTable t;
    t.title = StockpileReview::sectionTitle(StockpileReview::Expiry);
    t.note = QStringLiteral("経過措置による使用期限のある備蓄品です。期限の早い順に、本日（%1）を過ぎたもの、"
                            "%2か月以内のもの、それより先のものを示します。")
                 .arg(ExpiryMark::dateText(o.today))
                 .arg(o.months);
    t.emptyText = QStringLiteral("備蓄品に経過措置による使用期限のある品目はありません。");
    t.columns = {QStringLiteral("状態"),    QStringLiteral("使用期限"), QStringLiteral("販売名"),
                 QStringLiteral("規格"),    QStringLiteral("成分名"),   QStringLiteral("薬価"),
                 QStringLiteral("製造販売")};
    struct Row {
        QDate date;
        qsizetype record;
    };
    QVector<Row> found;
    // Stockpiled items whose approval text holds no readable expiry are left out.
    for (const qsizetype i : c.stockpiled) {
        const QDate d = ExpiryMark::dateOf(c.records[i].approvalInfo());
        if (d.isValid())
            found.append(Row{d, i});
    }
    // Earliest date first; items with the same date keep database order.
    std::stable_sort(found.begin(), found.end(), [](const Row& a, const Row& b) { return a.date < b.date; });
    for (const Row& f : found) {
        const Record& r = c.records[f.record];
        // The state is computed against options.today, so the text follows the date the review is
        // built for.
        t.rows.append({ExpiryMark::stateText(ExpiryMark::stateOf(f.date, o.today, o.months), o.months),
                       ExpiryMark::dateText(f.date), r.text(Record::BrandName), r.text(Record::Strength),
                       ingredientOf(r), r.text(Record::UnitPrice), r.text(Record::CompanyName)});
    }
    return t;
}

ReviewTable surchargeSection(const Context& c, const StockpileReview::Options& o) {
    ReviewTable t;
    t.title = StockpileReview::sectionTitle(StockpileReview::Surcharge);
    t.note =
        QStringLiteral(
            "同じ成分・剤形・規格の後発品がある備蓄中の先発品です。特別の料金は、先発品と最も高い後発品との"
            "価格差の4分の1を1日分（1日%1単位）ごとに薬剤料と同じく点数に換算し（15円以下は1点、"
            "それを超えると10円を1点として五捨五超入）、1点10円、%2日分に消費税10%を加えた見積もりです。"
            "実際に対象となる品目は厚生労働省の「長期収載品の処方等又は調剤に係る選定療養の対象医薬品」"
            "リストで決まります。○（同一剤形・規格の後発医薬品がある先発医薬品）はその候補です。")
            .arg(LongListedCharge::yenText(o.unitsPerDayHundredths))
            .arg(o.days);
    t.emptyText = QStringLiteral("同じ成分・剤形・規格の後発品がある先発品は備蓄されていません。");
    t.columns = {QStringLiteral("○"),
                 QStringLiteral("販売名"),
                 QStringLiteral("規格"),
                 QStringLiteral("薬価"),
                 QStringLiteral("後発品の最低薬価"),
                 QStringLiteral("後発品の最高薬価"),
                 QStringLiteral("1単位の特別の料金（差額の4分の1）"),
                 QStringLiteral("1日の点数"),
                 QStringLiteral("特別の料金（税込）")};
    for (const qsizetype i : c.stockpiled) {
        const Record& r = c.records[i];
        // Only stockpiled originators with at least one generic of the same group, form and
        // strength get a row.
        if (r.col(kOriginator).isEmpty())
            continue;
        const auto generics = c.genericsByForm.constFind(formKey(r));
        if (generics == c.genericsByForm.cend() || generics->isEmpty())
            continue;
        const qint64 lowest = generics->first().cents;
        // The estimate uses the dearest generic; the cheapest is only shown.
        const qint64 highest = generics->last().cents;
        const auto own = LongListedCharge::cents(r.unitPrice());
        QString perUnit;
        QString points;
        QString charge;
        // An unreadable own price gives no estimate. A readable one that estimate refuses, such as
        // 1000 against a highest generic of 1000, prints the no-difference text.
        const auto e = own ? LongListedCharge::estimate(*own, highest, o.unitsPerDayHundredths, o.days)
                           : std::optional<LongListedCharge::Estimate>();
        if (e) {
            perUnit = LongListedCharge::perUnitText(e->differenceCents);
            points = QString::number(e->pointsPerDay);
            charge = QStringLiteral("%1円").arg(e->yenWithTax);
        } else if (own) {
            charge = QStringLiteral("なし（後発品との価格差なし）");
        } else {
            charge = QStringLiteral("計算できません（薬価が読めません）");
        }
        t.rows.append({r.text(kLongListed), r.text(Record::BrandName), r.text(Record::Strength),
                       r.text(Record::UnitPrice), LongListedCharge::yenText(lowest),
                       LongListedCharge::yenText(highest), perUnit, points, charge});
    }
    return t;
}

ReviewTable genericsSection(const Context& c) {
    ReviewTable t;
    t.title = StockpileReview::sectionTitle(StockpileReview::Generics);
    t.note = QStringLiteral("備蓄中の先発品ごとに、同じ成分・剤形・規格の後発品を安い順に示します。"
                            "後発品を備蓄中の先発品は、備蓄を見直せるかもしれません。");
    t.emptyText = QStringLiteral("同じ成分・剤形・規格の後発品がある先発品は備蓄されていません。");
    t.columns = {QStringLiteral("先発品"),           QStringLiteral("先発品の薬価"),
                 QStringLiteral("後発品"),           QStringLiteral("製造販売"),
                 QStringLiteral("後発品の薬価"),     QStringLiteral("1単位の差額"),
                 QStringLiteral("この後発品の備蓄"), QStringLiteral("後発品の備蓄")};
    for (const qsizetype i : c.stockpiled) {
        const Record& r = c.records[i];
        if (r.col(kOriginator).isEmpty())
            continue;
        const auto generics = c.genericsByForm.constFind(formKey(r));
        if (generics == c.genericsByForm.cend() || generics->isEmpty())
            continue;
        const auto own = LongListedCharge::cents(r.unitPrice());
        // anyStocked is true when any generic of this form is itself stockpiled, and the same text
        // then goes on every row of that originator.
        bool anyStocked = false;
        for (const Generic& g : *generics)
            anyStocked = anyStocked || c.stockpiledSet.contains(g.record);
        const QString stockedText =
            anyStocked ? QStringLiteral("あり（先発品は不要かもしれません）") : QString();
        for (const Generic& g : *generics) {
            const Record& gr = c.records[g.record];
            // One row per generic, cheapest first. The difference is the originator's price minus
            // the generic's and is negative when the generic is dearer: 1000 and 1250 give "-2.5".
            t.rows.append({r.text(Record::BrandName), r.text(Record::UnitPrice), gr.text(Record::BrandName),
                           gr.text(Record::CompanyName), gr.text(Record::UnitPrice),
                           own ? signedYen(*own - g.cents) : QString(),
                           c.stockpiledSet.contains(g.record) ? QStringLiteral("備蓄中") : QString(),
                           stockedText});
        }
    }
    return t;
}

ReviewTable changesSection(const Context& c, const StockpileReview::Previous& previous,
                           const QString& checkedList) {
    ReviewTable t;
    t.title = StockpileReview::sectionTitle(StockpileReview::EditionChanges);
    t.columns = {QStringLiteral("変更"), QStringLiteral("販売名"), QStringLiteral("規格"),
                 QStringLiteral("前の版"), QStringLiteral("今の版")};
    // A previous edition that could not be read shows its error message in place of rows; with no
    // edition at all, the text says comparison starts later.
    if (!previous.failure.isEmpty()) {
        t.emptyText = previous.failure;
        return t;
    }
    if (!previous.summary) {
        t.emptyText = QStringLiteral("前の版の記録がありません。比較は次の版へ更新したときから始まります。");
        return t;
    }
    const EditionSummary& before = *previous.summary;
    t.note = before.edition().isValid()
                 ? QStringLiteral("前の版（%1）から今の版までに、備蓄品について変わったことです。")
                       .arg(ExpiryMark::dateText(before.edition()))
                 : QStringLiteral("前の版から今の版までに、備蓄品について変わったことです。");
    t.emptyText = QStringLiteral("前の版から、備蓄品について変わったことはありません。");

    QVector<QStringList> repriced, renamed, expiring, delisted, added;
    QSet<QString> stockpiledGroups;
    for (const qsizetype i : c.stockpiled) {
        const Record& r = c.records[i];
        stockpiledGroups.insert(groupKey(r));
        const EditionSummary::Entry* old = before.byCode(r.text(kCode));
        if (!old)
            continue;
        const auto oldCents = LongListedCharge::cents(old->unitPrice);
        const auto newCents = LongListedCharge::cents(r.unitPrice());
        // Prices are compared as numbers when both parse, so "15.20" and "15.2" are not a change;
        // otherwise the texts are compared.
        if (oldCents && newCents ? *oldCents != *newCents : old->unitPrice != r.unitPrice())
            repriced.append({QStringLiteral("薬価の改定"), r.text(Record::BrandName),
                             r.text(Record::Strength), old->unitPrice, r.text(Record::UnitPrice)});
        if (old->brandName != r.brandName())
            renamed.append({QStringLiteral("販売名の変更"), r.text(Record::BrandName),
                            r.text(Record::Strength), old->brandName, r.text(Record::BrandName)});
        // An empty old ingredient is not compared, so summaries without one report no ingredient
        // change.
        if (!old->ingredient.isEmpty() && old->ingredient != r.newGenericName())
            renamed.append({QStringLiteral("成分名の変更"), r.text(Record::BrandName),
                            r.text(Record::Strength), old->ingredient, r.text(Record::NewGenericName)});
        const QString expiry = EditionSummary::expiryOf(r.approvalInfo());
        // Only an expiry present now is reported: a blank old one makes it a new setting, and a
        // different old one makes it a change.
        if (!expiry.isEmpty() && expiry != old->expiry)
            expiring.append(
                {old->expiry.isEmpty() ? QStringLiteral("経過措置の設定") : QStringLiteral("経過措置の変更"),
                 r.text(Record::BrandName), r.text(Record::Strength), old->expiry, expiry});
    }
    const QSet<QString>& codesNow = c.codes;
    const SelectionIndex selection(checkedList);
    // Previous entries whose code is gone from the database count as delisted only when their
    // preparation key, wrapped in slashes, is in the checked list.
    for (const EditionSummary::Entry& e : before.entries()) {
        if (e.code.isEmpty() || codesNow.contains(e.code))
            continue;
        if (selection.contains(QString(QLatin1Char('/') + e.preparationKey() + QLatin1Char('/'))))
            delisted.append({QStringLiteral("収載終了"), e.brandName, e.strength, e.unitPrice, QString()});
    }
    // A generic absent from the previous edition is new when its group, by category and generic
    // name only, has any stockpiled record, whatever that record's form or strength.
    for (qsizetype i = 1; i < c.records.size(); ++i) {
        const Record& r = c.records[i];
        if (r.genericMark().isEmpty() || before.byCode(r.text(kCode)) ||
            !stockpiledGroups.contains(groupKey(r)))
            continue;
        added.append({QStringLiteral("後発品の新規収載"), r.text(Record::BrandName), r.text(Record::Strength),
                      QString(), r.text(Record::UnitPrice)});
    }
    // Rows come grouped by kind in this order, not by product.
    for (const auto* part : {&repriced, &renamed, &expiring, &delisted, &added})
        t.rows += *part;
    return t;
}

} // namespace

QString StockpileReview::sectionTitle(Section section) {
    switch (section) {
    case Expiry:
        return QStringLiteral("1. 経過措置による使用期限");
    case Surcharge:
        return QStringLiteral("2. 長期収載品（選定療養）");
    case Generics:
        return QStringLiteral("3. より安価な後発品");
    case EditionChanges:
        return QStringLiteral("4. 新しい版で変わったこと");
    case SectionCount:
        break;
    }
    return QString();
}

QString StockpileReview::csvFileName(Section section) {
    // Indexed by Section, so this order must follow the enum: Expiry, Surcharge, Generics,
    // EditionChanges.
    static constexpr const char* names[] = {"ReviewExpiry.csv", "ReviewSurcharge.csv", "ReviewGenerics.csv",
                                            "ReviewEditionChanges.csv"};
    return QLatin1String(names[section]);
}

StockpileReview::Previous StockpileReview::readPrevious(const DataStore& store) {
    Previous p;
    // A missing file leaves both summary and failure empty, which the changes section reports as
    // no previous record; a file that fails to parse gives failure text instead.
    const QString path = store.folder().path(DataSetLayout::folderPath(DataSetLayout::File::PreviousEdition));
    if (!QFileInfo::exists(path))
        return p;
    try {
        p.summary = EditionSummary::parse(TextLines::readBytes(path), path);
    } catch (const FileError& e) {
        p.failure = FileErrorMessage::text(FileErrorMessage::Task::ReadPreviousEdition, e);
    }
    return p;
}

QVector<ReviewTable> StockpileReview::build(DataStore& store, const QString& checkedList,
                                            const Previous& previous, const Options& options) {
    const auto database = store.database();
    const auto keys = EntryHashes::of(store, database);
    const auto index = indexOf(store, database);
    const SelectionIndex selection(checkedList);
    Context c{database->records, {}, {}, index->genericsByForm, index->codes};
    // When a record's key is shaped, mayContainShaped can rule it out before the full contains
    // check. Records that pass both are stockpiled, in database order.
    for (qsizetype i = 1; i < c.records.size(); ++i) {
        if (keys->shaped[i] && !selection.mayContainShaped(keys->hashes[i]))
            continue;
        if (!selection.contains(c.records[i].selectionEntry(), keys->hashes[i]))
            continue;
        c.stockpiled.append(i);
        c.stockpiledSet.insert(i);
    }

    // Tables sit at their Section index, the same order that sectionTitle and csvFileName use.
    QVector<ReviewTable> tables(SectionCount);
    tables[Expiry] = expirySection(c, options);
    tables[Surcharge] = surchargeSection(c, options);
    tables[Generics] = genericsSection(c);
    tables[EditionChanges] = changesSection(c, previous, checkedList);
    return tables;
}

std::shared_ptr<const QVector<ReviewTable>>
StockpileReview::review(DataStore& store, const QString& checkedList, const Options& options) {
    const auto database = store.database();
    const QString path = store.folder().path(DataSetLayout::folderPath(DataSetLayout::File::PreviousEdition));
    const DataStore::Stamp stamp = DataStore::stampOf(path);
    // The previous edition is cached per database together with the file stamp it was read at, and
    // is read again when the stamp differs.
    auto previous = std::static_pointer_cast<const KeptPrevious>(
        store.findDerived(QStringLiteral("review previous edition"), database));
    if (!previous || previous->stamp != stamp) {
        auto read = std::make_shared<KeptPrevious>();
        read->stamp = stamp;
        read->previous = readPrevious(store);
        previous = read;
        store.keepDerived(QStringLiteral("review previous edition"), database, previous);
    }
    const QString key = QStringLiteral("stockpile review");
    // A kept review is reused only when the checked list, the options and the previous-edition
    // stamp all match; the tables are shared, not copied.
    if (auto kept = std::static_pointer_cast<const KeptReview>(store.findDerived(key, database));
        kept && kept->checkedList == checkedList && sameOptions(kept->options, options) &&
        kept->previousStamp == stamp)
        return kept->tables;
    auto made = std::make_shared<KeptReview>();
    made->checkedList = checkedList;
    made->options = options;
    made->previousStamp = stamp;
    // build gets the previous edition just checked, so a rebuilt review and its stamp agree.
    made->tables =
        std::make_shared<const QVector<ReviewTable>>(build(store, checkedList, previous->previous, options));
    store.keepDerived(key, database, made);
    return made->tables;
}
