// The windows as a person uses them, offscreen, on a copy of the application folder the build ships
// (the drug price list): from the input event to the first rows painted and to the page complete
// (loaded and scrolled to its last row), for a search of about 100 rows, the search that lists
// every brand name, the first search after start-up, the stockpile list with everything
// stockpiled, and the registration of a page where every box is ticked. Prints the figures and the
// ratios of bench/ui/README.md.
#include "SampleGenerator.h"
#include "app/PageTemplates.h"
#include "app/gui/HtmlView.h"
#include "app/gui/MessageBoxes.h"
#include "app/gui/Modal.h"
#include "app/gui/PictureButton.h"
#include "detail/gui/DetailScreen.h"
#include "review/gui/ReviewScreen.h"
#include "search/SearchEngine.h"
#include "search/gui/SearchScreen.h"
#include "selection/StockpileSelection.h"
#include "shell/gui/AppWindows.h"
#include "shell/gui/MainMenuScreen.h"
#include "shell/gui/Startup.h"
#include "stockpile/gui/StockpileScreen.h"
#include "store/AnsiCodec.h"
#include "store/AtomicFile.h"
#include "store/DataStore.h"
#include "store/DatabaseWriter.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/TextLines.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int kRepeats = 3;
// A search of about a hundred rows on the shipped list: generic names containing this text.
const QString kSmallKeyword = QStringLiteral("ジン");

QElapsedTimer g_clock;

double nowMs() {
    return double(g_clock.nsecsElapsed()) / 1e6;
}

// Lets the program run until the condition holds; false after the timeout.
bool runUntil(const std::function<bool()>& condition, int timeoutMs = 120000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(300);
    }
    return true;
}

void pause(int ms) {
    runUntil([] { return false; }, ms);
}

void copyFolder(const QDir& from, const QDir& to) {
    to.mkpath(QStringLiteral("."));
    for (const QFileInfo& entry : from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(QDir(entry.filePath()), QDir(to.filePath(entry.fileName())));
        else
            QFile::copy(entry.filePath(), to.filePath(entry.fileName()));
    }
}

// A temporary application folder. The shipped one is copied (its data, pages and documents, as
// the build lays them out beside the program), so the run changes nothing of it; without that
// copy it holds only the shipped pages.
struct Folder {
    QTemporaryDir dir;
    AppFolder folder{dir.path()};

    explicit Folder(bool withShippedData) {
        const QDir shipped(QStringLiteral(TANSY_APP_DIR));
        const QDir root(dir.path());
        root.mkpath(QStringLiteral("Data"));
        root.mkpath(QStringLiteral("PDF"));
        copyFolder(QDir(shipped.filePath(QStringLiteral("HTML"))),
                   QDir(root.filePath(QStringLiteral("HTML"))));
        if (withShippedData) {
            copyFolder(QDir(shipped.filePath(QStringLiteral("Data"))),
                       QDir(root.filePath(QStringLiteral("Data"))));
            copyFolder(QDir(shipped.filePath(QStringLiteral("PDF"))),
                       QDir(root.filePath(QStringLiteral("PDF"))));
        } else {
            QFile::copy(shipped.filePath(QStringLiteral("Data/UpdateServer.txt")),
                        root.filePath(QStringLiteral("Data/UpdateServer.txt")));
        }
    }
    void writeChecked(const QStringList& entries) const {
        QByteArray bytes;
        for (const QString& e : entries)
            bytes += AnsiCodec::encode(e) + "\r\n";
        AtomicFile::write(folder.path(QStringLiteral("\\Data\\Checked.txt")), bytes);
    }
};

QString entryOf(const Record& r) {
    return QLatin1Char('/') + r.categoryNo().toString() + QLatin1Char('/') + r.genericName().toString() +
           QLatin1Char('/') + r.brandName().toString() + QLatin1Char('/');
}

// Every preparation of data1.txt as a stockpile entry, in file order.
QStringList allEntries(const AppFolder& folder) {
    QStringList out;
    const auto set = DataStore(folder).readScrambled(folder.path(QStringLiteral("\\Data\\data1.txt")));
    for (qsizetype i = 1; i < set->records.size(); ++i)
        out.append(entryOf(set->records[i]));
    return out;
}

struct Timing {
    double written = 0;  // input event to the page handed to the pane
    double shown = 0;    // input event to the pane back with the top of its new page
    double first = 0;    // input event to the first rows painted
    double complete = 0; // input event to the last row shown
    int rows = 0;
};

double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

Timing medianOf(const QVector<Timing>& runs) {
    QVector<double> first, complete;
    for (const Timing& t : runs) {
        first.append(t.first);
        complete.append(t.complete);
    }
    Timing t;
    t.first = median(first);
    t.complete = median(complete);
    t.rows = runs.isEmpty() ? 0 : runs.last().rows;
    return t;
}

