/*
 * Lays out and prints a lot's record sheet, followed by comment pages when needed. PlanLotSheet
 * runs once: it picks a font size, prepares and fills the owner and burial grids from core::Tables
 * and the current lot of StructureModel, wraps the comments and computes the layout.
 * ComposeLotSheet then records one sheet onto a RecordingSurface, printing the burial rows from a
 * given count onward. PrintLotSheet calls it page by page and replays each recording onto the
 * print job below kSheetTop, adding a heading. When the comments overflowed their box, it prints
 * them in full on extra pages.
 */
#include "printing/logic/lotsheet.h"

#include <QFont>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/options_state.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "core/tables_state.h"
#include "lots/logic/lot_comments.h"
#include "lots/logic/lot_maps.h"
#include "lots/logic/lot_rows.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "printing/logic/comment_wrap.h"
#include "printing/logic/lotsheet_rows.h"
#include "printing/logic/page_canvas.h"
#include "render/drawmap.h"
#include "render/request.h"

namespace printing {
namespace {

// Rounds half to even to a whole twip.
double Nearest(double v) { return static_cast<double>(core::RoundHalfEven32(v)); }

std::string LotId(int32_t lot) {
  const core::StructureModelState& s = core::StructureModel();
  // Row 0 and rows past the column give "", so a missing block or section prints an empty id.
  return lot > 0 && static_cast<size_t>(lot) < s.StrucIds.size() ? s.StrucIds[lot] : "";
}

const core::StrucRcd* Record(int32_t row) {
  const core::StructureModelState& s = core::StructureModel();
  // Out-of-range rows give null; every caller skips or zero-sizes on null.
  return row > 0 && static_cast<size_t>(row) < s.StrucRcds.size() ? &s.StrucRcds[row] : nullptr;
}

// A caption as the window's labels print: bold, trimmed, centred in the
// label's width at its place.
void PrintCaption(platform::Surface& canvas, const std::string& text, const lots::TwipRect& at) {
  const std::string t = platform::Trim(text);
  canvas.SetFontBold(true);
  // Centres by halving the leftover width; text wider than the label starts left of it.
  canvas.SetCurrentX(at.left + (at.width - canvas.TextWidth(t)) / 2);
  canvas.SetCurrentY(at.top);
  canvas.Print(t);
  canvas.SetFontBold(false);
}

lots::TwipRect Offset(const lots::TwipRect& r, const lots::TwipRect& frame) {
  // Turns a rectangle given relative to its frame into canvas coordinates.
  return {frame.left + r.left, frame.top + r.top, r.width, r.height};
}

void AddEmptyRows(core::TableGrid& grid, int32_t count, double height) {
  // A negative height adds zero-height rows instead.
  const int32_t h = static_cast<int32_t>(std::max(height, 0.0));
  for (int32_t k = 0; k < count; ++k) {
    grid.InsertRowAt(grid.Rows());
    grid.RowHeight(grid.Rows() - 1) = h;
  }
}

// A smaller font: every shown row as tall as at the sheet's own size,
// scaled as the text is.
void ScaleRows(core::TableGrid& grid, double fontSize) {
  // At the sheet's own size the heights are kept. Otherwise a row of 300 at half that size becomes
  // 150, hidden rows stay at 0 and shown ones keep at least 1.
  if (fontSize == kSheetFontSize) return;
  for (int32_t row = 0; row < grid.Rows(); ++row)
    if (grid.RowHeight(row) > 0)
      grid.RowHeight(row) = std::max(1, core::RoundHalfEven32(grid.RowHeight(row) * fontSize / kSheetFontSize));
}

void SheetFont(platform::Surface& s, double size = kSheetFontSize) {
  // The platform's default family, converted to code page 1252 for the surface, with bold cleared.
  s.SetFontName(platform::ToCp1252(QFont().family()));
  s.SetFontSize(size);
  s.SetFontBold(false);
}

}  // namespace

SheetPainters DefaultSheetPainters() {
  // A request may carry null painters instead: ComposeLotSheet and PrintLotSheet then skip the
  // rows, and PlanLotSheet skips the comment wrapping.
  SheetPainters p;
  p.Rows = [](const core::TableGrid& grid, platform::Surface& canvas, double left, double top, int32_t memoCol,
              bool memoLines, double limit) {
    return PrintGridRows(grid, canvas, SheetGrid{left, top, memoCol, memoLines}, limit);
  };
  p.CommentLines = [](const std::string& text, platform::Surface& canvas, int32_t width) {
    return WrapCommentLines(text, canvas, width);
  };
  return p;
}

void PrepareSheetGrid(core::TableGrid& grid, lots::LotGrid which, double fontSize) {
  const core::TablesState& tables = core::Tables();
  // Without the grave table the grid is left as it was.
  if (!tables.GrvGrid) return;
  lots::PrepareLotGrid(*tables.GrvGrid, tables.GrvCols.Lot, which, fontSize, grid);
  if (grid.Rows() < core::kFirstRecordRow) return;
  // Keeps the title rows and one empty record row, sized like row 5 or, if that row is hidden, the
  // default height.
  grid.SetRows(core::kFirstRecordRow + 1);
  grid.ClearRow(core::kFirstRecordRow);
  grid.RowHeight(core::kFirstRecordRow) =
      grid.RowHeight(5) > 0 ? grid.RowHeight(5) : core::TableGrid::kDefaultRowHeight;
}

void WidenColumnsToTitles(core::TableGrid& grid, platform::Surface& canvas) {
  // Titles are measured in bold, as PrintCaption-style headings print; the caller's bold setting
  // is restored at the end.
  const bool bold = canvas.FontBold();
  canvas.SetFontBold(true);
  // Half a blank between a title's end and the next column's line.
  const double gap = canvas.TextWidth(" ") / 2;
  // Fixed and hidden columns are never widened. Only title rows 3 to 6 that are shown and
  // non-empty count, each measured with a leading blank.
  for (int32_t c = std::max(grid.FixedCols, 0); c < grid.Cols(); ++c) {
    if (grid.ColWidth(c) <= 0) continue;
    double need = 0;
    for (int32_t r = 3; r < core::kFirstRecordRow && r < grid.Rows(); ++r)
      if (grid.RowHeight(r) > 0 && !grid.Text(r, c).empty())
        need = std::max(need, canvas.TextWidth(" " + grid.Text(r, c)) + gap);
    if (need > grid.ColWidth(c)) grid.ColWidth(c) = static_cast<int32_t>(std::ceil(need));
  }
  canvas.SetFontBold(bold);
}

int32_t CountRecordRows(const core::TableGrid& grid) {
  if (grid.Cols() < 2) return 0;
  int32_t n = 0;
  // Counts record rows from row 7 up to the first whose column 1 is blank after trimming; padding
  // rows therefore never count.
  for (int32_t row = core::kFirstRecordRow; row < grid.Rows(); ++row, ++n)
    if (platform::Trim(grid.Text(row, 1)).empty()) break;
  return n;
}

void DropPrintedRows(core::TableGrid& grid, int32_t printed) {
  const int32_t records = CountRecordRows(grid);
  // Values below 0 or above the record count are clamped; 0 leaves the grid unchanged.
  printed = std::clamp(printed, 0, records);
  if (printed == 0) return;
  const int32_t height = grid.RowHeight(core::kFirstRecordRow);
  // The copy is needed because SetRows cuts the rows that are still to be moved.
  core::TableGrid copy = grid;
  grid.SetRows(core::kFirstRecordRow);
  // With 5 records and printed 3, records 4 and 5 move up to rows 7 and 8. Three empty rows of row
  // 7's height are then appended, so the row count is unchanged.
  for (int32_t row = core::kFirstRecordRow + printed; row < copy.Rows(); ++row)
    grid.AppendRowFrom(copy, row, copy.RowHeight(row));
  AddEmptyRows(grid, printed, height);
}

std::string LeftOutColumnsLine(const std::string& lotId, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  // Names go in grid order: "Lot 12: the columns A, B did not fit on the sheet."
  return "Lot " + lotId + ": the columns " + list + " did not fit on the sheet.";
}

std::string PageHeading(int32_t page, int32_t total) {
  std::string s = "Page " + std::to_string(page) + " of ";
  // A total of 0 or less leaves the count blank: "Page 2 of ".
  if (total > 0) s += std::to_string(total);
  return s;
}

std::string PageTooBigMessage(const std::string& deviceName, double heightTwips, double widthTwips) {
  return platform::CrLines({"      !!! PRINTER PAGE TOO BIG !!!", "", "Your printer page height or width is too",
                            " large for this function to handle. ", "  Name: " + deviceName,
                            "Height: " + core::NumberText(static_cast<float>(heightTwips / 1440)) + " inches",
                            " Width: " + core::NumberText(static_cast<float>(widthTwips / 1440)) + " inches"});
}

std::string LeftOutLine(const std::string& lotId, int32_t rows, const std::string& kind) {
  // One row reads "1 owner row", any other count "rows".
  return "Lot " + lotId + ": " + std::to_string(rows) + " " + kind + (rows == 1 ? " row" : " rows") +
         " did not fit on the sheet.";
}

void PaintSheetMap(platform::Surface& canvas, const lots::TwipRect& at, int32_t record, const std::string& detail,
                   const std::string& options, bool blank) {
  const core::StrucRcd* rc = Record(record);
  // The negated tests also turn away NaN sizes, so nothing is drawn for a bad record or rectangle.
  if (!rc || !(rc->XSize > 0) || !(rc->YSize > 0) || !(at.width > 0) || !(at.height > 0)) return;
  // Drawn at screen resolution, the picture box's size in pixels.
  platform::ImageSurface picture(std::max(1, static_cast<int>(std::lround(at.width / 15))),
                                 std::max(1, static_cast<int>(std::lround(at.height / 15))));
  picture.Cls();
  render::DrawRequest request(picture, detail, options);
  request.PrintingBlankLot = blank;
  request.PicRetakeLogic = core::StartUpValues().PicRetakeLogic != 0;
  render::DrawResult result;
  // The record's whole extent is drawn and the picture is then stretched over the rectangle in
  // twips.
  render::DrawMap(request, 0, 0, rc->XSize, rc->YSize, record, result);
  canvas.PaintPicture(picture.Image(), at.left, at.top, at.width, at.height);
}

double FitSheetFontSize(double canvasWidth) {
  const core::TablesState& tables = core::Tables();
  const double margin = core::StartUpValues().LayoutMargin;
  const int32_t memo = tables.GrvCols.Memo;
  const double burialLimit = lots::SheetGridLimit(canvasWidth, margin);
  const double ownerLimit = std::max(canvasWidth - 2 * margin, 0.0);
  core::TableGrid owner, burial;
  // Measures the titles at each size tried, as the sheet prints them.
  platform::RecordingSurface measure(1, 1, 15, 15);
  double size = kSheetFontSize;
  // Steps down one point from the sheet size and stops at the first size where both tables fit. If
  // none fits, it ends at the first size not above kSmallestSheetFontSize.
  for (; size > kSmallestSheetFontSize; size -= 1) {
    SheetFont(measure, size);
    PrepareSheetGrid(owner, lots::LotGrid::Owner, size);
    PrepareSheetGrid(burial, lots::LotGrid::Burial, size);
    WidenColumnsToTitles(owner, measure);
    WidenColumnsToTitles(burial, measure);
    if (PrintedColumnsWidth(owner, memo) <= ownerLimit && PrintedColumnsWidth(burial, memo) <= burialLimit) break;
  }
  return size;
}

SheetPlan PlanLotSheet(const LotSheetRequest& request, platform::Surface& canvas) {
  const core::TablesState& tables = core::Tables();
  const core::StructureModelState& s = core::StructureModel();
  const core::StartUpState& su = core::StartUpValues();
  SheetPlan plan;
  // The largest font size at which both printed tables fit: the burial
  // table left of the maps, the owner table inside the page; at the
  // smallest the columns past those bounds stay off the sheet.
  const int32_t memo = tables.GrvCols.Memo;
  const double burialLimit = lots::SheetGridLimit(canvas.Width(), su.LayoutMargin);
  const double ownerLimit = std::max(canvas.Width() - 2 * su.LayoutMargin, 0.0);
  // A positive font size in the request is used as given, with no fitting.
  plan.FontSize = request.FontSize > 0 ? request.FontSize : FitSheetFontSize(canvas.Width());
  PrepareSheetGrid(plan.Owner, lots::LotGrid::Owner, plan.FontSize);
  PrepareSheetGrid(plan.Burial, lots::LotGrid::Burial, plan.FontSize);
  SheetFont(canvas, plan.FontSize);
  WidenColumnsToTitles(plan.Owner, canvas);
  WidenColumnsToTitles(plan.Burial, canvas);
  // Columns past the limits are removed here, before filling, and their names are collected for
  // the left-out report.
  plan.LeftOutColumns = LeaveOutColumnsPast(plan.Owner, memo, ownerLimit);
  for (std::string& name : LeaveOutColumnsPast(plan.Burial, memo, burialLimit))
    plan.LeftOutColumns.push_back(std::move(name));
  // A blank sheet keeps only its empty record row, which the layout pads.
  if (!request.Blank && tables.GrvGrid)
    lots::FillLotGrids(*tables.GrvGrid, s.CurLot, plan.Owner, plan.Burial, false);
  // Heights are scaled after filling, so the filled rows are scaled too.
  ScaleRows(plan.Owner, plan.FontSize);
  ScaleRows(plan.Burial, plan.FontSize);
  plan.LotId = LotId(s.CurLot);
  plan.Comments = request.Blank ? "" : lots::LotCommentText(plan.LotId);
  plan.Compass = lots::CompassText(s.CurBlk, s.CurSec);

  lots::LotLayoutInput in;
  in.areaWidth = canvas.Width();
  in.areaHeight = canvas.Height();
  in.margin = su.LayoutMargin;
  in.lineWidth = su.LayoutLineWidth;
  canvas.SetFontBold(true);
  // The caption band is at least 200 twips, however small the font.
  in.captionHeight = std::max(200.0, canvas.TextHeight("M"));
  in.lotLabelWidth = canvas.TextWidth("Lot: WWWWW");
  in.compassWidth = canvas.TextWidth(plan.Compass + "..");
  canvas.SetFontBold(false);
  in.compassHeight = in.captionHeight;
  in.scrollBar = 0;  // no scroll bars on paper
  in.owner = lots::MeasureLotGrid(plan.Owner, tables.GrvCols.Grave);
  in.burial = lots::MeasureLotGrid(plan.Burial, tables.GrvCols.Last);
  if (const core::StrucRcd* lot = Record(s.CurLot)) {
    in.lotXSize = lot->XSize;
    in.lotYSize = lot->YSize;
  }
  in.sectionCount = s.SectionCount;
  in.sheet.printing = true;
  in.sheet.blank = request.Blank;
  in.sheet.ownerLines = request.OwnerLines;
  in.sheet.commentLines = request.CommentLines;
  in.sheet.columnsWidth = PrintedColumnsWidth(plan.Burial, memo);
  plan.LineHeight = canvas.TextHeight("M");
  // The lambda captures plan and canvas by reference and is only called by ComputeLotLayout below.
  // Each call rewraps the comments into plan.CommentLines and asks for two spare lines: 4 lines at
  // 240 twips ask 1440.
  if (request.Paint.CommentLines && !request.Blank)
    in.sheet.measureComments = [&](double width) {
      plan.CommentLines = request.Paint.CommentLines(plan.Comments, canvas, static_cast<int32_t>(Nearest(width)));
      return static_cast<double>(plan.CommentLines.size() + 2) * plan.LineHeight;
    };
  plan.Layout = lots::ComputeLotLayout(in);
  plan.CaptionHeight = in.captionHeight;
  plan.BurialRowHeight = in.burial.row7Height;
  // The padding rows fill each grid's box with empty lines. Being blank, they are not counted as
  // records.
  AddEmptyRows(plan.Owner, plan.Layout.OwnerRowsAdded, in.owner.row7Height);
  AddEmptyRows(plan.Burial, plan.Layout.BurialRowsAdded, in.owner.row7Height);
  plan.BurialRecords = CountRecordRows(plan.Burial);
  plan.OwnerRecords = CountRecordRows(plan.Owner);
  return plan;
}

SheetComposition ComposeLotSheet(const LotSheetRequest& request, const SheetPlan& plan, int32_t printed,
                                 platform::RecordingSurface& canvas) {
  const core::TablesState& tables = core::Tables();
  const core::StructureModelState& s = core::StructureModel();
  const core::StartUpState& su = core::StartUpValues();
  const lots::LotLayout& l = plan.Layout;
  const double m = su.LayoutMargin, c = plan.CaptionHeight;
  const double W = canvas.Width(), H = canvas.Height();
  SheetComposition out;
  // Clears the canvas, so each call draws a full sheet from nothing.
  canvas.Cls();
  SheetFont(canvas, plan.FontSize);

  // The rows: every owner row that fits, the burial rows from `printed` on.
  const int32_t memo = tables.GrvCols.Memo;
  if (request.Paint.Rows) {
    // Owner rows stop at the bottom of the owner box. The painter's count less 6, at least 0, is
    // taken as the owner records printed.
    const int32_t o =
        request.Paint.Rows(plan.Owner, canvas, m, l.OwnerTop + c, memo, false, l.OwnerTop + l.OwnerHeight);
    out.OwnerPrinted = std::max(o - 6, 0);
    // The burial grid is copied so the plan stays unchanged; each sheet starts its rows at
    // `printed`.
    core::TableGrid burial = plan.Burial;
    DropPrintedRows(burial, printed);
    // Burial rows stop two burial row heights above their box's bottom.
    const int32_t b = request.Paint.Rows(burial, canvas, m, l.BurialTop + c, memo, core::Options().ShowMemoCol,
                                         l.BurialTop + l.BurialHeight - 2 * plan.BurialRowHeight);
    out.BurialPrintedNow = std::max(b - 6, 0);
  }

  // The captions.
  PrintCaption(canvas, "OWNERS, CONTACTS AND RESERVATIONS", l.lblLotOwnerInfo);
  // A blank sheet prints "LOT:" followed by blanks to write in.
  PrintCaption(canvas, request.Blank ? "LOT:    " : "LOT: " + plan.LotId, l.lblLot);
  PrintCaption(canvas, "BURIALS", l.lblBurialPlots);
  PrintCaption(canvas, "COMMENTS", Offset(l.lblComments, l.fraComFrame));
  if (l.lotPictureShown) PrintCaption(canvas, plan.Compass, Offset(l.lblDir, l.fraLotPic));

  // The comments in their box, as many lines as it holds.
  const lots::TwipRect box = Offset(l.txtComments, l.fraComFrame);
  out.CommentsOverflow =
      PrintCommentLines(plan.CommentLines, 0, canvas, box.left, box.top, box.height) < plan.CommentLines.size();

  // The maps: the lot, the block, the section and (with more than one
  // section) the cemetery, in print colours.
  const lots::LotMapTexts texts = lots::ChooseLotMapTexts(true, request.Blank, su.ShowSelGraves);
  if (l.lotPictureShown)
    PaintSheetMap(canvas, Offset(l.picLot, l.fraLotPic), s.CurLot, texts.lotDetail, texts.lotOptions, request.Blank);
  const bool cemetery = s.SectionCount > 1;
  struct LocationMap {
    int32_t record;
    std::string caption, detail;
    lots::TwipRect frame;
    lots::LocationPicture picture;
  };
  LocationMap maps[3] = {
      {s.CurBlk, "BLK." + LotId(s.CurBlk) + " Lots", "lot", l.fraBlock, {}},
      {s.CurSec, cemetery ? "SEC." + LotId(s.CurSec) + " Blks" : "CEM Blks", "blk", l.fraSection, {}},
      {s.CurCem, "CEM  Secs", "sec", l.fraCemetery, {}},
  };
  // Pictures are fitted before the frames are arranged, because the arrangement uses the block
  // picture's width.
  for (LocationMap& map : maps) {
    const core::StrucRcd* rc = Record(map.record);
    map.picture = lots::FitLocationPicture(map.frame.width, map.frame.height, c, rc ? rc->XSize : 0,
                                           rc ? rc->YSize : 0);
  }
  lots::ArrangeLocationFrames(l, m, maps[0].picture.width, maps[2].frame, maps[1].frame, maps[0].frame);
  for (int k = 0; k < 3; ++k) {
    const LocationMap& map = maps[k];
    if (k == 2 && !cemetery) continue;
    canvas.SetFontBold(true);
    const double textW = canvas.TextWidth(map.caption + "W");
    canvas.SetFontBold(false);
    // The caption band is as wide as the picture or as the caption plus a "W", whichever is
    // larger.
    PrintCaption(canvas, map.caption, {map.frame.left, map.frame.top, std::max(map.picture.width, textW), c});
    if (map.picture.drawn)
      PaintSheetMap(canvas,
                    {map.frame.left + map.picture.left, map.frame.top + map.picture.top, map.picture.width,
                     map.picture.height},
                    map.record, map.detail, texts.otherOptions, request.Blank);
  }

  // The comment box's frame, the overflow notice under it, the sheet's frame.
  canvas.Line(box.left - 1, box.top - 1, box.right() + 1, box.bottom() + 1, platform::LineForm::Box);
  if (out.CommentsOverflow) {
    canvas.SetFontBold(true);
    canvas.SetCurrentX(box.left + (box.width - canvas.TextWidth(kSeeLastPage)) / 2);
    canvas.SetCurrentY(box.bottom() + 15);
    canvas.Print(kSeeLastPage);
    canvas.SetFontBold(false);
  }
  // The sheet border is 4 wide and stops 15 twips short of the right and bottom edges. The width
  // is reset to 1 afterwards.
  canvas.SetDrawWidth(4);
  canvas.Line(0, 0, W - 15, H - 15, platform::LineForm::Box);
  canvas.SetDrawWidth(1);
  return out;
}

void PrintPageHeading(platform::Surface& page, double pageWidth, const std::string& text) {
  SheetFont(page);
  page.SetFontBold(true);
  // Placed at 90% of the page width and 360 twips down, in page coordinates rather than sheet
  // coordinates.
  page.SetCurrentX(0.9 * Nearest(pageWidth));
  page.SetCurrentY(360);
  page.Print(text);
  page.SetFontBold(false);
}

LotSheetResult PrintLotSheet(const LotSheetRequest& request, platform::PrintJob& job) {
  LotSheetResult result;
  // The sheet is sized to the page less kSheetTop, and each recording is replayed that far down,
  // under the heading.
  const double W = Nearest(request.PageWidth), H = Nearest(request.PageHeight - kSheetTop);
  const std::unique_ptr<platform::RecordingSurface> sheetCanvas = PageCanvas<platform::RecordingSurface>(W, H);
  platform::RecordingSurface& canvas = *sheetCanvas;
  const SheetPlan plan = PlanLotSheet(request, canvas);
  const std::string& lotId = plan.LotId;
  int32_t printed = 0;
  SheetComposition sheet;
  // Every sheet prints at least one burial record while records remain, or
  // it is the last: the records left are named at the end.
  for (int32_t page = 1;; ++page) {
    // Drops the previous sheet's calls, so the replay holds only this sheet.
    canvas.ClearCalls();
    sheet = ComposeLotSheet(request, plan, printed, canvas);
    printed += sheet.BurialPrintedNow;
    // A sheet that prints no burial row ends the loop as well, so it cannot repeat forever. The
    // rows still left are then reported.
    const bool last = printed >= plan.BurialRecords || sheet.BurialPrintedNow == 0;
    result.SheetPages = page;
    result.CommentsOverflow = result.CommentsOverflow || sheet.CommentsOverflow;
    if (request.PrintInfo) {
      platform::Replay(canvas, job.Page(), 0, kSheetTop);
      PrintPageHeading(job.Page(), W,
                       PageHeading(page, last && !sheet.CommentsOverflow ? page + std::max(request.PagesAfter, 0) : 0));
      ++result.Pages;
    }
    if (last) break;
    // New pages go only between sheets; the comment pages start their own below.
    if (request.PrintInfo) job.NewPage();
  }
  result.BurialRecords = plan.BurialRecords;
  result.BurialPrinted = std::min(printed, plan.BurialRecords);
  result.OwnerRecords = plan.OwnerRecords;
  // Every sheet prints the same owner rows, so the last sheet's count stands for the run.
  result.OwnerPrinted = sheet.OwnerPrinted;
  if (!plan.LeftOutColumns.empty()) result.LeftOut.push_back(LeftOutColumnsLine(lotId, plan.LeftOutColumns));
  // Without a row painter, no rows are printed and no shortfall is reported.
  if (request.Paint.Rows) {
    if (result.OwnerPrinted < result.OwnerRecords)
      result.LeftOut.push_back(LeftOutLine(lotId, result.OwnerRecords - result.OwnerPrinted, "owner"));
    if (result.BurialPrinted < result.BurialRecords)
      result.LeftOut.push_back(LeftOutLine(lotId, result.BurialRecords - result.BurialPrinted, "burial"));
  }

  // The comment pages: every comment, wrapped into the printable width,
  // as many pages as they take.
  if (!result.CommentsOverflow || !request.PrintInfo || !request.Paint.CommentLines) return result;
  platform::Surface& page = job.Page();
  SheetFont(page);
  // The text stands one margin inside the box on the left and is wrapped
  // two margins short of the right edge: a line measured piece by piece can
  // print a little wider than it measured.
  const double inset = 120, boxHeight = std::max(request.PageHeight - kCommentPageTop, 0.0);
  const std::vector<std::string> lines = request.Paint.CommentLines(
      plan.Comments, page, static_cast<int32_t>(std::max(W - 3 * inset, 1.0)));
  const double lineHeight = page.TextHeight("M");
  // One line height is kept free in the box. A box of 12000 twips with 240-twip lines holds 49
  // lines, never fewer than 1.
  const size_t perPage = static_cast<size_t>(std::max(1.0, std::floor((boxHeight - lineHeight) / lineHeight)));
  // Rounds up, so 50 lines at 49 per page take 2 pages; at least one page is printed even with no
  // lines.
  const size_t pages = std::max<size_t>(1, (lines.size() + perPage - 1) / perPage);
  const int32_t total = result.SheetPages + static_cast<int32_t>(pages) + std::max(request.PagesAfter, 0);
  for (size_t k = 0; k < pages; ++k) {
    job.NewPage();
    // Numbering continues after the sheet pages, and the total includes PagesAfter.
    const int32_t number = result.SheetPages + static_cast<int32_t>(k) + 1;
    PrintPageHeading(page, W, PageHeading(number, total));
    page.SetFontBold(true);
    page.SetCurrentX((W - page.TextWidth(kLotCommentsTitle)) / 2);
    page.SetCurrentY(kSheetTop);
    page.Print(kLotCommentsTitle);
    const std::string lot = "LOT: " + lotId;
    page.SetCurrentX(W - page.TextWidth(lot + "WWWWW"));
    page.SetCurrentY(kSheetTop);
    page.Print(lot);
    page.SetFontBold(false);
    // Each page starts at its own block of perPage lines, offset half a line into the box.
    PrintCommentLines(lines, k * perPage, page, inset, kCommentPageTop + lineHeight / 2,
                      (static_cast<double>(perPage) + 0.5) * lineHeight, true);
    page.SetDrawWidth(4);
    page.Line(0, kCommentPageTop, W - 15, kCommentPageTop + boxHeight - 15, platform::LineForm::Box);
    page.SetDrawWidth(1);
    ++result.Pages;
    ++result.CommentPages;
  }
  return result;
}

}  // namespace printing
