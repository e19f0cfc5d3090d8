/*
 * Makes the main window's decisions without touching widgets: what a click on a map pane or on the
 * background does, which record a pane click hits, the first shown row of a lot, and the table's
 * share after a splitter drop. It also builds two help texts. The window passes in its buttons,
 * keys and sizes, and acts on the results.
 */
#include "mainwindow/logic/frm1_commands.h"

#include <string_view>
#include <vector>

#include "core/tablegrid.h"
#include "platform/text.h"

namespace mainwindow {

PaneClickAction PaneClickActionOf(MouseButton button, HeldKeys keys) {
  // Any held key makes a left click open the lot window and any other button open the pan window.
  // With no key held, left scrolls and redraws, right pops up the menu, and other buttons pan.
  if (keys.Any()) return button == MouseButton::Left ? PaneClickAction::LotWindow : PaneClickAction::PanWindow;
  switch (button) {
    case MouseButton::Left: return PaneClickAction::ScrollAndRedraw;
    case MouseButton::Right: return PaneClickAction::PopUp;
    default: return PaneClickAction::PanWindow;
  }
}

BackgroundAction BackgroundActionOf(MouseButton button, HeldKeys keys, bool tableShown) {
  // Only a right click with Shift and Ctrl held and Alt not held opens the special menu. Otherwise
  // the click does nothing while a table is shown, and shows the getting-around text when none is.
  if (button == MouseButton::Right && keys.shift && keys.ctrl && !keys.alt) return BackgroundAction::SpecialMenu;
  return tableShown ? BackgroundAction::Nothing : BackgroundAction::GettingAround;
}

int32_t PaneHitRecord(int pane, bool toggleShown, const std::string& toggleCaption,
                      const std::array<int32_t, 3>& paneRcds) {
  // paneRcds is indexed by pane, and slot 0 is unused. While the toggle shows exactly "Show By
  // Section", pane 1 reads slot 2: with {0, 40, 55}, pane 1 gives 55, and 40 otherwise. Any pane
  // other than 1 or 2 gives 0.
  if (pane != 1 && pane != 2) return 0;
  if (pane == 1 && toggleShown && toggleCaption == "Show By Section") return paneRcds[2];
  return paneRcds[size_t(pane)];
}

int32_t FirstShownLotRow(const core::TableGrid& report, int32_t lotCol, const std::string& lotId) {
  // The table name must be exactly "grv", letter case included. The scan starts at row 7, skips
  // hidden rows and matches lotId exactly.
  if (report.Rows() == 0 || core::GetTableName(report) != "grv") return 0;
  if (lotCol <= 0 || lotCol >= report.Cols()) return 0;
  for (int32_t row = 7; row < report.Rows(); ++row)
    if (report.RowHeight(row) > 0 && report.Text(row, lotCol) == lotId) return row;
  return 0;
}

std::optional<double> SplitRatioForDrop(double y, double innerHeight, double margin, double reportCaptionHeight,
                                        double sectionCaptionHeight) {
  // The drop is held between just below the report caption and just above the section caption.
  // With innerHeight 600, margin 10 and both captions 20: usable is 570, highest 560 and lowest
  // 40. A drop at y 300 gives 290/570, about 0.51; a drop at y 590 is held at 560 and gives
  // 550/570.
  const double usable = innerHeight - 3 * margin;
  const double highest = innerHeight - 2 * margin - sectionCaptionHeight;
  const double lowest = 2 * margin + reportCaptionHeight;
  // A window this low has no room between the captions: the table keeps
  // its share until the window grows again.
  if (!(usable > 0) || highest < lowest) return std::nullopt;
  if (y > highest) y = highest;
  if (y < lowest) y = lowest;
  return (y - margin) / usable;
}

namespace {
std::string Joined(const std::vector<std::string_view>& lines, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}
}  // namespace

std::string GettingAroundText() {
  return Joined({"             --- GETTING AROUND IN PLOTWARD ---",
                 "",
                 "After hitting OK to exit this message box you may use the menus",
                 "above to select tasks to be performed.",
                 "      Use F1 at any time to get information about the Form or Window",
                 "that you are working with.  Most forms will also have a Help",
                 "menu or Button that you can use instead.",
                 "Following are some handy shortcuts you may use on this window:",
                 "      F1 to get help for any form/window you are in.",
                 "      F2 to get program help (Only available from this form)",
                 "      F5 to go to the Report Form (This Form)",
                 "      F6 to go to the Lot Window.",
                 "      F7 to go to the pan window.",
                 "      F8 to find a person using first and last name.",
                 "      CTRL-L to find a specific lot..",
                 "      CTRL-F to find items in the database.",
                 "           Use F3 and F4 for finding more items",
                 "Use F1 or examine the menus above for other shortcuts."},
                "\r");
}

// The lines are joined with CR LF, where GettingAroundText uses a lone CR.
std::string RetakeLogicText() {
  return Joined({"This will allow you to flag markers in the markers window.",
                 "Flagging is done by hitting F3 when a marker is updated.",
                 "If it as already flagged it will be unflagged.",
                 "",
                 "If this function is enabled, all markers with flags set will have",
                 "a black circle in them.",
                 "",
                 "Adding a picture will also clear the flag."},
                "\r\n");
}

}  // namespace mainwindow
