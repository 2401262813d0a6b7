#include "pricelist/DrugNaming.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace {

// Acids of the salts the lists name ("...塩酸塩"); the longest that ends a name wins.
const char16_t* const kAcids[] = {
    u"臭化水素酸",
    u"ヨウ化水素酸",
    u"塩酸",
    u"硫酸",
    u"硝酸",
    u"リン酸",
    u"酢酸",
    u"乳酸",
    u"クエン酸",
    u"酒石酸",
    u"マレイン酸",
    u"フマル酸",
    u"コハク酸",
    u"メシル酸",
    u"ベシル酸",
    u"トシル酸",
    u"エシル酸",
    u"カンシル酸",
    u"イセチオン酸",
    u"シュウ酸",
    u"安息香酸",
    u"パモ酸",
    u"ナパジシル酸",
    u"リンゴ酸",
    u"グルコン酸",
    u"ラクトビオン酸",
    u"サリチル酸",
    u"アスパラギン酸",
    u"グルタミン酸",
    u"ヒドロキシナフトエ酸",
    u"ジメシル酸",
    u"エタンスルホン酸",
    u"ベンゼンスルホン酸",
    u"パントテン酸",
    u"ステアリン酸",
    u"テオクル酸",
    u"トリフルオロ酢酸",
    u"過塩素酸",
    u"キシナホ酸",
    u"プロピオン酸",
    u"ジプロピオン酸",
    u"吉草酸",
    u"酪酸",
    u"フランカルボン酸",
    u"パルミチン酸",
};

// Acid names that end in a shorter acid of the list ("メチル硫酸" ends in "硫酸"): the longest
// match wins, so "ネオスチグミンメチル硫酸塩" turns round whole.
const char16_t* const kCompositeAcids[] = {
    u"メチル硫酸",   u"メチレンジサリチル酸", u"トリフェニル酢酸", u"フェノールフタリン酸",
    u"フェンジゾ酸", u"ヒベンズ酸",           u"オレイン酸",       u"メタンスルホン酸",
};

// The hydrate word that ends a part, with its count ("一", "ヘミペンタ", "セスキ" …), and
// before 配合 ("…水和物配合剤").
const QRegularExpression& hydrateWord() {
    static const QRegularExpression re(
        QStringLiteral("(?:[一二三四五六七八九十]+|ヘミペンタ|ヘミ|セスキ)?水和物(?=$|配合|（)"));
    return re;
}

QString withoutHydrate(QString part) {
    if (!part.contains(QStringLiteral("水和物")))
        return part;
    const QRegularExpressionMatch m = hydrateWord().match(part);
    if (m.hasMatch() && m.capturedStart() > 0)
        part.remove(m.capturedStart(), m.capturedLength());
    return part;
}

enum class OldPart { Same, Turned, Unsure };

