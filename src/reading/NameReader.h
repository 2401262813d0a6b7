#pragma once

#include <QString>

// TEMPORARY stand-in until the reading engine lands: katakana and hiragana read as themselves,
// in half-width katakana; kanji are left as they are (no dictionary yet).
class NameReader {
public:
    NameReader();
    NameReader(const NameReader&) = delete;
    NameReader& operator=(const NameReader&) = delete;
    // Full reading of a drug name (generic or brand) as half-width katakana, as the database's
    // kana columns hold it.
    QString reading(const QString& name) const;
};
