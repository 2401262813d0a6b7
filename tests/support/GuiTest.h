#pragma once

#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"

#include <QApplication>
#include <QTest>

// main() of a GUI test: the private link scheme must be known before the application exists, and
// modal steps answer from the test's queues instead of blocking; one that finds no answer fails
// the running test.
#define TANSY_GUI_TEST_MAIN(TestClass)                                                                       \
    int main(int argc, char** argv) {                                                                        \
        HtmlView::registerSchemes();                                                                         \
        QApplication app(argc, argv);                                                                        \
        QApplication::setQuitOnLastWindowClosed(false);                                                      \
        Modal::setTestMode(true);                                                                            \
        Modal::setUnansweredHook([](const QString& what) {                                                   \
            QTest::qFail(qPrintable(QStringLiteral("unanswered ") + what), __FILE__, __LINE__);              \
        });                                                                                                  \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
