#pragma once

#include <memory>

class QWidget;

namespace kl {

// The small window that stands for the main one while a legacy template is
// converted at start-up, before the main window is shown: it says so, with
// the wait cursor, and is painted before the conversion blocks. It closes
// when the returned widget goes.
std::unique_ptr<QWidget> showConversionNotice();

} // namespace kl
