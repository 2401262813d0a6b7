/*
 * Shows the stockpile review one section at a time in an HTML pane, and prints, previews as PDF or
 * exports as CSV from the tables it last built. Changing a setting calls reload, which hides the
 * pane and starts a short single-shot timer. renderReview then waits for pending events so the
 * hidden pane and the busy caption beneath it paint, and reviewPainted builds the tables through
 * StockpileReview::review. m_rendering is set across that build, so row and setting changes made
 * meanwhile neither show a section nor start another build. Print, preview and export all read
 * m_tables, which is empty after a failed build.
 */
#include "review/gui/ReviewScreen.h"

#include "app/ProductInfo.h"
#include "app/gui/AppContext.h"
#include "app/gui/BusyCaption.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "app/gui/PendingEvents.h"
#include "app/gui/PictureButton.h"
#include "app/gui/ScreenLayout.h"
#include "documents/gui/PdfViewerWindow.h"
#include "print/gui/PrintOutput.h"
#include "review/ExpiryMark.h"
#include "review/ReviewExport.h"
#include "review/ReviewSettings.h"
#include "store/AtomicFile.h"
#include "store/FileError.h"
#include "store/FileErrorMessage.h"

#include <QBuffer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>

namespace {

constexpr QRect kWebMain(8, 158, 1008, 516);
const QString kTitle = QStringLiteral("備蓄の見直し");

// Labels get a transparent background so whatever is drawn behind them shows around their text.
QLabel* caption(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

} // namespace

ReviewScreen::ReviewScreen(AppContext& context)
    : Screen(context, QStringLiteral(":/assets/frmReview.svg")), m_renderTimer(this) {
    setObjectName(QStringLiteral("frmReview"));
    setAskBeforeClosing(true);
    setWindowTitle(kTitle + QStringLiteral(" - ") + ProductInfo::productName());

    // beneath m_page: it shows exactly while the pane is hidden
    auto* busy = new BusyCaption(this, ScreenLayout::kStatus);
    busy->setText(QStringLiteral("集計中..."));

    m_page = new HtmlView(this);
    m_page->setObjectName(QStringLiteral("webMain"));
    m_page->setGeometry(kWebMain);

    caption(this, QStringLiteral("使用期限の警告"), QRect(20, 64, 110, 24));
    m_months = new QSpinBox(this);
    m_months->setObjectName(QStringLiteral("spnMonths"));
    m_months->setGeometry(130, 64, 64, 24);
    // The upper bound and starting value come from ReviewSettings, the value as stored for this
    // folder; the two estimate settings start at 1 unit and 30 days each time the screen is built.
    m_months->setRange(1, ReviewSettings::kMaxMonths);
    m_months->setValue(ReviewSettings::months(context.folder()));
    caption(this, QStringLiteral("か月以内"), QRect(198, 64, 70, 24));

    caption(this, QStringLiteral("特別の料金の見積もり：1日"), QRect(290, 64, 170, 24));
    m_unitsPerDay = new QDoubleSpinBox(this);
    m_unitsPerDay->setObjectName(QStringLiteral("spnUnits"));
    m_unitsPerDay->setGeometry(460, 64, 72, 24);
    m_unitsPerDay->setDecimals(2);
    // Two decimals because options() turns the value into hundredths, so 0.01 is the smallest step
    // the review can receive.
    m_unitsPerDay->setRange(0.01, 1000);
    m_unitsPerDay->setValue(1);
    caption(this, QStringLiteral("単位 ×"), QRect(536, 64, 50, 24));
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("spnDays"));
    m_days->setGeometry(586, 64, 64, 24);
    m_days->setRange(1, 365);
    m_days->setValue(30);
    caption(this, QStringLiteral("日分"), QRect(654, 64, 40, 24));

    auto* previewButton = new QPushButton(QStringLiteral("印刷プレビュー"), this);
    previewButton->setObjectName(QStringLiteral("cmdPreview"));
    previewButton->setGeometry(20, 96, 130, 28);
    auto* printButton = new QPushButton(QStringLiteral("印刷..."), this);
    printButton->setObjectName(QStringLiteral("cmdPrint"));
    printButton->setGeometry(158, 96, 110, 28);
    auto* csvButton = new QPushButton(QStringLiteral("表示中の項目をCSV出力"), this);
    csvButton->setObjectName(QStringLiteral("cmdCsv"));
    csvButton->setGeometry(276, 96, 190, 28);
    m_summary = caption(this, QString(), QRect(20, 126, 790, 22));
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setStyleSheet(QStringLiteral("background: transparent; color: #4A5A57;"));

