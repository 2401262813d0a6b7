/*
 * Tests GroupKeys. fromCheckedList turns checked-list entries of the form /number/generic
 * name/brand/ into distinct number/generic-name keys, in order of first appearance. split parses
 * such a key back into number and name at its first slash. The last test checks that the number of
 * keys kept has no fixed limit.
 */
#include "print/GroupKeys.h"

#include <QTest>

class TestGroupKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysOfSelection_data() {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("keys");
        const QString crlf = QStringLiteral("\r\n");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("three entries of one group")
            << QStringLiteral("/112/ゾルピデム/A錠/\r\n/112/ゾルピデム/B錠/\r\n/112/ゾルピデム/C錠/\r\n")
            << QStringList{QStringLiteral("112/ゾルピデム")};
        QTest::newRow("order of first occurrence")
            << QStringLiteral("/214/B/x/\r\n/112/A/y/\r\n/214/B/z/\r\n/399/C/w/\r\n/112/A/v/\r\n")
            << QStringList{QStringLiteral("214/B"), QStringLiteral("112/A"), QStringLiteral("399/C")};
        QTest::newRow("same name in two categories is two groups")
            << QStringLiteral("/112/A/x/\r\n/113/A/x/\r\n")
            << QStringList{QStringLiteral("112/A"), QStringLiteral("113/A")};
        QTest::newRow("case-sensitive") << QStringLiteral("/1/a/x/\r\n/1/A/x/\r\n")
                                        << QStringList{QStringLiteral("1/a"), QStringLiteral("1/A")};
        // The brand is the last segment, so every slash before it belongs to the generic name.
        QTest::newRow("generic name holding a slash")
            << QStringLiteral("/112/A/B/brand/\r\n") << QStringList{QStringLiteral("112/A/B")};
        QTest::newRow("no line end after the last entry")
            << QStringLiteral("/1/A/x/\r\n/2/B/y/")
            << QStringList{QStringLiteral("1/A"), QStringLiteral("2/B")};
        // An empty line, "/", "//", "/112/" and "abc" give no key; only the final entry counts.
        QTest::newRow("blank and malformed lines pass over")
            << (QStringLiteral("\r\n/\r\n//\r\n/112/\r\nabc\r\n/1/A/x/") + crlf)
            << QStringList{QStringLiteral("1/A")};
        // An empty brand still yields the group key.
        QTest::newRow("empty brand name")
            << QStringLiteral("/1/A//\r\n") << QStringList{QStringLiteral("1/A")};
    }
    void keysOfSelection() {
        QFETCH(QString, checked);
        QFETCH(QStringList, keys);
        QCOMPARE(GroupKeys::fromCheckedList(checked), keys);
    }

    void splitAtFirstSlash_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("112/ゾルピデム") << QStringLiteral("112")
                               << QStringLiteral("ゾルピデム");
        QTest::newRow("slash in generic name")
            << QStringLiteral("112/A/B") << QStringLiteral("112") << QStringLiteral("A/B");
        QTest::newRow("empty category") << QStringLiteral("/A") << QString() << QStringLiteral("A");
    }
    void splitAtFirstSlash() {
        QFETCH(QString, key);
        QFETCH(QString, number);
        QFETCH(QString, name);
        const auto group = GroupKeys::split(key);
        QVERIFY(group.has_value());
        QCOMPARE(group->number, number);
        QCOMPARE(group->name, name);
        // A key without any slash gives no group.
        QVERIFY(!GroupKeys::split(QStringLiteral("noslash")).has_value());
    }

    // Far beyond the ten thousand keys a fixed table would hold.
    void manyGroupsAllKept() {
        QString checked;
        // Each of the 12,000 names G0 to G11999 is entered twice with different brands, under
        // numbers 100 to 106 by i % 7. The two entries of one name must merge into one key.
        for (int i = 0; i < 12000; ++i)
            checked += QStringLiteral("/%1/G%2/b/\r\n/%1/G%2/c/\r\n").arg(100 + i % 7).arg(i);
        const QStringList keys = GroupKeys::fromCheckedList(checked);
        QCOMPARE(keys.size(), 12000);
        QCOMPARE(keys.first(), QStringLiteral("100/G0"));
        // 11999 % 7 is 1, so the last key is 101/G11999.
        QCOMPARE(keys.last(), QStringLiteral("%1/G11999").arg(100 + 11999 % 7));
    }
};

QTEST_GUILESS_MAIN(TestGroupKeys)
#include "test_groupkeys.moc"
