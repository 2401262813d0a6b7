/*
 * Turns three tab-separated source tables into a reproducible sample data set. The constructor
 * loads the drug extract, the kana table and the category names, and renames repeated brand names
 * so that each stays unique within its ingredient. forEachDatabaseLine picks whole ingredient
 * groups in a seeded shuffle and runs through the extract again under shifted categories when more
 * records are asked for; makeLine turns each drug into a 37-column tab-separated record.
 * documentLines, pdfNames and updateLines each derive the next table from the previous one, and
 * writeAppFolder runs that chain and writes every file. Every random choice here follows from the
 * caller's seed and hashes of the drug strings.
 */
#include "SampleGenerator.h"

#include "SamplePdf.h"
#include "store/AtomicFile.h"
#include "store/DataSetLayout.h"
#include "store/DatabaseWriter.h"
#include "store/FileError.h"
#include "store/HalfWidth.h"
#include "store/Record.h"
#include "store/ServerTree.h"
#include "store/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// Column count of a database record; makeLine sizes its list with it, so column indices must stay
// below 37.
constexpr int kColumns = 37;

// splitmix64: a fixed, portable sequence for a given seed.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    // Each call advances the state by a fixed step and mixes the result, so two generators built
    // with the same seed give the same sequence.
    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Reduces a 64-bit draw modulo n, so n must be positive; n of zero divides by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
    // True for `percent` of the 100 possible values of below(100); for example chance(20) holds
    // when the draw is 0 to 19.
    bool chance(int percent) { return below(100) < percent; }

private:
    quint64 m_state;
};

// FNV-1a style hash over UTF-16 code units, with the seed xored into the start value, so the same
// string hashed under different small seeds gives unrelated values.
quint64 hashOf(const QString& s, quint64 seed) {
    quint64 h = 1469598103934665603ULL ^ seed;
    for (const QChar c : s) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return h;
}

// Returns the table's non-empty lines, leaving out lines that start with '#', and throws FileError
// Missing when the file cannot be opened.
QStringList readTable(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(FileError::Kind::Missing, path, f.errorString());
    QStringList lines;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw);
        // Dropping a trailing CR lets tables saved with CRLF line ends split the same way as LF
        // ones.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines.append(line);
    }
    return lines;
}

// The CJK Unified Ideographs block plus U+3005 count as kanji; reading() looks these characters up
// in the kana table.
bool isKanji(QChar c) {
    return (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) || c.unicode() == 0x3005;
}

// Sample companies for preparations the price list names no company for.
const char16_t* const kSampleCompanies[] = {
    u"タンジー製薬㈱",   u"第１化学工業㈱", u"ＡＢ製薬Ⅱ",
    u"みどり～ファーマ", u"日本ＮＳ薬品",   u"東京第２製薬㈱",
};

// Old-style names put the salt first: "メキシレチン塩酸塩" was "塩酸メキシレチン".
const char16_t* const kSalts[] = {
    u"臭化水素酸", u"塩酸",     u"硫酸", u"酒石酸", u"マレイン酸",
    u"メシル酸",   u"ベシル酸", u"酢酸", u"リン酸", u"フマル酸",
};

// Strips a trailing "１<unit>" from a strength text: "１０ｍｇ１錠" gives "１０ｍｇ". Text that does not
// match is kept whole.
QString contentOf(const QString& unitText) {
    static const QRegularExpression unit(
        QStringLiteral("^(.+?)１(錠|カプセル|ｇ|ｍＬ|包|枚|個|本|瓶|袋|キット|管|筒|Ｌ|シート|ｍ|ｃｍ|ｍｇ|"
                       "噴霧|ブリスター|回分)$"));
    const QRegularExpressionMatch m = unit.match(unitText);
    // The lazy capture together with the end anchor cuts at the last "１" that is followed by a
    // known unit and the end of the text.
    QString content = m.hasMatch() ? m.captured(1) : unitText;
    // the server writes some contents quoted, as a spreadsheet export would
    if (content.contains(QChar(u'，')) || content.contains(QChar(u'％')) || content.contains(QChar(u'・')))
        content = QLatin1Char('"') + content + QLatin1Char('"');
    return content;
}

