#pragma once

#include "app/gui/AppContext.h"

#include <QPointer>

class MainMenuScreen;
class SearchScreen;
class PharmacySettingsScreen;
class DetailScreen;
class StockpileScreen;
class ReviewScreen;

// Owns the screens. A screen is created on first use and afterwards only shown and hidden, so it
// keeps its contents.
class AppWindows : public AppContext {
public:
    explicit AppWindows(AppFolder folder);
    ~AppWindows() override;

    MainMenuScreen* mainWindow();
    SearchScreen* searchScreen();
    PharmacySettingsScreen* pharmacySettingsScreen();
    DetailScreen* detailScreen();
    StockpileScreen* stockpileScreen();
    ReviewScreen* reviewScreen();

    // The full-size screens take the place of `from`; the setting and stockpile screens read
    // their files anew each time.
    void showMenu(Screen* from) override;
    void showSearch(Screen* from);
    void showPharmacySettings(Screen* from);
    void showStockpile(Screen* from);
    void showReview(Screen* from) override;
    // The update window, modal over parent; a completed update brings the stockpile CSV in step.
    void runUpdate(QWidget* parent);
    // Makes Data\Bichiku.csv again when the selection or the database changed since it was made
    // (a run stopped between the two, an update, an import); says so when it cannot.
    void refreshStockpileCsv(QWidget* parent);
    // The import from the ministry's files (picked when `paths` is empty), modal over parent. True
    // when the data set was replaced.
    bool runImport(QWidget* parent, const QStringList& paths);

    void openGroup(QWidget* over, const GroupKey& group) override;
    void printGroup(QWidget* parent, const GroupKey& group) override;
    void printAll(QWidget* parent, const QString& category = QString()) override;
    void discardDetail() override;

private:
    QPointer<MainMenuScreen> m_menu;
    QPointer<SearchScreen> m_search;
    QPointer<PharmacySettingsScreen> m_pharmacySettings;
    QPointer<DetailScreen> m_detail;
    QPointer<StockpileScreen> m_stockpile;
    QPointer<ReviewScreen> m_review;
};
