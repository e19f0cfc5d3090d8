#pragma once
// What the surfaces that paint through QPainter share: the image surface and
// the print job's page.
#include <QPainterPath>
#include <QString>
#include <string>
#include <vector>

namespace platform {

// The lines of a text (LF or CR LF), as Unicode.
std::vector<QString> TextLines(const std::string& text);
// The brush pattern of a fill style 0-7 (1, transparent, gives NoBrush).
Qt::BrushStyle FillPattern(int fillStyle);
// The arc of the ellipse in rect from start to end (radians, as Surface::Circle
// takes them); a negative angle adds the radius to that end, both negative
// close the piece (closed).
QPainterPath ArcPath(const QRectF& rect, double start, double end, bool& closed);

}  // namespace platform
