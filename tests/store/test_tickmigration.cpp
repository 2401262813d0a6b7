/*
 * Tests TickMigration, which carries a file of ticked entries in "/category/generic/brand/" form
 * from one database edition to the next by matching preparations on their code column. The
 * fixtures kOld and kNew hold the same codes under new keys, with one code dropped. Data-driven
 * rows cover unchanged, renamed, shared, doubled, delisted and non-entry lines, and each result is
 * migrated again to show that nothing more moves. Other tests check that lines left alone keep
 * their raw bytes, that newly transitional preparations are listed, and what message reports.
 */
#include "store/AnsiCodec.h"
#include "store/TickMigration.h"
#include "support/TempAppFolder.h"

#include <QTest>

namespace {

// One preparation's database columns; approval defaults to empty for tests that do not use it.
struct Prep {
    const char* code;
    const char* category;
    const char* generic;
    const char* brand;
    const char* approval = "";
};

// The first record is a title placeholder, so preparations start at index 1 as in a real database.
// Only the code, category, generic, brand and approval columns are filled.
RecordSet databaseOf(std::initializer_list<Prep> preps) {
    RecordSet set;
    set.records.append(Record(QStringLiteral("titles")));
    for (const Prep& p : preps)
        set.records.append(
            Record(TempAppFolder::databaseLine({{TickMigration::kCodeColumn, QString::fromUtf8(p.code)},
                                                {Record::CategoryNo, QString::fromUtf8(p.category)},
                                                {Record::GenericName, QString::fromUtf8(p.generic)},
                                                {Record::BrandName, QString::fromUtf8(p.brand)},
                                                {Record::ApprovalInfo, QString::fromUtf8(p.approval)}})));
    return set;
}

// Encodes each entry and ends it with CR LF, the last one included.
QByteArray lines(const QStringList& entries) {
    QByteArray out;
    for (const QString& e : entries)
        out += AnsiCodec::encode(e) + "\r\n";
    return out;
}

// April: one unchanged preparation, one renamed brand, one renamed ingredient, two preparations that
// shared one key, and one that leaves.
const RecordSet kOld = databaseOf({
    {"111", "1149", "ロキソプロフェンナトリウム", "ロキソニン錠６０ｍｇ"},
    {"222", "3420", "腹膜透析液", "カーボスター透析剤・Ｐ"},
    {"333", "6311", "乾燥ヘモフィルスｂ型ワクチン", "アクトヒブ"},
    {"444", "2149", "アムロジピン", "アムロジピン錠５ｍｇ"},
    {"555", "2149", "アムロジピン", "アムロジピン錠５ｍｇ"},
    {"666", "6132", "セファクロル", "セファクロルカプセル"},
});
// July: the same codes under new keys; 666 is gone.
const RecordSet kNew = databaseOf({
    {"111", "1149", "ロキソプロフェンナトリウム", "ロキソニン錠６０ｍｇ"},
    {"222", "3420", "腹膜透析液", "カーボスター透析剤・Ｐ（２Ｌ）"},
    {"333", "6311", "ヘモフィルスｂ型ワクチン（破傷風トキソイド結合体）", "アクトヒブ"},
    {"444", "2149", "アムロジピン", "アムロジピン錠５ｍｇ（甲社）"},
    {"555", "2149", "アムロジピン", "アムロジピン錠５ｍｇ（乙社）"},
});

} // namespace

