#pragma once
// Mailing labels and tickets without widgets: the label page format (six
// box texts, the layout derived from them and the "LabelOpts" option text),
// the label template language and the run that draws one label per shown
// row of a grid, sheet by sheet, onto a page-sized canvas.
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

namespace core {
class TableGrid;
}
namespace platform {
class Surface;
}

namespace printing {

constexpr double kTwipsPerInch = 1440;

// The six page-format boxes as the user typed them (inches for lengths).
struct LabelBoxes {
  std::string RowsPP = "10";
  std::string ColsPP = "3";
  std::string LeftMarg = ".1";
  std::string TopMarg = ".4";
  std::string LblWid = "2.8";
  std::string LblHt = "1.0";
  bool operator==(const LabelBoxes&) const = default;
};

// The page format of one open label window; lengths in twips.
struct LabelLayout {
  int32_t RowsPerPage = 10;
  int32_t ColsPerPage = 3;
  double LeftMargin = 0.1 * kTwipsPerInch;
  double TopMargin = 0.4 * kTwipsPerInch;
  double LabelWidth = 2.8 * kTwipsPerInch;
  double LabelHeight = 1 * kTwipsPerInch;
  // Space between columns: 0 for labels, kTicketColumnGap for tickets.
  double ColumnGap = 0;
  std::string FontName;
  double FontSize = 12;
  bool FontBold = false;
  bool FontItalic = false;
};

constexpr double kTicketColumnGap = 432;  // 0.3 inch
// Tickets are drawn on a canvas this much taller than the printable page.
constexpr double kTicketExtraHeight = kTwipsPerInch / 4;

// Clamps the six boxes to their ranges (a box out of range is rewritten;
// text that is no number reads 0 and so becomes the minimum) and sets the
// six numeric fields of the layout. Returns the boxes as rewritten.
LabelBoxes ApplyLabelLayout(const LabelBoxes& boxes, LabelLayout& layout);

// The option text every window starts from when the database has none.
std::string DefaultLabelOpts(const std::string& windowFont);

// Fills boxes and font fields from the option text and applies the layout.
// An empty option text is first set to the default (in memory only). A font
// size that is no positive number gives 12 points; an empty font name the
// window's own font.
void ParseLabelOpts(std::string& labelOpts, const std::string& windowFont, LabelBoxes& boxes,
                    LabelLayout& layout);

// Applies the layout (boxes rewritten as clamped) and returns the option
// text: the six boxes, the font size, italic, bold, font name, "/" between.
std::string BuildLabelOpts(LabelBoxes& boxes, LabelLayout& layout);

// The top-left corner of the label in sheet row r and column c (from 1).
double LabelLeft(const LabelLayout& layout, int32_t col);
double LabelTop(const LabelLayout& layout, int32_t row);

// How many labels of a sheet start outside a printable page of this size.
int32_t CountLabelsOffPage(const LabelLayout& layout, double pageWidth, double pageHeight);
// The OK/Cancel question for labels off the page; true to print anyway.
bool AskPrintLabelsOffPage(int32_t off, int32_t perSheet);

// The message box text of a template error.
std::string TemplateErrorText(const std::string& error);

// The two pictures of a ticket, decoded once per run; a null image is not
// painted.
struct TicketPictures {
  QImage Background;  // mtns71.jpg
  QImage Ticket;      // ticket.jpg
};
inline constexpr const char* kTicketBackgroundFile = "mtns71.jpg";
inline constexpr const char* kTicketPictureFile = "ticket.jpg";
inline constexpr const char* kTicketTemplate = "A<Txxx>";

// Paints the picture stretched over the rectangle; a null picture paints
// nothing. The surface's draw mode is left as it was.
void BuildFarDalePIK(platform::Surface& Mpik, double xpos, double ypos, double pwidth, double pheight,
                     const QImage& picture);

enum class LabelMode { Preview, Print };

struct LabelRunRequest {
  LabelMode Mode = LabelMode::Preview;
  bool TestPageOnly = false;
  bool Multiples = false;    // chkMulti
  std::string HowMany = "1"; // txtHowMany
  // Tickets: the "T" tag draws one ticket with these pictures; without them
  // "T" is an invalid tag type like any other letter.
  const TicketPictures* Tickets = nullptr;
};

struct LabelRunResult {
  std::string Error;         // a template error, "" when none
  std::string HowMany;       // the count box as clamped (multiples only)
  int32_t Labels = 0;        // labels drawn
  int32_t Sheets = 0;        // sheets handed to the sink
};

// Called with the canvas whenever a sheet is complete in print mode (full,
// or the last one holding at least one label); the run clears the canvas
// afterwards.
using SheetSink = std::function<void(platform::Surface& sheet)>;

// Prepares the canvas (twips scale, line width 1, white, cleared, the label
// font) and draws one label per shown grid row from row 7 in grid order.
// Preview stops after the first three rows of labels or the first sheet;
// print hands every sheet to the sink; a test page stops after one sheet.
// A template error stops the run before the first label is drawn. `stop`,
// asked after every sheet handed to the sink, ends the run there when it
// answers true (the user cancelled).
LabelRunResult RunLabels(const LabelRunRequest& request, const LabelLayout& layout, const std::string& tmpl,
                         const core::TableGrid& grid, platform::Surface& canvas, const SheetSink& sink,
                         const std::function<bool()>& stop = {});

// The sheets a print run of the grid fills: the shown rows (or the copies
// asked for) over the labels a sheet holds; 1 for a test page.
int32_t LabelSheetCount(const LabelRunRequest& request, const LabelLayout& layout, const core::TableGrid& grid);

}  // namespace printing
