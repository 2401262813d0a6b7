#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The special charge (特別の料金) a patient pays who asks for a long-listed originator instead of
// its generic (長期収載品の処方等又は調剤に係る選定療養, from October 2024). The rule as the ministry
// publishes it (厚生労働省「後発医薬品のある先発医薬品（長期収載品）の選定療養について」,
// https://www.mhlw.go.jp/stf/newpage_39830.html, and its notice 保医発0327第10号 of 2024-03-27):
// a quarter of the difference between the originator's price and the highest-priced generic's,
// turned into points as drug costs are (per day's dose: 15 yen or less is 1 point, more is tenths
// of a yen rounded 五捨五超入), ten yen a point, times the days, plus consumption tax.
// Amounts are kept in hundredths of a yen (prices) and hundredths of a unit, so no rounding
// happens before the rule's own.
class LongListedCharge {
public:
    // The share of the price difference the patient pays: one quarter.
    static constexpr int kShareDenominator = 4;
    static constexpr int kTaxPercent = 10;

    struct Estimate {
        qint64 differenceCents = 0; // originator minus highest generic, per unit
        int pointsPerDay = 0;
        qint64 yenBeforeTax = 0;
        qint64 yenWithTax = 0;
    };

    // "15.2" → 1520; nullopt for anything but a plain non-negative decimal with at most two places.
    static std::optional<qint64> cents(QStringView price);
    // 1520 → "15.2", 1000 → "10", 5 → "0.05".
    static QString yenText(qint64 cents);
    // Points of a day's amount given in 1/denominator yen: 15 yen or less is 1 point (0 for
    // nothing), more is a tenth of the amount rounded 五捨五超入 (exactly .5 down, more up).
    static int drugPoints(qint64 amount, qint64 denominator);
    // Nullopt when the generic is not cheaper, or units or days are not positive.
    static std::optional<Estimate> estimate(qint64 originatorCents, qint64 highestGenericCents,
                                            qint64 unitsPerDayHundredths, int days);
    // A quarter of the difference per unit, as yen text with up to four places ("1.275").
    static QString perUnitText(qint64 differenceCents);
};
