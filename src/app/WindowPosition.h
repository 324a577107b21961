#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

namespace kl {

// A window edge in pixels as the settings store keeps it: in 1/1440 inch,
// rounded half to even to a 16-bit signed number; 0 when it does not fit.
qint16 positionUnits(double pixels, double dotsPerInch);

// Writes "X" and "Y" under application "Drosmel_exe", section "FormPos",
// unless either is 0 (then the earlier record stays). Failures of the store
// are passed over.
void storeWindowPosition(qint16 x, qint16 y);

// Where a window whose frame has frameSize goes on a screen's available
// area: centred and kept inside it. One larger than the area keeps its
// title bar at the top and its left edge inside, so that it can be moved.
QPoint placedOnScreen(const QSize& frameSize, const QRect& available);

} // namespace kl
