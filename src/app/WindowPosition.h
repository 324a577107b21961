#pragma once

#include <QtGlobal>

namespace kl {

// A window edge in pixels as the settings store keeps it: in 1/1440 inch,
// rounded half to even to a 16-bit signed number; 0 when it does not fit.
qint16 positionUnits(double pixels, double dotsPerInch);

// Writes "X" and "Y" under application "Drosmel_exe", section "FormPos",
// unless either is 0 (then the earlier record stays). Failures of the store
// are passed over.
void storeWindowPosition(qint16 x, qint16 y);

} // namespace kl