// Watches a pane from an input event on: the pane comes back when its new page has loaded; the
// first rows are painted at the page's first contentful paint (the browser's own record, taken
// after the pane is shown); the page is complete when its last row has been scrolled into view.
Timing measure(HtmlView* pane, const std::function<void()>& input) {
    const qint64 epoch0 = QDateTime::currentMSecsSinceEpoch();
    const double t0 = nowMs();
    double written = -1;
    input();
    if (pane->isLoading())
        written = nowMs() - t0;
    if (!runUntil([&] {
            if (written < 0 && pane->isLoading())
                written = nowMs() - t0;
            return pane->isVisible();
        })) {
        std::fprintf(stderr, "the pane did not come back\n");
        return {};
    }
    const double shown = nowMs() - t0;
    double paint = -1;
    runUntil(
        [&] {
            paint = pane
                        ->runScript(QStringLiteral(
                            "(function(){var p=performance.getEntriesByName('first-contentful-paint');"
                            "return p.length?performance.timeOrigin+p[0].startTime:-1;})()"))
                        .toDouble();
            return paint > 0;
        },
        3000);
    Timing t;
    t.written = written;
    t.shown = shown;
    t.first = paint > 0 ? std::max(shown, paint - double(epoch0)) : shown;
    runUntil([pane] { return !pane->isLoading(); });
    // As a person does with the End key: the browser builds the groups it scrolls to, and the
    // last row must show where it belongs.
    const bool lastShown = runUntil(
        [pane] {
            return pane
                ->runScript(
                    QStringLiteral("(function(){window.scrollTo(0,document.documentElement.scrollHeight);"
                                   "var T=window.tansy;if(T&&T.ph.length&&T.ph[T.ph.length-1])return false;"
                                   "var r=document.getElementsByTagName('tr');var last=r[r.length-1];"
                                   "last.scrollIntoView(false);var b=last.getBoundingClientRect();"
                                   "return b.bottom<=innerHeight+1&&b.top>=-1&&b.height>0;})()"))
                .toBool();
        },
        30000);
    t.rows = lastShown ? int(pane->documentText().count(QLatin1String("<tr"))) : -1;
    t.complete = nowMs() - t0;
    return t;
}

void print(const char* what, const Timing& t) {
    std::printf("%-44s rows %6d  written %6.0f ms  shown %6.0f ms  first rows %6.0f ms  complete %6.0f ms\n",
                what, t.rows, t.written, t.shown, t.first, t.complete);
    std::fflush(stdout);
}

void chooseMode(SearchScreen* list, int mode) {
    auto* option = list->findChild<QRadioButton*>(QStringLiteral("optKeywordMode_%1").arg(mode));
    QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
}

Timing search(SearchScreen* list, int mode, const QString& keyword) {
    chooseMode(list, mode);
    auto* box = list->findChild<QLineEdit*>(QStringLiteral("txtKeyword"));
    box->setText(keyword);
    box->setFocus();
    return measure(list->findChild<HtmlView*>(QStringLiteral("webMain")),
                   [box] { QTest::keyClick(box, Qt::Key_Return); });
}

// The list screen opened from the menu: the input event is the click on the menu entry.
Timing openStockpileList(AppWindows& context) {
    MainMenuScreen* menu = context.mainWindow();
    StockpileScreen* screen = context.stockpileScreen();
    auto* entry = menu->findChild<PictureButton*>(QStringLiteral("lblMOBichiku"));
    const Timing t = measure(screen->findChild<HtmlView*>(QStringLiteral("webMain")), [entry] {
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    });
    screen->findChild<PictureButton*>(QStringLiteral("lblMOMenu"))->click();
    pause(300);
    return t;
}

// The review opened from the menu (its first section), then its longest section chosen.
Timing openReview(AppWindows& context, Timing& longest) {
    MainMenuScreen* menu = context.mainWindow();
    ReviewScreen* screen = context.reviewScreen();
    auto* page = screen->findChild<HtmlView*>(QStringLiteral("webMain"));
    auto* sections = screen->findChild<QListWidget*>(QStringLiteral("lstSections"));
    auto* entry = menu->findChild<QPushButton*>(QStringLiteral("cmdReview"));
    const Timing t =
        measure(page, [entry] { QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center()); });
    int section = 0;
    for (int s = 0; s < screen->tables().size(); ++s)
        if (screen->tables()[s].rows.size() > screen->tables()[section].rows.size())
            section = s;
    longest = measure(page, [sections, section] { sections->setCurrentRow(section); });
    // the next opening starts from the first section again
    sections->setCurrentRow(0);
    runUntil([page] { return page->isVisible() && !page->isLoading(); });
    screen->findChild<PictureButton*>(QStringLiteral("lblMOMenu"))->click();
    pause(300);
    return t;
}

