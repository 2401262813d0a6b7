/*
 * Checks UserPreferences, which keeps text values under keys in Data/Preferences.txt in the app
 * folder. Values must survive save and a reload by a new instance, stay inside one line, and fall
 * back to defaults when the file cannot be read.
 */
#include "app/UserPreferences.h"
#include "support/TempAppFolder.h"

#include <QTest>

class TestUserPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Values of any text come back as they were set, in a file of their own beside the data.
    void valuesSurviveARestart() {
        TempAppFolder app;
        {
            UserPreferences preferences(app.folder());
            // The value holds a character outside the basic plane, which takes a surrogate pair,
            // and an '=' sign, so it checks that neither breaks the line format.
            preferences.setValue(QStringLiteral("search/keyword"), QString::fromUcs4(U"\U00020BB7野 a=b"));
            preferences.setValue(QStringLiteral("search/mode"), QStringLiteral("3"));
            preferences.setValue(QStringLiteral("window/screen"), QStringLiteral("AdnQywADAAA="));
            // Without save nothing reaches the file, and the second instance would read no values.
            preferences.save();
        }
        const UserPreferences again(app.folder());
        QCOMPARE(again.value(QStringLiteral("search/keyword")), QString::fromUcs4(U"\U00020BB7野 a=b"));
        QCOMPARE(again.value(QStringLiteral("search/mode")), QStringLiteral("3"));
        QCOMPARE(again.value(QStringLiteral("window/screen")), QStringLiteral("AdnQywADAAA="));
        // A key that was never set yields the fallback passed in.
        QCOMPARE(again.value(QStringLiteral("absent"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
        QVERIFY(again.filePath().endsWith(QLatin1String("/Data/Preferences.txt")));
    }

    // A pasted line break cannot make a value a second key.
    void lineBreaksStayInsideTheValue() {
        TempAppFolder app;
        UserPreferences preferences(app.folder());
        preferences.setValue(QStringLiteral("search/keyword"), QStringLiteral("a\r\nwindow/screen=evil"));
        preferences.save();
        const UserPreferences again(app.folder());
        QCOMPARE(again.value(QStringLiteral("window/screen")), QString());
        // Each of CR and LF becomes a space, which is why two spaces follow "a", and no second key
        // appears.
        QCOMPARE(again.value(QStringLiteral("search/keyword")), QStringLiteral("a  window/screen=evil"));
    }

    // A damaged or foreign file means defaults, never a failed start.
    void damagedFileGivesDefaults() {
        TempAppFolder app;
        app.writeBytes(QStringLiteral("\\Data\\Preferences.txt"),
                       QByteArray("\xff\xfe\x00garbage\r\n=x\r\nmode\r\n", 20));
        const UserPreferences preferences(app.folder());
        // A line with no '=' gives no value.
        QCOMPARE(preferences.value(QStringLiteral("mode")), QString());
        // A line with an empty key, such as "=x", does not make "x" the value of the empty key.
        QCOMPARE(preferences.value(QString()), QString());
    }
};

QTEST_APPLESS_MAIN(TestUserPreferences)
#include "test_userpreferences.moc"