// Brand words are tried in table order, so "ドライシロップ" must come before "シロップ" and "点眼" before the
// bare "液". Otherwise the unit text decides, and `kind` "内" separates the oral forms from the
// external ones.
QString dosageFormOf(const QString& brand, const QString& unitText, const QString& kind) {
    static const QList<QPair<QString, QString>> byBrand = {
        {QStringLiteral("ドライシロップ"), QStringLiteral("ドライシロップ")},
        {QStringLiteral("シロップ"), QStringLiteral("シロップ")},
        {QStringLiteral("カプセル"), QStringLiteral("カプセル")},
        {QStringLiteral("細粒"), QStringLiteral("細粒")},
        {QStringLiteral("顆粒"), QStringLiteral("顆粒")},
        {QStringLiteral("錠"), QStringLiteral("錠")},
        {QStringLiteral("散"), QStringLiteral("散")},
        {QStringLiteral("ゼリー"), QStringLiteral("ゼリー")},
        {QStringLiteral("軟膏"), QStringLiteral("軟膏")},
        {QStringLiteral("クリーム"), QStringLiteral("クリーム")},
        {QStringLiteral("ローション"), QStringLiteral("ローション")},
        {QStringLiteral("テープ"), QStringLiteral("テープ")},
        {QStringLiteral("パップ"), QStringLiteral("パップ")},
        {QStringLiteral("点眼"), QStringLiteral("点眼液")},
        {QStringLiteral("点鼻"), QStringLiteral("点鼻液")},
        {QStringLiteral("坐"), QStringLiteral("坐剤")},
        {QStringLiteral("ゲル"), QStringLiteral("ゲル")},
        {QStringLiteral("吸入"), QStringLiteral("吸入剤")},
        {QStringLiteral("液"), QStringLiteral("液剤")},
    };
    // The first word that the brand contains wins, even if a later, longer word also matches.
    for (const auto& [word, form] : byBrand)
        if (brand.contains(word))
            return form;
    // Only reached when no brand word matched; for example "１ｇ" gives "散" for oral use and "軟膏"
    // otherwise.
    if (unitText.endsWith(QStringLiteral("１錠")))
        return QStringLiteral("錠");
    if (unitText.endsWith(QStringLiteral("１カプセル")))
        return QStringLiteral("カプセル");
    if (unitText.endsWith(QStringLiteral("１ｇ")))
        return kind == QStringLiteral("内") ? QStringLiteral("散") : QStringLiteral("軟膏");
    if (unitText.endsWith(QStringLiteral("１ｍＬ")))
        return kind == QStringLiteral("内") ? QStringLiteral("内用液") : QStringLiteral("外用液");
    return kind == QStringLiteral("内") ? QStringLiteral("内用剤") : QStringLiteral("外用剤");
}

// Brand markers are checked in a fixed order, so an OD brand that is also a combination product is
// reported as "口腔内崩壊錠". Plain tablets get one of four traits chosen by h, the fourth being empty;
// other forms get "普通製剤" when h is a multiple of 3 and empty otherwise.
QString traitOf(const QString& brand, const QString& form, quint64 h) {
    if (brand.contains(QStringLiteral("ＯＤ")) || brand.contains(QStringLiteral("口腔内崩壊")))
        return QStringLiteral("口腔内崩壊錠");
    if (brand.contains(QStringLiteral("徐放")) || brand.contains(QStringLiteral("ＬＡ")) ||
        brand.contains(QStringLiteral("ＣＲ")) || brand.contains(QStringLiteral("ＳＲ")))
        return QStringLiteral("徐放性製剤");
    if (brand.contains(QStringLiteral("腸溶")))
        return QStringLiteral("腸溶性製剤");
    if (brand.contains(QStringLiteral("配合")))
        return QStringLiteral("配合剤");
    if (form == QStringLiteral("錠")) {
        static const QStringList tablets = {QStringLiteral("素錠"), QStringLiteral("フィルムコーティング錠"),
                                            QStringLiteral("糖衣錠"), QString()};
        return tablets[static_cast<int>(h % 4)];
    }
    // For example h = 9 gives "普通製剤" and h = 10 gives an empty trait.
    return (h % 3 == 0) ? QStringLiteral("普通製剤") : QString();
}

