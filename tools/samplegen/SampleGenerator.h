#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Builds a realistic sample of the application folder's data from a committed extract of the
// national drug price list (drugs.tsv), a kana table for the kanji of drug names (kana.tsv) and
// the therapeutic category names (categories.tsv). Everything follows from the seed, so the same
// call writes the same files.
class SampleGenerator {
public:
    // sourceDir holds drugs.tsv, kana.tsv and categories.tsv. Throws FileError when one is missing.
    explicit SampleGenerator(const QString& sourceDir = defaultSourceDir());
    static QString defaultSourceDir();

    // Plain database lines: line 0 the column titles (no record), then `records` records of 37
    // columns in database order. More records than the extract holds repeat it under other
    // category numbers.
    QStringList databaseLines(int records, quint64 seed = kDefaultSeed) const;
    // The same lines one by one, for callers that cannot hold a million lines.
    void forEachDatabaseLine(int records, quint64 seed, const std::function<void(const QString&)>& f) const;

    // data2.txt: one line per ingredient group of the database lines, with document states and
    // the PDF names (relative to the PDF folder, some in subfolders, some empty).
    QStringList documentLines(const QStringList& databaseLines, quint64 seed = kDefaultSeed) const;
    // Every PDF name that documentLines() mentions, in first-mention order.
    static QStringList pdfNames(const QStringList& documentLines);
    // Update.txt for those documents, in the server's data directory "200908/".
    static QStringList updateLines(const QStringList& pdfNames);

    // Writes Data (data1.txt and its three index files, data2.txt, Update.txt) and the PDF
    // documents into appDir. The user's files Checked.txt and Name.txt are never touched.
    void writeAppFolder(const QString& appDir, int records, quint64 seed = kDefaultSeed) const;

    static constexpr quint64 kDefaultSeed = 20090801;

    // Half-width katakana reading of a drug name: katakana read as themselves, hiragana as
    // katakana, kanji words from the kana table. Empty when a kanji is not in the table and
    // keepUnknown is false; with keepUnknown such kanji stay in the text.
    QString reading(const QString& name, bool keepUnknown = false) const;
    // The ingredient name in the old naming ("塩酸メキシレチン" for "メキシレチン塩酸塩").
    static QString oldGenericName(const QString& newName);

private:
    struct Drug {
        QString code, kind, ingredient, strength, brand, company, genericMark, originator, price;
    };
    QString categoryOf(const Drug& d, int cycle) const;
    QString makeLine(const Drug& d, int serial, int cycle, quint64 seed) const;

    QVector<Drug> m_drugs;
    QVector<QPair<QString, QString>> m_kana; // longest word first
    QStringList m_categoryNumbers;
    QHash<QString, QString> m_categoryNames;
};
