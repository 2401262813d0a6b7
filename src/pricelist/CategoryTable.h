#pragma once

#include <QHash>
#include <QString>

// Names of the three-digit therapeutic categories (薬効分類), from the table committed with the
// data tool (data/pricelist/categories.tsv, built into the program).
class CategoryTable {
public:
    CategoryTable();
    // The table's name, or for a number it does not hold a readable name from the number's
    // first digit ("分類 998（治療を主目的としない医薬品）").
    QString name(const QString& number) const;
    bool contains(const QString& number) const { return m_names.contains(number); }

    // The committed table's text (generated at configure time).
    static const char* tableText();

private:
    QHash<QString, QString> m_names;
};
