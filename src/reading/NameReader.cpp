#include "reading/NameReader.h"

#include "store/FileError.h"
#include "store/HalfWidth.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <mecab.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

bool isKanji(char16_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == u'々';
}

bool isKana(char16_t c) {
    return c >= 0x3041 && c <= 0x30FF;
}

// Brackets around company names and notes, the middle dot and spaces have no sound.
bool isSilent(char16_t c) {
    switch (c) {
    case u' ':
    case u'\u3000':
    case u'・':
    case u'･':
    case u'、':
    case u'「':
    case u'」':
    case u'『':
    case u'』':
    case u'（':
    case u'）':
    case u'(':
    case u')':
    case u'〔':
    case u'〕':
    case u'［':
    case u'］':
    case u'[':
    case u']':
    case u'〈':
    case u'〉':
    case u'《':
    case u'》':
    case u'【':
    case u'】':
    case u'｢':
    case u'｣':
        return true;
    default:
        return false;
    }
}

// Hiragana become katakana; the katakana without a half-width form become the kana they sound as.
char16_t toKatakana(char16_t c) {
    if (c >= 0x3041 && c <= 0x3096)
        c = static_cast<char16_t>(c + 0x60);
    switch (c) {
    case u'ヵ':
        return u'カ';
    case u'ヶ':
        return u'ケ';
    case u'ヮ':
        return u'ワ';
    case u'ヰ':
        return u'イ';
    case u'ヱ':
        return u'エ';
    default:
        return c;
    }
}

// d-, l-, dl-, D-, L- and DL- name the form of a molecule and are not read: ｌ－メントール sorts and
// is indexed under メ. They are dropped where a component of the name starts.
qsizetype stereoPrefixLength(QStringView name) {
    auto isDescriptor = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'd' || u == u'l' || u == u'D' || u == u'L' || u == u'ｄ' || u == u'ｌ' || u == u'Ｄ' ||
               u == u'Ｌ';
    };
    auto isHyphen = [](QChar c) { return c == u'-' || c == u'－' || c == u'‐'; };
    qsizetype i = 0;
    while (i < name.size() && i < 2 && isDescriptor(name[i]))
        ++i;
    if (i == 0 || i >= name.size() || !isHyphen(name[i]))
        return 0;
    ++i;
    return i < name.size() && isKana(name[i].unicode()) ? i : 0;
}

QString withoutStereoPrefixes(const QString& name) {
    bool any = false;
    for (qsizetype i = 0; i < name.size() && !any; ++i)
        any = (i == 0 || isSilent(name[i - 1].unicode())) && stereoPrefixLength(QStringView(name).mid(i)) > 0;
    if (!any)
        return name;
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        if (i == 0 || isSilent(name[i - 1].unicode())) {
            const qsizetype skip = stereoPrefixLength(QStringView(name).mid(i));
            if (skip > 0) {
                i += skip;
                continue;
            }
        }
        out.append(name[i]);
        ++i;
    }
    return out;
}

struct WordReading {
    QString kana; // half-width
    bool known = false;
};

// Latin and Greek letters as a Japanese user names them.
const char16_t* letterName(char16_t c) {
    static const char16_t* const latin[26] = {
        u"エー",   u"ビー",   u"シー", u"ディー", u"イー",       u"エフ",     u"ジー", u"エイチ", u"アイ",
        u"ジェー", u"ケー",   u"エル", u"エム",   u"エヌ",       u"オー",     u"ピー", u"キュー", u"アール",
        u"エス",   u"ティー", u"ユー", u"ブイ",   u"ダブリュー", u"エックス", u"ワイ", u"ゼット"};
    if (c >= u'Ａ' && c <= u'Ｚ')
        return latin[c - u'Ａ'];
    if (c >= u'ａ' && c <= u'ｚ')
        return latin[c - u'ａ'];
    if (c >= u'A' && c <= u'Z')
        return latin[c - u'A'];
    if (c >= u'a' && c <= u'z')
        return latin[c - u'a'];
    switch (c) {
    case u'α':
        return u"アルファ";
    case u'β':
        return u"ベータ";
    case u'γ':
        return u"ガンマ";
    case u'δ':
        return u"デルタ";
    case u'ε':
        return u"イプシロン";
    case u'κ':
        return u"カッパ";
    case u'λ':
        return u"ラムダ";
    case u'ω':
        return u"オメガ";
    default:
        return nullptr;
    }
}

int digitOf(char16_t c) {
    if (c >= u'０' && c <= u'９')
        return c - u'０';
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    return -1;
}