// Fixed two decimals: 10.5 becomes "10.50".
QString money(double v) {
    return QString::number(v, 'f', 2);
}

} // namespace

// The path is set at build time through a preprocessor definition.
QString SampleGenerator::defaultSourceDir() {
    return QStringLiteral(TANSY_SAMPLEGEN_SOURCE_DIR);
}

SampleGenerator::SampleGenerator(const QString& sourceDir) {
    const QDir dir(sourceDir);
    // Each drug row needs at least 9 tab-separated fields in Drug's field order; a shorter row
    // throws Malformed and names the row.
    for (const QString& line : readTable(dir.filePath(QStringLiteral("drugs.tsv")))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 9)
            throw FileError(FileError::Kind::Malformed, dir.filePath(QStringLiteral("drugs.tsv")), line);
        m_drugs.append(Drug{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
    }
    // Kana and category rows with any other field count than 2 are skipped silently.
    for (const QString& line : readTable(dir.filePath(QStringLiteral("kana.tsv")))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 2)
            m_kana.append({f[0], f[1]});
    }
    // Longest word first, so reading() matches a multi-kanji word before its first kanji alone.
    // The stable sort keeps the file order among words of equal length.
    std::stable_sort(m_kana.begin(), m_kana.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const QString& line : readTable(dir.filePath(QStringLiteral("categories.tsv")))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 2) {
            m_categoryNumbers.append(f[0]);
            m_categoryNames.insert(f[0], f[1]);
        }
    }
    // A brand name stands for one preparation of its group (it is part of the preparation key):
    // where the list repeats a plain name for several strengths, the strength tells them apart.
    QHash<QString, int> uses;
    // Counts each ingredient/brand pair, so that only pairs that occur more than once get renamed
    // below.
    for (const Drug& d : m_drugs)
        ++uses[d.ingredient + QLatin1Char('/') + d.brand];
    QSet<QString> taken;
    for (Drug& d : m_drugs) {
        if (uses.value(d.ingredient + QLatin1Char('/') + d.brand) > 1) {
            // First choice is the brand plus the content without quotes: two rows named "B錠" with
            // strengths "５ｍｇ１錠" and "１０ｍｇ１錠" become "B錠５ｍｇ" and "B錠１０ｍｇ".
            QString name = d.brand + contentOf(d.strength).remove(QLatin1Char('"'));
            // When that name is already taken the full strength text is used; if it still clashes,
            // "（2）", "（3）" and so on are appended until the name is free.
            if (taken.contains(d.ingredient + QLatin1Char('/') + name))
                name = d.brand + d.strength;
            for (int n = 2; taken.contains(d.ingredient + QLatin1Char('/') + name); ++n)
                name = d.brand + d.strength + QStringLiteral("（%1）").arg(n);
            d.brand = name;
        }
        taken.insert(d.ingredient + QLatin1Char('/') + d.brand);
    }
    // Checked after loading because every later step depends on these tables having entries. A
    // non-empty drug list also lets forEachDatabaseLine make progress in each cycle.
    if (m_drugs.isEmpty() || m_kana.isEmpty() || m_categoryNumbers.isEmpty())
        throw FileError(FileError::Kind::Malformed, sourceDir, QStringLiteral("empty sample tables"));
}

