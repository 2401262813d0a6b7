#pragma once

#include "shell/HtmlView.h"
#include "shell/MessageBoxes.h"

#include <QApplication>
#include <QTest>

// main() of a GUI test: the private link scheme must be known before the application exists, and
// message boxes answer from the test's queue instead of blocking.
#define TANSY_GUI_TEST_MAIN(TestClass)                                                                      \
    int main(int argc, char** argv) {                                                                       \
        HtmlView::registerSchemes();                                                                        \
        QApplication app(argc, argv);                                                                       \
        QApplication::setQuitOnLastWindowClosed(false);                                                     \
        MessageBoxes::setTestMode(true);                                                                    \
        TestClass tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                          \
        return QTest::qExec(&tc, argc, argv);                                                               \
    }