class TestTickMigration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ticksFollowTheirCode_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QStringList>("left");
        const auto S = [](const char* t) { return QString::fromUtf8(t); };
        QTest::newRow("unchanged key stays")
            << QStringList{S("/1149/ロキソプロフェンナトリウム/ロキソニン錠６０ｍｇ/")}
            << QStringList{S("/1149/ロキソプロフェンナトリウム/ロキソニン錠６０ｍｇ/")} << 0 << QStringList();
        // The 9999 line matches nothing in either edition, so it is kept as is and not listed in
        // left.
        QTest::newRow("renamed brand in place, a line no edition knew kept quietly")
            << QStringList{S("/1149/ロキソプロフェンナトリウム/ロキソニン錠６０ｍｇ/"),
                           S("/3420/腹膜透析液/カーボスター透析剤・Ｐ/"), S("/9999/その他/最後の行/")}
            << QStringList{S("/1149/ロキソプロフェンナトリウム/ロキソニン錠６０ｍｇ/"),
                           S("/3420/腹膜透析液/カーボスター透析剤・Ｐ（２Ｌ）/"), S("/9999/その他/最後の行/")}
            << 1 << QStringList();
        QTest::newRow("renamed ingredient")
            << QStringList{S("/6311/乾燥ヘモフィルスｂ型ワクチン/アクトヒブ/")}
            << QStringList{S("/6311/ヘモフィルスｂ型ワクチン（破傷風トキソイド結合体）/アクトヒブ/")} << 1
            << QStringList();
        // Codes 444 and 555 shared one old key, so that single line becomes one line per new key
        // while moved counts 1.
        QTest::newRow("a shared key ticks every preparation it named")
            << QStringList{S("/2149/アムロジピン/アムロジピン錠５ｍｇ/")}
            << QStringList{S("/2149/アムロジピン/アムロジピン錠５ｍｇ（甲社）/"),
                           S("/2149/アムロジピン/アムロジピン錠５ｍｇ（乙社）/")}
            << 1 << QStringList();
        // The renamed target is already ticked, so the old line is dropped rather than written a
        // second time.
        QTest::newRow("a target ticked already is not doubled")
            << QStringList{S("/3420/腹膜透析液/カーボスター透析剤・Ｐ（２Ｌ）/"),
                           S("/3420/腹膜透析液/カーボスター透析剤・Ｐ/")}
            << QStringList{S("/3420/腹膜透析液/カーボスター透析剤・Ｐ（２Ｌ）/")} << 1 << QStringList();
        // Code 666 is missing from kNew, so its line stays in place and left lists it as
        // category/generic/brand without the outer slashes.
        QTest::newRow("delisted preparation kept and listed")
            << QStringList{S("/6132/セファクロル/セファクロルカプセル/"),
                           S("/6311/乾燥ヘモフィルスｂ型ワクチン/アクトヒブ/")}
            << QStringList{S("/6132/セファクロル/セファクロルカプセル/"),
                           S("/6311/ヘモフィルスｂ型ワクチン（破傷風トキソイド結合体）/アクトヒブ/")}
            << 1 << QStringList{S("6132/セファクロル/セファクロルカプセル")};
        QTest::newRow("a line that is no entry stays")
            << QStringList{S("メモ"), S("/3420/腹膜透析液/カーボスター透析剤・Ｐ/")}
            << QStringList{S("メモ"), S("/3420/腹膜透析液/カーボスター透析剤・Ｐ（２Ｌ）/")} << 1
            << QStringList();
    }
    void ticksFollowTheirCode() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, moved);
        QFETCH(QStringList, left);
        const TickMigration::Result r = TickMigration::migrate(lines(before), kOld, kNew);
        // Decoded text is compared so a failure prints readable lines; exact bytes are checked by
        // the rerun below and by untouchedLinesKeepTheirBytes.
        QCOMPARE(AnsiCodec::decode(r.bytes), AnsiCodec::decode(lines(after)));
        QCOMPARE(r.moved, moved);
        QCOMPARE(r.left, left);
        // A second run finds nothing more to do.
        const TickMigration::Result again = TickMigration::migrate(r.bytes, kOld, kNew);
        QCOMPARE(again.bytes, r.bytes);
        QCOMPARE(again.moved, 0);
    }

    // Bytes the code page cannot read, and a last line without CR LF, survive a rewrite.
    void untouchedLinesKeepTheirBytes() {
        // This line matches no preparation, so it must come out with its original bytes rather
        // than being decoded and encoded again.
        const QByteArray odd = QByteArray("/1149/") + char(0x81) + char(0x7f) + "/x/";
        // The second line, which has no CR LF, is rewritten and so ends with CR LF in the output.
        const QByteArray in =
            odd + "\r\n" + AnsiCodec::encode(QString::fromUtf8("/3420/腹膜透析液/カーボスター透析剤・Ｐ/"));
        const TickMigration::Result r = TickMigration::migrate(in, kOld, kNew);
        QCOMPARE(r.moved, 1);
        QCOMPARE(r.bytes, odd + "\r\n" +
                              AnsiCodec::encode(
                                  QString::fromUtf8("/3420/腹膜透析液/カーボスター透析剤・Ｐ（２Ｌ）/")) +
                              "\r\n");
        // Nothing moved: the file's bytes exactly, no line end added.
        QCOMPARE(TickMigration::migrate(odd, kOld, kNew).bytes, odd);
    }

    void newTransitionalExpiryIsListed() {
        // Code 111 gains a transitional note, 222 already had one whose date changes, and 333
        // gains one but is not ticked.
        const RecordSet before = databaseOf({
            {"111", "1149", "甲", "甲錠", "局 2020.06 収載"},
            {"222", "1149", "乙", "乙錠", "2019.06 収載 経過措置 R7.3.31まで"},
            {"333", "1149", "丙", "丙錠", "2019.06 収載"},
        });
        const RecordSet after = databaseOf({
            {"111", "1149", "甲", "甲錠", "局 2020.06 収載 経過措置 R8.3.31まで"},
            {"222", "1149", "乙", "乙錠", "2019.06 収載 経過措置 R8.3.31まで"},
            {"333", "1149", "丙", "丙錠", "2019.06 収載 経過措置 R8.3.31まで"},
        });
        const TickMigration::Result r = TickMigration::migrate(
            lines({QString::fromUtf8("/1149/甲/甲錠/"), QString::fromUtf8("/1149/乙/乙錠/")}), before, after);
        // Only 甲錠 is listed: 乙 already carried a note, and 丙 is not ticked. Each entry takes the
        // form "brand（expiry）".
        QCOMPARE(r.expiring, QStringList{QString::fromUtf8("甲錠（R8.3.31まで）")});
        const QString message = TickMigration::message(r);
        QVERIFY(message.contains(QString::fromUtf8("甲錠（R8.3.31まで）")));
        QVERIFY(!message.contains(QString::fromUtf8("丙錠")));
        QVERIFY(message.startsWith(QString::fromUtf8("次の備蓄品目に経過措置")));
    }

    void messageSaysWhatMovedAndWhatLeft() {
        // One entry is delisted (code 666) and one is moved (code 222).
        const TickMigration::Result r =
            TickMigration::migrate(lines({QString::fromUtf8("/6132/セファクロル/セファクロルカプセル/"),
                                          QString::fromUtf8("/3420/腹膜透析液/カーボスター透析剤・Ｐ/")}),
                                   kOld, kNew);
        const QString message = TickMigration::message(r);
        QVERIFY2(message.contains(QString::fromUtf8("備蓄 1 件を、新しい名前に移しました。")),
                 qPrintable(message));
        QVERIFY2(message.contains(QString::fromUtf8("・セファクロルカプセル")), qPrintable(message));
        // Empty input moves and leaves nothing, so the message is empty.
        QVERIFY(TickMigration::message(TickMigration::migrate(QByteArray(), kOld, kNew)).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestTickMigration)
#include "test_tickmigration.moc"