OldPart oldNameOfPart(const QString& given, QString& out) {
    const QString part = withoutHydrate(given);
    out = part;
    // salts ("...塩酸塩") and, named the same way, esters ("...プロピオン酸エステル")
    static const QString ester = QStringLiteral("エステル");
    // esters only of the acids the steroid and vitamin esters were named after
    static const QStringList esterAcids = {
        QStringLiteral("プロピオン酸"), QStringLiteral("ジプロピオン酸"),   QStringLiteral("吉草酸"),
        QStringLiteral("酪酸"),         QStringLiteral("フランカルボン酸"), QStringLiteral("酢酸"),
        QStringLiteral("パルミチン酸"),
    };
    QString salt;
    if (part.endsWith(QChar(u'塩'))) {
        salt = part.left(part.size() - 1);
    } else if (part.endsWith(ester)) {
        salt = part.left(part.size() - ester.size());
        if (std::none_of(esterAcids.begin(), esterAcids.end(),
                         [&](const QString& a) { return salt.endsWith(a); }))
            return OldPart::Same;
    } else {
        return OldPart::Same;
    }
    static const QStringList acids = [] {
        QStringList list;
        for (const char16_t* a : kAcids)
            list.append(QString::fromUtf16(a));
        for (const char16_t* a : kCompositeAcids)
            list.append(QString::fromUtf16(a));
        return list;
    }();
    QString acid;
    for (const QString& candidate : acids)
        if (candidate.size() > acid.size() && salt.endsWith(candidate))
            acid = candidate;
    if (acid.isEmpty())
        return OldPart::Unsure;
    QString base = salt.left(salt.size() - acid.size());
    // a count of acid molecules goes with the acid: "ヒスタミン二塩酸塩" -> "二塩酸ヒスタミン"
    static const QString counts = QStringLiteral("一二三四");
    if (!base.isEmpty() && counts.contains(base.back()) && base.size() > 1) {
        acid.prepend(base.back());
        base.chop(1);
    }
    if (base.isEmpty())
        return OldPart::Same;
    // a base that is itself a salt or an ester, or ends in an acid or a bound group, was named
    // some other way before ("チアミン塩化物塩酸塩", "プレドニゾロン吉草酸エステル酢酸エステル")
    static const QStringList unsureEnds = {QStringLiteral("酸"),     QStringLiteral("メチル"),
                                           QStringLiteral("エチル"), QStringLiteral("ジ"),
                                           QStringLiteral("トリ"),   QStringLiteral("水素")};
    if (base.contains(QChar(u'塩')) || base.contains(ester) || base.contains(QChar(u'　')) ||
        base.contains(QChar(u' ')) ||
        std::any_of(unsureEnds.begin(), unsureEnds.end(), [&](const QString& e) { return base.endsWith(e); }))
        return OldPart::Unsure;
    out = acid + base;
    return OldPart::Turned;
}

struct FormWord {
    const char16_t* word;
    const char16_t* form;
};

// Most specific first: "ＯＤ錠" before "錠", "眼軟膏" before "軟膏", "注腸" before "注".
const FormWord kFormWords[] = {
    {u"ＯＤフィルム", u"フィルム"},
    {u"ＯＤ錠", u"ＯＤ錠"},
    {u"口腔内崩壊錠", u"ＯＤ錠"},
    {u"ＲＰＤ錠", u"ＯＤ錠"},
    {u"Ｄ錠", u"ＯＤ錠"},
    {u"ザイディス", u"ＯＤ錠"},
    {u"チュアブル錠", u"チュアブル錠"},
    {u"腟錠", u"腟錠"},
    {u"腟用錠", u"腟錠"},
    {u"錠", u"錠"},
    {u"ドライシロップ", u"ドライシロップ"},
    {u"シロップ用", u"ドライシロップ"},
    {u"ＤＳ", u"ドライシロップ"},
    {u"シロップ", u"シロップ"},
    {u"吸入用カプセル", u"吸入剤"},
    {u"腟用カプセル", u"腟剤"},
    {u"カプセル", u"カプセル"},
    {u"細粒", u"細粒"},
    {u"顆粒", u"顆粒"},
    {u"エキスＧ", u"顆粒"},
    {u"エキスＴＧ", u"顆粒"},
    {u"ゼリー", u"ゼリー"},
    {u"内用液", u"内用液"},
    {u"内服液", u"内用液"},
    {u"注腸", u"注腸剤"},
    {u"眼軟膏", u"眼軟膏"},
    {u"点眼", u"点眼液"},
    {u"点鼻粉末", u"点鼻剤"},
    {u"点鼻", u"点鼻液"},
    {u"点耳", u"点耳液"},
    {u"注", u"注射剤"},
    {u"カートリッジ", u"注射剤"},
    {u"腟", u"腟剤"},
    {u"軟膏", u"軟膏"},
    {u"クリーム", u"クリーム"},
    {u"ローション", u"ローション"},
    {u"テープ", u"テープ"},
    {u"パップ", u"パップ"},
    {u"パッチ", u"貼付剤"},
    {u"貼付", u"貼付剤"},
    {u"坐", u"坐剤"},
    {u"ゲル", u"ゲル"},
    {u"吸入", u"吸入剤"},
    {u"スプレー", u"噴霧剤"},
    {u"エアゾール", u"エアゾール剤"},
    {u"トローチ", u"トローチ"},
    {u"浣腸", u"浣腸剤"},
    {u"フィルム", u"フィルム"},
    {u"散", u"散"},
    {u"丸", u"丸剤"},
    {u"末", u"末"},
    {u"うがい", u"含嗽剤"},
    {u"ガーグル", u"含嗽剤"},
    {u"含嗽", u"含嗽剤"},
    {u"外用液", u"外用液"},
    {u"エキス", u"エキス"},
};

