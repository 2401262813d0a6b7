#include "reading/NameReader.h"
#include "store/FileError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

bool hasKanji(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

} // namespace

class TestNameReader : public QObject {
    Q_OBJECT
    std::unique_ptr<NameReader> reader;

private Q_SLOTS:
    void initTestCase() { reader = std::make_unique<NameReader>(); }

    void tricky_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kana");
        // salts after the base and the inverted form, acid first
        QTest::newRow("hydrochloride")
            << QStringLiteral("ピオグリタゾン塩酸塩") << QStringLiteral("ﾋﾟｵｸﾞﾘﾀｿﾞﾝｴﾝｻﾝｴﾝ");
        QTest::newRow("hydrochloride inverted")
            << QStringLiteral("塩酸ピオグリタゾン") << QStringLiteral("ｴﾝｻﾝﾋﾟｵｸﾞﾘﾀｿﾞﾝ");
        QTest::newRow("acid salt") << QStringLiteral("アムロジピンベシル酸塩")
                                   << QStringLiteral("ｱﾑﾛｼﾞﾋﾟﾝﾍﾞｼﾙｻﾝｴﾝ");
        QTest::newRow("acid salt inverted")
            << QStringLiteral("ベシル酸アムロジピン") << QStringLiteral("ﾍﾞｼﾙｻﾝｱﾑﾛｼﾞﾋﾟﾝ");
        QTest::newRow("sulfate inverted")
            << QStringLiteral("硫酸ゲンタマイシン") << QStringLiteral("ﾘｭｳｻﾝｹﾞﾝﾀﾏｲｼﾝ");
        QTest::newRow("hydrobromide") << QStringLiteral("デキストロメトルファン臭化水素酸塩")
                                      << QStringLiteral("ﾃﾞｷｽﾄﾛﾒﾄﾙﾌｧﾝｼｭｳｶｽｲｿｻﾝｴﾝ");
        QTest::newRow("chloride hydrochloride")
            << QStringLiteral("チアミン塩化物塩酸塩") << QStringLiteral("ﾁｱﾐﾝｴﾝｶﾌﾞﾂｴﾝｻﾝｴﾝ");
        // hydrates
        QTest::newRow("hydrate") << QStringLiteral("イリノテカン塩酸塩水和物")
                                 << QStringLiteral("ｲﾘﾉﾃｶﾝｴﾝｻﾝｴﾝｽｲﾜﾌﾞﾂ");
        QTest::newRow("monohydrate") << QStringLiteral("ラクツロース一水和物")
                                     << QStringLiteral("ﾗｸﾂﾛｰｽｲｯｽｲﾜﾌﾞﾂ");
        // a form word inside a longer run splits where the table says, not greedily
        QTest::newRow("sugar before injection")
            << QStringLiteral("ブドウ糖注射液") << QStringLiteral("ﾌﾞﾄﾞｳﾄｳﾁｭｳｼｬｴｷ");
        QTest::newRow("subcutaneous injection")
            << QStringLiteral("ヘパリン皮下注射液") << QStringLiteral("ﾍﾊﾟﾘﾝﾋｶﾁｭｳｼｬｴｷ");
        // numbers, Latin letters and signs stay, half-width
        QTest::newRow("digits and units")
            << QStringLiteral("アムロジピン錠２．５ｍｇ") << QStringLiteral("ｱﾑﾛｼﾞﾋﾟﾝｼﾞｮｳ2.5mg");
        QTest::newRow("latin letters")
            << QStringLiteral("タケキャブＯＤ錠１０ｍｇ") << QStringLiteral("ﾀｹｷｬﾌﾞODｼﾞｮｳ10mg");
        QTest::newRow("percent and slash") << QStringLiteral("ヘパリンＣａ注射液５万単位／５０ｍＬ")
                                           << QStringLiteral("ﾍﾊﾟﾘﾝCaﾁｭｳｼｬｴｷ5ﾏﾝﾀﾝｲ/50mL");
        // company names in brackets are read, the brackets are not
        QTest::newRow("company in kana")
            << QStringLiteral("ドキサゾシン錠４ｍｇ「サワイ」") << QStringLiteral("ﾄﾞｷｻｿﾞｼﾝｼﾞｮｳ4mgｻﾜｲ");
        QTest::newRow("company in kanji") << QStringLiteral("アリピプラゾールＯＤ錠３ｍｇ「日医工」")
                                          << QStringLiteral("ｱﾘﾋﾟﾌﾟﾗｿﾞｰﾙODｼﾞｮｳ3mgﾆﾁｲｺｳ");
        QTest::newRow("company reading differs from dictionary")
            << QStringLiteral("オキシコドン内服液５ｍｇ「日本臓器」")
            << QStringLiteral("ｵｷｼｺﾄﾞﾝﾅｲﾌｸｴｷ5mgﾆｯﾎﾟﾝｿﾞｳｷ");
        QTest::newRow("company prefix")
            << QStringLiteral("〔東洋〕五苓散料エキス細粒") << QStringLiteral("ﾄｳﾖｳｺﾞﾚｲｻﾝﾘｮｳｴｷｽｻｲﾘｭｳ");
        QTest::newRow("company in parentheses")
            << QStringLiteral("クエン酸（山善）") << QStringLiteral("ｸｴﾝｻﾝﾔﾏｾﾞﾝ");
        // long vowels, small kana, voiced and semi-voiced kana
        QTest::newRow("long vowel") << QStringLiteral("ローコール錠２０ｍｇ")
                                    << QStringLiteral("ﾛｰｺｰﾙｼﾞｮｳ20mg");
        QTest::newRow("small kana") << QStringLiteral("ディオバンＯＤ錠") << QStringLiteral("ﾃﾞｨｵﾊﾞﾝODｼﾞｮｳ");
        QTest::newRow("small tsu and ya")
            << QStringLiteral("アフタッチ口腔用貼付剤") << QStringLiteral("ｱﾌﾀｯﾁｺｳｸｳﾖｳﾁｮｳﾌｻﾞｲ");
        QTest::newRow("vu") << QStringLiteral("ヴォリブリス錠") << QStringLiteral("ｳﾞｫﾘﾌﾞﾘｽｼﾞｮｳ");
        // hiragana in names, alone and inside Kampo formula names
        QTest::newRow("hiragana") << QStringLiteral("乾燥はぶウマ抗毒素")
                                  << QStringLiteral("ｶﾝｿｳﾊﾌﾞｳﾏｺｳﾄﾞｸｿ");
        QTest::newRow("okurigana") << QStringLiteral("エタネルセプト（遺伝子組換え）")
                                   << QStringLiteral("ｴﾀﾈﾙｾﾌﾟﾄｲﾃﾞﾝｼｸﾐｶｴ");
        QTest::newRow("kana inside a formula")
            << QStringLiteral("クラシエ麻杏よく甘湯エキス細粒") << QStringLiteral("ｸﾗｼｴﾏｷｮｳﾖｸｶﾝﾄｳｴｷｽｻｲﾘｭｳ");
        QTest::newRow("kampo brand") << QStringLiteral("ツムラ葛根湯エキス顆粒（医療用）")
                                     << QStringLiteral("ﾂﾑﾗｶｯｺﾝﾄｳｴｷｽｶﾘｭｳｲﾘｮｳﾖｳ");
        QTest::newRow("kampo voiced start")
            << QStringLiteral("牛車腎気丸エキス") << QStringLiteral("ｺﾞｼｬｼﾞﾝｷｶﾞﾝｴｷｽ");
        QTest::newRow("kampo di and du")
            << QStringLiteral("治頭瘡一方エキス") << QStringLiteral("ﾁﾞﾂﾞｿｳｲｯﾎﾟｳｴｷｽ");
        // pharmacy words whose everyday reading is wrong here
        QTest::newRow("soap") << QStringLiteral("カリ石ケン") << QStringLiteral("ｶﾘｾｯｹﾝ");
        QTest::newRow("intravenous") << QStringLiteral("ソルダクトン静注用１００ｍｇ")
                                     << QStringLiteral("ｿﾙﾀﾞｸﾄﾝｼﾞｮｳﾁｭｳﾖｳ100mg");
        QTest::newRow("water") << QStringLiteral("ハッカ水") << QStringLiteral("ﾊｯｶｽｲ");
        // molecular form prefixes are not read, at the start of every component
        QTest::newRow("stereo prefix") << QStringLiteral("ｌ－メントール") << QStringLiteral("ﾒﾝﾄｰﾙ");
        QTest::newRow("stereo prefix in a mixture")
            << QStringLiteral("Ｄ－ソルビトール・Ｄ－マンニトール") << QStringLiteral("ｿﾙﾋﾞﾄｰﾙﾏﾝﾆﾄｰﾙ");
        // letters and a number at the start are said, so a kana button reaches the name
        QTest::newRow("number and letters at the start")
            << QStringLiteral("５－ＦＵ錠") << QStringLiteral("ｺﾞｴﾌﾕｰｼﾞｮｳ");
        QTest::newRow("latin letter at the start")
            << QStringLiteral("Ａ型ボツリヌス毒素") << QStringLiteral("ｴｰｶﾞﾀﾎﾞﾂﾘﾇｽﾄﾞｸｿ");
        QTest::newRow("greek letter at the start") << QStringLiteral("β－ガラクトシダーゼ（ペニシリウム）")
                                                   << QStringLiteral("ﾍﾞｰﾀｶﾞﾗｸﾄｼﾀﾞｰｾﾞﾍﾟﾆｼﾘｳﾑ");
        QTest::newRow("letters and a number before kanji") << QStringLiteral("ｐＨ４処理酸性人免疫グロブリン")
                                                           << QStringLiteral("ﾋﾟｰｴｲﾁﾖﾝｼｮﾘｻﾝｾｲﾋﾄﾒﾝｴｷｸﾞﾛﾌﾞﾘﾝ");
        QTest::newRow("number before a counter")
            << QStringLiteral("４価髄膜炎菌ワクチン（破傷風トキソイド結合体）")
            << QStringLiteral("ﾖﾝｶｽﾞｲﾏｸｴﾝｷﾝﾜｸﾁﾝﾊｼｮｳﾌｳﾄｷｿｲﾄﾞｹﾂｺﾞｳﾀｲ");
        QTest::newRow("letters between dots")
            << QStringLiteral("Ｋ．Ｃ．Ｌ．点滴液１５％") << QStringLiteral("ｹｰｼｰｴﾙﾃﾝﾃｷｴｷ15%");
        QTest::newRow("strength at the start stays")
            << QStringLiteral("１０％塩化ナトリウム注射液") << QStringLiteral("10%ｴﾝｶﾅﾄﾘｳﾑﾁｭｳｼｬｴｷ");
        QTest::newRow("decimal strength at the start stays")
            << QStringLiteral("０．５％カルボカイン注") << QStringLiteral("0.5%ｶﾙﾎﾞｶｲﾝﾁｭｳ");
        // longest match first: a short table word does not cut a longer word and leave it half read
        QTest::newRow("red cells") << QStringLiteral("血液２００ｍＬに由来する赤血球")
                                   << QStringLiteral("ｹﾂｴｷ200mLﾆﾕﾗｲｽﾙｾｯｹｯｷｭｳ");
        QTest::newRow("general diagnosis")
            << QStringLiteral("精製ツベルクリン（一般診断用）") << QStringLiteral("ｾｲｾｲﾂﾍﾞﾙｸﾘﾝｲｯﾊﾟﾝｼﾝﾀﾞﾝﾖｳ");
        // ...but the table's words stand where the dictionary's longer word is its own mistake
        QTest::newRow("sulfate hydrate")
            << QStringLiteral("キニーネ硫酸塩水和物") << QStringLiteral("ｷﾆｰﾈﾘｭｳｻﾝｴﾝｽｲﾜﾌﾞﾂ");
        // 人 in biological names is human: ヒト, as the names of blood products are said
        QTest::newRow("human serum albumin")
            << QStringLiteral("人血清アルブミン") << QStringLiteral("ﾋﾄｹｯｾｲｱﾙﾌﾞﾐﾝ");
        QTest::newRow("human immunoglobulin")
            << QStringLiteral("乾燥抗ＨＢｓ人免疫グロブリン") << QStringLiteral("ｶﾝｿｳｺｳHBsﾋﾄﾒﾝｴｷｸﾞﾛﾌﾞﾘﾝ");
        QTest::newRow("人 inside a word")
            << QStringLiteral("人工涙液マイティア点眼液") << QStringLiteral("ｼﾞﾝｺｳﾙｲｴｷﾏｲﾃｨｱﾃﾝｶﾞﾝｴｷ");
        QTest::newRow("empty") << QString() << QString();
    }
    void tricky() {
        QFETCH(QString, name);
        QFETCH(QString, kana);
        QCOMPARE(reader->reading(name), kana);
    }

    // A word the table lacks comes from the dictionary and is counted; a kanji neither knows stays
    // in the reading so the name lands under no kana button, and is counted apart.
    void dictionaryAndUnknownWords() {
        NameReader own;
        const NameReader::Result fromTable = own.read(QStringLiteral("ロキソプロフェン錠「日医工」"));
        QCOMPARE(fromTable.source, NameReader::Source::Table);

        const NameReader::Result fromDictionary = own.read(QStringLiteral("東京アセトアミノフェン錠"));
        QCOMPARE(fromDictionary.source, NameReader::Source::Dictionary);
        QCOMPARE(fromDictionary.kana, QStringLiteral("ﾄｳｷｮｳｱｾﾄｱﾐﾉﾌｪﾝｼﾞｮｳ"));

        const QString rare = QStringLiteral("\u4CD1");
        const NameReader::Result unknown = own.read(rare + QStringLiteral("酸ナトリウム"));
        QCOMPARE(unknown.source, NameReader::Source::Unknown);
        QCOMPARE(unknown.kana, rare + QStringLiteral("ｻﾝﾅﾄﾘｳﾑ"));

        own.read(QStringLiteral("東京アセトアミノフェン錠")); // cached: not counted again
        const NameReader::Statistics s = own.statistics();
        QCOMPARE(s.names, 3);
        QCOMPARE(s.dictionaryNames, 1);
        QCOMPARE(s.unknownNames, 1);
        QCOMPARE(s.dictionaryWords, QStringList{QStringLiteral("東京")});
        QCOMPARE(s.unknownWords, QStringList{rare});
    }

    // The error names MeCab and the dictionary folder it could not read.
    void missingDictionary() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString missing = dir.filePath(QStringLiteral("no-dictionary"));
        QFile rc(dir.filePath(QStringLiteral("mecabrc")));
        QVERIFY(rc.open(QIODevice::WriteOnly));
        rc.write("dicdir = " + missing.toUtf8() + "\n");
        rc.close();
        struct EnvGuard {
            QByteArray saved = qgetenv("MECABRC");
            bool had = qEnvironmentVariableIsSet("MECABRC");
            ~EnvGuard() { had ? qputenv("MECABRC", saved) : qunsetenv("MECABRC"); }
        } guard;
        qputenv("MECABRC", rc.fileName().toLocal8Bit());
        try {
            NameReader broken;
            QFAIL("a reader without its dictionary was built");
        } catch (const FileError& e) {
            QCOMPARE(e.subject(), FileError::Subject::Readings);
            QVERIFY2(e.detail().contains(QStringLiteral("MeCab dictionary")) && e.detail().contains(missing),
                     e.what());
        }
    }

    // Hand-checked readings of kanji-bearing names from the price list: every name under its right
    // kana button for 99% or more, the whole reading exact for 90% or more.
    void checkSet() {
        QFile file(QStringLiteral(TANSY_TEST_DIR "/fixtures/checkset.tsv"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        int total = 0;
        int firstKana = 0;
        int exact = 0;
        QStringList misses;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(QLatin1Char('\t'));
            QCOMPARE(f.size(), 2);
            QVERIFY2(hasKanji(f[0]), qPrintable(f[0]));
            const QString got = reader->reading(f[0]);
            ++total;
            if (!got.isEmpty() && got.front() == f[1].front())
                ++firstKana;
            if (got == f[1])
                ++exact;
            else
                misses << f[0] + QStringLiteral(": ") + got + QStringLiteral(" (expected ") + f[1] +
                              QLatin1Char(')');
        }
        QVERIFY(total >= 200);
        qInfo("check set: %d names, first kana right %d (%.1f%%), reading exact %d (%.1f%%)", total,
              firstKana, 100.0 * firstKana / total, exact, 100.0 * exact / total);
        for (const QString& m : misses)
            qInfo("  %s", qPrintable(m));
        QVERIFY(firstKana * 100 >= total * 99);
        QVERIFY(exact * 100 >= total * 90);
    }
};

QTEST_GUILESS_MAIN(TestNameReader)
#include "test_namereader.moc"