// Registration of one detail page on which every box is ticked, the group holding `rows`
// preparations: from the click on the register label to the confirmation.
double registration(int rows) {
    Folder f(false);
    // One group of `rows` preparations, their other columns from the sample.
    QStringList lines = SampleGenerator().databaseLines(rows);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList cols = lines[i].split(QLatin1Char('\t'));
        cols[Record::CategoryNo] = QStringLiteral("999");
        cols[Record::GenericName] = QStringLiteral("ベンチマーク用成分");
        cols[Record::BrandName] += QStringLiteral("・%1").arg(i);
        lines[i] = cols.join(QLatin1Char('\t'));
    }
    DatabaseWriter writer;
    writer.addLines(lines);
    writer.writeFiles(f.folder.path(QStringLiteral("\\Data")));
    AtomicFile::write(f.folder.path(QStringLiteral("\\Data\\data2.txt")), QByteArray());
    f.writeChecked({});

    AppWindows context(f.folder);
    context.setEndProgramHook([] {});
    context.loadTemplates();
    DetailScreen* detail = context.detailScreen();
    detail->loadGroup(GroupKey{QStringLiteral("999"), QStringLiteral("ベンチマーク用成分")});
    detail->show();
    auto* table = detail->findChild<HtmlView*>(QStringLiteral("webMain"));
    runUntil([table] { return table->isVisible() && !table->isLoading(); });
    table->runScript(QStringLiteral("(function(){var e=document.forms['regform'].elements;"
                                    "for(var i=0;i<e.length;i++)e[i].checked=true;return e.length;})()"));
    // A person ticks and then clicks: the browser has painted the ticks by then.
    table->runScript(QStringLiteral("document.body.getBoundingClientRect().height"));
    pause(1000);
    // The pane's part of it: reading the ticks of the form.
    const double r0 = nowMs();
    bool answered = false;
    std::optional<QVector<HtmlView::FormElement>> form;
    table->readForm(QStringLiteral("regform"), detail,
                    [&](std::optional<QVector<HtmlView::FormElement>> elements) {
                        form = std::move(elements);
                        answered = true;
                    });
    runUntil([&answered] { return answered; });
    const double readForm = nowMs() - r0;
    pause(300);
    MessageBoxes::clear();
    auto* registerButton = detail->findChild<PictureButton*>(QStringLiteral("lblMORegist"));
    const double t0 = nowMs();
    QTest::mouseClick(registerButton, Qt::LeftButton, {}, registerButton->rect().center());
    runUntil([] { return !MessageBoxes::shown().isEmpty(); });
    const double took = nowMs() - t0;
    QFile file(f.folder.path(QStringLiteral("\\Data\\Checked.txt")));
    const qsizetype written = file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : -1;
    std::printf(
        "registration of %5d ticks: %8.0f ms (reading the form alone %.0f ms, %lld boxes; %lld entries "
        "written, message \"%s\")\n",
        rows, took, readForm, static_cast<long long>(form ? form->size() : -1),
        static_cast<long long>(written), qPrintable(MessageBoxes::last().text));
    std::fflush(stdout);
    detail->hide();
    return took;
}

} // namespace

