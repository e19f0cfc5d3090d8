/*
 * Asks for a font size for printing comments, fits pages to the printer's page and that font, and
 * prints the wrapped comment text page by page, each page ending with its number. PrintComments
 * runs the steps in order: printer check, size prompt, job start, font setup, page plan, printing,
 * job finish. The font has to be set on the surface before the plan, because the plan's lines per
 * page come from the measured height of "MMM".
 */
#include "settings/logic/comment_print.h"

#include <QGuiApplication>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/numbers.h"
#include "core/printer.h"
#include "platform/printjob.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "printing/logic/comment_wrap.h"

namespace settings {

std::string CommentFontSizePrompt() {
  return platform::CrLines({"Ener font size (5 to 18) for printing comments.", "",
                            "This number divided into 72 gives the lines per inch", "that will be printed."});
}

// core::Val reads the answer. A value above 18 or below 5 is refused with its message; anything
// else is rounded half to even, so 5.5 gives 6, 6.5 gives 6, and 18.4 is refused.
CommentFontSize ReadCommentFontSize(const std::string& answer) {
  CommentFontSize r;
  const double v = core::Val(answer);
  if (v > 18)
    r.Refusal = kFontSizeTooLarge;
  else if (v < 5)
    r.Refusal = kFontSizeTooSmall;
  else
    r.Size = int32_t(core::RoundHalfEven(v));
  return r;
}

// Margins are 5% of each side and a line is 90% of the width. For a 12240 x 15840 twip page with
// an "MMM" height of 240: LineWidth 11016, LeftMargin 612, TopMargin 792, n = round(14256 / 240 =
// 59.4) = 59, LinesPerPage = round(53.1) = 53.
CommentPagePlan PlanCommentPages(double pageWidth, double pageHeight, double mmmHeight) {
  CommentPagePlan p;
  p.PageWidth = pageWidth;
  p.LineWidth = core::RoundHalfEven32(pageWidth * 90 / 100);
  p.LeftMargin = pageWidth * 10 / 200;
  p.TopMargin = pageHeight * 10 / 200;
  // A zero or negative measured height gives n 0, which the floor below turns into one line a
  // page.
  const double n = mmmHeight > 0 ? double(core::RoundHalfEven(pageHeight * 90 / 100 / mmmHeight)) : 0;
  // A font taller than the page still prints a line a page.
  p.LinesPerPage = std::max<int32_t>(1, core::RoundHalfEven32(0.9 * n));
  return p;
}

std::string CommentPageNumberText(int32_t page) { return "Page: " + std::to_string(page); }

namespace {

void PrintPageNumber(platform::Surface& page, const CommentPagePlan& plan, int32_t number) {
  page.Print("");
  const std::string text = CommentPageNumberText(number);
  // It ends at the middle of the page.
  page.SetCurrentX(plan.PageWidth / 2 - page.TextWidth(text));
  page.Print(text);
}

}  // namespace

CommentPagesResult PrintCommentPages(const std::string& text, platform::Surface& page, const CommentPagePlan& plan,
                                     const std::function<void()>& newPage) {
  CommentPagesResult r;
  const std::vector<std::string> lines = printing::WrapCommentLines(text, page, plan.LineWidth);
  const double lineHeight = page.TextHeight(" ");
  const size_t perPage = size_t(std::max<int32_t>(1, plan.LinesPerPage));
  r.Pages = 1;
  page.SetCurrentY(plan.TopMargin);
  size_t i = 0;
  // PrintCommentLines returns the index of the first line it did not print. A page that takes
  // fewer than perPage lines holds the last of the text and ends the loop.
  while (i < lines.size()) {
    const size_t count = std::min(perPage, lines.size() - i);
    // Room for exactly `count` lines: half a line to spare takes up the
    // rounding of the print positions.
    const size_t next = printing::PrintCommentLines(lines, i, page, plan.LeftMargin, page.CurrentY(),
                                                    (double(count) + 0.5) * lineHeight, true);
    r.LinesPrinted += next - i;
    const bool full = next - i >= perPage;
    i = std::max(next, i + 1);
    if (!full) break;
    // A full page ends with its number; the next page follows, even for no
    // line more, as the last page's number does.
    PrintPageNumber(page, plan, r.Pages);
    // Once page kMaxCommentPages is full and numbered, printing stops with TooMany set and no new
    // page is started.
    if (r.Pages >= kMaxCommentPages) {
      r.TooMany = true;
      return r;
    }
    if (newPage) newPage();
    ++r.Pages;
    page.SetCurrentY(plan.TopMargin);
  }
  PrintPageNumber(page, plan, r.Pages);
  return r;
}

void PrintComments(const std::string& boxText, const std::string& pdfPath) {
  if (!core::CheckPrinter()) return;
  const CommentFontSize size =
      ReadCommentFontSize(platform::InputBox(CommentFontSizePrompt(), "", kCommentFontSizeDefault));
  if (!size.Refusal.empty()) {
    platform::MsgBox(size.Refusal);
    return;
  }
  std::unique_ptr<platform::PrintJob> job = core::StartPrintJob("Comments", pdfPath);
  if (!job) return;
  platform::Surface& page = job->Page();
  // The application font's family, converted to cp1252 for the surface.
  page.SetFontName(platform::ToCp1252(QGuiApplication::font().family()));
  page.SetFontBold(false);
  page.SetFontItalic(false);
  page.SetFontSize(size.Size);
  const CommentPagePlan plan =
      PlanCommentPages(job->PageSize().widthTwips, job->PageSize().heightTwips, page.TextHeight("MMM"));
  const CommentPagesResult printed = PrintCommentPages(boxText, page, plan, [&job] { job->NewPage(); });
  // The warning about too many pages is shown only when the user did not cancel the job.
  if (printed.TooMany && !job->Cancelled()) platform::MsgBox(kTooManyCommentPages);
  core::FinishPrintJob(*job);
}

}  // namespace settings
