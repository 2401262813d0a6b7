/*
 * Tests the Modal seam, through which message boxes, print dialogs and PDF opening take answers
 * the test queued in advance. Queued answers are used up in order by MessageBoxes::show,
 * Modal::printDialog and Modal::openPdf, while Modal records each box, each print dialog's
 * document name and each PDF path. When a step finds nothing queued, it goes on as with its
 * default and calls the unanswered hook. init installs a hook that collects these reports in
 * m_unanswered so tests can count them. cleanup installs one that fails the test, and both begin
 * with Modal::clear, which drops queued answers and records.
 */
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "support/GuiTest.h"

#include <QPrinter>

// The one seam for modal steps: what the test queued answers, and a step nothing answered is
// reported instead of quietly taking its default.
class TestModal : public QObject {
    Q_OBJECT

    QStringList m_unanswered;

private Q_SLOTS:
    void init() {
        Modal::clear();
        m_unanswered.clear();
        Modal::setUnansweredHook([this](const QString& what) { m_unanswered.append(what); });
    }
    void cleanup() {
        Modal::clear();
        Modal::setUnansweredHook([](const QString& what) {
            QTest::qFail(qPrintable(QStringLiteral("unanswered ") + what), __FILE__, __LINE__);
        });
    }

    void queuedAnswersGoInOrder() {
        Modal::queueAnswer(QMessageBox::No);
        Modal::queueAnswer(QMessageBox::Yes);
        const auto ask = [] {
            return MessageBoxes::show(nullptr, QStringLiteral("確認"), QStringLiteral("よろしいですか?"),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
                                      QMessageBox::Yes);
        };
        QCOMPARE(ask(), QMessageBox::No);
        QCOMPARE(ask(), QMessageBox::Yes);
        QVERIFY(m_unanswered.isEmpty());
        // Both boxes are recorded in the order shown, each with the answer it got.
        QCOMPARE(Modal::boxes().size(), 2);
        QCOMPARE(Modal::boxes()[0].answer, QMessageBox::No);
        // Both queued answers were used, so none is left over.
        QCOMPARE(Modal::pendingAnswers(), 0);
    }

    void unansweredQuestionIsReported() {
        const auto answer = MessageBoxes::show(
            nullptr, QStringLiteral("終了確認"), QStringLiteral("終了してもよろしいですか？"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Information, QMessageBox::Cancel);
        // The report names the box by its text, so a test can tell which question went unanswered.
        QCOMPARE(m_unanswered.size(), 1);
        QVERIFY(m_unanswered[0].contains(QStringLiteral("終了してもよろしいですか？")));
        // The program goes on as with the default button.
        QCOMPARE(answer, QMessageBox::Cancel);
    }

    // A box with only OK asks nothing.
    void noticeNeedsNoAnswer() {
        // This only informs, so nothing is reported even with no queued answer; the box is still
        // recorded.
        MessageBoxes::error(nullptr, QStringLiteral("エラー"), QStringLiteral("読み込めませんでした。"));
        QVERIFY(m_unanswered.isEmpty());
        QCOMPARE(Modal::lastBox().icon, QMessageBox::Critical);
    }

    void printDialog() {
        QPrinter printer;
        printer.setDocName(QStringLiteral("一覧"));
        // Nothing is queued, so the dialog counts as cancelled and is reported once.
        QVERIFY(!Modal::printDialog(nullptr, printer));
        QCOMPARE(m_unanswered.size(), 1);

        QWidget parent;
        // The queued handler gets the printer and the parent widget and decides the dialog's
        // result.
        Modal::queuePrintDialog([&](QPrinter& p, QWidget* over) {
            // QCOMPARE ends with a bare return on failure, which cannot compile inside a lambda
            // returning bool, so it is wrapped in a void lambda that runs at once.
            [&] { QCOMPARE(over, &parent); }();
            p.setCopyCount(2);
            return true;
        });
        QVERIFY(Modal::printDialog(&parent, printer, 3));
        // The copy count the handler set is what the printer keeps, not the 3 passed in.
        QCOMPARE(printer.copyCount(), 2);
        // Both calls are recorded by document name, including the unanswered one.
        QCOMPARE(Modal::printDialogs(), QStringList({QStringLiteral("一覧"), QStringLiteral("一覧")}));
        QCOMPARE(m_unanswered.size(), 1);
    }

    void pdfViewer() {
        int shown = 0;
        const auto viewer = [&] {
            ++shown;
            return true;
        };
        // An unanswered open fails and is reported without calling the viewer.
        QVERIFY(!Modal::openPdf(QStringLiteral("/a.pdf"), viewer));
        QCOMPARE(m_unanswered.size(), 1);
        // A queued false answers the next open with failure, again without running the viewer.
        Modal::queuePdfOpened(false);
        QVERIFY(!Modal::openPdf(QStringLiteral("/b.pdf"), viewer));
        // This makes the next open run the given viewer and return its result.
        Modal::queueRealPdfViewer();
        QVERIFY(Modal::openPdf(QStringLiteral("/c.pdf"), viewer));
        QCOMPARE(shown, 1);
        // Every path is recorded in order, whether or not it was answered or opened.
        QCOMPARE(Modal::openedPdfs(),
                 QStringList({QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf"), QStringLiteral("/c.pdf")}));
        QCOMPARE(m_unanswered.size(), 1);
    }

    void leftoverAnswersAreCounted() {
        Modal::queueAnswer(QMessageBox::Yes);
        Modal::queuePdfOpened(true);
        Modal::queuePrintDialog([](QPrinter&, QWidget*) { return false; });
        // One queued item of each kind counts towards the total.
        QCOMPARE(Modal::pendingAnswers(), 3);
        Modal::clear();
        QCOMPARE(Modal::pendingAnswers(), 0);
    }
};

TANSY_GUI_TEST_MAIN(TestModal)
#include "test_modal.moc"
