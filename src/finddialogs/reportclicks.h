#pragma once
// The select table's own commands in the main window: a click on a row
// (its lot becomes current; in developer mode the record form opens on
// it), the "Report Properties" pop-up's font sizes and column views, and
// Find Next (FndNext). They reach the main window through ReportWindow, so
// they run and are tested without it.
#include <cstdint>
#include <string>

#include "core/find_state.h"

namespace finddialogs {

// What these commands need of the main window.
class ReportWindow {
 public:
  virtual ~ReportWindow() = default;
  // Lays the window out again and redraws it (ArrangeMainWindow).
  virtual void Arrange() = 0;
  // Whether the select table is on screen; hiding it while it scrolls.
  virtual bool ReportShown() const = 0;
  virtual void SetReportShown(bool shown) = 0;
  // The pop-up menu "Report Properties" at a point of the select table.
  virtual void ShowReportMenu(int x, int y) = 0;
};

enum class ReportButton { Left, Right, Other };

// A mouse button released over row `row` of the select table (the grid's
// current row). Right: the pop-up menu. Left on a shown live data row: the
// row in view and highlighted; for the grave table its lot becomes current
// and the window is laid out again; in developer mode the record form opens
// on the row, or the row goes when its record is no longer live.
void msfReport_MouseUp(ReportWindow& w, ReportButton button, int32_t row, int32_t col, int x, int y);

// "Font Size &Higher" / "+": 2 points more below 20; "Font Size &Lower" /
// "-": 2 less above 7; "Font Size &Default": 9. Each re-widths the columns.
void mnuReportFontBigger_Click(ReportWindow& w);
void mnuReportFontSmaller_Click(ReportWindow& w);
void mnuReportFontDefault_Click(ReportWindow& w);
// The columns again at the font size; the window laid out again.
void RewidthReportColumns(ReportWindow& w);

// "Show Burial columns" ("B"), "Show Address Columns" ("O"), "Show Both"
// ("OB"), and "V", which cycles "OB" -> "B" -> "O" -> "OB" ("" acts as "O").
// Each applies the mode and lays the window out again: the select table's
// width follows its shown columns.
void ShowReportColumns(ReportWindow& w, const std::string& mode);
void cmdViewCycle_Click(ReportWindow& w);

// Find Next of the select table: the next hit of the request, its lot made
// current (grave table), the row scrolled into view and highlighted. Only a
// request over the select table runs; any other ends with "No more records
// found.". Nothing while FindResult is "Cancel", nor after a selection that
// left no rows. True on a hit.
bool FndNext(ReportWindow& w, core::FindRequest& req);

}  // namespace finddialogs
