#pragma once
// Colours as the program keeps them (0x00BBGGRR) and as Qt takes them.
#include <QColor>

namespace platform {

inline QColor ToQColor(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
inline unsigned FromQColor(const QColor& c) {
  return unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16;
}

}  // namespace platform
