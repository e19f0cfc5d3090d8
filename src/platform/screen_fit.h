#pragma once
// Where a window goes so that all of it, frame and title bar counted, lies
// on the screen's work area. Widget-free: the windows' side is in forms.h.
#include <QMargins>
#include <QRect>

namespace platform {

// The inner geometry (the area inside the frame, as QWidget::geometry
// holds it) of a window wanted at `inner`, whose frame adds `frame` around
// it, moved the least and, where it is too big, shrunk, so that the frame
// lies inside `area`. Never smaller than 1 x 1.
QRect FitFrameInside(const QRect& inner, const QMargins& frame, const QRect& area);

// The inner geometry of a window whose frame fills `area`.
QRect FillFrameInside(const QMargins& frame, const QRect& area);

// The inner geometry of a window of the given inner size centred on
// `area`, frame counted, shrunk where it does not fit.
QRect CenterFrameInside(const QSize& inner, const QMargins& frame, const QRect& area);

}  // namespace platform
