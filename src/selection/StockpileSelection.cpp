/*
 * Holds the selection text with a shared index that is rebuilt only when replace() receives
 * different text. load() goes through SelectionFile and raises the unsaveable notice at most once
 * per object.
 */
#include "selection/StockpileSelection.h"

#include "selection/SelectionFile.h"

#include <utility>

StockpileSelection::StockpileSelection(QString text)
    : m_text(std::move(text)), m_index(std::make_shared<const SelectionIndex>(m_text)) {}

void StockpileSelection::load(const AppFolder& folder) {
    SelectionFile::Loaded loaded = SelectionFile::load(folder);
    replace(std::move(loaded.text));
    m_unsaveable = loaded.unsaveable;
    // m_noticeRaised stays set, so later unsaveable loads do not raise the notice again after it
    // was taken.
    if (m_unsaveable && !m_noticeRaised)
        m_notice = m_noticeRaised = true;
}

void StockpileSelection::replace(QString text) {
    if (text == m_text)
        return;
    m_text = std::move(text);
    m_index = std::make_shared<const SelectionIndex>(m_text);
}

bool StockpileSelection::takeUnsaveableNotice() {
    return std::exchange(m_notice, false);
}
