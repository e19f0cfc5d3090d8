/*
 * Lays out, draws and counts label sheets from the rows of a table grid. ParseLabelOpts and
 * BuildLabelOpts convert between the slash-separated option string and the typed boxes, and
 * ApplyLabelLayout clamps every box and turns it into a LabelLayout in twips. RunLabels compiles
 * the template at the first shown row into a list of operations. It then draws one label per shown
 * row, or with Multiples many copies of the first, at the next place on the sheet, and hands each
 * full sheet to the sink before clearing the canvas. LabelSheetCount predicts the sheets of such a
 * run without drawing.
 */
#include "printing/logic/labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/numbers.h"
#include "core/tablegrid.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace printing {
namespace {

// Rewrites a box below lo or above limit with the texts given and returns
// the number the box then holds.
double ClampBox(std::string& box, double lo, const char* loText, double limit, const char* hiText) {
  // The number is read before and after rewriting, so the result is the value of the text the box
  // ends with: rows typed as "0" become "1", and 1 is returned.
  const double v = core::Val(box);
  if (v < lo) {
    box = loText;
  } else if (v > limit) {
    box = hiText;
  }
  return core::Val(box);
}

// Every slash starts a new field, so "a//b" gives "a", "" and "b", and an empty string gives one
// empty field.
std::vector<std::string> SplitSlash(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '/') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

bool ReadsTrue(const std::string& field) {
  // "true" in any case, or any number other than zero, counts as true; "0" and "False" do not.
  return platform::UpperCase(field) == "TRUE" || core::Val(field) != 0;
}

// Whether the text begins (after blanks) with a decimal number.
bool BeginsWithNumber(const std::string& s) {
  // An optional sign and then an optional point may come before the digit: "-.5" and " 7x" pass,
  // while "+" and "." do not.
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') ++i;
  return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

std::string WholeText(long long v) { return std::to_string(v); }

// --- the template, read once per run -------------------------------------
struct TemplateOp {
  // Text and Field ops gather text; NewLine, MoveX, MoveY and Ticket first print what has been
  // gathered.
  enum Kind { Text, NewLine, MoveX, MoveY, Field, Ticket } kind;
  std::string text;   // Text
  double twips = 0;   // MoveX, MoveY: from the label's edge
  int32_t col = 0;    // Field
};

// Ticket cells found by the field rule; 0 when the grid lacks the column.
struct TicketColumns {
  int32_t first = 0, last = 0, lot = 0, grave = 0, burialId = 0;
};

struct CompiledTemplate {
  std::vector<TemplateOp> ops;
  TicketColumns ticket;
  std::string error;
};

// The first character must be A in either case. After it, a backslash is a new line, each <Xvalue>
// tag is a move, a field or a ticket, and anything else is literal text. The first fault ends
// compiling, and only the error is then meant to be used. For example, "A<H>" has '<' at position
// 2 and gives "tag at char position 3 has no value".
CompiledTemplate CompileTemplate(const std::string& tmpl, const core::TableGrid& grid, bool tickets) {
  CompiledTemplate out;
  if (tmpl.empty() || (tmpl[0] != 'A' && tmpl[0] != 'a')) {
    out.error = " First character in template must be an A";
    return out;
  }
  std::string pending;
  auto flush = [&] {
    if (!pending.empty()) out.ops.push_back({TemplateOp::Text, pending, 0, 0});
    pending.clear();
  };
  for (size_t i = 1; i < tmpl.size(); ++i) {
    const char c = tmpl[i];
    if (c == '\\') {
      flush();
      out.ops.push_back({TemplateOp::NewLine, "", 0, 0});
      continue;
    }
    if (c != '<') {
      pending += c;
      continue;
    }
    // The tag's own letter is at p + 1, which is why the tag errors quote p + 1.
    const long long p = static_cast<long long>(i) + 1;  // positions count from 1
    const size_t close = tmpl.find('>', i + 1);
    if (close == std::string::npos) {
      out.error = " < in char position " + WholeText(p) + " does not have a closing >";
      return out;
    }
    const std::string tag = tmpl.substr(i + 1, close - i - 1);
    if (tag.empty()) {
      out.error = " < in char position " + WholeText(p) + " has no tag type";
      return out;
    }
    const std::string type = platform::UpperCase(tag.substr(0, 1));
    const std::string value = tag.substr(1);
    if (value.empty()) {
      out.error = " tag at char position " + WholeText(p + 1) + " has no value";
      return out;
    }
    flush();
    // H and V values are in inches; the number read is turned into twips measured from the label's
    // edge.
    if (type == "H" || type == "V") {
      if (!BeginsWithNumber(value)) {
        out.error = " tag at char position " + WholeText(p + 1) + " has no number";
        return out;
      }
      out.ops.push_back({type == "H" ? TemplateOp::MoveX : TemplateOp::MoveY, "", core::Val(value) * kTwipsPerInch, 0});
    } else if (type == "F") {
      // A column index of 0 or less means the grid has no such field.
      const int32_t col = core::FindColumnIfAny(grid, value);
      if (col <= 0) {
        out.error = " Field " + value + " does not exist in database";
        return out;
      }
      out.ops.push_back({TemplateOp::Field, "", 0, col});
    } else if (type == "T" && tickets) {
      out.ops.push_back({TemplateOp::Ticket, "", 0, 0});
    } else {
      out.error = " Invaid tag tyoe " + type + " in char position " + WholeText(p + 1);
      return out;
    }
    // This skips to the closing '>', and the loop's increment then moves to the next character.
    i = close;
  }
  flush();
  // The ticket columns are looked up by these names; any that are missing stay 0, and Cell gives
  // empty text for them.
  if (tickets) {
    out.ticket.first = core::FindColumnIfAny(grid, "fir");
    out.ticket.last = core::FindColumnIfAny(grid, "las");
    out.ticket.lot = core::FindColumnIfAny(grid, "Lot");
    out.ticket.grave = core::FindColumnIfAny(grid, "Gra");
    out.ticket.burialId = core::FindColumnIfAny(grid, "burial id");
  }
  return out;
}

core::CellText Cell(const core::TableGrid& grid, int32_t row, int32_t col) {
  // Column 0 and indexes outside the grid give empty text instead of reaching the grid.
  if (col <= 0 || col >= grid.Cols() || row < 0 || row >= grid.Rows()) return {};
  return grid.Text(row, col);
}

void TextAt(platform::Surface& s, double x, double y, const std::string& text) {
  s.SetCurrentX(x);
  s.SetCurrentY(y);
  // The current position is left after the text, and DrawLabel reads it to continue the line.
  s.PrintNoNewline(text);
}

void CentredText(platform::Surface& s, double centre, double y, const std::string& text) {
  if (text.empty()) return;
  // The text is centred on `centre` by its measured width in the current font; empty text draws
  // nothing.
  TextAt(s, centre - s.TextWidth(text) / 2, y, text);
}

const char* SideWord(const std::string& grave) {
  if (!BeginsWithNumber(grave)) return "";
  const double v = core::Val(grave);
  // Only the numbers 1 to 4 name a side; other values, and text not starting with a number, give
  // no word.
  if (v == 1) return "North";
  if (v == 2) return "East";
  if (v == 3) return "West";
  if (v == 4) return "South";
  return "";
}

void DrawTicket(platform::Surface& s, const TicketPictures& pics, const TicketColumns& cols,
                const core::TableGrid& grid, int32_t row, double L, double T, double W, double H) {
  const std::string& first = Cell(grid, row, cols.first);
  const std::string& last = Cell(grid, row, cols.last);
  const std::string& lot = Cell(grid, row, cols.lot);
  const std::string& grave = Cell(grid, row, cols.grave);
  const std::string& burialId = Cell(grid, row, cols.burialId);
  const double C = L + W / 2;
  // The background picture fills the label's width and 95 percent of its height, and the name is
  // centred on the label's top line.
  BuildFarDalePIK(s, L, T, W, 0.95 * H, pics.Background);
  CentredText(s, C, T, first + " " + last);
  // A lot beginning with 'C' prints no section or table. Otherwise its first character is the
  // section and the rest the table, so lot "B12" with grave 2 prints "Section B" and "Table 12
  // East".
  if (lot.empty() || lot[0] != 'C') {
    const std::string section = lot.substr(0, 1);
    const std::string table = lot.size() > 1 ? lot.substr(1, 99) : std::string();
    CentredText(s, C, T + 0.5 * H, "Section " + section);
    CentredText(s, C, T + 0.5 * H + 0.7 * s.TextHeight("MMM"), "Table " + table + " " + SideWord(grave));
  }
  BuildFarDalePIK(s, L + 0.3 * W, T + 0.2 * H, 0.4 * W, 0.2 * H, pics.Ticket);
  // A numeric burial id is printed through NumberText and any other is printed trimmed, centred
  // over the ticket picture placed at 20 percent of the height.
  const std::string number =
      BeginsWithNumber(burialId) ? core::NumberText(core::Val(burialId)) : platform::Trim(burialId);
  CentredText(s, C, T + 0.22 * H, number);
  const double size = s.FontSize();
  // The closing line prints at half the font size, and the size is put back for the next label.
  s.SetFontSize(size / 2);
  CentredText(s, C, T + H - 0.2 * H, "Second annual Far Dale benefit");
  s.SetFontSize(size);
}

double Clamp(double v, double a, double b) {
  // The bounds may come in either order: Clamp(5, 10, 0) gives 5 and Clamp(-3, 10, 0) gives 0.
  const double lo = std::min(a, b), hi = std::max(a, b);
  if (!(v >= lo)) return lo;  // NaN lands on the low end
  return std::min(v, hi);
}

void DrawLabel(platform::Surface& s, const CompiledTemplate& t, const LabelRunRequest& request,
               const LabelLayout& layout, const core::TableGrid& grid, int32_t row, double left, double top,
               double lineHeight) {
  // Text from Text and Field ops builds up until a new line, a move, a ticket or the end prints
  // it, and x continues from where that print left off.
  double x = left, y = top;
  std::string text;
  auto flush = [&] {
    if (text.empty()) return;
    TextAt(s, x, y, text);
    x = s.CurrentX();
    text.clear();
  };
  // These are the far edges of the surface's scale, so moves are held inside the surface.
  const double xEnd = s.ScaleLeft() + s.ScaleWidth();
  const double yEnd = s.ScaleTop() + s.ScaleHeight();
  for (const TemplateOp& op : t.ops) {
    switch (op.kind) {
      case TemplateOp::Text:
        text += op.text;
        break;
      case TemplateOp::Field:
        text += Cell(grid, row, op.col);
        break;
      case TemplateOp::NewLine:
        flush();
        x = left;
        // Each new line goes down by the height of "ASDF" in the label font, as measured by
        // RunLabels.
        y += lineHeight;
        break;
      case TemplateOp::MoveX:
        flush();
        x = Clamp(left + op.twips, s.ScaleLeft(), xEnd);
        break;
      case TemplateOp::MoveY:
        flush();
        y = Clamp(top + op.twips, s.ScaleTop(), yEnd);
        break;
      case TemplateOp::Ticket:
        flush();
        // The ticket fills the label box from its top left, whatever the current x and y.
        DrawTicket(s, *request.Tickets, t.ticket, grid, row, left, top, layout.LabelWidth, layout.LabelHeight);
        break;
    }
  }
  flush();
}

}  // namespace

LabelBoxes ApplyLabelLayout(const LabelBoxes& in, LabelLayout& layout) {
  LabelBoxes b = in;
  // Rows are held to 1..80 and columns to 1..20, then rounded half to even, so 2.5 rows gives 2.
  // Widths and margins stay in inches until they are multiplied into twips.
  layout.RowsPerPage = core::RoundHalfEven32(ClampBox(b.RowsPP, 1, "1", 80, "80"));
  layout.ColsPerPage = core::RoundHalfEven32(ClampBox(b.ColsPP, 1, "1", 20, "20"));
  layout.LabelWidth = ClampBox(b.LblWid, 0.4, "0.4", 20, "20") * kTwipsPerInch;
  // Heights between 20 and 30 inches stay as typed; only past 30 is the box
  // brought back, and then to 20.
  layout.LabelHeight = ClampBox(b.LblHt, 0.4, "0.4", 30, "20") * kTwipsPerInch;
  layout.LeftMargin = ClampBox(b.LeftMarg, 0, "0", 8, "8") * kTwipsPerInch;
  layout.TopMargin = ClampBox(b.TopMarg, 0, "0", 8, "8") * kTwipsPerInch;
  return b;
}

// The fields, in order, are rows, columns, left margin, top margin, width, height, font size,
// italic, bold and font name.
std::string DefaultLabelOpts(const std::string& windowFont) { return "10/3/.1/.4/2.8/1/12/0/0/" + windowFont; }

void ParseLabelOpts(std::string& labelOpts, const std::string& windowFont, LabelBoxes& boxes,
                    LabelLayout& layout) {
  if (labelOpts.empty()) labelOpts = DefaultLabelOpts(windowFont);
  std::vector<std::string> f = SplitSlash(labelOpts);
  // Missing trailing fields are padded as empty, so a short string still fills every box, and an
  // empty font name falls back to the window font.
  f.resize(std::max<size_t>(f.size(), 10));
  boxes.RowsPP = f[0];
  boxes.ColsPP = f[1];
  boxes.LeftMarg = f[2];
  boxes.TopMarg = f[3];
  boxes.LblWid = f[4];
  boxes.LblHt = f[5];
  const double size = core::Val(f[6]);
  // A size that is no positive number would be refused by the surface,
  // which would then keep whatever size it had.
  layout.FontSize = size > 0 ? size : 12;
  layout.FontItalic = ReadsTrue(f[7]);
  layout.FontBold = ReadsTrue(f[8]);
  layout.FontName = f[9].empty() ? windowFont : f[9];
  // The boxes are clamped last, so the caller sees the texts the layout was made from.
  boxes = ApplyLabelLayout(boxes, layout);
}

std::string BuildLabelOpts(LabelBoxes& boxes, LabelLayout& layout) {
  // The boxes are clamped first, so the stored string never holds a value the layout refused.
  boxes = ApplyLabelLayout(boxes, layout);
  auto word = [](bool b) { return b ? std::string("True") : std::string("False"); };
  return boxes.RowsPP + "/" + boxes.ColsPP + "/" + boxes.LeftMarg + "/" + boxes.TopMarg + "/" + boxes.LblWid +
         "/" + boxes.LblHt + "/" + core::NumberText(layout.FontSize) + "/" + word(layout.FontItalic) + "/" +
         word(layout.FontBold) + "/" + layout.FontName;
}

double LabelLeft(const LabelLayout& layout, int32_t col) {
  // Columns and rows count from 1, so column 2 starts one label width plus one ColumnGap right of
  // the left margin. Rows have no gap: row 3 starts two label heights below the top margin.
  return layout.LeftMargin + (col - 1) * (layout.LabelWidth + layout.ColumnGap);
}

double LabelTop(const LabelLayout& layout, int32_t row) { return layout.TopMargin + (row - 1) * layout.LabelHeight; }

int32_t CountLabelsOffPage(const LabelLayout& layout, double pageWidth, double pageHeight) {
  int32_t off = 0;
  for (int32_t r = 1; r <= layout.RowsPerPage; ++r) {
    for (int32_t c = 1; c <= layout.ColsPerPage; ++c) {
      // Only the label's starting corner is tested; a label that starts inside the page but runs
      // past its edge is not counted.
      if (LabelLeft(layout, c) >= pageWidth || LabelTop(layout, r) >= pageHeight) ++off;
    }
  }
  return off;
}

bool AskPrintLabelsOffPage(int32_t off, int32_t perSheet) {
  const std::string text = platform::CrLines(
      {"!!! LABELS OFF THE PAGE !!!",
       std::to_string(off) + " of the " + std::to_string(perSheet) + " labels of a sheet start outside the printable page",
       "and will not be printed. Hit OK to print anyway."});
  return platform::MsgBox(text, platform::MsgButtons::OKCancel) == platform::MsgResult::OK;
}

std::string TemplateErrorText(const std::string& error) {
  return platform::CrLines({"       ---- LABEL TEMPLATE ERROR ----", error});
}

void BuildFarDalePIK(platform::Surface& Mpik, double xpos, double ypos, double pwidth, double pheight,
                     const QImage& picture) {
  if (picture.isNull()) return;
  Mpik.PaintPicture(picture, xpos, ypos, pwidth, pheight, Mpik.DrawMode());
}

LabelRunResult RunLabels(const LabelRunRequest& request, const LabelLayout& layout, const std::string& tmpl,
                         const core::TableGrid& grid, platform::Surface& canvas, const SheetSink& sink,
                         const std::function<bool()>& stop) {
  LabelRunResult result;
  const bool print = request.Mode == LabelMode::Print;

  // The canvas is reset and cleared before every run, so nothing from an earlier run shows.
  canvas.ScaleDefault();
  canvas.SetDrawWidth(1);
  canvas.SetBackColor(0xFFFFFF);
  canvas.Cls();
  if (!layout.FontName.empty()) canvas.SetFontName(layout.FontName);
  canvas.SetFontBold(layout.FontBold);
  canvas.SetFontItalic(layout.FontItalic);
  canvas.SetFontSize(layout.FontSize > 0 ? layout.FontSize : 12);
  const double lineHeight = canvas.TextHeight("ASDF");

  int32_t wanted = 0;
  if (request.Multiples) {
    // The copy count is rounded and held to 1..5000, and HowMany is given back as the count used.
    const long long n = std::clamp<long long>(core::RoundHalfEven(core::Val(request.HowMany)), 1, 5000);
    wanted = static_cast<int32_t>(n);
    result.HowMany = std::to_string(n);
  } else {
    result.HowMany = request.HowMany;
  }

  std::optional<CompiledTemplate> compiled;
  int32_t curRow = 1, curCol = 1, copies = 0, onSheet = 0;
  // At least one row and one column are used, so the sheet-full test below always has a limit.
  const int32_t rows = std::max(1, layout.RowsPerPage), cols = std::max(1, layout.ColsPerPage);
  // Rows with zero height are hidden and give no label. The row index advances only in the else
  // branch below, so with Multiples the first shown row is drawn again until all the copies are
  // made.
  for (int32_t row = core::kFirstRecordRow; row < grid.Rows();) {
    if (grid.RowHeight(row) == 0) {
      ++row;
      continue;
    }
    // The template is compiled at the first shown row only, so a grid with no shown rows returns
    // without an error whatever the template holds.
    if (!compiled) {
      compiled = CompileTemplate(tmpl, grid, request.Tickets != nullptr);
      if (!compiled->error.empty()) {
        result.Error = compiled->error;
        return result;
      }
    }
    DrawLabel(canvas, *compiled, request, layout, grid, row, LabelLeft(layout, curCol), LabelTop(layout, curRow),
              lineHeight);
    ++result.Labels;
    ++onSheet;
    if (++curCol > cols) {
      curCol = 1;
      ++curRow;
    }
    // In print mode a full sheet goes to the sink and the canvas is cleared; stop is asked only
    // after a sheet has been delivered.
    if (curRow > rows) {
      curRow = 1;
      if (print) {
        if (sink) sink(canvas);
        ++result.Sheets;
        canvas.Cls();
        onSheet = 0;
        if (stop && stop()) break;
      }
      // A test page and the preview both end at the first full sheet.
      if (request.TestPageOnly || !print) break;
    }
    // The preview also ends once three rows of labels have been drawn.
    if (!print && curRow > 3) break;
    if (request.Multiples) {
      if (++copies >= wanted) break;
    } else {
      ++row;
    }
  }
  // A partly filled last sheet is delivered too; an empty one is not.
  if (print && onSheet > 0) {
    if (sink) sink(canvas);
    ++result.Sheets;
    canvas.Cls();
  }
  return result;
}

int32_t LabelSheetCount(const LabelRunRequest& request, const LabelLayout& layout, const core::TableGrid& grid) {
  int64_t shown = 0;
  for (int32_t row = core::kFirstRecordRow; row < grid.Rows(); ++row)
    if (grid.RowHeight(row) != 0) ++shown;
  int64_t labels = shown;
  // With Multiples the count is the rounded number of copies, held to 1..5000, but only when there
  // is a shown row; otherwise there are no sheets.
  if (request.Multiples && shown > 0)
    labels = std::clamp<long long>(core::RoundHalfEven(core::Val(request.HowMany)), 1, 5000);
  const int64_t perSheet = int64_t(std::max(1, layout.RowsPerPage)) * std::max(1, layout.ColsPerPage);
  // Sheets round up: 31 labels at 10 rows by 3 columns give 2 sheets.
  const int64_t sheets = (labels + perSheet - 1) / perSheet;
  // A test page prints at most one sheet.
  if (request.TestPageOnly) return sheets > 0 ? 1 : 0;
  return int32_t(std::min<int64_t>(sheets, std::numeric_limits<int32_t>::max()));
}

}  // namespace printing
