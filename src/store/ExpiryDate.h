#pragma once

#include <QDate>
#include <QString>

// The last day of a transitional period as the price list writes it ("R8.3.31まで", "H31.3.31",
// "令和8年3月31日", full-width digits too); a null date when the text holds none. The data builder
// hides what has expired by it and the review marks what soon will, so both read it alike.
namespace ExpiryDate {
QDate parse(const QString& text);
}