// Scans left to right and converts each character by its class. Kanji runs consume as many
// characters as the matched kana word, and the result is passed to HalfWidth::convert.
QString SampleGenerator::reading(const QString& name, bool keepUnknown) const {
    QString kana;
    for (qsizetype i = 0; i < name.size();) {
        const QChar c = name[i];
        const char16_t u = c.unicode();
        // Katakana range, leaving out U+30FB, which the skip branch below handles.
        if (u >= 0x30A1 && u <= 0x30FC && u != 0x30FB) {
            kana += c;
            ++i;
        } else if (u >= 0x3041 && u <= 0x3096) {
            // Hiragana sit 0x60 code points below the matching katakana.
            kana += QChar(static_cast<char16_t>(u + 0x60));
            ++i;
        } else if (isKanji(c)) {
            bool found = false;
            // Uses the first table word that starts at position i, which is the longest one
            // because of the constructor's sort.
            for (const auto& [word, read] : m_kana) {
                if (QStringView(name).mid(i).startsWith(word)) {
                    kana += read;
                    i += word.size();
                    found = true;
                    break;
                }
            }
            if (!found) {
                // Without keepUnknown a single unknown kanji makes the whole reading empty, not a
                // partial one.
                if (!keepUnknown)
                    return QString();
                kana += c;
                ++i;
            }
        } else if (u == 0x30FB || u == 0xFF08 || u == 0xFF09 || u == 0x3000 || u == 0x20 || u == 0x300C ||
                   u == 0x300D) {
            ++i; // ・（）「」 and spaces are not read
        } else {
            // Digits, Latin letters and other symbols pass through as they are.
            kana += c;
            ++i;
        }
    }
    return HalfWidth::convert(kana);
}

// "メキシレチン塩酸塩" gives "塩酸メキシレチン": the salt plus "塩" at the end is moved to the front without "塩". A
// "水和物" suffix is dropped first, so "X塩酸塩水和物" gives "塩酸X".
QString SampleGenerator::oldGenericName(const QString& newName) {
    QString base = newName;
    // The size checks keep a non-empty base, so a name that is only a suffix is returned
    // unchanged.
    if (base.endsWith(QStringLiteral("水和物")) && base.size() > 3)
        base.chop(3);
    // The first salt in kSalts whose "…塩" form ends the name is used; names without a listed salt
    // are returned as they are, minus any hydrate suffix.
    for (const char16_t* salt : kSalts) {
        const QString s = QString::fromUtf16(salt) + QStringLiteral("塩");
        if (base.endsWith(s) && base.size() > s.size())
            return QString::fromUtf16(salt) + base.left(base.size() - s.size());
    }
    return base;
}

// Cycle 0 uses the first three characters of the drug code. Later cycles move that many places
// along m_categoryNumbers and wrap around: index 5 with cycle 2 gives index 7.
QString SampleGenerator::categoryOf(const Drug& d, int cycle) const {
    const QString category = d.code.left(3);
    if (cycle == 0)
        return category;
    // repeats of the extract go under other categories, so preparation keys stay distinct
    const qsizetype at = std::max<qsizetype>(m_categoryNumbers.indexOf(category), 0);
    return m_categoryNumbers[(at + cycle) % m_categoryNumbers.size()];
}

