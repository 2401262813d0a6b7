#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A window's control found by its object name, the name users' screenshots and the benchmark
// know it by. A control that is not there stops the run with its name instead of a null pointer
// further on.
template <typename T> T* control(const QObject* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no %s named %s in %s", T::staticMetaObject.className(), qPrintable(name),
               qPrintable(window->objectName()));
    return found;
}

template <typename T> T* control(const QObject* window, const char* name) {
    return control<T>(window, QString::fromLatin1(name));
}

// One of a numbered row of controls: control<QPushButton>(screen, "cmdIndex", 3) is cmdIndex_3.
template <typename T> T* control(const QObject* window, const char* prefix, int index) {
    return control<T>(window, QString::fromLatin1(prefix) + QLatin1Char('_') + QString::number(index));
}
