#pragma once

#include "workbook/WorkbookError.h"

#include <QString>

namespace kl {

// The error of a write that failed with the system's error number: the
// message, and where the cause is one the user can mend, that cause (a full
// disk, an exhausted quota).
WorkbookError writeFailure(const QString& message, int error);

} // namespace kl
