#pragma once
// Pictures taken sideways: a JPEG's bytes with an EXIF block whose
// orientation tag is the given one (1-8), for the tests that check a
// picture is read and re-encoded upright.
#include <QByteArray>

namespace test_support {

inline QByteArray WithOrientation(const QByteArray& jpeg, int orientation) {
  // "Exif\0\0", a big-endian TIFF header, one IFD entry: 0x0112 SHORT 1.
  const char tiff[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                       0, char(orientation), 0, 0, 0, 0, 0, 0};
  const int length = int(sizeof tiff) + 2;
  QByteArray app1;
  app1.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
  app1.append(tiff, sizeof tiff);
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

}  // namespace test_support