QString SampleGenerator::makeLine(const Drug& d, int serial, int cycle, quint64 seed) const {
    // Seeded from the drug and cycle only, not from serial, so a drug's random columns are the
    // same however many records come before it.
    Random rng(hashOf(d.code + d.brand, seed) + static_cast<quint64>(cycle) * 7919);
    const QString category = categoryOf(d, cycle);
    const QString newName = d.ingredient;
    const QString oldName = oldGenericName(newName);
    const QString form = dosageFormOf(d.brand, d.strength, d.kind);
    // Rows without a company get a sample one chosen by a hash of the code with a fixed seed, so
    // that choice does not change with the run seed.
    QString company = d.company;
    if (company.isEmpty())
        company = QString::fromUtf16(
            kSampleCompanies[hashOf(d.code, 1) % (sizeof(kSampleCompanies) / sizeof(kSampleCompanies[0]))]);
    // In about one line in five the marketing company differs from the maker.
    const QString marketing = rng.chance(20) ? QString::fromUtf16(kSampleCompanies[rng.below(6)]) : company;
    const bool oral = d.kind == QStringLiteral("内");
    const double price = d.price.toDouble();
    QString dailyMin, dailyMax;
    // Daily prices only for oral forms that are not liquids or syrups; other lines leave both
    // daily price columns and their unit columns empty.
    if (oral && !form.contains(QStringLiteral("液")) && form != QStringLiteral("シロップ")) {
        // low is 1 to 3 and high is low times 1 to 3. With price 10.5, low 2 and multiplier 3, the
        // columns read "21.00" and "63.00".
        const int low = 1 + rng.below(3);
        const int high = low * (1 + rng.below(3));
        dailyMin = money(price * low);
        dailyMax = money(price * high);
    }
    static const QStringList approvals = {QStringLiteral("2009.08 承認"), QStringLiteral("2008.10～"),
                                          QStringLiteral("平成２１年８月公示"),
                                          QStringLiteral("Ｈ２０．１２ 承認"), QString()};
    static const QStringList steps = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QString()};

    // Starts with 37 empty strings; any column not set below stays empty in the joined line.
    QStringList c(kColumns);
    c[Record::RecordFlag] = rng.chance(3) ? QStringLiteral("0") : QStringLiteral("1");
    c[1] = QString::number(serial);
    c[2] = d.code;
    c[Record::CategoryNo] = category;
    c[Record::CategoryName] = m_categoryNames.value(category);
    // The generic-name reading drops unknown kanji to an empty reading, while the brand reading in
    // column 14 keeps them.
    c[Record::GenericNameKana] = reading(oldName);
    c[Record::GenericName] = oldName;
    c[Record::DosageForm] = form;
    // Trait and step hash only the names, never the run seed, so they stay the same across seeds.
    c[Record::FormulationTrait] = traitOf(d.brand, form, hashOf(d.brand, 3));
    c[Record::Content] = contentOf(d.strength);
    c[Record::Step] = steps[static_cast<int>(hashOf(newName, 5) % 5)];
    // The standard mark is set only when the originator field is exactly "先発品".
    c[Record::Standard] = d.originator == QStringLiteral("先発品") ? QStringLiteral("○") : QString();
    c[12] = oral ? QStringLiteral("内用薬") : QStringLiteral("外用薬");
    c[Record::BrandName] = d.brand;
    c[14] = reading(d.brand, true);
    c[Record::CompanyName] = company;
    c[Record::MarketingCompany] = marketing;
    c[17] = d.originator;
    c[Record::UnitPrice] = d.price;
    c[Record::DailyPriceMin] = dailyMin;
    // The yen unit column is filled only when its daily price is.
    c[20] = dailyMin.isEmpty() ? QString() : QStringLiteral("円");
    c[Record::DailyPriceMax] = dailyMax;
    c[22] = dailyMax.isEmpty() ? QString() : QStringLiteral("円");
    c[Record::GenericMark] = d.genericMark;
    c[Record::Strength] = d.strength;
    c[Record::ApprovalInfo] = approvals[rng.below(approvals.size())];
    // Columns 26 and 30 split the drug code into its first seven characters and its eighth.
    c[26] = d.code.left(7);
    c[Record::NewGenericNameKana] = reading(newName);
    c[Record::NewGenericName] = newName;
    c[30] = d.code.mid(7, 1);
    // The brand sort key copies the brand reading in column 14.
    c[Record::BrandSortKey] = c[14];
    return c.join(QLatin1Char('\t'));
}