// Longer words that hold a form word without being that form: Ringer's solution is no gel, a
// spray (散布) no powder, a liquefied gas no liquid, a patch-test reagent no patch; ナパゲルン is
// a brand.
const char16_t* const kNotFormWords[] = {u"リンゲル液", u"散布", u"液化", u"パッチテスト", u"ナパゲルン"};

bool isLatinLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'Ａ' && u <= u'Ｚ') || (u >= u'ａ' && u <= u'ｚ') || (u >= u'A' && u <= u'Z') ||
           (u >= u'a' && u <= u'z');
}

bool isKatakana(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x30A1 && u <= 0x30FA;
}

bool isKanji(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x4E00 && u <= 0x9FFF;
}

// Whether word stands as a word at text[at]: letters (ＯＤ, ＣＲ) not inside a longer run of
// letters (ＨＬＡ, ＣＲＨ), 散 and 丸 not the prescription name of a Kampo extract (安中散料,
// 消風散エキス, 八味地黄丸料).
bool standsAsWord(QStringView text, qsizetype at, QStringView word) {
    const qsizetype end = at + word.size();
    if (isLatinLetter(word.front()) && at > 0 && isLatinLetter(text[at - 1]))
        return false;
    if (isLatinLetter(word.back()) && end < text.size() && isLatinLetter(text[end]))
        return false;
    if ((word == u"散" || word == u"丸") && end < text.size() &&
        (isKanji(text[end]) || isKatakana(text[end])))
        return false;
    for (const char16_t* longer : kNotFormWords) {
        const QStringView l(longer);
        const qsizetype in = l.indexOf(word);
        if (in >= 0 && at >= in && text.mid(at - in).startsWith(l))
            return false;
    }
    return true;
}

// The code's dosage-form letter by route, where the lists use a letter for one form.
QString formOfLetter(QChar letter, const QString& kind) {
    struct Entry {
        char letter;
        const char16_t* form;
    };
    static const Entry oral[] = {{'A', u"末"},       {'B', u"散"},       {'C', u"細粒"},
                                 {'D', u"顆粒"},     {'E', u"顆粒"},     {'F', u"錠"},
                                 {'G', u"錠"},       {'H', u"錠"},       {'K', u"錠"},
                                 {'L', u"丸剤"},     {'M', u"カプセル"}, {'N', u"カプセル"},
                                 {'P', u"カプセル"}, {'Q', u"シロップ"}, {'R', u"ドライシロップ"},
                                 {'S', u"内用液"}};
    static const Entry external[] = {{'E', u"トローチ"}, {'F', u"含嗽剤"},   {'G', u"吸入剤"},
                                     {'H', u"腟剤"},     {'J', u"坐剤"},     {'K', u"浣腸剤"},
                                     {'M', u"軟膏"},     {'N', u"クリーム"}, {'Q', u"外用液"},
                                     {'R', u"噴霧剤"},   {'S', u"貼付剤"}};
    auto look = [&](const auto& table) -> QString {
        for (const Entry& e : table)
            if (letter == QLatin1Char(e.letter))
                return QString::fromUtf16(e.form);
        return QString();
    };
    if (kind == QStringLiteral("内用薬"))
        return look(oral);
    if (kind == QStringLiteral("外用薬"))
        return look(external);
    return QString();
}

