/*
 * Checks that after QtTranslations::installJapanese, called once before every test, Qt's own texts
 * and the default locale are Japanese. Standard message box buttons must differ from their English
 * text and contain kana or kanji, the print dialog's title and one of its buttons must be
 * translated, and QLocale must report Japanese with metric units.
 */
#include "shell/QtTranslations.h"
#include "support/GuiTest.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>

// Qt's own texts come up in Japanese although the tests run in the C locale.
class TestQtTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Installed once for the whole class; each later test depends on it.
    void initTestCase() { QVERIFY(QtTranslations::installJapanese()); }

    void messageBoxButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("english");
        QTest::newRow("Close") << int(QMessageBox::Close) << QStringLiteral("&Close");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << QStringLiteral("Cancel");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("&Yes");
        QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("&No");
    }
    void messageBoxButtons() {
        QFETCH(int, button);
        QFETCH(QString, english);
        QMessageBox box(QMessageBox::Information, QStringLiteral("確認"), QStringLiteral("よろしいですか?"),
                        QMessageBox::StandardButton(button));
        // The english column holds Qt's untranslated text, mnemonic ampersands included; the
        // button's text must differ from it and contain a character in the hiragana, katakana or
        // CJK ideograph ranges.
        const QString text = box.button(QMessageBox::StandardButton(button))->text();
        QVERIFY2(text != english, qPrintable(text));
        QVERIFY2(
            text.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"))),
            qPrintable(text));
    }

    void printDialogInJapanese() {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        // The title must equal the installed translation of Print and differ from the English
        // word.
        QCOMPARE(dialog.windowTitle(), QCoreApplication::translate("QPrintDialog", "Print"));
        QVERIFY(dialog.windowTitle() != QLatin1String("Print"));
        bool japaneseButton = false;
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
            japaneseButton = japaneseButton || b->text().contains(QStringLiteral("印刷"));
        QVERIFY(japaneseButton);
    }

    void japaneseLocale() {
        // The default locale follows the installed Japanese setting even though the tests run in
        // the C locale.
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        QCOMPARE(QLocale().measurementSystem(), QLocale::MetricSystem);
    }
};

TANSY_GUI_TEST_MAIN(TestQtTranslations)
#include "test_qttranslations.moc"
