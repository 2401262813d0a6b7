// Takes a picture of every screen as the user sees it. Run under an X server (scripts/screenshots
// starts one with Xvfb): only a real window system paints the HTML panes into the grab.
#include "app/gui/HtmlView.h"
#include "app/gui/Modal.h"
#include "app/gui/PictureButton.h"
#include "detail/gui/DetailScreen.h"
#include "documents/gui/PdfViewerWindow.h"
#include "review/gui/ReviewScreen.h"
#include "search/gui/SearchScreen.h"
#include "settings/gui/PharmacySettingsScreen.h"
#include "shell/QtTranslations.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "stockpile/gui/StockpileScreen.h"
#include "store/Record.h"
#include "support/TempAppFolder.h"
#include "update/gui/ImportDialog.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

// Runs a local event loop for ms milliseconds, so layout, painting and queued work happen before a
// grab.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns false only when the top source folder is missing. Failures in nested folders or single
// copies are ignored, and QFile::copy does not overwrite a file that already exists.
bool copyTree(const QString& from, const QString& to) {
    QDir source(from);
    if (!source.exists())
        return false;
    QDir().mkpath(to);
    for (const QFileInfo& info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir())
            copyTree(info.filePath(), target);
        else
            QFile::copy(info.filePath(), target);
    }
    return true;
}

