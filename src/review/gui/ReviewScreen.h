#pragma once

#include "app/gui/Screen.h"
#include "review/ReviewTable.h"
#include "review/StockpileReview.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QVector>
#include <memory>

class HtmlView;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPagedPaintDevice;
class QSpinBox;

// 「備蓄の見直し」: the review of the stockpile in four sections, one shown at a time; the whole
// review prints as one report (previewed in the program's PDF window, to a printer or a PDF
// file), the shown section exports as CSV.
class ReviewScreen : public Screen {
    Q_OBJECT
public:
    explicit ReviewScreen(AppContext& context);
    ~ReviewScreen() override;

    // Builds the review anew once the window is on screen (the selection and the data may have
    // changed since it was last shown).
    void reload();

    const QVector<ReviewTable>& tables() const { return m_tables; }
    // The day the review counts from; tests fix it.
    void setToday(const QDate& today) { m_today = today; }

private:
    void renderReview();
    void showSection(int section);
    // The whole review onto the printer the dialog chose (or the PDF file it names).
    void printReview();
    // The whole review as a PDF in the program's viewer.
    void previewReview();
    void exportSection();
    StockpileReview::Options options() const;
    // The review built once the hidden pane has painted.
    void reviewPainted();
    QString reportHtml() const;
    void renderReport(QPagedPaintDevice& device) const;

    HtmlView* m_page = nullptr;
    QListWidget* m_sections = nullptr;
    QSpinBox* m_months = nullptr;
    QDoubleSpinBox* m_unitsPerDay = nullptr;
    QSpinBox* m_days = nullptr;
    QLabel* m_summary = nullptr;
    // Builds the review once the window is on screen.
    QTimer m_renderTimer;

    QVector<ReviewTable> m_tables;
    QDate m_today;
    std::unique_ptr<QTemporaryDir> m_previewDir;
    int m_previews = 0;
    bool m_rendering = false;
};
