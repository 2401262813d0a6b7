// The minimum rate holds over every window along the transfer, so a server that bursts between
// long pauses is cut off once a whole window passes without enough, and a steady slow one is too.
#include "update/MinimumRate.h"

#include <QTest>

using Arrivals = QList<QPair<qint64, qint64>>; // (ms since the start, bytes arriving then)

class TestMinimumRate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slidingWindow_data() {
        QTest::addColumn<Arrivals>("arrivals");
        QTest::addColumn<qint64>("until");   // checked every 10 ms up to here
        QTest::addColumn<qint64>("cutAtMs"); // -1: never too slow
        // 1 KiB/s over 60 s: 61,440 bytes in every minute
        Arrivals bursts; // 8 KiB every 25 s: about 330 B/s, each burst a spike
        for (qint64 t = 0; t <= 300000; t += 25000)
            bursts.append({t, 8192});
        QTest::newRow("8 KiB every 25 s") << bursts << qint64(300000) << qint64(60000);
        Arrivals steady; // 2 KiB every second
        for (qint64 t = 0; t <= 300000; t += 1000)
            steady.append({t, 2048});
        QTest::newRow("2 KiB every second") << steady << qint64(300000) << qint64(-1);
        // the same, then nothing after 120 s: the last minute holding 60 KiB ends at 150 s
        Arrivals stall = steady.mid(0, 121);
        QTest::newRow("steady, then stalled") << stall << qint64(300000) << qint64(151000);
        Arrivals late; // nothing for 50 s, then a whole minute's worth at once
        late.append({50000, 61440});
        for (qint64 t = 51000; t <= 300000; t += 1000)
            late.append({t, 1100});
        QTest::newRow("late start, enough in each minute") << late << qint64(300000) << qint64(-1);
        QTest::newRow("nothing at all") << Arrivals{} << qint64(300000) << qint64(60000);
    }
    void slidingWindow() {
        QFETCH(Arrivals, arrivals);
        QFETCH(qint64, until);
        QFETCH(qint64, cutAtMs);
        MinimumRate rate(1024, 60000);
        rate.record(0, 0);
        qint64 total = 0;
        qsizetype next = 0;
        qint64 cut = -1;
        for (qint64 now = 0; now <= until && cut < 0; now += 10) {
            while (next < arrivals.size() && arrivals[next].first <= now)
                total += arrivals[next++].second;
            rate.record(now, total);
            if (rate.tooSlow(now))
                cut = now;
        }
        if (cutAtMs < 0)
            QCOMPARE(cut, qint64(-1));
        else
            QVERIFY2(cut >= cutAtMs && cut < cutAtMs + 1000, qPrintable(QString::number(cut)));
    }

    // With nothing more after any arrival, the rate turns too slow exactly when slowFrom() says.
    void slowFromNamesTheMoment_data() { slidingWindow_data(); }
    void slowFromNamesTheMoment() {
        QFETCH(Arrivals, arrivals);
        MinimumRate rate(1024, 60000);
        rate.record(0, 0);
        QCOMPARE(rate.slowFrom(), qint64(60000));
        qint64 total = 0;
        for (const auto& [at, bytes] : std::as_const(arrivals)) {
            total += bytes;
            rate.record(at, total);
            const qint64 from = rate.slowFrom();
            QVERIFY(from >= 60000);
            if (from - 1 >= at) {
                MinimumRate before = rate;
                QVERIFY2(!before.tooSlow(from - 1), qPrintable(QString::number(from)));
            }
            MinimumRate then = rate;
            QVERIFY2(then.tooSlow(std::max(from, at)), qPrintable(QString::number(from)));
        }
    }

    // No minimum, or no window: never too slow.
    void noMinimum() {
        MinimumRate none(0, 60000);
        none.record(0, 0);
        QVERIFY(!none.tooSlow(600000));
        MinimumRate noWindow(1024, 0);
        noWindow.record(0, 0);
        QVERIFY(!noWindow.tooSlow(600000));
        QCOMPARE(none.slowFrom(), qint64(-1));
        QCOMPARE(noWindow.slowFrom(), qint64(-1));
    }
};

QTEST_APPLESS_MAIN(TestMinimumRate)
#include "test_minimumrate.moc"
