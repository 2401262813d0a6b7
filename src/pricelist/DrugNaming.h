#pragma once

#include <QDate>
#include <QString>

// How the price list's cells become the database's naming columns.
class DrugNaming {
public:
    // The older naming of an ingredient: the acid of a salt first and the hydrate word dropped
    // ("ピオグリタゾン塩酸塩" -> "塩酸ピオグリタゾン", "アムロジピンベシル酸塩" ->
    // "ベシル酸アムロジピン"), esters alike ("ベタメタゾン吉草酸エステル" -> "吉草酸ベタメタゾン");
    // each part of a combination ("・") on its own. Empty when no part is such a salt or ester,
    // and when any part is one the rule cannot turn round for sure (a double salt, a base ending
    // in an acid, a name with a space).
    static QString oldGenericName(const QString& name);

    // The molecule a 成分名 names, the second half of a group's key: hydrate words removed as
    // whole words from each part ("…ヘミペンタ水和物", "…四水和物"), and a biosimilar
    // ("…［インフリキシマブ後続１］") named as the ingredient it follows.
    static QString moleculeOf(const QString& ingredient);
    // Whether the 成分名 is a biosimilar's ("…［…後続１］").
    static bool isBiosimilar(const QString& ingredient);

    // A brand name the list repeats within one group, told apart by the preparation's own
    // strength: "イオパミロン注３００　６１．２４％５０ｍＬ１瓶"; the strength's start that repeats
    // the brand's end is left out ("光糖液５％　５００ｍＬ１袋"). The same preparation gets the same
    // name in every edition.
    static QString distinctBrand(const QString& brand, const QString& strength);

    struct Form {
        QString dosageForm;
        QString trait;
    };
    // Dosage form from the words of the brand name that stand as words (錠, ＯＤ錠, カプセル,
    // 注 …; not the ゲル of リンゲル); without one, from the unit of the strength, then the code's
    // dosage-form letter (8th character), then 区分. Injections are 注射剤 except the dialysis and
    // peritoneal fluids (categories 341, 342). Traits from the brand's words (ＯＤ, 徐放, 腸溶,
    // チュアブル, 配合), the code's letter (oral G/N/E extended release, H enteric) and the
    // ingredient name (a combination of "・").
    static Form formOf(const QString& brand, const QString& strength, const QString& code,
                       const QString& kind, const QString& ingredient = QString());

    // Content of active ingredient from the strength: "５ｍｇ１錠" -> "５ｍｇ"; a
    // strength without a per-unit part stays whole.
    static QString contentOf(const QString& strength);

    // Date of an edition from a file name holding one ("...2025-07-16.csv", "tp20250716-01.xlsx").
    static QDate dateInName(const QString& fileName);
};
