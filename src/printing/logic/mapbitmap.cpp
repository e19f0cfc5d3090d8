/*
 * Draws one structure record's map into an in-memory picture at 200 pixels per inch of a chosen
 * print width, and writes it as a BMP file in a folder the user picks. ExportMapBitmap drives the
 * flow: it retries RenderMapBitmap at narrower widths until a picture is made, then SaveMapBitmap
 * asks for the folder and writes through WriteBitmap. A process-wide budget, held by Budget() and
 * swapped by SetBitmapBudget, accepts or refuses a pixel size before any picture memory is
 * allocated; an empty budget falls back to DefaultBitmapBudget.
 */
#include "printing/logic/mapbitmap.h"

#include <QBuffer>
#include <cmath>
#include <optional>

#include "core/corewindows.h"
#include "core/numbers.h"
#include "core/startup_state.h"
#include "core/strucmodel_state.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/surface.h"
#include "platform/text.h"
#include "render/drawmap.h"

namespace printing {
namespace {

namespace pf = platform::files;

constexpr int64_t kMaxSide = 32767;
// kMaxPixels is 2^27 (134,217,728); RenderMapBitmap also uses it to bound w and h before
// converting them to int64_t.
constexpr int64_t kMaxPixels = int64_t(1) << 27;

// A function-local static gives one budget per process; it stays empty until SetBitmapBudget
// installs one.
BitmapBudget& Budget() {
  static BitmapBudget budget;
  return budget;
}

const core::StrucRcd* Record(int32_t row) {
  const auto& rcds = core::StructureModel().StrucRcds;
  // Row 0 and rows past the table give null, so callers check before reading sizes.
  return row > 0 && size_t(row) < rcds.size() ? &rcds[size_t(row)] : nullptr;
}

// The picture as a bitmap file at path, written in one piece; 0 or the error.
int WriteBitmap(const QImage& picture, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The whole file is encoded in memory first, so AtomicReplace writes it in one step; an encoding
  // failure returns kDeviceIO without touching any file.
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP")) return pf::kDeviceIO;
  return pf::AtomicReplace(path, std::string(bytes.constData(), size_t(bytes.size())));
}

// Asks for the folder and writes the file; true when it was written.
bool SaveMapBitmap(const QImage& picture, std::string& path) {
  const std::string ask =
      platform::CrLines({" Enter the drive that you want the bit map file to", "", "be written to."});
  const std::optional<std::string> folder =
      platform::Prompts().Folder(ask, pf::ParentDir(core::StartUpValues().DataBasePath));
  // A cancelled prompt (no value) and an answer of only blanks are both refused.
  if (!folder || platform::Trim(*folder).empty()) {
    platform::MsgBox(kNoFolderMessage);
    return false;
  }
  const std::string dir = pf::AbsolutePath(*folder);
  // This avoids a doubled slash at the root: "/" gives "/PLOTWARD.BMP", and "/data" gives
  // "/data/PLOTWARD.BMP".
  path = (dir == "/" ? dir : dir + "/") + kBitmapFileName;
  core::Windows().ShowProgress("Writing the bit map file");
  const int error = WriteBitmap(picture, path);
  // The progress display is ended whatever the write returned.
  core::Windows().EndProgress();
  if (error == 0) return true;
  platform::MsgBox(platform::CrLines({"!!!!!  UNABLE TO WRITE BIT MAP !!!!!", "", "Destination file: " + path,
                                      "Error code: " + std::to_string(error), "Error reason: " + pf::ErrorText(error),
                                      "Folder " + dir + " is probably a read only device."}));
  return false;
}

}  // namespace

bool DefaultBitmapBudget(int64_t widthPx, int64_t heightPx) {
  // Each side is at most 32767, so the product cannot overflow; 11,000 x 14,000 = 154,000,000 is
  // refused.
  return widthPx >= 1 && heightPx >= 1 && widthPx <= kMaxSide && heightPx <= kMaxSide &&
         widthPx * heightPx <= kMaxPixels;
}

BitmapBudget SetBitmapBudget(BitmapBudget budget) {
  // The previous budget is moved out and returned, so a caller can reinstall it later.
  BitmapBudget old = std::move(Budget());
  Budget() = std::move(budget);
  return old;
}

int RenderMapBitmap(const MapBitmapJob& job, double widthInches, QImage& picture) {
  const core::StrucRcd* rc = Record(job.Record);
  // The !(x > 0) form also refuses NaN sizes and widths.
  if (!rc || !(rc->XSize > 0) || !(rc->YSize > 0) || !(widthInches > 0)) return 1;
  const double w = std::round(widthInches * kBitmapPixelsPerInch);
  // For example, 10 inches gives w = 2000; a record 800 by 600 then gives h = 2000 * 600 / 800 =
  // 1500.
  const double h = std::round(w * rc->YSize / rc->XSize);
  // This rejects infinite sizes before they are converted to integers.
  if (!(w < double(kMaxPixels)) || !(h < double(kMaxPixels))) return 1;
  const BitmapBudget& budget = Budget();
  if (!(budget ? budget(int64_t(w), int64_t(h)) : DefaultBitmapBudget(int64_t(w), int64_t(h)))) return 1;
  platform::ImageSurface surface{int(w), int(h)};
  // A null image means the pixel memory could not be had.
  if (surface.Image().isNull()) return 1;
  render::DrawRequest request = job.Request;
  // The request is a copy, so the job keeps its own surface untouched.
  request.Surface = &surface;
  render::DrawMap(request, 0, 0, rc->XSize, rc->YSize, job.Record);
  // The image is copied out before the local surface goes away.
  picture = surface.Image();
  return picture.isNull() ? 1 : 0;
}

void ExportMapBitmap(const MapBitmapJob& job) {
  double width = job.PrintWidth;
  QImage picture;
  int failed = RenderMapBitmap(job, width, picture);
  // Each retry is one inch narrower, stopping once the width is 1 inch or less; 2.5 failing tries
  // 1.5, then 0.5, then gives up.
  while (failed != 0 && width > 1) {
    width -= 1;
    failed = RenderMapBitmap(job, width, picture);
  }
  if (failed != 0 || !(width > 0)) {
    platform::MsgBox(kRenderFailedMessage);
    return;
  }
  std::string path;
  if (!SaveMapBitmap(picture, path)) return;
  const core::StrucRcd* rc = Record(job.Record);
  // The record is valid here because the render succeeded; the height is taken in inches from the
  // record's proportions, not from the rounded pixels.
  const double height = width * rc->YSize / rc->XSize;
  platform::MsgBox(platform::CrLines({"      --------- BIT MAP INFORMATION --------", "",
                                      "Width of bit map:  " + core::FormatUpToTwoDecimals(width) + " Inches",
                                      "Height pf bit map: " + core::FormatUpToTwoDecimals(height) + " Inches",
                                      "Bit map placed in file: " + path, "",
                                      "It has a density of about 200 pixels per inch.",
                                      "You should be able to expand it to double that size",
                                      "and still have good print clarity.", "",
                                      "To print it, take it to a print shop and",
                                      "ask them to stretch or compress the file to the",
                                      "size required before printing."}));
}

}  // namespace printing