// A whole number below 10,000 as it is said ("１２３" ヒャクニジュウサン); empty when larger.
QString numberWords(QStringView digits) {
    int n = 0;
    for (const QChar c : digits)
        n = n * 10 + digitOf(c.unicode());
    if (digits.size() > 4)
        return QString();
    if (n == 0)
        return QStringLiteral("ゼロ");
    static const char16_t* const ones[10] = {u"",   u"イチ", u"ニ",   u"サン", u"ヨン",
                                             u"ゴ", u"ロク", u"ナナ", u"ハチ", u"キュウ"};
    static const char16_t* const hundreds[10] = {u"",           u"ヒャク",      u"ニヒャク",   u"サンビャク",
                                                 u"ヨンヒャク", u"ゴヒャク",    u"ロッピャク", u"ナナヒャク",
                                                 u"ハッピャク", u"キュウヒャク"};
    static const char16_t* const thousands[10] = {u"",         u"セン",      u"ニセン",   u"サンゼン",
                                                  u"ヨンセン", u"ゴセン",    u"ロクセン", u"ナナセン",
                                                  u"ハッセン", u"キュウセン"};
    QString out = QString::fromUtf16(thousands[n / 1000 % 10]) + QString::fromUtf16(hundreds[n / 100 % 10]);
    const int tens = n / 10 % 10;
    if (tens > 0)
        out += (tens > 1 ? QString::fromUtf16(ones[tens]) : QString()) + QStringLiteral("ジュウ");
    return out + QString::fromUtf16(ones[n % 10]);
}

// A name that starts with letters or a number no kana button would reach (Ａ型, β－, ３－, ｐＨ４):
// the leading run said aloud, in full-width katakana, and how many characters it covers (the
// hyphen after it too). A strength at the start ("１０％", "０．５％", "２ｍｇ") is left as it is:
// the name is known by what follows.
QPair<QString, qsizetype> spokenStart(QStringView name) {
    auto isHyphen = [](QChar c) { return c == u'-' || c == u'－' || c == u'‐'; };
    auto isSeparator = [&](QChar c) { return isHyphen(c) || c == u'・' || c == u'．' || c == u'.'; };
    QString spoken;
    qsizetype at = 0;
    while (at < name.size()) {
        const char16_t c = name[at].unicode();
        if (const char16_t* letter = letterName(c)) {
            spoken += QString::fromUtf16(letter);
            ++at;
        } else if (digitOf(c) >= 0) {
            qsizetype end = at;
            while (end < name.size() && digitOf(name[end].unicode()) >= 0)
                ++end;
            if (end < name.size()) {
                const char16_t next = name[end].unicode();
                if (next == u'％' || next == u'%' || next == u'．' || next == u'.' || next == u'，' ||
                    next == u',' || next == u'ｍ' || next == u'μ' || next == u'ｗ' || next == u'Ｗ' ||
                    next == u'ｇ')
                    return {}; // a strength, not part of the name
            }
            const QString words = numberWords(name.mid(at, end - at));
            if (words.isEmpty())
                return {};
            spoken += words;
            at = end;
        } else if (isSeparator(name[at]) && !spoken.isEmpty() && at + 1 < name.size()) {
            ++at; // "Ｋ．Ｃ．Ｌ．", "Ｄ・Ｅ・Ｘ", "β－": the sign is not said
        } else {
            break;
        }
    }
    return {spoken, at};
}

FileError tableError(FileError::Kind kind, const QString& path, const QString& detail, qsizetype line = -1) {
    return FileError(FileError::Subject::Readings, kind, path, detail, line);
}

} // namespace

struct NameReader::Impl {
    struct TableWord {
        QString word;
        QString kana; // half-width
    };
    std::vector<TableWord> table;
    QHash<QChar, std::vector<int>> wordsFrom;                  // the table words starting with a character
    std::vector<bool> startsWord = std::vector<bool>(0x10000); // by character: a key of wordsFrom
    MeCab::Model* model = nullptr;
    MeCab::Tagger* tagger = nullptr;

    mutable QHash<QString, WordReading> dictionaryCache;
    // the half-width form of each character met so far ({0, 0}: not yet worked out)
    mutable std::vector<std::array<char16_t, 2>> halfWidthOf =
        std::vector<std::array<char16_t, 2>>(0x10000, std::array<char16_t, 2>{0, 0});
    mutable QHash<QString, Result> nameCache;
    mutable Statistics stats;
    mutable QSet<QString> dictionaryWordsSeen;
    mutable QSet<QString> unknownWordsSeen;

