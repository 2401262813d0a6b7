#include "app/gui/PendingEvents.h"

#include <QTimer>

void afterPendingEvents(QObject* context, std::function<void()> next) {
    // A zero timer, not a queued call: a queued call would run before the timers and input
    // already waiting.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, context, [timer, next = std::move(next)] {
        timer->deleteLater();
        next();
    });
    timer->start();
}
