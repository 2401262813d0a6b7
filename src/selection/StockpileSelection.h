#pragma once

#include "selection/SelectionIndex.h"
#include "store/AppFolder.h"

#include <QString>
#include <memory>

// The stockpile selection as last read or saved (Data\Checked.txt), with the index that answers
// whether an entry is stockpiled. The index is built again only when the text changes, not on every
// reading of an unchanged file.
class StockpileSelection {
public:
    explicit StockpileSelection(QString text = QString());

    // Reads the file again (SelectionFile::load). Throws FileError; the selection then stays as it
    // was. When there was no file and none could be made, the selection is empty and unsaveable()
    // says so.
    void load(const AppFolder& folder);
    // The text just saved (StockpileRegistration::save).
    void replace(QString text);

    // Every line followed by CR LF.
    const QString& text() const { return m_text; }
    const SelectionIndex& index() const { return *m_index; }

    // The last load found no selection file and could not create one.
    bool unsaveable() const { return m_unsaveable; }
    // True once per run, after a load first found that: the caller tells the user that ticks
    // cannot be saved.
    bool takeUnsaveableNotice();

private:
    QString m_text;
    std::shared_ptr<const SelectionIndex> m_index;
    bool m_unsaveable = false;
    bool m_notice = false;
    bool m_noticeRaised = false;
};
