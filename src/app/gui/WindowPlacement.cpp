#include "app/gui/WindowPlacement.h"

#include "app/UserPreferences.h"
#include "store/FileError.h"

#include <QWidget>

namespace {
QString keyOf(const QString& name) {
    return QStringLiteral("window/") + name;
}
} // namespace

bool WindowPlacement::restore(QWidget* window, const UserPreferences& preferences, const QString& name) {
    const QByteArray saved = QByteArray::fromBase64(preferences.value(keyOf(name)).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // Qt keeps the window on a screen that exists now.
    return !saved.isEmpty() && window->restoreGeometry(saved);
}

void WindowPlacement::remember(const QWidget* window, UserPreferences& preferences, const QString& name) {
    const QString value = QString::fromLatin1(window->saveGeometry().toBase64());
    if (preferences.value(keyOf(name)) == value)
        return;
    preferences.setValue(keyOf(name), value);
    try {
        preferences.save();
    } catch (const FileError&) {
        // A window's place is not worth a message; the next run starts at the default place.
    }
}

void WindowPlacement::copy(const QWidget* source, QWidget* target) {
    const Qt::WindowStates state = source->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (state) {
        target->setGeometry(source->normalGeometry());
        target->setWindowState(state);
        return;
    }
    target->setWindowState(Qt::WindowNoState);
    target->resize(source->size());
    target->move(source->pos()); // the frame's corner, as the user placed it
}
