/*
 * Parses and prints yen amounts as integer hundredths and computes the long-listed charge from
 * them. cents feeds estimate, which turns the price difference times the daily units into points
 * through drugPoints; yenText and perUnitText turn the integers back into text without floating
 * point.
 */
#include "review/LongListedCharge.h"

std::optional<qint64> LongListedCharge::cents(QStringView price) {
    const QStringView text = price.trimmed();
    qint64 whole = 0;
    qsizetype i = 0;
    // Only ASCII digits count, since isDigit also accepts other scripts' digits. The cap stops the
    // sum overflowing, and an empty, signed or dot-first text fails because no digit was read.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        whole = whole * 10 + (text[i].unicode() - '0');
        if (whole > 1'000'000'000)
            return std::nullopt;
    }
    if (i == 0)
        return std::nullopt;
    qint64 fraction = 0;
    if (i < text.size()) {
        if (text[i] != QLatin1Char('.'))
            return std::nullopt;
        int places = 0;
        for (++i; i < text.size(); ++i, ++places) {
            if (places == 2 || text[i].unicode() < '0' || text[i].unicode() > '9')
                return std::nullopt;
            fraction = fraction * 10 + (text[i].unicode() - '0');
        }
        // "15." has a dot but no places and is refused; one place is scaled, so "15.2" gives 20
        // hundredths.
        if (places == 0)
            return std::nullopt;
        if (places == 1)
            fraction *= 10;
    }
    return whole * 100 + fraction;
}

QString LongListedCharge::yenText(qint64 cents) {
    QString text = QString::number(cents / 100);
    const qint64 rest = cents % 100;
    if (rest != 0) {
        text += QLatin1Char('.') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
        // rest is non-zero, so at most one trailing zero can appear: 1520 gives "15.20", then
        // "15.2".
        if (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return text;
}

int LongListedCharge::drugPoints(qint64 amount, qint64 denominator) {
    if (amount <= 0)
        return 0;
    if (amount <= 15 * denominator)
        return 1;
    // a tenth of the amount: amount / (10 * denominator), rounded 五捨五超入
    const qint64 tenth = 10 * denominator;
    const qint64 points = amount / tenth;
    const qint64 rest = amount % tenth;
    // Exactly half rounds down: 25 yen, amount 1,000,000 with denominator 40,000, gives 2 points,
    // because its rest of 200,000 is exactly half of 400,000.
    return int(points + (rest * 2 > tenth ? 1 : 0));
}

std::optional<LongListedCharge::Estimate> LongListedCharge::estimate(qint64 originatorCents,
                                                                     qint64 highestGenericCents,
                                                                     qint64 unitsPerDayHundredths, int days) {
    if (originatorCents <= highestGenericCents || unitsPerDayHundredths <= 0 || days <= 0)
        return std::nullopt;
    Estimate e;
    e.differenceCents = originatorCents - highestGenericCents;
    // a day's charge in yen is difference/100 * units/100 / 4
    const qint64 denominator = 100LL * 100LL * kShareDenominator;
    // Example: a difference of 3000 and 300 hundredths of a unit a day make 900,000 / 40,000 =
    // 22.5 yen, above 15, so 2 points; 14 days give 280 yen, 308 with tax.
    e.pointsPerDay = drugPoints(e.differenceCents * unitsPerDayHundredths, denominator);
    e.yenBeforeTax = qint64(e.pointsPerDay) * 10 * days;
    // ten yen a point keeps the amount a multiple of ten, so the tax is whole yen
    e.yenWithTax = e.yenBeforeTax * (100 + kTaxPercent) / 100;
    return e;
}

QString LongListedCharge::perUnitText(qint64 differenceCents) {
    // difference / 4 in 1/10000 yen
    const qint64 tenThousandths = differenceCents * 100 / kShareDenominator;
    QString text = QString::number(tenThousandths / 10000);
    qint64 rest = tenThousandths % 10000;
    if (rest != 0) {
        QString places = QStringLiteral("%1").arg(rest, 4, 10, QLatin1Char('0'));
        while (places.endsWith(QLatin1Char('0')))
            places.chop(1);
        text += QLatin1Char('.') + places;
    }
    return text;
}