QString formOfRoute(const QString& kind) {
    if (kind == QStringLiteral("内用薬"))
        return QStringLiteral("内用剤");
    if (kind == QStringLiteral("外用薬"))
        return QStringLiteral("外用剤");
    if (kind == QStringLiteral("注射薬"))
        return QStringLiteral("注射剤");
    if (kind == QStringLiteral("歯科用薬剤"))
        return QStringLiteral("歯科用剤");
    return QString();
}

// The brand without the company in 「」 or （）, where letters such as ＬＡ may stand for the firm.
QString brandProper(const QString& brand) {
    if (!brand.contains(QChar(u'「')) && !brand.contains(QChar(u'（')))
        return brand;
    QString s;
    s.reserve(brand.size());
    QChar close;
    for (const QChar c : brand) {
        if (!close.isNull()) {
            if (c == close)
                close = QChar();
        } else if (c == QChar(u'「')) {
            close = QChar(u'」');
        } else if (c == QChar(u'（')) {
            close = QChar(u'）');
        } else {
            s += c;
        }
    }
    return s;
}

} // namespace

QString DrugNaming::oldGenericName(const QString& name) {
    if (isBiosimilar(name))
        return QString();
    QStringList parts = name.split(QChar(u'・'));
    bool turned = false;
    for (QString& p : parts) {
        QString old;
        switch (oldNameOfPart(p, old)) {
        case OldPart::Unsure:
            return QString();
        case OldPart::Turned:
            turned = true;
            break;
        case OldPart::Same:
            break;
        }
        p = old;
    }
    return turned ? parts.join(QChar(u'・')) : QString();
}

bool DrugNaming::isBiosimilar(const QString& ingredient) {
    static const QRegularExpression re(QStringLiteral("［(.+)後続[0-9０-９]+］$"));
    return ingredient.endsWith(QChar(u'］')) && re.match(ingredient).hasMatch();
}

QString DrugNaming::moleculeOf(const QString& ingredient) {
    QString name = ingredient;
    if (ingredient.endsWith(QChar(u'］'))) {
        // "エポエチンカッパ（遺伝子組換え）［エポエチンアルファ後続１］" follows
        // "エポエチンアルファ（遺伝子組換え）": the followed name with the kind of origin
        static const QRegularExpression re(QStringLiteral("^(.*)［(.+)後続[0-9０-９]+］$"));
        const QRegularExpressionMatch m = re.match(ingredient);
        if (m.hasMatch()) {
            const QString own = m.captured(1);
            name = m.captured(2);
            const qsizetype open = own.lastIndexOf(QChar(u'（'));
            if (own.endsWith(QChar(u'）')) && open > 0)
                name += own.mid(open);
        }
    }
    QStringList parts = name.split(QChar(u'・'));
    for (QString& p : parts)
        p = withoutHydrate(p);
    return parts.join(QChar(u'・'));
}

QString DrugNaming::distinctBrand(const QString& brand, const QString& strength) {
    QString added = strength;
    added.remove(QLatin1Char('"'));
    // "光糖液５％" with "５％５００ｍＬ１袋": the strength goes on after what the brand already says,
    // cut only between a unit and a number so no number is split
    for (qsizetype n = added.size() - 1; n > 0; --n) {
        if (!added[n].isDigit() || added[n - 1].isDigit() || added[n - 1] == QChar(u'．') ||
            added[n - 1] == QChar(u'，'))
            continue;
        if (brand.endsWith(QStringView(added).left(n))) {
            added.remove(0, n);
            break;
        }
    }
    if (added.isEmpty())
        return brand;
    return brand + QChar(u'　') + added;
}

