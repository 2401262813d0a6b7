#pragma once

#include "app/gui/HtmlView.h"

#include <QEvent>
#include <QList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

// What the browser itself held each time a pane was shown: the page's address and whether it was
// still loading.
class ShowRecorder : public QObject {
public:
    explicit ShowRecorder(HtmlView* view) : m_view(view) { view->installEventFilter(this); }
    struct Seen {
        QUrl url;
        bool loading = false;
    };
    QList<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::Show)
            seen.append(Seen{m_view->view()->page()->url(), m_view->view()->page()->isLoading()});
        return false;
    }

private:
    HtmlView* m_view;
};
