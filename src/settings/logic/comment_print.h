#pragma once
// "Print Comments" of the cemetery information form: the comments box's
// text on the printer (a PDF file where there is none) in a size the user
// gives, wrapped and justified as the lot comments are (printing::
// WrapCommentLines), a page number under the text of every page, at most
// 30 pages.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class Surface;
}

namespace settings {

inline constexpr int32_t kMaxCommentPages = 30;
inline constexpr const char* kCommentFontSizeDefault = "10";
inline constexpr const char* kFontSizeTooSmall = "Font size less than 5 - try again.";
inline constexpr const char* kFontSizeTooLarge = "Font size greater than 18 - try again.";
inline constexpr const char* kTooManyCommentPages = "Too many pages - contact technical support.";
// The size question's prompt (lines joined by CR).
std::string CommentFontSizePrompt();

// The answer to the size question: a whole size from 5 to 18 (its leading
// number rounded half to even), or the refusal to show (an empty answer or
// Cancel reads 0, too small).
struct CommentFontSize {
  int32_t Size = 0;
  std::string Refusal;
};
CommentFontSize ReadCommentFontSize(const std::string& answer);

// Where the lines go on a page, from the page's size in twips and the
// printed height of "MMM" in the chosen font: a line fits within LineWidth
// (90 % of the width), margins of 5 %, LinesPerPage 90 % of the lines that
// 90 % of the height holds (each rounded half to even; at least 1).
struct CommentPagePlan {
  int32_t LineWidth = 0;
  double LeftMargin = 0, TopMargin = 0;
  int32_t LinesPerPage = 1;
  double PageWidth = 0;
};
CommentPagePlan PlanCommentPages(double pageWidth, double pageHeight, double mmmHeight);

// The page number line: "Page: " + n.
std::string CommentPageNumberText(int32_t page);

struct CommentPagesResult {
  int32_t Pages = 0;     // pages begun (each with its number)
  bool TooMany = false;  // stopped after page kMaxCommentPages
  size_t LinesPrinted = 0;
};

// Prints the text on the page surface in its current font: the wrapped
// lines LinesPerPage to a page, each page ending with an empty line and its
// number; newPage is called before every page after the first. A page
// filled to its last line is followed by another (its number at least),
// except after page kMaxCommentPages, where the print stops (TooMany).
CommentPagesResult PrintCommentPages(const std::string& text, platform::Surface& page, const CommentPagePlan& plan,
                                     const std::function<void()>& newPage);

// The whole command: the printer checked, the size asked, the job printed
// in the application's default family at that size and ended (the PDF file
// announced); the message of too many pages before the end. pdfPath names
// the PDF file where the printer is one ("" asks for it).
void PrintComments(const std::string& boxText, const std::string& pdfPath = "");

}  // namespace settings