    ~Impl() {
        delete tagger;
        delete model;
    }

    // The table is built into the program; a fault in it is one of the build, named by its line.
    void loadTable() {
        const QString path = QStringLiteral(":/reading/words.tsv");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw tableError(FileError::Kind::Missing, path,
                             QStringLiteral("the table of word readings is missing from the program"));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QSet<QString> words;
        for (qsizetype at = 0; at < lines.size(); ++at) {
            const QString line = lines[at].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() != 2 || f[0].isEmpty() || f[1].isEmpty())
                throw tableError(FileError::Kind::Malformed, path,
                                 QStringLiteral("malformed line in the table of word readings: ") + line, at);
            if (words.contains(f[0]))
                throw tableError(FileError::Kind::Malformed, path,
                                 QStringLiteral("word listed twice in the table of word readings: ") + f[0],
                                 at);
            words.insert(f[0]);
            wordsFrom[f[0].front()].push_back(static_cast<int>(table.size()));
            startsWord[f[0].front().unicode()] = true;
            table.push_back(TableWord{f[0], HalfWidth::convert(f[1])});
        }
    }

    void openDictionary() {
        // Opening through a model keeps MeCab's reason when the configuration or dictionary is missing.
        model = MeCab::createModel("");
        if (!model)
            throw tableError(FileError::Kind::Unreadable, QString(),
                             QStringLiteral("cannot open the MeCab dictionary: ") +
                                 QString::fromUtf8(MeCab::getTaggerError()));
        tagger = model->createTagger();
        if (!tagger)
            throw tableError(FileError::Kind::Unreadable, QString(),
                             QStringLiteral("cannot start MeCab: ") +
                                 QString::fromUtf8(MeCab::getTaggerError()));
    }

    void appendHalfWidth(QString& out, char16_t c) const {
        std::array<char16_t, 2>& half = halfWidthOf[c];
        if (half[0] == 0) {
            const QString h = HalfWidth::convert(QStringView(&c, 1));
            half[0] = h.isEmpty() ? c : h[0].unicode();
            half[1] = h.size() > 1 ? h[1].unicode() : 0;
        }
        out += QChar(half[0]);
        if (half[1] != 0)
            out += QChar(half[1]);
    }

    // A run of kanji the table does not cover, read by the dictionary word by word.
    WordReading dictionaryReading(const QString& word) const {
        const auto cached = dictionaryCache.constFind(word);
        if (cached != dictionaryCache.cend())
            return *cached;
        WordReading r;
        r.known = true;
        const QByteArray utf8 = word.toUtf8();
        for (const MeCab::Node* node = tagger->parseToNode(utf8.constData(), utf8.size()); node;
             node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            const QString surface = QString::fromUtf8(node->surface, node->length);
            // The reading is the eighth feature; unknown words have fewer.
            const QStringList features = QString::fromUtf8(node->feature).split(QLatin1Char(','));
            const QString kana = features.size() > 7 ? features[7] : QString();
            if (node->stat == MECAB_UNK_NODE || kana.isEmpty() || kana == QLatin1String("*")) {
                r.kana += surface;
                r.known = false;
            } else {
                r.kana += kana;
            }
        }
        // half-width goes character by character, so the pieces of a name convert on their own
        r.kana = HalfWidth::convert(r.kana);
        dictionaryCache.insert(word, r);
        return r;
    }

    struct Cost {
        int unread = std::numeric_limits<int>::max();
        int words = 0;
        int covered = 0;
        bool operator<(const Cost& o) const {
            if (unread != o.unread)
                return unread < o.unread;
            if (words != o.words)
                return words < o.words;
            return covered > o.covered;
        }
    };
    struct Step {
        Cost cost;
        qsizetype from = -1;
        int tableWord = -1; // index into table, -1 for a character read on its own
    };
    struct Piece {
        qsizetype from = 0;
        qsizetype to = 0;
        int tableWord = -1;
    };
    // readName's working space, kept from one name to the next
    mutable std::vector<Piece> pieceBuffer;
    mutable std::vector<Step> stepBuffer;
    mutable std::vector<char> blockedBuffer;
    // per run of kanji: the dictionary's known words of two or more characters as (start, length)
    mutable QHash<QString, std::vector<std::pair<int, int>>> dictionaryWordsCache;

    const std::vector<std::pair<int, int>>& dictionaryWords(const QString& run) const {
        const auto cached = dictionaryWordsCache.constFind(run);
        if (cached != dictionaryWordsCache.cend())
            return *cached;
        std::vector<std::pair<int, int>> words;
        const QByteArray utf8 = run.toUtf8();
        int at = 0;
        for (const MeCab::Node* node = tagger->parseToNode(utf8.constData(), utf8.size()); node;
             node = node->next) {
            if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
                continue;
            const int length = static_cast<int>(QString::fromUtf8(node->surface, node->length).size());
            if (node->stat != MECAB_UNK_NODE && length > 1)
                words.emplace_back(at, length);
            at += length;
        }
        return *dictionaryWordsCache.insert(run, words);
    }

    // Splits the name into pieces (last first): table words, kana and single characters, preferring
    // fewest unread kanji, then fewest words, then the most text covered by the table. No table word
    // may touch a blocked place.
    void segment(QStringView name, const std::vector<char>& blocked) const {
        const qsizetype n = name.size();
        std::vector<Piece>& pieces = pieceBuffer;
        pieces.clear();
        bool anyWord = false;
        for (const QChar c : name)
            anyWord = anyWord || startsWord[c.unicode()];
        if (!anyWord) {
            // no table word can start anywhere: every character is a piece of its own
            for (qsizetype at = n; at > 0; --at)
                pieces.push_back(Piece{at - 1, at, -1});
            return;
        }
        std::vector<Step>& best = stepBuffer;
        best.assign(static_cast<std::size_t>(n) + 1, Step{});
        best[0].cost = Cost{0, 0, 0};
        for (qsizetype i = 0; i < n; ++i) {
            const Step& here = best[static_cast<std::size_t>(i)];
            if (here.cost.unread == std::numeric_limits<int>::max())
                continue;
            auto offer = [&](qsizetype to, Cost c, int tableWord) {
                Step& there = best[static_cast<std::size_t>(to)];
                if (c < there.cost)
                    there = Step{c, i, tableWord};
            };
            // at most one table word ends at each place, so the order of these offers is free
            if (startsWord[name[i].unicode()]) {
                const QStringView rest = name.mid(i);
                for (const int w : *wordsFrom.constFind(name[i])) {
                    const QString& word = table[static_cast<std::size_t>(w)].word;
                    if (!rest.startsWith(word))
                        continue;
                    bool free = true;
                    for (qsizetype k = i; k < i + word.size() && free; ++k)
                        free = !blocked[static_cast<std::size_t>(k)];
                    if (free)
                        offer(i + word.size(),
                              Cost{here.cost.unread, here.cost.words + 1,
                                   here.cost.covered + static_cast<int>(word.size())},
                              w);
                }
            }
            Cost plain = here.cost;
            if (isKanji(name[i].unicode()))
                ++plain.unread;
            offer(i + 1, plain, -1);
        }
        for (qsizetype at = n; at > 0; at = best[static_cast<std::size_t>(at)].from)
            pieces.push_back(Piece{best[static_cast<std::size_t>(at)].from, at,
                                   best[static_cast<std::size_t>(at)].tableWord});
    }

    // Longest match first: where a shorter table word cut a word the dictionary knows and left the
    // rest of it unread (血 of 赤血球, 一 of 一般), the places of that word are blocked for the table
    // so the dictionary reads it whole. Returns whether any place was blocked.
    bool blockSplitWords(QStringView name, std::vector<char>& blocked) const {
        const qsizetype n = name.size();
        std::vector<int> tableWordAt(static_cast<std::size_t>(n), -1); // length of the table piece there
        std::vector<char> unread(static_cast<std::size_t>(n), 0);
        for (const Piece& p : pieceBuffer)
            for (qsizetype k = p.from; k < p.to; ++k) {
                if (p.tableWord >= 0)
                    tableWordAt[static_cast<std::size_t>(k)] = static_cast<int>(p.to - p.from);
                else if (isKanji(name[k].unicode()))
                    unread[static_cast<std::size_t>(k)] = 1;
            }
        bool any = false;
        for (qsizetype from = 0; from < n;) {
            if (!isKanji(name[from].unicode())) {
                ++from;
                continue;
            }
            qsizetype to = from;
            while (to < n && isKanji(name[to].unicode()))
                ++to;
            bool runHasUnread = false;
            for (qsizetype k = from; k < to && !runHasUnread; ++k)
                runHasUnread = unread[static_cast<std::size_t>(k)];
            if (runHasUnread && to - from > 1) {
                for (const auto& [start, length] : dictionaryWords(name.mid(from, to - from).toString())) {
                    bool hasUnread = false, cutsTableWord = false;
                    for (qsizetype k = from + start; k < from + start + length; ++k) {
                        hasUnread = hasUnread || unread[static_cast<std::size_t>(k)];
                        const int w = tableWordAt[static_cast<std::size_t>(k)];
                        cutsTableWord = cutsTableWord || (w > 0 && w < length);
                    }
                    if (hasUnread && cutsTableWord) {
                        for (qsizetype k = from + start; k < from + start + length; ++k)
                            blocked[static_cast<std::size_t>(k)] = 1;
                        any = true;
                    }
                }
            }
            from = to;
        }
        return any;
    }

    // The pieces of the name, last first: table words where they do not cut a word the dictionary
    // reads whole, the rest character by character.
    const std::vector<Piece>& piecesOf(QStringView name) const {
        std::vector<char>& blocked = blockedBuffer;
        blocked.assign(static_cast<std::size_t>(name.size()), 0);
        segment(name, blocked);
        if (blockSplitWords(name, blocked))
            segment(name, blocked);
        return pieceBuffer;
    }

    // Counts a word the dictionary read, or could not, once over all names.
    void noteDictionaryWord(const QString& word, bool known) const {
        QSet<QString>& seen = known ? dictionaryWordsSeen : unknownWordsSeen;
        if (seen.contains(word))
            return;
        seen.insert(word);
        (known ? stats.dictionaryWords : stats.unknownWords).append(word);
    }

    // A run of kanji the table left, read by the dictionary; the name's source falls to the
    // weakest word.
    void readKanjiRun(const QString& run, QString& kana, Source& source) const {
        const WordReading w = dictionaryReading(run);
        kana += w.kana;
        if (!w.known)
            source = Source::Unknown;
        else if (source == Source::Table)
            source = Source::Dictionary;
        noteDictionaryWord(run, w.known);
    }

    // Kana and signs read as themselves; brackets, the middle dot and spaces not at all.
    void readCharacter(char16_t c, QString& kana) const {
        if (!isSilent(c))
            appendHalfWidth(kana, toKatakana(c));
    }

    // Table words give their reading; kanji left between them are gathered into runs, so the
    // dictionary reads a run whole rather than character by character.
    Result readName(QStringView name) const {
        const std::vector<Piece>& pieces = piecesOf(name);
        Result result;
        QString kana;
        kana.reserve(2 * name.size());
        qsizetype kanjiFrom = 0, kanjiTo = 0; // the run of kanji pieces not yet read
        auto readPendingKanji = [&] {
            if (kanjiFrom == kanjiTo)
                return;
            readKanjiRun(name.mid(kanjiFrom, kanjiTo - kanjiFrom).toString(), kana, result.source);
            kanjiFrom = kanjiTo;
        };
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            const char16_t c = name[piece->from].unicode();
            if (piece->tableWord < 0 && isKanji(c)) {
                if (kanjiFrom == kanjiTo)
                    kanjiFrom = piece->from;
                kanjiTo = piece->to;
                continue;
            }
            readPendingKanji();
            if (piece->tableWord >= 0)
                kana += table[static_cast<std::size_t>(piece->tableWord)].kana;
            else
                readCharacter(c, kana);
        }
        readPendingKanji();
        result.kana = kana;
        return result;
    }
};

NameReader::NameReader() : d(std::make_unique<Impl>()) {
    d->nameCache.reserve(1 << 14); // a list's distinct names: about 15,000
    d->loadTable();
    d->openDictionary();
}

NameReader::~NameReader() = default;

QString NameReader::reading(const QString& name) const {
    return read(name).kana;
}

NameReader::Result NameReader::read(const QString& name) const {
    const auto cached = d->nameCache.constFind(name);
    if (cached != d->nameCache.cend())
        return *cached;
    const QString plain = withoutStereoPrefixes(name);
    const auto [spoken, covered] = spokenStart(plain);
    Result r = d->readName(QStringView(plain).mid(covered));
    if (!spoken.isEmpty())
        r.kana.prepend(HalfWidth::convert(spoken));
    ++d->stats.names;
    if (r.source == Source::Dictionary)
        ++d->stats.dictionaryNames;
    else if (r.source == Source::Unknown)
        ++d->stats.unknownNames;
    d->nameCache.insert(name, r);
    return r;
}

NameReader::Statistics NameReader::statistics() const {
    return d->stats;
}