    caption(this, QStringLiteral("表示する項目"), ScreenLayout::kFilterCaption)
        ->setObjectName(QStringLiteral("Label1"));
    m_sections = new QListWidget(this);
    m_sections->setObjectName(QStringLiteral("lstSections"));
    m_sections->setGeometry(ScreenLayout::kFilterList);
    // One row per Section value in enum order, so a list row is also the index into m_tables.
    for (int s = 0; s < StockpileReview::SectionCount; ++s)
        m_sections->addItem(StockpileReview::sectionTitle(StockpileReview::Section(s)));

    auto* menuButton = addPictureButton(QStringLiteral("lblMOMenu"), ScreenLayout::kMenu);

    m_renderTimer.setObjectName(QStringLiteral("renderTimer"));
    m_renderTimer.setSingleShot(true);
    // reload restarts this timer on every change, so changes arriving within 50 ms of each other,
    // such as a held spin arrow, lead to one build.
    m_renderTimer.setInterval(50);
    connect(&m_renderTimer, &QTimer::timeout, this, &ReviewScreen::renderReview);
    connect(m_sections, &QListWidget::currentRowChanged, this, [this](int row) {
        // Setting the row from reviewPainted fires this while m_rendering is true; nothing is
        // shown then, and reviewPainted shows the section itself once the tables are ready.
        if (!m_rendering)
            showSection(row);
    });
    const auto changed = [this] {
        if (!m_rendering)
            reload();
    };
    connect(m_months, qOverload<int>(&QSpinBox::valueChanged), this, [this, changed](int months) {
        // A failed save is reported, but the review is still rebuilt with the new value, so the
        // tables follow the spin box even when the setting is not kept.
        try {
            ReviewSettings::setMonths(this->context().folder(), months);
        } catch (const FileError& e) {
            MessageBoxes::error(this, QStringLiteral("エラー"),
                                FileErrorMessage::text(FileErrorMessage::Task::SaveReviewSettings, e));
        }
        changed();
    });
    connect(m_unitsPerDay, qOverload<double>(&QDoubleSpinBox::valueChanged), this, changed);
    connect(m_days, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    connect(previewButton, &QPushButton::clicked, this, &ReviewScreen::previewReview);
    connect(printButton, &QPushButton::clicked, this, &ReviewScreen::printReview);
    connect(csvButton, &QPushButton::clicked, this, &ReviewScreen::exportSection);
    connect(menuButton, &PictureButton::clicked, this, [this] { this->context().showMenu(this); });
}

ReviewScreen::~ReviewScreen() = default;

StockpileReview::Options ReviewScreen::options() const {
    StockpileReview::Options o;
    // While m_today is not valid, because setToday was never called, the review counts from the
    // system date.
    o.today = m_today.isValid() ? m_today : QDate::currentDate();
    o.months = m_months->value();
    // Hundredths keep the estimate in integers: 1.5 units a day becomes 150, and 0.01 becomes 1.
    o.unitsPerDayHundredths = qRound64(m_unitsPerDay->value() * 100);
    o.days = m_days->value();
    return o;
}

void ReviewScreen::reload() {
    // Hiding the pane uncovers the busy caption at once, before the timer fires.
    m_page->hide();
    m_renderTimer.start();
}

void ReviewScreen::renderReview() {
    m_renderTimer.stop();
    if (m_rendering)
        return; // the review waiting to be built reads the options then
    m_rendering = true;
    m_page->hide();
    // The hidden pane paints first.
    afterPendingEvents(this, [this] { reviewPainted(); });
}

void ReviewScreen::reviewPainted() {
    StockpileSelection& selection = context().selection();
    QString failure;
    try {
        // The selection is loaded from the folder on every build, since it may have changed since
        // the last one; review() hands back the store's kept tables when nothing it depends on
        // changed, and they are copied into m_tables.
        selection.load(context().folder());
        m_tables = *StockpileReview::review(context().store(), selection.text(), options());
    } catch (const FileError& e) {
        // After a failure every section is empty and the summary line is blank; print and preview
        // refuse with a message, and export does nothing.
        m_tables.clear();
        failure = FileErrorMessage::text(FileErrorMessage::Task::ShowReview, e);
    }
    // Only the first build picks a row; later builds keep the row the user chose.
    if (m_sections->currentRow() < 0)
        m_sections->setCurrentRow(0);
    QStringList counts;
    for (int s = 0; s < m_tables.size(); ++s)
        counts.append(QStringLiteral("%1: %2件").arg(s + 1).arg(m_tables[s].rows.size()));
    m_summary->setText(counts.join(QStringLiteral("　")));
    // Cleared before showSection and before the error box, so setting changes made while that box
    // is open rebuild the review instead of being ignored.
    m_rendering = false;
    showSection(m_sections->currentRow());
    if (!failure.isEmpty())
        MessageBoxes::error(this, QStringLiteral("エラー"), failure);
}

void ReviewScreen::showSection(int section) {
    // This covers the empty list after a failed build: an empty table page replaces the one shown
    // before.
    if (section < 0 || section >= m_tables.size()) {
        m_page->showPage(ReviewExport::pageHtml(ReviewTable{}));
        return;
    }
    if (!m_page->showPage(ReviewExport::pageHtml(m_tables[section])))
        MessageBoxes::error(this, QStringLiteral("エラー"), HtmlView::pageFailureMessage());
}

QString ReviewScreen::reportHtml() const {
    // The report covers every section and is dated by options().today, the same day the review
    // counted from.
    return ReviewExport::reportHtml(m_tables, context().pharmacy().name, options().today);
}

void ReviewScreen::renderReport(QPagedPaintDevice& device) const {
    // The printer and the preview PDF share this layout: 8-point IPAPGothic on A4 landscape with
    // 12 mm margins, paginated by QTextDocument::print.
    QTextDocument document;
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(8);
    document.setDefaultFont(font);
    document.setHtml(reportHtml());
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Landscape);
    device.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    document.print(&device);
}

