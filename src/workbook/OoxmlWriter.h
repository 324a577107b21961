#pragma once

#include "workbook/Workbook.h"

namespace kl {

// Writes the workbook as an .xlsx package at `path`, atomically. Throws
// WorkbookError naming the file.
void writeWorkbookPackage(const Workbook& workbook, const QString& path);

} // namespace kl
