#pragma once

#include <QRect>

// Where the controls of the two detail screens lie; their background pictures draw the panel
// headings and buttons at exactly these places.
namespace ScreenLayout {

// Buttons drawn in the title band (both screens; print and register on the detail screen only).
constexpr QRect kMenu(848, 11, 165, 30);
constexpr QRect kPrint(676, 11, 160, 30);
constexpr QRect kRegist(504, 11, 160, 30);

// The stockpile screen's counts and its own buttons, in the title band left of the menu button.
constexpr QRect kStockpileCount(280, 8, 200, 38);
constexpr QRect kStockpileReview(486, 11, 110, 30);
constexpr QRect kStockpileExport(602, 11, 140, 30);
constexpr QRect kStockpilePrint(748, 11, 90, 30);

// Header panel picture: eight captioned cells, value controls beneath each.
constexpr QRect kPanelPicture(8, 56, 808, 26);
constexpr int kPanelValueTop = 82;
constexpr int kPanelValueHeight = 68;
constexpr QRect kNumber(8, kPanelValueTop, 60, kPanelValueHeight);
constexpr QRect kType(68, kPanelValueTop, 120, kPanelValueHeight);
constexpr QRect kName(188, kPanelValueTop, 160, kPanelValueHeight);
constexpr QRect kZaikei(348, kPanelValueTop, 110, kPanelValueHeight);
constexpr QRect kTokusei(458, kPanelValueTop, 110, kPanelValueHeight);
constexpr QRect kKyokugaiLabel(570, kPanelValueTop + 2, 78, 36);
constexpr QRect kKyodouLabel(652, kPanelValueTop + 2, 78, 36);
constexpr QRect kButsuriLabel(734, kPanelValueTop + 2, 80, 36);
constexpr QRect kKyokugaiButton(585, kPanelValueTop + 42, 48, 22);
constexpr QRect kKyodouButton(667, kPanelValueTop + 42, 48, 22);
constexpr QRect kButsuriButton(750, kPanelValueTop + 42, 48, 22);

// Filter list and its caption, right of the panel.
constexpr QRect kFilterCaption(828, 56, 188, 20);
constexpr QRect kFilterList(828, 78, 188, 72);

// Column headings strip and the table pane beneath it.
constexpr QRect kWebHeader(8, 156, 1008, 40);
constexpr QRect kWebMain(8, 196, 1008, 478);

// "検索中..." beneath the table pane, three copies offset for a shadowed look.
constexpr QRect kStatus(400, 380, 240, 65);
constexpr int kStatusOffset = 2;

// Export progress along the bottom (detail screen).
constexpr QRect kProgress(8, 680, 1008, 14);

} // namespace ScreenLayout