// Emits the title line first, then exactly `records` records; records of zero or less give the
// title line alone. Each cycle takes whole groups in shuffled order until the count is met, sorts
// what it took, and hands each line to f as soon as it is built.
void SampleGenerator::forEachDatabaseLine(int records, quint64 seed,
                                          const std::function<void(const QString&)>& f) const {
    static const QStringList titles = {
        QStringLiteral("区分"),
        QStringLiteral("番号"),
        QStringLiteral("コード"),
        QStringLiteral("薬効群"),
        QStringLiteral("薬効分類"),
        QStringLiteral("一般名カナ"),
        QStringLiteral("有効成分"),
        QStringLiteral("剤形"),
        QStringLiteral("製剤特性"),
        QStringLiteral("含量"),
        QStringLiteral("ステップ"),
        QStringLiteral("標準"),
        QStringLiteral("種別"),
        QStringLiteral("販売名"),
        QStringLiteral("販売名カナ"),
        QStringLiteral("会社名"),
        QStringLiteral("製造販売"),
        QStringLiteral("先発"),
        QStringLiteral("現行薬価"),
        QStringLiteral("１日薬価（最小）"),
        QStringLiteral("単位"),
        QStringLiteral("１日薬価（最大）"),
        QStringLiteral("単位"),
        QStringLiteral("後発品"),
        QStringLiteral("規格"),
        QStringLiteral("公示 承認"),
        QStringLiteral("成分コード"),
        QString(),
        QStringLiteral("新一般名カナ"),
        QStringLiteral("新一般名"),
        QStringLiteral("枝番"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QStringLiteral("販売名ソート"),
    };
    // Titles are listed in column order and come to 37 entries, one for each record column.
    f(titles.join(QLatin1Char('\t')));

    // Whole ingredient groups in a shuffled but fixed order, so that a small sample still spans
    // many categories; the chosen records then stand in database order (category, extract order).
    QVector<qsizetype> groupStarts;
    // A group is a run of adjacent drug rows with the same ingredient, so the same ingredient in
    // two separate places in the extract counts as two groups.
    for (qsizetype i = 0; i < m_drugs.size(); ++i)
        if (i == 0 || m_drugs[i].ingredient != m_drugs[i - 1].ingredient)
            groupStarts.append(i);
    // The end sentinel lets group g span groupStarts[g] up to groupStarts[g + 1] without a special
    // case for the last group.
    groupStarts.append(m_drugs.size());
    const qsizetype groups = groupStarts.size() - 1;

    int serial = 1;
    // Extra cycles repeat the extract. With 1000 drugs and 2500 records, cycles 0 and 1 take every
    // drug and cycle 2 takes 500.
    for (int cycle = 0; serial <= records; ++cycle) {
        QVector<qsizetype> order(groups);
        for (qsizetype g = 0; g < groups; ++g)
            order[g] = g;
        Random rng(seed + static_cast<quint64>(cycle));
        // Fisher–Yates shuffle seeded by seed + cycle, so each cycle visits the groups in its own
        // fixed order.
        for (qsizetype g = groups - 1; g > 0; --g)
            std::swap(order[g], order[rng.below(static_cast<int>(g + 1))]);
        qsizetype remaining = records - (serial - 1);
        QVector<QPair<QString, qsizetype>> chosen; // (category, extract row)
        for (qsizetype g : order) {
            if (remaining == 0)
                break;
            // A group is taken whole unless fewer records remain, in which case it is cut to its
            // first `remaining` rows.
            const qsizetype take = std::min(groupStarts[g + 1] - groupStarts[g], remaining);
            for (qsizetype i = groupStarts[g]; i < groupStarts[g] + take; ++i)
                chosen.append({categoryOf(m_drugs[i], cycle), i});
            remaining -= take;
        }
        // Pairs sort by category and then by extract row, which puts each cycle's records in
        // database order.
        std::sort(chosen.begin(), chosen.end());
        for (const auto& entry : chosen)
            f(makeLine(m_drugs[entry.second], serial++, cycle, seed));
    }
}

QStringList SampleGenerator::databaseLines(int records, quint64 seed) const {
    QStringList lines;
    // One line for the titles plus one per record.
    lines.reserve(records + 1);
    forEachDatabaseLine(records, seed, [&](const QString& l) { lines.append(l); });
    return lines;
}

// Skips the title line and writes one line for the first record of each category/old-name pair.
// The group counter also advances for pairs that are then skipped, so group numbers and document
// ids do not depend on the 8% draw.
QStringList SampleGenerator::documentLines(const QStringList& databaseLines, quint64 seed) const {
    static const QStringList kyokugai = {QStringLiteral("収載済"), QStringLiteral("未収載"),
                                         QStringLiteral("収載予定")};
    static const QStringList kyodou = {QStringLiteral("公表済"), QStringLiteral("未公表"),
                                       QStringLiteral("対象外")};
    static const QStringList butsuri = {QStringLiteral("有"), QStringLiteral("無"), QStringLiteral("作成中")};
    QStringList out;
    QSet<QString> seen;
    int group = 0;
    for (qsizetype i = 1; i < databaseLines.size(); ++i) {
        const Record r(databaseLines[i]);
        const QString category = r.text(Record::CategoryNo), name = r.text(Record::GenericName);
        const QString key = category + QLatin1Char('/') + name;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        ++group;
        // Seeded by the pair key, so a group's document choices do not depend on where its records
        // stand.
        Random rng(hashOf(key, seed));
        if (rng.chance(8))
            continue; // some groups have no document line at all
        QStringList c(25);
        c[0] = QString::number(group);
        c[1] = r.text(2).left(7);
        c[2] = r.text(Record::CategoryName);
        c[3] = r.text(Record::GenericNameKana);
        c[Record::DocGenericName] = name;
        c[5] = r.text(Record::NewGenericName);
        // Category plus the group number padded to four digits: category "114" and group 7 give
        // "1140007".
        const QString id = category + QStringLiteral("%1").arg(group, 4, 10, QLatin1Char('0'));
        // pick 0–3 gives all three documents, 4 gives two of them, 5–7 only the dissolution one,
        // and 8–9 none.
        const int pick = rng.below(10);
        // documents: most groups have some, a few only the dissolution one, some none
        const bool hasKyokugai = pick < 5;
        const bool hasKyodou = pick < 8;
        const bool hasButsuri = pick < 4;
        // A present document always takes the first status; an absent one gets one of the other
        // two at random.
        c[Record::KyokugaiStatus] = hasKyokugai ? kyokugai[0] : kyokugai[1 + rng.below(2)];
        c[Record::KyodouStatus] = hasKyodou ? kyodou[0] : kyodou[1 + rng.below(2)];
        c[Record::ButsuriStatus] = hasButsuri ? butsuri[0] : butsuri[1 + rng.below(2)];
        c[20] = QStringLiteral("2009/08/01");
        c[Record::ButsuriPdf] = hasButsuri ? QStringLiteral("butsuri/B%1.pdf").arg(id) : QString();
        // About half of the dissolution PDFs go in a per-category subfolder and the rest in the
        // top folder.
        c[Record::KyodouPdf] = hasKyodou
                                   ? (rng.chance(50) ? QStringLiteral("kyodou/%1/K%2.pdf").arg(category, id)
                                                     : QStringLiteral("K%1.pdf").arg(id))
                                   : QString();
        c[Record::KyokugaiPdf] = hasKyokugai ? QStringLiteral("G%1.pdf").arg(id) : QString();
        c[Record::DocCategoryNo] = category;
        out.append(c.join(QLatin1Char('\t')));
    }
    return out;
}

QStringList SampleGenerator::pdfNames(const QStringList& documentLines) {
    QStringList names;
    QSet<QString> seen;
    for (const QString& line : documentLines) {
        const Record r(line);
        // Within each line the columns are taken in this order; empty names are left out and
        // repeated names are kept only at their first mention.
        for (const int col : {Record::ButsuriPdf, Record::KyodouPdf, Record::KyokugaiPdf}) {
            const QString name = r.text(col);
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    }
    return names;
}

QStringList SampleGenerator::updateLines(const QStringList& pdfNames) {
    const ServerTree tree(ServerTree::Directory::Normal);
    QStringList lines;
    int minute = 0;
    for (const QString& name : pdfNames) {
        // Each name is one minute later than the one before. Minutes run 0–59, hours 09–18 and
        // days 01–28, and the times wrap after 16800 names. For example minute 605 gives day 02 at
        // 09:05.
        lines.append(QStringLiteral("%1/%2\t2009/08/%3 %4:%5:00")
                         .arg(tree.documentFolder(), name)
                         .arg(1 + (minute / 600) % 28, 2, 10, QLatin1Char('0'))
                         .arg(9 + (minute / 60) % 10, 2, 10, QLatin1Char('0'))
                         .arg(minute % 60, 2, 10, QLatin1Char('0')));
        ++minute;
    }
    // the server also lists things outside its documents, which the update ignores
    lines.append(tree.path(DataSetLayout::File::News) + QStringLiteral("\t2009/08/01 09:00:00"));
    return lines;
}

void SampleGenerator::writeAppFolder(const QString& appDir, int records, quint64 seed) const {
    const QDir root(appDir);
    // Any of the three folders that cannot be created throws Unwritable, before any file is
    // written.
    for (const char* sub : {"Data", "HTML", "PDF"})
        if (!root.mkpath(QLatin1String(sub)))
            throw FileError(FileError::Kind::Unwritable, root.filePath(QLatin1String(sub)));
    const QString data = root.filePath(QStringLiteral("Data"));

    const QStringList lines = databaseLines(records, seed);
    // A separate generator keeps the values given to the writer apart from the record draws; each
    // value is 1 to 255, never 0, and the qsizetype argument is not used.
    Random keys(seed ^ 0x5A5A5A5AULL);
    DatabaseWriter writer(QStringLiteral("samplegen"),
                          [&](qsizetype) { return static_cast<quint8>(1 + keys.below(255)); });
    writer.addLines(lines);
    writer.writeFiles(data);

    const QStringList docs = documentLines(lines, seed);
    // The document table and the update list are each written as a whole through AtomicFile.
    AtomicFile::write(QDir(data).filePath(DataSetLayout::fileName(DataSetLayout::File::DocumentTable)),
                      TextLines::join(docs));
    const QStringList pdfs = pdfNames(docs);
    AtomicFile::write(QDir(data).filePath(DataSetLayout::fileName(DataSetLayout::File::DocumentList)),
                      TextLines::join(updateLines(pdfs)));

    // Maps each PDF name to a title for the page; names that appear in no document column get no
    // title.
    QHash<QString, QString> titles;
    for (const QString& line : docs) {
        const Record r(line);
        titles.insert(r.text(Record::ButsuriPdf), QStringLiteral("Physicochemical properties"));
        titles.insert(r.text(Record::KyodouPdf), QStringLiteral("Dissolution profile"));
        titles.insert(r.text(Record::KyokugaiPdf), QStringLiteral("Japanese Pharmaceutical Codex, part 3"));
    }
    const QDir pdfDir(root.filePath(QStringLiteral("PDF")));
    for (const QString& name : pdfs) {
        const QString path = pdfDir.filePath(name);
        // Creates subfolders such as the per-category dissolution folders before writing the file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        AtomicFile::write(path, SamplePdf::document({QStringLiteral("Tansy sample document"),
                                                     titles.value(name), QStringLiteral("File: ") + name}));
    }
}