void ReviewScreen::printReview() {
    // m_tables is empty before the first build and after a failed one.
    if (m_tables.isEmpty()) {
        MessageBoxes::exclamation(this, QStringLiteral("エラー"),
                                  QStringLiteral("印刷するデータがありません。"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kTitle);
    printer.setPageOrientation(QPageLayout::Landscape);
    // Cancelling the dialog returns before anything is rendered.
    if (!Modal::printDialog(this, printer))
        return;
    PrintOutput output(printer);
    output.setTitle(kTitle);
    renderReport(output.device());
    // commit can throw FileError, reported as a PDF save failure, for example when the dialog
    // chose a PDF file that cannot be written.
    try {
        output.commit();
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::SavePdf, e));
    }
}

void ReviewScreen::previewReview() {
    if (m_tables.isEmpty()) {
        MessageBoxes::exclamation(this, QStringLiteral("エラー"),
                                  QStringLiteral("印刷するデータがありません。"));
        return;
    }
    if (!m_previewDir)
        m_previewDir = std::make_unique<QTemporaryDir>();
    // a new name each time: the viewer keeps the file it shows open
    const QString path = m_previewDir->filePath(QStringLiteral("review-%1.pdf").arg(++m_previews));
    bool written = false;
    try {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            // The writer lives only in this block, so it is gone before the buffer's bytes are
            // checked and written.
            QPdfWriter writer(&buffer);
            writer.setTitle(kTitle);
            writer.setCreator(ProductInfo::productName());
            renderReport(writer);
        }
        // a painter that could not start leaves no document behind
        if (m_previewDir->isValid() && buffer.data().startsWith("%PDF")) {
            AtomicFile::write(path, buffer.data());
            written = true;
        }
    } catch (const FileError&) {
        // A failed write ends in the same message as a render that produced no document.
        written = false;
    }
    if (!written) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("印刷プレビューを作成できませんでした。"));
        return;
    }
    // The preview counts as shown only when openPdf reports success for the call that opens
    // PdfViewerWindow on the file.
    if (!Modal::openPdf(path, [&] { return PdfViewerWindow::open(this, path) != nullptr; }))
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("印刷プレビューを表示できませんでした。"));
}

void ReviewScreen::exportSection() {
    // Only the selected section is exported, not the whole review; with no row selected, or after
    // a failed build, nothing happens.
    const int section = m_sections->currentRow();
    if (section < 0 || section >= m_tables.size())
        return;
    try {
        // The confirmation names the section, its row count and the path writeCsv returned, with
        // native separators.
        const QString path =
            ReviewExport::writeCsv(context().folder(), StockpileReview::Section(section), m_tables[section]);
        MessageBoxes::information(this, QStringLiteral("CSV出力"),
                                  QStringLiteral("「%1」を%2件、ファイル「%3」に書き出しました。")
                                      .arg(m_tables[section].title)
                                      .arg(m_tables[section].rows.size())
                                      .arg(QDir::toNativeSeparators(path)));
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            FileErrorMessage::text(FileErrorMessage::Task::ExportReview, e));
    }
}
