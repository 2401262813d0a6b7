#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Half-width katakana readings of drug names, the form the database's kana columns hold: kana read
// as themselves (hiragana become katakana), kanji words come from a table of the words of drug
// names first and from the MeCab dictionary for the rest. Brackets, the middle dot and spaces are
// not read; digits, Latin letters and signs stay, in half-width form. A kanji word that neither
// knows stays as it is, so the name falls under no kana button rather than a wrong one.
// A reader belongs to one thread: its caches and MeCab tagger are not locked.
class NameReader {
public:
    // Where a name's reading came from; a name counts under its weakest word.
    enum class Source {
        Table,      // kana and table words only
        Dictionary, // at least one word from the dictionary
        Unknown     // at least one kanji word without a reading, left in the text
    };

    struct Result {
        QString kana;
        Source source = Source::Table;
    };

    // Counted over the distinct names read so far.
    struct Statistics {
        int names = 0;
        int dictionaryNames = 0;
        int unknownNames = 0;
        QStringList dictionaryWords; // words the dictionary read, in first-seen order
        QStringList unknownWords;
    };

    // Throws FileError (subject Readings) naming what failed if the table or the dictionary
    // cannot be used.
    NameReader();
    ~NameReader();
    NameReader(const NameReader&) = delete;
    NameReader& operator=(const NameReader&) = delete;

    QString reading(const QString& name) const;
    Result read(const QString& name) const;
    Statistics statistics() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
