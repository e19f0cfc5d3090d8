/*
 * Holds the print-size arithmetic and the list of pictures chosen for printing. The shared
 * PicPrintSize lives in a static that the state-reset registration clears. The dialog helpers turn
 * twips and shown pixels into two-decimal inch texts, and CheckPrintSize and FitPictureToPage turn
 * inches back into whole twips. PaintPictureFile decodes a file once, at PrintedPixels when that
 * is smaller than the picture, and paints it. The list file is always written whole and read back
 * with its count line skipped.
 */
#include "pictures/logic/picprint.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QImage>
#include <QSize>

#include "core/numbers.h"
#include "core/startup_state.h"
#include "core/state_reset.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/surface.h"
#include "platform/text.h"

namespace pictures {

namespace pf = platform::files;

PicPrintSize& PrintSize() {
  // Built on the first call and shared by every caller; kReset returns it to all zeros.
  static PicPrintSize s;
  return s;
}

namespace {
// ResetAllState resets this area too.
const core::StateResetRegistration kReset([] { PrintSize().reset(); });
// A page 11520 twips wide is 8 inches.
constexpr double kTwipsPerInch = 1440;
}  // namespace

std::string InchText(double inches) {
  if (!std::isfinite(inches)) inches = 0;
  char buf[400];
  // Never the locale's decimal comma.
  const auto end = std::to_chars(buf, buf + sizeof buf, inches, std::chars_format::fixed, 2);
  std::string s(buf, end.ptr);
  // A tiny negative such as -0.001 rounds to "-0.00", which is shown as "0.00".
  if (s == "-0.00") s = "0.00";
  return s;
}

InchTexts BestFitTexts(double pageWidthTwips, double pageHeightTwips, int32_t shownWidth, int32_t shownHeight) {
  if (shownWidth <= 0 || shownHeight <= 0) return {InchText(0), InchText(0)};
  const double a = double(shownWidth) / double(shownHeight);
  // Example: a page 11520 x 15840 twips and a picture shown 800 x 600 give a = 1.333. That is
  // min(7.6, 14.67) = 7.6, so "7.60"; the height is 7.6 / 1.333 = 5.7, so "5.70".
  const double width = std::min(pageWidthTwips * 0.95 / kTwipsPerInch, pageHeightTwips / kTwipsPerInch * a);
  InchTexts t;
  t.width = InchText(width);
  // The height follows the width as the box shows it.
  t.height = InchText(core::Val(t.width) / a);
  return t;
}

std::string ProportionalText(const std::string& typed, double num, double den) {
  // Returning early keeps a zero denominator out of the division.
  if (den == 0) return InchText(0);
  return InchText(core::Val(typed) * num / den);
}

PrintSizeCheck CheckPrintSize(const std::string& widthText, const std::string& heightText, double pageWidthTwips,
                              double pageHeightTwips) {
  PrintSizeCheck c;
  const double w = core::Val(widthText), h = core::Val(heightText);
  // The width is checked first, so a size that is both too wide and too high reports TooWide. A
  // box at 0 or below passes both checks and gives Print with 0 x 0.
  if (w > pageWidthTwips / kTwipsPerInch) {
    c.verdict = PrintSizeCheck::TooWide;
  } else if (h > pageHeightTwips / kTwipsPerInch) {
    c.verdict = PrintSizeCheck::TooHigh;
  } else if (w > 0 && h > 0) {
    // For example, 2.5 inches becomes 3600 twips.
    c.widthTwips = core::RoundHalfEven32(w * kTwipsPerInch);
    c.heightTwips = core::RoundHalfEven32(h * kTwipsPerInch);
    // A size that rounds to no twip prints nothing either.
    if (c.widthTwips <= 0 || c.heightTwips <= 0) c.widthTwips = c.heightTwips = 0;
  }
  return c;
}

std::string TooWideMessage() { return "You selected a width greater than the printer paper width\r\nTry again."; }
std::string TooHighMessage() { return "You selected a height greater than the printer paper height\r\nTry again."; }

PageFit FitPictureToPage(double pageWidthTwips, double pageHeightTwips, int32_t shownWidth, int32_t shownHeight) {
  PageFit f;
  if (shownWidth <= 0 || shownHeight <= 0 || !(pageWidthTwips > 0) || !(pageHeightTwips > 0)) return f;
  const double a = double(shownWidth) / double(shownHeight);
  const double inchesWide =
      std::floor(std::min(pageWidthTwips * 0.95 / kTwipsPerInch, pageHeightTwips / kTwipsPerInch * a));
  const double inchesHigh = double(core::RoundHalfEven(inchesWide / a));
  if (inchesWide >= 1 && inchesHigh >= 1) {
    f.width = core::RoundHalfEven32(inchesWide * kTwipsPerInch);
    f.height = core::RoundHalfEven32(inchesHigh * kTwipsPerInch);
    return f;
  }
  // Whole inches would print a panorama (or a tall strip) 0 inches across
  // one way: a blank page. The same fit in twips keeps it.
  const double width = std::min(pageWidthTwips * 0.95, pageHeightTwips * a);
  // max keeps each side at least one twip after rounding.
  f.width = std::max(1, core::RoundHalfEven32(width));
  f.height = std::max(1, core::RoundHalfEven32(width / a));
  return f;
}

QSize PrintedPixels(double widthTwips, double heightTwips) {
  // At 300 / 1440 dots per twip, 1440 twips give 300 pixels. The clamp to 1e6 keeps the int
  // conversion in range.
  const double perTwip = kPictureDotsPerInch / kTwipsPerInch;
  return QSize(std::max(1, int(std::lround(std::clamp(widthTwips * perTwip, 0.0, 1e6)))),
               std::max(1, int(std::lround(std::clamp(heightTwips * perTwip, 0.0, 1e6)))));
}

bool PaintPictureFile(platform::Surface& page, const std::string& path, double widthTwips, double heightTwips) {
  const QSize natural = platform::pictures::ReadPictureSize(path);
  if (!natural.isValid() || natural.isEmpty()) return false;
  const QSize printed = PrintedPixels(widthTwips, heightTwips);
  // Decoded once: at the printed size when that is smaller, else as it is.
  const bool smaller = printed.width() < natural.width() && printed.height() < natural.height();
  const QImage picture = platform::pictures::ReadPicture(path, smaller ? printed : QSize());
  if (picture.isNull()) return false;
  page.PaintPicture(picture, 0, 0, widthTwips, heightTwips);
  return true;
}

std::string MultPicPrintFile() { return pf::JoinPath(core::StartUpValues().WorkDir, "MultPicPrint.txt"); }

bool ListablePictureName(const std::string& name) {
  if (name.empty()) return false;
  // Control characters and DEL are refused, because the list holds one name per line.
  for (unsigned char ch : name)
    if (ch < 32 || ch == 127) return false;
  return true;
}

void SortPictureNames(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // Each name is upper-cased once as its key. Pairs sort by key and then by the original bytes,
  // and the moved-out names are moved back in order.
  for (std::string& n : names) keyed.emplace_back(platform::UpperCase(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}

int WriteMultPicPrintFile(const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  if (names.empty()) {
    lines.push_back("Empty");
  } else {
    lines.reserve(names.size() + 1);
    // The first line is the count, followed by one name per line.
    lines.push_back(std::to_string(names.size()));
    lines.insert(lines.end(), names.begin(), names.end());
  }
  return pf::WriteLines(MultPicPrintFile(), lines);
}

MultPicList ReadMultPicPrintFile() {
  MultPicList list;
  std::vector<std::string> lines;
  // An unreadable file, a file with no lines, or a first line of "Empty" all give empty. The count
  // line is not compared with the names that follow it.
  if (pf::ReadLines(MultPicPrintFile(), lines) != 0 || lines.empty() || lines[0] == "Empty") return list;
  list.empty = false;
  list.names.assign(lines.begin() + 1, lines.end());
  return list;
}

std::string ListFileError(int error) {
  // Lines are separated by a bare "\r"; the error number and its text come before the list's path.
  return "      !!! FILE WRITE ERROR !!!\r\rError: " + std::to_string(error) + " - " + pf::ErrorText(error) +
         "\rFile: " + MultPicPrintFile();
}

std::string SelectionCaption(const std::string& cemeteryName) {
  return cemeteryName + "Multiple Picture Print Selection";
}

std::string StillSelectedQuestion() {
  return "You still have some selected items in the\rPictures not selected list.  If you want to include\rthem";
}

// The count is put in front of the fixed notice text.
std::string PrintMultiplesNotice(size_t count) {
  return std::to_string(count) +
         " Pictures were selected\r\r"
         "This function will create a print file with a\r"
         "page for each picture you selected.   It will\r"
         "take some time for it to finish depending on how many\r"
         "pictures you selected.  While doing\r"
         "it, your screen will flicker  for each picture.\r"
         "The only way you can stop this once started is\r"
         "by using the Ctrl-Alt-Delete buttons to shut\r"
         "down the computer.  If you wish to proceed,\r"
         "hit the OK button";
}

}  // namespace pictures