int main(int argc, char** argv) {
    HtmlView::registerSchemes();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Modal::setTestMode(true);
    g_clock.start();

    std::printf("copying the shipped application folder %s...\n", TANSY_APP_DIR);
    std::fflush(stdout);
    Folder f(true);
    const QStringList everything = allEntries(f.folder);
    if (everything.isEmpty()) {
        std::fprintf(stderr, "no preparations in %s/Data/data1.txt: build the target tansy_shipped_data\n",
                     TANSY_APP_DIR);
        return 1;
    }
    std::printf("%lld preparations\n", static_cast<long long>(everything.size()));
    f.writeChecked({});

    // bench_ui --probe <keyword>...: rows of each keyword in the 一般名 mode, to choose the small search.
    if (app.arguments().size() > 2 && app.arguments()[1] == QLatin1String("--probe")) {
        const PageTemplates templates;
        DataStore store(f.folder);
        for (const QString& keyword : app.arguments().mid(2)) {
            SearchEngine::Criteria c;
            c.keywordMode = SearchEngine::GenericNameMode;
            c.indexSet = SearchEngine::OldGenericNameSet;
            c.keyword = keyword;
            std::printf("%s: %d rows\n", qPrintable(keyword),
                        SearchEngine::RunSearch(c, store, templates, StockpileSelection()).rowCount);
        }
        return 0;
    }

    // bench_ui --only search|list|review|registration: one part alone, while working on it (no ratios).
    const QString only = app.arguments().size() > 2 && app.arguments()[1] == QLatin1String("--only")
                             ? app.arguments()[2]
                             : QString();
    const auto runs = [&only](const char* part) { return only.isEmpty() || only == QLatin1String(part); };

    std::unique_ptr<AppWindows> context = std::make_unique<AppWindows>(f.folder);
    context->setEndProgramHook([] {});
    const double s0 = nowMs();
    if (!Startup::run(*context))
        return 1;
    const double menuShown = nowMs() - s0;
    MainMenuScreen* menu = context->mainWindow();
    auto* news = menu->findChild<HtmlView*>(QStringLiteral("webMain"));
    runUntil([news] { return !news->isLoading(); });
    std::printf("start-up: menu shown after %.0f ms, news page after %.0f ms\n", menuShown, nowMs() - s0);
    // A person reads the menu for a moment before choosing.
    pause(1500);

    auto* searchEntry = menu->findChild<PictureButton*>(QStringLiteral("lblMOList"));
    QTest::mouseClick(searchEntry, Qt::LeftButton, {}, searchEntry->rect().center());
    SearchScreen* list = context->searchScreen();
    auto* results = list->findChild<HtmlView*>(QStringLiteral("webMain"));
    runUntil([list, results] { return list->isVisible() && !results->isLoading(); });
    pause(500);

    Timing firstSearch;
    if (runs("search")) {
        firstSearch = search(list, SearchEngine::GenericNameMode, kSmallKeyword);
        print("first search after start-up (一般名 \"ジン\")", firstSearch);
    }

    QVector<Timing> small, big;
    for (int i = 0; i < kRepeats && runs("search"); ++i) {
        big.append(search(list, SearchEngine::BrandNameMode, QString()));
        print("every brand name (販売名, empty keyword)", big.last());
        small.append(search(list, SearchEngine::GenericNameMode, kSmallKeyword));
        print("the same search repeated (一般名 \"ジン\")", small.last());
    }
    list->findChild<PictureButton*>(QStringLiteral("lblMOMenu"))->click();
    pause(300);

    QVector<Timing> listAll, listHalf;
    QStringList half;
    for (qsizetype i = 0; i < everything.size(); i += 2)
        half.append(everything[i]);
    for (int i = 0; i < kRepeats && runs("list"); ++i) {
        f.writeChecked(everything);
        listAll.append(openStockpileList(*context));
        print("stockpile list, everything stockpiled", listAll.last());
        f.writeChecked(half);
        listHalf.append(openStockpileList(*context));
        print("stockpile list, every second preparation", listHalf.last());
    }
    QVector<Timing> reviewOpen, reviewLongest;
    for (int i = 0; i < kRepeats && runs("review"); ++i) {
        f.writeChecked(everything);
        Timing longest;
        reviewOpen.append(openReview(*context, longest));
        reviewLongest.append(longest);
        print("review, everything stockpiled, opened", reviewOpen.last());
        print("review, its longest section", reviewLongest.last());
    }
    context.reset();

    QVector<double> regHalves, regAlls;
    for (int i = 0; i < kRepeats && runs("registration"); ++i) {
        regHalves.append(registration(5900));
        regAlls.append(registration(11800));
    }
    if (!only.isEmpty())
        return 0;
    const double regHalf = median(regHalves);
    const double regAll = median(regAlls);

    const Timing s = medianOf(small);
    const Timing b = medianOf(big);
    const Timing la = medianOf(listAll);
    const Timing lh = medianOf(listHalf);
    std::printf("\nmedians of %d runs\n", kRepeats);
    print("search of about 100 rows", s);
    print("search listing every brand name", b);
    print("stockpile list, everything", la);
    print("stockpile list, half", lh);
    std::printf("\n1. big search first rows %.2fx, complete %.2fx of the small search (goals 2x, 4x)\n",
                b.first / s.first, b.complete / s.complete);
    std::printf("   stockpile list first rows %.2fx, complete %.2fx of the small search (goals 2x, 4x)\n",
                la.first / s.first, la.complete / s.complete);
    const Timing ro = medianOf(reviewOpen);
    const Timing rl = medianOf(reviewLongest);
    print("review, everything, opened", ro);
    print("review, everything, longest section", rl);
    std::printf(
        "   review opened first rows %.2fx, its longest section (%d rows) first rows %.2fx of the small "
        "search (goal 2x)\n",
        ro.first / s.first, rl.rows, rl.first / s.first);
    std::printf("2. first search after start-up %.2fx of the same search repeated (goal 1.5x)\n",
                firstSearch.complete / s.complete);
    std::printf("3. registration %d vs %d ticks: %.2fx time for 2x rows (goal at most 2x)\n", 11800, 5900,
                regAll / regHalf);
    std::printf("   stockpile list %d vs %d rows: %.2fx time for %.2fx rows (goal at most the rows' ratio)\n",
                la.rows, lh.rows, la.complete / lh.complete, double(la.rows) / std::max(1, lh.rows));
    return 0;
}
