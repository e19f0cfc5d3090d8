#pragma once
// Picture files read and written without widgets: their size, their pixels
// at the size they are shown, and a conversion to another format. Pictures
// are read upright: a phone's portrait, stored sideways with an orientation
// tag, comes back as a portrait.
//
// Paths are cp1252 like every path of the program and are matched without
// regard to case ("IMG_1.JPG" is found as "img_1.jpg").
#include <QImage>
#include <QSize>
#include <string>
#include <vector>

namespace platform::pictures {

// Qt refuses to decode pictures over 128 MB by default, which a 48-MP
// camera picture is; the program allows 1 GB. Done once at start; every
// function below makes sure of it too.
void PreparePictureReading();

// The formats the program writes ("JPEG", "PNG", "TIFF") that this
// machine's Qt cannot write (TIFF needs the image formats plugins); empty
// when all of them are there.
std::vector<std::string> MissingPictureWriters();

// A picture of this size fitted into the box at its own proportions: the
// box's width, or its height when the picture is taller than the box
// allows; larger or smaller than the picture, at least 1 x 1. Empty when
// the picture or the box has no area.
QSize FitSize(QSize picture, QSize box);

// The picture's size as shown (upright); an invalid size when the file is
// missing or holds no picture.
QSize ReadPictureSize(const std::string& path);

// The picture upright, decoded once at the size FitSize gives for the box,
// or at its own size when the box is empty; a null image when the file is
// missing or holds no picture.
QImage ReadPicture(const std::string& path, QSize fitInto = QSize());

// The format identifiers ConvertImage takes.
inline constexpr char kJpegFormatId[] = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr char kPngFormatId[] = "{B96B3CAF-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr char kGifFormatId[] = "{B96B3CB0-0728-11D3-9D7B-0000F81EF32E}";
inline constexpr char kTiffFormatId[] = "{B96B3CB1-0728-11D3-9D7B-0000F81EF32E}";

// Writes the picture at source (read upright; its other metadata is not
// carried over) as a new file target in the format the identifier names,
// the identifier's letters in any case. Only the identifier exactly as
// above applies its setting: JPEG the quality (held to 1-100), TIFF the
// compression ("LZW" compresses, anything else does not). True when the
// target was written. False, with the reason in errorText (lines separated
// by single CRs, the last "File: " + source), when the source is missing or
// no picture, the identifier is unknown or its format cannot be written
// (GIF), the target already exists (it is left as it was) or the target
// cannot be written (nothing of it is left behind).
bool ConvertImage(const std::string& source, const std::string& target, const std::string& formatId,
                  int quality, const std::string& compression, std::string& errorText);

}  // namespace platform::pictures
