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

QLabel* caption(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

} // namespace

ReviewScreen::ReviewScreen(AppContext& context) : Screen(context, QStringLiteral(":/assets/frmReview.svg")) {
    setObjectName(QStringLiteral("frmReview"));
    setAskBeforeClosing(true);
    setWindowTitle(kTitle + QStringLiteral(" - ") + ProductInfo::productName());

    // beneath webMain: it shows exactly while the pane is hidden
    auto* busy = new BusyCaption(this, ScreenLayout::kStatus);
    busy->setText(QStringLiteral("集計中..."));

    webMain = new HtmlView(this);
    webMain->setObjectName(QStringLiteral("webMain"));
    webMain->setGeometry(kWebMain);

    caption(this, QStringLiteral("使用期限の警告"), QRect(20, 64, 110, 24));
    spnMonths = new QSpinBox(this);
    spnMonths->setObjectName(QStringLiteral("spnMonths"));
    spnMonths->setGeometry(130, 64, 64, 24);
    spnMonths->setRange(1, ReviewSettings::kMaxMonths);
    spnMonths->setValue(ReviewSettings::months(context.folder()));
    caption(this, QStringLiteral("か月以内"), QRect(198, 64, 70, 24));

    caption(this, QStringLiteral("特別の料金の見積もり：1日"), QRect(290, 64, 170, 24));
    spnUnits = new QDoubleSpinBox(this);
    spnUnits->setObjectName(QStringLiteral("spnUnits"));
    spnUnits->setGeometry(460, 64, 72, 24);
    spnUnits->setDecimals(2);
    spnUnits->setRange(0.01, 1000);
    spnUnits->setValue(1);
    caption(this, QStringLiteral("単位 ×"), QRect(536, 64, 50, 24));
    spnDays = new QSpinBox(this);
    spnDays->setObjectName(QStringLiteral("spnDays"));
    spnDays->setGeometry(586, 64, 64, 24);
    spnDays->setRange(1, 365);
    spnDays->setValue(30);
    caption(this, QStringLiteral("日分"), QRect(654, 64, 40, 24));

    cmdPreview = new QPushButton(QStringLiteral("印刷プレビュー"), this);
    cmdPreview->setObjectName(QStringLiteral("cmdPreview"));
    cmdPreview->setGeometry(20, 96, 130, 28);
    cmdPrint = new QPushButton(QStringLiteral("印刷..."), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setGeometry(158, 96, 110, 28);
    cmdCsv = new QPushButton(QStringLiteral("表示中の項目をCSV出力"), this);
    cmdCsv->setObjectName(QStringLiteral("cmdCsv"));
    cmdCsv->setGeometry(276, 96, 190, 28);
    lblSummary = caption(this, QString(), QRect(20, 126, 790, 22));
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setStyleSheet(QStringLiteral("background: transparent; color: #4A5A57;"));

    Label1 = caption(this, QStringLiteral("表示する項目"), ScreenLayout::kFilterCaption);
    Label1->setObjectName(QStringLiteral("Label1"));
    lstSections = new QListWidget(this);
    lstSections->setObjectName(QStringLiteral("lstSections"));
    lstSections->setGeometry(ScreenLayout::kFilterList);
    for (int s = 0; s < StockpileReview::SectionCount; ++s)
        lstSections->addItem(StockpileReview::sectionTitle(StockpileReview::Section(s)));

    lblMOMenu = addPictureButton(QStringLiteral("lblMOMenu"), ScreenLayout::kMenu);

    Timer1.setSingleShot(true);
    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &ReviewScreen::RenderReview);
    connect(lstSections, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_rendering)
            showSection(row);
    });
    const auto changed = [this] {
        if (!m_rendering)
            reload();
    };
    connect(spnMonths, qOverload<int>(&QSpinBox::valueChanged), this, [this, changed](int months) {
        try {
            ReviewSettings::setMonths(this->context().folder(), months);
        } catch (const FileError& e) {
            MessageBoxes::error(
                this, QStringLiteral("エラー"),
                QStringLiteral("設定を保存できませんでした。\n%1").arg(QDir::toNativeSeparators(e.path())));
        }
        changed();
    });
    connect(spnUnits, qOverload<double>(&QDoubleSpinBox::valueChanged), this, changed);
    connect(spnDays, qOverload<int>(&QSpinBox::valueChanged), this, changed);
    connect(cmdPreview, &QPushButton::clicked, this, &ReviewScreen::previewReview);
    connect(cmdPrint, &QPushButton::clicked, this, &ReviewScreen::printReview);
    connect(cmdCsv, &QPushButton::clicked, this, &ReviewScreen::exportSection);
    connect(lblMOMenu, &PictureButton::clicked, this, [this] { this->context().showMenu(this); });
}

