#pragma once

#include "app/gui/HtmlView.h"

#include <QTest>
#include <optional>

// The form as HtmlView::readForm answers it, waited for as a test waits; nullopt also when no
// answer came in time.
inline std::optional<QVector<HtmlView::FormElement>> readFormAnswer(HtmlView& view, const QString& formName) {
    QObject receiver;
    bool answered = false;
    std::optional<QVector<HtmlView::FormElement>> out;
    view.readForm(formName, &receiver, [&](std::optional<QVector<HtmlView::FormElement>> form) {
        out = std::move(form);
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 20000))
        return std::nullopt;
    return out;
}
