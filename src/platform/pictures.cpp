#include "platform/pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <mutex>

#include "platform/files.h"
#include "platform/text.h"

namespace platform::pictures {
namespace {
namespace pf = files;

// Error numbers of a failed conversion besides the file errors of files.h.
constexpr int kInvalidPicture = 481;
constexpr int kBadFormat = 5;

struct Format {
  const char* id;
  const char* qtName;
  const char* word;  // as the error text names it
};
constexpr Format kFormats[] = {
    {kJpegFormatId, "jpeg", "JPEG"},
    {kPngFormatId, "png", "PNG"},
    {kGifFormatId, "gif", "GIF"},
    {kTiffFormatId, "tiff", "TIFF"},
};

bool CanWrite(const char* qtName) {
  return QImageWriter::supportedImageFormats().contains(QByteArray(qtName));
}

// A reader of the picture at path (found in any case) that turns it upright.
void Open(QImageReader& reader, const std::string& path) {
  PreparePictureReading();
  reader.setFileName(pf::QtPath(pf::Resolve(path)));
  reader.setAutoTransform(true);
}

// The turn the reader applies after decoding swaps width and height.
bool TurnsSideways(const QImageReader& reader) {
  return (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
}

QSize UprightSize(const QImageReader& reader) {
  const QSize stored = reader.size();
  return TurnsSideways(reader) ? stored.transposed() : stored;
}

std::string ErrorText(int code, const std::string& reason, const std::string& source) {
  return "!!!!!  WIA IMAGE CONVERT ERRUR !!!!!\r\rError code: " + std::to_string(code) + "\rError reason: " +
         reason + "\rFile: " + source;
}

}  // namespace

void PreparePictureReading() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(1024); });
}

std::vector<std::string> MissingPictureWriters() {
  std::vector<std::string> missing;
  for (const Format& f : kFormats)
    if (std::string(f.id) != kGifFormatId && !CanWrite(f.qtName)) missing.push_back(f.word);
  return missing;
}

QSize FitSize(QSize picture, QSize box) {
  if (picture.width() <= 0 || picture.height() <= 0 || box.width() <= 0 || box.height() <= 0) return QSize();
  double w = box.width(), h = double(picture.height()) * box.width() / picture.width();
  if (h > box.height()) {
    h = box.height();
    w = double(picture.width()) * box.height() / picture.height();
  }
  return QSize(std::max(1, int(w + 0.5)), std::max(1, int(h + 0.5)));
}

QSize ReadPictureSize(const std::string& path) {
  QImageReader reader;
  Open(reader, path);
  if (!reader.canRead()) return QSize();
  return UprightSize(reader);
}

QImage ReadPicture(const std::string& path, QSize fitInto) {
  QImageReader reader;
  Open(reader, path);
  if (!reader.canRead()) return QImage();
  const QSize natural = UprightSize(reader);
  const QSize fit = fitInto.isEmpty() ? QSize() : FitSize(natural, fitInto);
  // The scaled size is taken in the picture's stored orientation, before
  // the turn.
  if (fit.isValid() && fit != natural) reader.setScaledSize(TurnsSideways(reader) ? fit.transposed() : fit);
  QImage image = reader.read();
  // A reader that could not tell the size before reading scales after it.
  if (!image.isNull() && !fitInto.isEmpty() && !natural.isValid()) {
    const QSize late = FitSize(image.size(), fitInto);
    if (late.isValid()) image = image.scaled(late, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

bool ConvertImage(const std::string& source, const std::string& target, const std::string& formatId, int quality,
                  const std::string& compression, std::string& errorText) {
  auto fail = [&](int code, const std::string& reason) {
    errorText = ErrorText(code, reason, source);
    return false;
  };
  const Format* format = nullptr;
  for (const Format& f : kFormats)
    if (EqualsNoCase(formatId, f.id)) format = &f;
  if (!format) return fail(kBadFormat, "Unknown picture format " + formatId);
  if (!CanWrite(format->qtName)) return fail(kBadFormat, std::string(format->word) + " is not supported");
  if (!pf::IsFile(source)) return fail(pf::kFileNotFound, pf::ErrorText(pf::kFileNotFound));
  // A target that exists is never replaced: callers delete it first.
  if (pf::DirExists(target)) return fail(pf::kFileExists, pf::ErrorText(pf::kFileExists));

  QImageReader reader;
  Open(reader, source);
  const QImage image = reader.read();
  if (image.isNull()) return fail(kInvalidPicture, "Invalid picture: " + ToCp1252(reader.errorString()));

  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format->qtName);
    const bool exact = formatId == format->id;
    if (exact && format->id == std::string(kJpegFormatId)) writer.setQuality(std::clamp(quality, 1, 100));
    if (exact && format->id == std::string(kTiffFormatId)) writer.setCompression(compression == "LZW" ? 1 : 0);
    if (!writer.write(image)) return fail(kInvalidPicture, ToCp1252(writer.errorString()));
  }
  // Written aside and put in place whole: a full disk leaves no part of it.
  if (pf::DirExists(target)) return fail(pf::kFileExists, pf::ErrorText(pf::kFileExists));
  pf::ReplacingFile out;
  int err = out.Open(target);
  if (!err) err = out.Write(bytes.constData(), size_t(bytes.size()));
  if (!err) err = out.Commit();
  if (err) return fail(err, pf::ErrorText(err));
  return true;
}

}  // namespace platform::pictures
