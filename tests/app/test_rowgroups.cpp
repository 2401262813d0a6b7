/*
 * Tests RowGroups, which splits a long run of table rows written after a page template's top into
 * the template's own table followed by div.rows groups. beforeRow is called before each row and
 * finish after the last, and both append markup to the same output as the rows. The data rows fix
 * the group count. Up to kFirstRows rows stay in the template's table, and each further kGroupRows
 * rows, or part of them, make one group. A top with no table gives no groups at all.
 */
#include "app/RowGroups.h"

#include <QTest>

class TestRowGroups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupsKeepEveryRowInOrder_data() {
        QTest::addColumn<QString>("top");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("groups");
        const QString top = QStringLiteral("<html><body><form name=\"regform\"><TABLE class=\"grid\">"
                                           "<colgroup><col style=\"width: 9px;\"></colgroup>");
        QTest::newRow("none") << top << 0 << 0;
        QTest::newRow("one") << top << 1 << 0;
        QTest::newRow("first screenful") << top << RowGroups::kFirstRows << 0;
        QTest::newRow("one more") << top << RowGroups::kFirstRows + 1 << 1;
        QTest::newRow("one full group") << top << RowGroups::kFirstRows + RowGroups::kGroupRows << 1;
        QTest::newRow("a row into the second group")
            << top << RowGroups::kFirstRows + RowGroups::kGroupRows + 1 << 2;
        QTest::newRow("twelve thousand") << top << 12000 << 120;
        QTest::newRow("template without a table")
            << QStringLiteral("<html><body><form name=\"regform\">") << 12000 << 0;
    }
    void groupsKeepEveryRowInOrder() {
        QFETCH(QString, top);
        QFETCH(int, rows);
        QFETCH(int, groups);
        // The bottom closes a table only when the top opened one, just as the template would.
        const QString bottom = top.contains(QLatin1String("<TABLE"))
                                   ? QStringLiteral("</table></form></body></html>")
                                   : QStringLiteral("</form></body></html>");
        // The splitter is given the top so each group can reopen the table exactly as the template
        // does.
        RowGroups split(top);
        QString out;
        QString plain;
        for (int i = 0; i < rows; ++i) {
            split.beforeRow(out);
            const QString row =
                QStringLiteral("<tr><td><input type=\"checkbox\" name=\"r%1\"></td></tr>").arg(i);
            out += row;
            plain += row;
        }
        split.finish(out);
        const QString page = top + out + bottom;

        QCOMPARE(out.count(QLatin1String("<div class=\"rows\">")), groups);
        // Every group opens its table as the template does.
        const QString opening = top.mid(top.indexOf(QLatin1String("<TABLE")));
        // The opening is everything from "<TABLE" on, colgroup included. It appears once per group
        // and once more after the last group, so the bottom's </table> still has a table to close.
        // With one group there are 2.
        QCOMPARE(out.count(opening), groups == 0 ? 0 : groups + 1);
        // Tables and blocks are balanced, the form holds them all.
        QCOMPARE(page.count(QLatin1String("<table"), Qt::CaseInsensitive),
                 page.count(QLatin1String("</table>"), Qt::CaseInsensitive));
        QCOMPARE(page.count(QLatin1String("<div")), page.count(QLatin1String("</div>")));
        // The last group must close inside the form.
        QVERIFY(page.indexOf(QLatin1String("</form>")) > page.lastIndexOf(QLatin1String("</div>")));
        // Without the group markup the rows are exactly those written, in order.
        QString stripped = out;
        // Group markup occurs in three places: between two groups, where the template's table
        // gives way to the first group, and after the last group, where the table is reopened.
        stripped.remove(QLatin1String("</table></div><div class=\"rows\">") + opening);
        stripped.remove(QLatin1String("</table><div class=\"rows\">") + opening);
        stripped.remove(QLatin1String("</table></div>") + opening);
        QCOMPARE(stripped, plain);
        // The first screenful stays in the template's own table.
        if (groups > 0)
            QCOMPARE(out.indexOf(QLatin1String("</table>")),
                     plain.indexOf(QStringLiteral("<tr><td><input type=\"checkbox\" name=\"r%1\">")
                                       .arg(RowGroups::kFirstRows)));
    }
};

QTEST_GUILESS_MAIN(TestRowGroups)
#include "test_rowgroups.moc"
