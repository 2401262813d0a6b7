#include "shell/gui/MainMenuScreen.h"

#include "app/ProductInfo.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/PictureButton.h"
#include "search/RunTable.h"
#include "search/SearchEngine.h"
#include "shell/gui/AppWindows.h"

#include "store/DataStore.h"
#include "store/DatabaseHealth.h"
#include "update/gui/ImportDialog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

MainMenuScreen::MainMenuScreen(AppWindows& context)
    : Screen(context, QStringLiteral(":/assets/frmMain.svg")), m_windows(context) {
    setObjectName(QStringLiteral("frmMain"));
    setAskBeforeClosing(true);

    auto* searchButton = addPictureButton(QStringLiteral("lblMOList"), QRect(137, 338, 689, 40));
    auto* pharmacyButton = addPictureButton(QStringLiteral("lblMOSetting"), QRect(137, 390, 689, 40));
    auto* stockpileButton = addPictureButton(QStringLiteral("lblMOBichiku"), QRect(137, 442, 689, 40));
    auto* updateButton = addPictureButton(QStringLiteral("lblMOUpdate"), QRect(760, 26, 234, 30));
    auto* importButton = addPictureButton(QStringLiteral("lblMOImport"), QRect(516, 26, 234, 30));
    setAcceptDrops(true);

    m_news = new HtmlView(this);
    m_news->setObjectName(QStringLiteral("webMain"));
    m_news->setGeometry(142, 519, 676, 151);
    // The news page comes from the update server: it shows itself (and frames from the HTML
    // folder) and hands web links to the system browser, nothing more.
    m_news->setOwnPagesOnly(true);
    growWithWindow(m_news, Qt::Horizontal | Qt::Vertical);

    m_operationCheckCaution = new QLabel(QStringLiteral("※注意：動作確認用モードで実行中です..."), this);
    m_operationCheckCaution->setObjectName(QStringLiteral("lblDemoCaution"));
    m_operationCheckCaution->setGeometry(8, 8, kWidth - 16, 18);
    growWithWindow(m_operationCheckCaution, Qt::Horizontal);
    m_operationCheckCaution->setStyleSheet(
        QStringLiteral("color: #C62828; font-weight: bold; background: transparent;"));

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setGeometry(8, 680, 420, 16);
    growWithWindow(m_version, {}, Qt::Vertical);
    m_version->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_version->setStyleSheet(QStringLiteral("color: #7A7F85; background: transparent;"));

    m_legalNotice = new QLabel(this);
    m_legalNotice->setObjectName(QStringLiteral("lblCopyRight"));
    m_legalNotice->setGeometry(656, 680, 361, 16);
    growWithWindow(m_legalNotice, {}, Qt::Horizontal | Qt::Vertical);
    m_legalNotice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_legalNotice->setStyleSheet(QStringLiteral("color: #7A7F85; background: transparent;"));
    m_legalNotice->installEventFilter(this);

    connect(searchButton, &PictureButton::clicked, this, [this] { m_windows.showSearch(this); });
    connect(pharmacyButton, &PictureButton::clicked, this, [this] { m_windows.showPharmacySettings(this); });
    connect(stockpileButton, &PictureButton::clicked, this, [this] { m_windows.showStockpile(this); });
    // the review has no drawn entry in the picture: a button of its own beneath the drawn ones
    auto* reviewButton =
        new QPushButton(QStringLiteral("備蓄の見直し（経過措置・長期収載品・後発品・版の変更）"), this);
    reviewButton->setObjectName(QStringLiteral("cmdReview"));
    reviewButton->setGeometry(137, 485, 689, 30);
    connect(reviewButton, &QPushButton::clicked, this, [this] { m_windows.showReview(this); });
    connect(updateButton, &PictureButton::clicked, this, &MainMenuScreen::updateOnline);
    connect(importButton, &PictureButton::clicked, this, [this] { importFiles(QStringList()); });
}

MainMenuScreen::~MainMenuScreen() = default;

void MainMenuScreen::showEvent(QShowEvent* event) {
    Screen::showEvent(event);
    if (!m_prepared) {
        m_prepared = true;
        // Once the menu is on screen; the window thread stays free for it.
        QTimer::singleShot(0, this, &MainMenuScreen::prepareFirstSearch);
    }
}

// Decodes the index file of the search screen's first keyword mode and builds its runs, then decodes
// data1.txt with what the index check needs of it, on a pool thread. The results are values handed
// over through futures; the store takes each on the first search if its file has not changed
// since, and reads the file itself otherwise.
void MainMenuScreen::prepareFirstSearch() {
    const int mode = SearchEngine::GenericNameMode;
    const QString path = context().folder().path(SearchEngine::dataFileOf(mode));
    const int keyColumn = SearchEngine::keyColumnOf(mode);
    DataStore& store = context().store();
    QFuture<DataStore::Prepared> index =
        QtConcurrent::run([path, keyColumn] { return RunTable::prepare(path, keyColumn); });
    // One after the other on one thread: the other core stays with the menu and its news page.
    const QString database = store.databasePath();
    QFuture<DataStore::Prepared> data = index.then(
        [database](const DataStore::Prepared&) { return DatabaseHealth::prepareDatabase(database); });
    store.prepare(path, std::move(index));
    store.prepare(database, std::move(data));
}

void MainMenuScreen::load() {
    ModMain& mod = context().mod();
    setWindowTitle(ProductInfo::productName());
    m_version->setText(windowTitle() + QStringLiteral(" Version ") + QString::number(ProductInfo::kMajor) +
                       QLatin1Char('.') + QString::number(ProductInfo::kMinor) +
                       QStringLiteral(" Revision ") + QString::number(ProductInfo::kRevision));
    m_legalNotice->setText(ProductInfo::legalNotice());
    m_operationCheckCaution->setVisible(mod.operationCheckMode());
    mod.LoadHtmlTemplates();
    m_windows.pharmacySettingsScreen();
    m_windows.detailScreen();
    m_news->setFrameFolder(context().folder().path(QStringLiteral("\\HTML")));
    m_news->navigate(context().folder().path(QStringLiteral("\\html\\topic.html")));
}

void MainMenuScreen::legalNoticePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button != kGestureButton ||
        (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) != kGestureModifiers)
        return;
    ModMain& mod = context().mod();
    mod.OpCheckServer = true;
    m_operationCheckCaution->setVisible(mod.operationCheckMode());
}

bool MainMenuScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_legalNotice && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        legalNoticePressed(mouse->button(), mouse->modifiers());
    }
    return Screen::eventFilter(watched, event);
}

void MainMenuScreen::updateOnline() {
    const auto answer = MessageBoxes::show(
        this, QStringLiteral("更新の確認"),
        QStringLiteral(
            "データの内容が更新されます。\r\nインターネット経由でデータを更新します。よろしいですか？\r\n"
            "(通信環境により数分から十数分程度かかります)"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Information, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_windows.runUpdate(this);
    reloadNews();
}

void MainMenuScreen::importFiles(const QStringList& paths) {
    if (m_windows.runImport(this, paths))
        reloadNews();
}

void MainMenuScreen::dragEnterEvent(QDragEnterEvent* event) {
    if (!ImportDialog::localFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void MainMenuScreen::dropEvent(QDropEvent* event) {
    const QStringList paths = ImportDialog::localFiles(event->mimeData()->urls());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the import window is modal.
    QTimer::singleShot(0, this, [this, paths] { importFiles(paths); });
}

void MainMenuScreen::reloadNews() {
    m_news->navigate(QStringLiteral("about:blank"));
    m_news->navigate(context().folder().path(QStringLiteral("\\html\\topic.html")));
}
