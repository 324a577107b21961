#pragma once

#include "workbook/WorksheetData.h"

#include <QStringList>

namespace kl {

// Reads a worksheet part into `sheet`, whose style table already holds the
// workbook's cell formats. `sharedStrings` resolves t="s" cells. Returns
// false when the part is no readable worksheet.
bool readSheet(const QString& sheetXml, const QStringList& sharedStrings, Worksheet::Data& sheet);

// The texts of a shared strings part.
QStringList readSharedStrings(const QString& xml, bool& ok);

} // namespace kl
