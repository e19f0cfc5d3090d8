#pragma once
// The main window's decisions, apart from the widgets so that each is
// checked without a window: what a mouse release on a pane or on the
// background does, which record a pane click is tested against, where the
// current lot stands in the select table, the split a splitter drop gives,
// and the fixed texts of the window's messages.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace core {
class TableGrid;
}

namespace mainwindow {

enum class MouseButton { Left, Right, Middle };

// The keys held at a mouse release.
struct HeldKeys {
  bool shift = false, ctrl = false, alt = false;
  bool Any() const { return shift || ctrl || alt; }
};

// What a release on a map pane does once the lot under it is current.
enum class PaneClickAction {
  ScrollAndRedraw,  // find the lot in the select table, lay the window out again
  PopUp,            // the pane pop-up menu at the mouse
  PanWindow,        // the pan window, through its timer
  LotWindow,        // the lot window on the new current lot
};
PaneClickAction PaneClickActionOf(MouseButton button, HeldKeys keys);

// What a release on the background picture does: exactly Shift and Ctrl
// with the right button gives the special menu; anything else explains the
// window while only the background shows, and nothing while the table shows.
enum class BackgroundAction { Nothing, SpecialMenu, GettingAround };
BackgroundAction BackgroundActionOf(MouseButton button, HeldKeys keys, bool tableShown);

// The record a click on pane 1 or 2 is tested against: the pane's own, but
// the cemetery for the section pane while it shows the whole cemetery (the
// toggle shows and offers "Show By Section"). 0 for another pane.
int32_t PaneHitRecord(int pane, bool toggleShown, const std::string& toggleCaption,
                      const std::array<int32_t, 3>& paneRcds);

// The first shown data row of the select table whose lot column holds the
// lot id exactly; 0 when there is none, when the table does not hold the
// grave table or when it has no such column (another table's columns do not
// follow the grave table's).
int32_t FirstShownLotRow(const core::TableGrid& report, int32_t lotCol, const std::string& lotId);

// The split a splitter dropped at y (twips from the top of the inner area)
// gives: y kept between the report caption and the section caption, then its
// share of the height left by three margins. nullopt when the window is too
// low for the two limits to hold (the drop is then ignored).
std::optional<double> SplitRatioForDrop(double y, double innerHeight, double margin, double reportCaptionHeight,
                                        double sectionCaptionHeight);

// The message shown by a click on the background while only the background
// shows, its lines joined by a lone CR.
std::string GettingAroundText();
// The message when the picture retake flags are switched on, lines joined
// by CR LF.
std::string RetakeLogicText();

}  // namespace mainwindow