namespace {

// The form the first form word of the list that the name holds as a word gives; empty when none.
QString formOfFirstWord(const QString& proper) {
    struct Word {
        QString word;
        QString form;
    };
    static const std::vector<Word> words = [] {
        std::vector<Word> list;
        for (const FormWord& w : kFormWords)
            list.push_back({QString::fromUtf16(w.word), QString::fromUtf16(w.form)});
        return list;
    }();
    // one pass over the name, trying at each character only the words that start with it
    static const QHash<QChar, std::vector<std::size_t>> wordsFrom = [] {
        QHash<QChar, std::vector<std::size_t>> from;
        for (std::size_t i = 0; i < words.size(); ++i)
            from[words[i].word.front()].push_back(i);
        return from;
    }();
    static const std::bitset<0x10000> startsWord = [] {
        std::bitset<0x10000> b;
        for (const Word& w : words)
            b.set(w.word.front().unicode());
        return b;
    }();
    std::size_t first = words.size();
    for (qsizetype at = 0; at < proper.size(); ++at) {
        if (!startsWord.test(proper[at].unicode()))
            continue;
        const auto candidates = wordsFrom.constFind(proper[at]);
        if (candidates == wordsFrom.cend())
            continue;
        const QStringView rest = QStringView(proper).mid(at);
        for (const std::size_t i : *candidates)
            if (i < first && rest.startsWith(words[i].word) && standsAsWord(proper, at, words[i].word))
                first = i;
    }
    return first < words.size() ? words[first].form : QString();
}

QString injectionForm(QStringView category) {
    // dialysis and peritoneal fluids are listed with the injections but are none
    if (category == u"341")
        return QStringLiteral("透析用剤");
    if (category == u"342")
        return QStringLiteral("腹膜透析液");
    return QStringLiteral("注射剤");
}

QString formOfName(const QString& proper, const QString& kind) {
    QString form = formOfFirstWord(proper);
    // 注 outside injections and dental cartridges is part of a name (膀注用), not a form
    if (form == QStringLiteral("注射剤") && !kind.isEmpty() && kind != QStringLiteral("歯科用薬剤"))
        form.clear();
    return form;
}

// For a name that holds no form word: the strength's unit, else the code's letter.
QString formOfStrengthOrCode(const QString& strength, const QString& code, const QString& kind) {
    if (strength.endsWith(QStringLiteral("１錠")))
        return QStringLiteral("錠");
    if (strength.endsWith(QStringLiteral("１カプセル")))
        return QStringLiteral("カプセル");
    if (code.size() >= 8)
        return formOfLetter(code[7], kind);
    return QString();
}

// The last resort: a liquid by its name, else the route.
QString formOfLiquidOrRoute(const QString& proper, const QString& kind) {
    static const QRegularExpression liquid(QStringLiteral("液(?!化)"));
    if (proper.contains(liquid) && kind == QStringLiteral("内用薬"))
        return QStringLiteral("内用液");
    if (proper.contains(liquid) && kind == QStringLiteral("外用薬"))
        return QStringLiteral("外用液");
    return formOfRoute(kind);
}

QString dosageFormOf(const QString& proper, const QString& strength, const QString& code,
                     const QString& kind) {
    QString form = kind == QStringLiteral("注射薬") ? injectionForm(QStringView(code).left(3))
                                                    : formOfName(proper, kind);
    if (form.isEmpty())
        form = formOfStrengthOrCode(strength, code, kind);
    if (form.isEmpty())
        form = formOfLiquidOrRoute(proper, kind);
    return form;
}

enum Trait { OrallyDisintegrating, SustainedRelease, EntericCoated, Chewable, Combination, kTraits };
using Traits = std::array<bool, kTraits>;

// traits from their words, looked for in one pass over the name
void addTraitsOfName(const QString& proper, Traits& has) {
    static const struct {
        const char16_t* word;
        Trait trait;
    } traitWords[] = {
        {u"ＯＤ", OrallyDisintegrating},
        {u"口腔内崩壊", OrallyDisintegrating},
        {u"ＲＰＤ", OrallyDisintegrating},
        {u"Ｄ錠", OrallyDisintegrating},
        {u"ザイディス", OrallyDisintegrating},
        {u"徐放", SustainedRelease},
        {u"ＬＡ", SustainedRelease},
        {u"ＬＡＲ", SustainedRelease},
        {u"ＣＲ", SustainedRelease},
        {u"ＳＲ", SustainedRelease},
        {u"ＸＲ", SustainedRelease},
        {u"ＸＬ", SustainedRelease},
        {u"腸溶", EntericCoated},
        {u"チュアブル", Chewable},
        {u"配合", Combination},
    };
    static const std::bitset<0x10000> startsTrait = [] {
        std::bitset<0x10000> b;
        for (const auto& w : traitWords)
            b.set(w.word[0]);
        return b;
    }();
    for (qsizetype at = 0; at < proper.size(); ++at) {
        if (!startsTrait.test(proper[at].unicode()))
            continue;
        const QStringView rest = QStringView(proper).mid(at);
        for (const auto& w : traitWords)
            if (rest.front() == QChar(w.word[0]) && rest.startsWith(QStringView(w.word)) &&
                standsAsWord(proper, at, QStringView(w.word)))
                has[w.trait] = true;
    }
}

// the code's letter names the release of oral preparations whose brand does not
void addTraitsOfCode(const QString& code, const QString& kind, Traits& has) {
    if (kind != QStringLiteral("内用薬") || code.size() < 8)
        return;
    const QChar letter = code[7];
    if (letter == QLatin1Char('G') || letter == QLatin1Char('N') || letter == QLatin1Char('E'))
        has[SustainedRelease] = true;
    else if (letter == QLatin1Char('H'))
        has[EntericCoated] = true;
}

QString traitOf(const QString& proper, const QString& code, const QString& kind, const QString& ingredient) {
    Traits has = {};
    addTraitsOfName(proper, has);
    addTraitsOfCode(code, kind, has);
    // a combination is one whatever its brand says: "トラマドール塩酸塩・アセトアミノフェン"
    if (ingredient.contains(QChar(u'・')) || ingredient.contains(QStringLiteral("配合")))
        has[Combination] = true;
    static const char16_t* const traitNames[kTraits] = {u"口腔内崩壊", u"徐放性", u"腸溶性", u"チュアブル",
                                                        u"配合剤"};
    QStringList traits;
    for (int t = 0; t < kTraits; ++t)
        if (has[static_cast<std::size_t>(t)])
            traits.append(QString::fromUtf16(traitNames[t]));
    return traits.join(QChar(u'・'));
}

} // namespace

