#pragma once

#include <QDate>
#include <QString>

// How the price list's cells become the database's naming columns.
class DrugNaming {
public:
    // The older naming of an ingredient: the acid of a salt first and 水和物 dropped
    // ("ピオグリタゾン塩酸塩" -> "塩酸ピオグリタゾン", "アムロジピンベシル酸塩" ->
    // "ベシル酸アムロジピン"), esters alike ("ベタメタゾン吉草酸エステル" -> "吉草酸ベタメタゾン");
    // each part of a combination ("・") on its own. A name without an acid salt only loses 水和物.
    static QString oldGenericName(const QString& name);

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

    // The last day of the transitional period ("R8.3.31まで", "H31.3.31", "令和8年3月31日");
    // a null date when the text holds none.
    static QDate expiryDate(const QString& text);
    // Date of an edition from a file name holding one ("...2025-07-16.csv", "tp20250716-01.xlsx").
    static QDate dateInName(const QString& fileName);
};
