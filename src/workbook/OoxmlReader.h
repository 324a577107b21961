#pragma once

#include "workbook/WorkbookData.h"

namespace kl {

// Reads an OOXML spreadsheet or template at `path` into `workbook`. Error
// messages name `shownName` (the file the user chose, which differs from
// `path` when a legacy template was converted first). Throws WorkbookError.
void readWorkbookPackage(const QString& path, const QString& shownName, Workbook::Data& workbook);

} // namespace kl
