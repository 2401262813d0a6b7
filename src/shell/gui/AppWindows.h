#pragma once

#include "app/gui/AppContext.h"

#include <QPointer>

class frmMain;
class frmList;
class frmSetting;
class frmDetail;
class frmDetail2;
class frmReview;

// Owns the screens. A screen is created on first use and afterwards only shown and hidden, so it
// keeps its contents.
class AppWindows : public AppContext {
public:
    explicit AppWindows(AppFolder folder);
    ~AppWindows() override;

    frmMain* mainWindow();
    frmList* list();
    frmSetting* setting();
    frmDetail* detail();
    frmDetail2* detail2();
    frmReview* review();

    // The full-size screens take the place of `from`; the setting and stockpile screens read
    // their files anew each time.
    void showMenu(Screen* from) override;
    void showList(Screen* from);
    void showSetting(Screen* from);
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
    QPointer<frmMain> m_main;
    QPointer<frmList> m_list;
    QPointer<frmSetting> m_setting;
    QPointer<frmDetail> m_detail;
    QPointer<frmDetail2> m_detail2;
    QPointer<frmReview> m_review;
};
