#include "search/SearchEngine.h"
#include "search/gui/SearchScreen.h"
#include "shell/gui/AppWindows.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/TempAppFolder.h"

#include <QFont>
#include <QLabel>
#include <QRadioButton>

namespace {

// Where the caption's text is painted, in the window's coordinates: the widest line of the
// caption label, from its left edge.
QRect captionInk(QRadioButton* option) {
    auto* label = option->findChild<QLabel*>();
    if (!label)
        return {};
    const QFontMetrics metrics(label->font());
    int width = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    const QRect inLabel(label->contentsRect().topLeft(), QSize(width, label->contentsRect().height()));
    return QRect(label->mapTo(option->window(), inLabel.topLeft()), inLabel.size());
}

} // namespace

// The keyword modes in their one row: every caption readable at one type size, none running into
// the next option.
class TestSearchScreenLayout : public QObject {
    Q_OBJECT

    void check(const QFont& applicationFont) {
        QApplication::setFont(applicationFont);
        TempAppFolder app;
        AppWindows context{app.folder()};
        context.setEndProgramHook([] {});
        SearchScreen* list = context.searchScreen();
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));

        const int order[5] = {SearchEngine::GenericNameMode, SearchEngine::NewGenericNameMode,
                              SearchEngine::BrandNameMode, SearchEngine::CategoryNoMode,
                              SearchEngine::CompanyNameMode};
        const int pixelSize = control<QRadioButton>(list, "optKeywordMode", order[0])
                                  ->findChild<QLabel*>()
                                  ->fontInfo()
                                  .pixelSize();
        for (int k = 0; k < 5; ++k) {
            QRadioButton* option = control<QRadioButton>(list, "optKeywordMode", order[k]);
            auto* label = option->findChild<QLabel*>();
            QVERIFY(label);
            const QString caption = option->text();
            // The whole caption, at the size of the others.
            QCOMPARE(label->text().remove(QLatin1Char('\n')), caption);
            QCOMPARE(label->fontInfo().pixelSize(), pixelSize);
            QVERIFY2(label->sizeHint().width() <= label->width() &&
                         label->sizeHint().height() <= label->height(),
                     qPrintable(caption));
            const QRect ink = captionInk(option);
            QVERIFY(option->geometry().contains(ink));
            if (k + 1 < 5) {
                // A clear gap before the next option's indicator.
                const QRect next = control<QRadioButton>(list, "optKeywordMode", order[k + 1])->geometry();
                QVERIFY2(ink.right() + 6 <= next.left(), qPrintable(caption));
            } else {
                // Inside the step 1 panel of the background picture, whose frame is at x 389.
                QVERIFY(ink.right() + 4 <= 389);
            }
        }
        QVERIFY(pixelSize >= 12);
    }

private Q_SLOTS:
    void captionsDoNotTouch() {
        QFont font(QStringLiteral("IPAPGothic"));
        font.setPointSizeF(9.5);
        check(font);
    }
};

TANSY_GUI_TEST_MAIN(TestSearchScreenLayout)
#include "test_searchscreen_layout.moc"