ReviewScreen::~ReviewScreen() = default;

StockpileReview::Options ReviewScreen::options() const {
    StockpileReview::Options o;
    o.today = m_today.isValid() ? m_today : QDate::currentDate();
    o.months = spnMonths->value();
    o.unitsPerDayHundredths = qRound64(spnUnits->value() * 100);
    o.days = spnDays->value();
    return o;
}

void ReviewScreen::reload() {
    webMain->hide();
    Timer1.start();
}

void ReviewScreen::RenderReview() {
    Timer1.stop();
    if (m_rendering)
        return; // the review waiting to be built reads the options then
    m_rendering = true;
    webMain->hide();
    // The hidden pane paints first.
    afterPendingEvents(this, [this] { reviewPainted(); });
}

void ReviewScreen::reviewPainted() {
    ModMain& mod = context().mod();
    QString failure;
    try {
        mod.LoadCheckedList();
        m_tables = *StockpileReview::review(context().store(), mod.CheckedList, options());
    } catch (const FileError& e) {
        m_tables.clear();
        failure = QStringLiteral("備蓄の見直しを表示できません。ファイル「%1」を読み込めませんでした。")
                      .arg(QDir::toNativeSeparators(e.path()));
    }
    if (lstSections->currentRow() < 0)
        lstSections->setCurrentRow(0);
    QStringList counts;
    for (int s = 0; s < m_tables.size(); ++s)
        counts.append(QStringLiteral("%1: %2件").arg(s + 1).arg(m_tables[s].rows.size()));
    lblSummary->setText(counts.join(QStringLiteral("　")));
    m_rendering = false;
    showSection(lstSections->currentRow());
    if (!failure.isEmpty())
        MessageBoxes::error(this, QStringLiteral("エラー"), failure);
}

void ReviewScreen::showSection(int section) {
    if (section < 0 || section >= m_tables.size()) {
        webMain->showPage(ReviewExport::pageHtml(ReviewTable{}));
        return;
    }
    if (!webMain->showPage(ReviewExport::pageHtml(m_tables[section])))
        MessageBoxes::error(this, QStringLiteral("エラー"), HtmlView::pageFailureMessage());
}

QString ReviewScreen::reportHtml() const {
    return ReviewExport::reportHtml(m_tables, context().mod().PharmacyName, options().today);
}

void ReviewScreen::renderReport(QPagedPaintDevice& device) const {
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
    if (m_tables.isEmpty()) {
        MessageBoxes::exclamation(this, QStringLiteral("エラー"),
                                  QStringLiteral("印刷するデータがありません。"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kTitle);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!Modal::printDialog(this, printer))
        return;
    PrintOutput output(printer);
    output.setTitle(kTitle);
    renderReport(output.device());
    try {
        output.commit();
    } catch (const FileError& e) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("PDFファイルを保存できませんでした。\n%1\n\n%2")
                                .arg(QDir::toNativeSeparators(e.path()), e.detail()));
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
        written = false;
    }
    if (!written) {
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("印刷プレビューを作成できませんでした。"));
        return;
    }
    if (!Modal::openPdf(path, [&] { return PdfViewerWindow::open(this, path) != nullptr; }))
        MessageBoxes::error(this, QStringLiteral("エラー"),
                            QStringLiteral("印刷プレビューを表示できませんでした。"));
}

void ReviewScreen::exportSection() {
    const int section = lstSections->currentRow();
    if (section < 0 || section >= m_tables.size())
        return;
    try {
        const QString path =
            ReviewExport::writeCsv(context().folder(), StockpileReview::Section(section), m_tables[section]);
        MessageBoxes::information(this, QStringLiteral("CSV出力"),
                                  QStringLiteral("「%1」を%2件、ファイル「%3」に書き出しました。")
                                      .arg(m_tables[section].title)
                                      .arg(m_tables[section].rows.size())
                                      .arg(QDir::toNativeSeparators(path)));
    } catch (const FileError& e) {
        MessageBoxes::error(
            this, QStringLiteral("エラー"),
            QStringLiteral("CSVファイルを書き出せませんでした。ファイル「%1」に書き込めません。")
                .arg(QDir::toNativeSeparators(e.path())));
    }
}
