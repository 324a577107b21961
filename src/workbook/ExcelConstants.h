/*
 * Plain compile-time integers, grouped by the setting they belong to, plus the limits of the sheet
 * grid; the formula code uses the row and column limits to reject references outside it.
 */
#pragma once

// The spreadsheet's own constants, as the report writers pass them.
namespace kl::xl {

inline constexpr int xlEdgeLeft = 7;
inline constexpr int xlEdgeTop = 8;
inline constexpr int xlEdgeBottom = 9;
inline constexpr int xlEdgeRight = 10;
inline constexpr int xlInsideVertical = 11;
inline constexpr int xlInsideHorizontal = 12;

inline constexpr int xlNone = -4142;
inline constexpr int xlContinuous = 1;

inline constexpr int xlThin = 2;
inline constexpr int xlMedium = -4138;
inline constexpr int xlHairline = 1;
// Weights do not rise with thickness, as xlMedium is negative, so they can't be ordered by
// comparing.
inline constexpr int xlThick = 4;

inline constexpr int xlColorIndexAutomatic = -4105;

inline constexpr int xlNormal = -4143;
inline constexpr int xlMinimized = -4140;
inline constexpr int xlMaximized = -4137;

// The format's limits.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
inline constexpr int kMaxTextLength = 32767;

} // namespace kl::xl