DrugNaming::Form DrugNaming::formOf(const QString& brand, const QString& strength, const QString& code,
                                    const QString& kind, const QString& ingredient) {
    const QString proper = brandProper(brand);
    Form f;
    f.dosageForm = dosageFormOf(proper, strength, code, kind);
    f.trait = traitOf(proper, code, kind, ingredient);
    return f;
}

QString DrugNaming::contentOf(const QString& strength) {
    // "<content>１<unit>": the unit is a word of the list, the content before it not empty
    static const QStringList units = {
        QStringLiteral("錠"),   QStringLiteral("カプセル"),   QStringLiteral("ｇ"),
        QStringLiteral("ｍＬ"), QStringLiteral("包"),         QStringLiteral("枚"),
        QStringLiteral("個"),   QStringLiteral("本"),         QStringLiteral("瓶"),
        QStringLiteral("袋"),   QStringLiteral("キット"),     QStringLiteral("管"),
        QStringLiteral("筒"),   QStringLiteral("Ｌ"),         QStringLiteral("シート"),
        QStringLiteral("ｍ"),   QStringLiteral("ｃｍ"),       QStringLiteral("ｍｇ"),
        QStringLiteral("噴霧"), QStringLiteral("ブリスター"), QStringLiteral("回分"),
        QStringLiteral("吸入"), QStringLiteral("滴"),
    };
    for (const QString& unit : units) {
        const qsizetype at = strength.size() - unit.size() - 1;
        if (at >= 1 && strength[at] == QChar(u'１') && strength.endsWith(unit))
            return strength.left(at);
    }
    return strength;
}

QDate DrugNaming::dateInName(const QString& fileName) {
    static const QRegularExpression date(QStringLiteral("(20\\d\\d)[-_.]?([01]\\d)[-_.]?([0-3]\\d)"));
    QRegularExpressionMatchIterator it = date.globalMatch(fileName);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid())
            return d;
    }
    return QDate();
}