// With --outline every child control is framed in red, to check that the pictures lie under them.
bool shoot(QWidget* window, const QString& file, bool outline) {
    // At the screen origin, the global rectangle handed to grabWindow below lies on the screen.
    window->move(0, 0);
    window->show();
    window->raise();
    window->activateWindow();
    // Waits 2.5 s so the window, HTML panes included, has painted before the grab.
    settle(2500);
    QPixmap pixmap;
    // Under xcb the pixels are read from the screen at the window's place; on other platforms the
    // widget renders itself through grab.
    if (QScreen* screen = window->screen();
        screen && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        pixmap = screen->grabWindow(0, origin.x(), origin.y(), window->width(), window->height());
    } else {
        pixmap = window->grab();
    }
    if (outline) {
        QPainter painter(&pixmap);
        painter.setPen(QPen(QColor(230, 0, 0, 200), 1));
        // Only direct children are framed, each shrunk by one pixel so the 1-pixel pen stays
        // inside its geometry.
        for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                painter.drawRect(child->geometry().adjusted(0, 0, -1, -1));
        }
    }
    const bool ok = pixmap.save(file);
    // Every picture reports "wrote" or "FAILED" on stderr, and the result feeds main's exit code.
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// A few preparations of the national drug list, one of them a group with a long generic name,
// ticked as stockpiled; its reference document; a pharmacy with a long address.
void writeSample(const TempAppFolder& app) {
    const QString loxo = QStringLiteral("ロキソプロフェンナトリウム水和物");
    const QString triple = QStringLiteral(
        "フルチカゾンフランカルボン酸エステル・ウメクリジニウム臭化物・ビランテロールトリフェニル酢酸塩");
    // prep merges the fixed listing columns into the caller's roles map. For a key present in
    // both, QMap::insert keeps the value given here.
    auto prep = [](const QString& number, const QString& type, const QString& name, const QString& form,
                   const QString& trait, const QString& content, const QString& brand, const QString& maker,
                   const QString& price, const QString& mark, QMap<int, QString> roles = {}) {
        roles.insert({{Record::CategoryNo, number},
                      {Record::CategoryName, type},
                      {Record::GenericName, name},
                      {Record::DosageForm, form},
                      {Record::FormulationTrait, trait},
                      {Record::Content, content},
                      {Record::BrandName, brand},
                      {Record::CompanyName, maker},
                      {Record::UnitPrice, price},
                      {Record::GenericMark, mark}});
        return TempAppFolder::databaseLine(roles);
    };
    // Roles, strengths and statuses as the July list and its list on generics give them.
    const auto originator = [](const QString& strength, const QString& status, bool withGenerics) {
        QMap<int, QString> c{{Record::Originator, QStringLiteral("先発品")},
                             {Record::Strength, strength},
                             {Record::GenericStatus, status}};
        if (withGenerics)
            c.insert(Record::OriginatorWithGenerics, QStringLiteral("○"));
        return c;
    };
    const auto generic = [](const QString& strength, const QString& status) {
        return QMap<int, QString>{{Record::Strength, strength}, {Record::GenericStatus, status}};
    };
    const QString pain = QStringLiteral("解熱鎮痛消炎剤");
    // db[0] is the "sample" line, so product rows start at index 1.
    QStringList db{QStringLiteral("sample")};
    db << prep("114", pain, loxo, "細粒", "細粒剤", "10%1g", "ロキソニン細粒１０％", "第一三共", "13.80", "",
               originator(QStringLiteral("１０％１ｇ"), QStringLiteral("後発品と同額以下の先発品"), false))
       << prep("114", pain, loxo, "細粒", "細粒剤", "10%1g", "ロキソプロフェンＮａ細粒１０％「サワイ」",
               "メディサ新薬", "21.60", "★",
               generic(QStringLiteral("１０％１ｇ"), QStringLiteral("先発品と同額以上の後発品")))
       << prep("114", pain, loxo, "錠", "素錠", "60mg1錠", "ロキソプロフェンナトリウム６０ｍｇ錠", "",
               "10.10", "後発品", generic(QStringLiteral("６０ｍｇ１錠"), QStringLiteral("後発品")))
       << prep("114", pain, loxo, "錠", "素錠", "60mg1錠", "ロキソニン錠６０ｍｇ", "第一三共", "10.40", "",
               originator(QStringLiteral("６０ｍｇ１錠"), QStringLiteral("後発品がある先発品"), true))
       << prep("229", QStringLiteral("その他の呼吸器官用薬"), triple, "吸入", "吸入粉末剤", "1吸入",
               "テリルジー１００エリプタ３０吸入用", "グラクソ・スミスクライン", "7870.30", "",
               originator(QStringLiteral("３０吸入１キット"), QString(), false));
    // the stockpiled 60 mg generic has a transitional expiry
    const auto set = [&db](int row, const QMap<int, QString>& columns) {
        // Rows are tab-separated cells indexed by Record column. Row 3 is the fourth entry of db
        // counting "sample", which is the 60 mg generic.
        QStringList cells = db[row].split(QLatin1Char('\t'));
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            cells[it.key()] = it.value();
        db[row] = cells.join(QLatin1Char('\t'));
    };
    set(3, {{Record::ApprovalInfo, QStringLiteral("経過措置 R8.3.31まで")}});
    app.writeScrambled(QStringLiteral("\\Data\\data1.txt"), db);
    // Each line is /category/generic/brand/ and matches a row above, marking both 60 mg tablets
    // and the inhaler as stockpiled.
    app.writeLines(
        QStringLiteral("\\Data\\Checked.txt"),
        {QStringLiteral("/114/") + loxo + QStringLiteral("/ロキソニン錠６０ｍｇ/"),
         QStringLiteral("/114/") + loxo + QStringLiteral("/ロキソプロフェンナトリウム６０ｍｇ錠/"),
         QStringLiteral("/229/") + triple + QStringLiteral("/テリルジー１００エリプタ３０吸入用/")});
    // One document row for the generic, whose KyodouPdf path points to the file drawn below under
    // the PDF folder.
    app.writeLines(QStringLiteral("\\Data\\data2.txt"),
                   {TempAppFolder::databaseLine({{Record::DocGenericName, loxo},
                                                 {Record::KyokugaiStatus, QStringLiteral("収載")},
                                                 {Record::KyodouStatus, QStringLiteral("掲載")},
                                                 {Record::ButsuriStatus, QStringLiteral("掲載")},
                                                 {Record::KyodouPdf, QStringLiteral("kyodou/114_loxo.pdf")},
                                                 {Record::DocCategoryNo, QStringLiteral("114")}},
                                                25)});
    app.writeLines(QStringLiteral("\\Data\\Name.txt"),
                   {QStringLiteral("タンジー薬局 霞が関店"),
                    QStringLiteral("東京都千代田区霞が関一丁目二番二号　中央合同庁舎第五号館本館十二階"),
                    QStringLiteral("03-5253-1111")});

    // The reference document: two A4 pages of text.
    QDir(app.path(QStringLiteral("\\PDF"))).mkpath(QStringLiteral("kyodou"));
    // The painter works in the writer's device units, so rectangles are sized from writer.width()
    // and writer.height() rather than in points.
    QPdfWriter writer(app.path(QStringLiteral("\\PDF\\kyodou\\114_loxo.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QStringLiteral("溶出挙動"));
    QPainter painter(&writer);
    for (int page = 1; page <= 2; ++page) {
        // The first page exists once painting starts, so newPage is called only between pages.
        if (page > 1)
            writer.newPage();
        QFont heading(QStringLiteral("IPAPGothic"));
        heading.setPointSize(18);
        painter.setFont(heading);
        painter.drawText(QRect(0, 0, writer.width(), 1200), Qt::AlignCenter,
                         QStringLiteral("医療用医薬品の品質情報集\n溶出挙動 %1").arg(page));
        QFont body(QStringLiteral("IPAPGothic"));
        body.setPointSize(10);
        painter.setFont(body);
        painter.drawText(QRect(600, 1500, writer.width() - 1200, writer.height() - 2000), Qt::TextWordWrap,
                         QStringLiteral("一般名：%1\n\n試験液：pH1.2、pH4.0、pH6.8 及び水\n回転数：50 rpm\n\n"
                                        "各試験液において、15分以内に平均85%以上溶出した。")
                             .arg(loxo));
        painter.drawRect(QRect(600, 4200, writer.width() - 1200, 3000));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    HtmlView::registerSchemes();
    QApplication app(argc, argv);
    QtTranslations::installJapanese();
    // Screens are shown and hidden one after another; without this, hiding the last visible window
    // would quit the application.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(9.5);
    QApplication::setFont(font);
    Modal::setTestMode(true);

    const QStringList args = app.arguments();
    // Arguments starting with -- are skipped when collecting positional ones, and only --outline
    // is looked for.
    const bool outline = args.contains(QStringLiteral("--outline"));
    QStringList positional;
    for (int i = 1; i < args.size(); ++i)
        if (!args[i].startsWith(QLatin1String("--")))
            positional.append(args[i]);
    if (positional.isEmpty()) {
        std::fprintf(stderr, "usage: tansy_screenshots <output folder> [application folder] [--outline]\n");
        // Exit code 2 marks usage errors, apart from the 0 and 1 of a finished run.
        return 2;
    }
    const QString out = QDir(positional[0]).absolutePath();
    QDir().mkpath(out);

    // Work on a copy, so the pictures never change the user's files; without a folder, on the
    // shipped pages and a small sample of data.
    TempAppFolder sample;
    QTemporaryDir work;
    QString root = work.path();
    // Data and PDF are created after copying, so a copied folder without them still opens.
    if (positional.size() > 1) {
        if (!copyTree(positional[1], work.path())) {
            std::fprintf(stderr, "no application folder at %s\n", qPrintable(positional[1]));
            return 2;
        }
        QDir(work.path()).mkpath(QStringLiteral("Data"));
        QDir(work.path()).mkpath(QStringLiteral("PDF"));
    } else {
        writeSample(sample);
        // sample and work are declared at main's scope, so whichever folder is used lives until
        // main returns.
        root = sample.folder().root();
    }

    AppWindows context{AppFolder(root)};
    context.setEndProgramHook([] {});
    MainMenuScreen* menu = context.mainWindow();
    menu->load();
    bool ok = shoot(menu, out + QStringLiteral("/frmMain.png"), outline);

    QWidget* list = context.searchScreen();
    menu->findChild<PictureButton*>(QStringLiteral("lblMOList"))->click();
    // shoot sits left of &&, so it always runs and an earlier failure never skips later pictures.
    ok = shoot(list, out + QStringLiteral("/frmList.png"), outline) && ok;
    // With data: every run listed, at its top and scrolled to the seam of the first row group.
    if (QFileInfo::exists(context.folder().path(QStringLiteral("\\Data\\data1o.txt")))) {
        auto* search = static_cast<SearchScreen*>(list);
        auto* results = search->findChild<HtmlView*>(QStringLiteral("webMain"));
        search->runSearch(QString());
        ok = shoot(list, out + QStringLiteral("/frmList_results.png"), outline) && ok;
        // r[25] is the 26th row; with 35 rows or fewer the script does nothing and the picture
        // repeats the top.
        results->runScript(QStringLiteral(
            "(function(){var "
            "r=document.getElementsByTagName('tr');if(r.length>35)r[25].scrollIntoView();})()"));
        ok = shoot(list, out + QStringLiteral("/frmList_results_seam.png"), outline) && ok;
        // Far down, where the groups are built as they come into view.
        results->runScript(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight * 0.6)"));
        ok = shoot(list, out + QStringLiteral("/frmList_results_middle.png"), outline) && ok;
        // A window grown beyond the smallest size: the results take the room.
        results->runScript(QStringLiteral("window.scrollTo(0, 0)"));
        list->resize(1440, 900);
        ok = shoot(list, out + QStringLiteral("/frmList_resized.png"), outline) && ok;
        // Restored to the normal size, so later pictures of this screen match the others.
        list->resize(Screen::kWidth, Screen::kHeight);
    }
    list->hide();

    PharmacySettingsScreen* setting = context.pharmacySettingsScreen();
    setting->reloadSettings();
    ok = shoot(setting, out + QStringLiteral("/frmSetting.png"), outline) && ok;
    setting->hide();

    menu->findChild<PictureButton*>(QStringLiteral("lblMOBichiku"))->click();
    ok = shoot(context.stockpileScreen(), out + QStringLiteral("/frmDetail2.png"), outline) && ok;
    context.stockpileScreen()->hide();

    // The stockpile review, one picture a section.
    auto* review = context.reviewScreen();
    context.showReview(context.stockpileScreen());
    // One picture per section, numbered from 1: section 0 becomes frmReview_1.png.
    for (int section = 0; section < StockpileReview::SectionCount; ++section) {
        review->findChild<QListWidget*>(QStringLiteral("lstSections"))->setCurrentRow(section);
        ok = shoot(review, out + QStringLiteral("/frmReview_%1.png").arg(section + 1), outline) && ok;
    }
    // The printed review as its preview shows it: page 1 as a picture.
    Modal::queuePdfOpened(true);
    review->findChild<QPushButton*>(QStringLiteral("cmdPreview"))->click();
    QPdfDocument report;
    if (!Modal::openedPdfs().isEmpty() &&
        report.load(Modal::openedPdfs().last()) == QPdfDocument::Error::None) {
        // The first render only supplies an image of the right size and format. It is filled white
        // and a second render is drawn over it, so transparent parts of the page come out white.
        QImage page = report.render(0, QSize(1169, 827));
        page.fill(Qt::white);
        QPainter onWhite(&page);
        onWhite.drawImage(0, 0, report.render(0, QSize(1169, 827)));
        onWhite.end();
        const bool saved = page.save(out + QStringLiteral("/frmReview_report.png"));
        std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "FAILED",
                     qPrintable(out + QStringLiteral("/frmReview_report.png")));
        ok = saved && ok;
    } else {
        std::fprintf(stderr, "FAILED the review's preview\n");
        ok = false;
    }
    review->hide();

    // The detail screen of the group with the long generic name, as the search screen opens it.
    DetailScreen* detail = context.detailScreen();
    // The key is a category number and generic name, both matching the sample's rows.
    detail->loadGroup(GroupKey{QStringLiteral("114"), QStringLiteral("ロキソプロフェンナトリウム水和物")});
    ok = shoot(detail, out + QStringLiteral("/frmDetail.png"), outline) && ok;
    detail->hide();

    // A combination product, whose name is set smaller to fit.
    detail->loadGroup(GroupKey{QStringLiteral("229"),
                               QStringLiteral("フルチカゾンフランカルボン酸エステル・"
                                              "ウメクリジニウム臭化物・ビランテロールトリフェニル酢酸塩")});
    ok = shoot(detail, out + QStringLiteral("/frmDetail_combination.png"), outline) && ok;

    // Its document in the program's own viewer.
    if (PdfViewerWindow* viewer = PdfViewerWindow::open(
            detail, context.folder().path(QStringLiteral("\\PDF\\kyodou\\114_loxo.pdf")))) {
        viewer->resize(820, 760);
        // Pictures without child controls of interest, the viewer, message boxes and print dialog,
        // are taken with outlining off.
        ok = shoot(viewer, out + QStringLiteral("/PdfViewerWindow.png"), false) && ok;
        viewer->close();
    } else {
        std::fprintf(stderr, "FAILED the sample PDF did not open\n");
        ok = false;
    }
    detail->hide();

    // The import window with the builder's messages about a file it cannot use.
    {
        QTemporaryDir files;
        QFile list(files.filePath(QStringLiteral("tp20250716-01_01.csv")));
        list.open(QIODevice::WriteOnly);
        // The second data row has a code one character shorter than the first and a price that is
        // not a number.
        list.write(
            QStringLiteral(
                "区分,薬価基準収載医薬品コード,成分名,規格,品名,メーカー名,薬価\r\n"
                "内用薬,2189017F1022,ピオグリタゾン塩酸塩,１５ｍｇ１錠,アクトス錠１５,武田薬品工業,67.2\r\n"
                "内用薬,2189017F103,ピオグリタゾン塩酸塩,１５ｍｇ１錠,ピオグリタゾン錠１５ｍｇ,沢井製薬,"
                "十円\r\n")
                .toUtf8());
        list.close();
        // Stack objects in this block, the dialog and the temporary folder with its file, are
        // removed when it ends.
        ImportDialog import(context, {list.fileName()}, menu);
        import.show();
        const auto* messages = import.findChild<QPlainTextEdit*>(QStringLiteral("txtMessages"));
        // Waits at most 200 × 100 ms = 20 s for the message pane to appear; the picture is taken
        // even if it never does.
        for (int i = 0; i < 200 && !messages->isVisible(); ++i)
            settle(100);
        ok = shoot(&import, out + QStringLiteral("/frmImport_failed.png"), outline) && ok;
        import.hide();
    }

    // A question as the screens ask it, and the printer dialog, in Qt's Japanese.
    QMessageBox question(QMessageBox::Information, QStringLiteral("終了確認"),
                         QStringLiteral("終了してもよろしいですか？"), QMessageBox::Ok | QMessageBox::Cancel,
                         menu);
    // Cancel is the default button, so the picture shows it highlighted.
    question.setDefaultButton(QMessageBox::Cancel);
    ok = shoot(&question, out + QStringLiteral("/MessageBox.png"), false) && ok;
    question.hide();
    QMessageBox yesNo(QMessageBox::Information, QStringLiteral("確認"),
                      QStringLiteral("全ての備蓄一覧(2つの一覧)を印刷します. よろしいですか?"),
                      QMessageBox::Yes | QMessageBox::No, menu);
    yesNo.setDefaultButton(QMessageBox::No);
    ok = shoot(&yesNo, out + QStringLiteral("/MessageBoxYesNo.png"), false) && ok;
    yesNo.hide();

    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog printDialog(&printer, menu);
    ok = shoot(&printDialog, out + QStringLiteral("/PrintDialog.png"), false) && ok;
    printDialog.hide();
    // Returns 0 only when every picture and the report page were written, otherwise 1.
    return ok ? 0 : 1;
}
