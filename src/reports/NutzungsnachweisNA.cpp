#include "database/Database.h"
#include "reports/NutzungsnachweisBatchedRows.h"
#include "reports/NutzungsnachweisSheet.h"
#include "reports/NutzungsnachweisStatements.h"
#include "reports/UsageProofsAhead.h"
#include "reports/Writers.h"
#include "workbook/Worksheet.h"

#include <algorithm>

namespace kl {

namespace {
constexpr int kPrintDateColumn = 6; // F6
} // namespace

void NutzungsnachweisNA_Erstellen(ReportContext& context, const QStringList& listNumbers)
{
    using namespace nutzungsnachweis;
    Worksheet& sheet = context.sheet;

    writeListHeading(sheet, listNumbers);
    writePrintDate(sheet, kPrintDateColumn, context.today);
    clearBody(sheet);

    // Every row is written, the grand total last; the sum row then takes the
    // total's place, so the sheet's sums cover the use-type rows only.
    RowSet rows = context.statements == StatementSource::Exact
                      ? context.database.execute(nutzungsnachweisNAStatement(listNumbers))
                  : context.usageProofs
                      ? context.usageProofs->useTypeRows(context.database, listNumbers)
                      : batchedUseTypeRows(context.database, listNumbers);
    int row = kFirstBodyRow;
    for (; !rows.eof(); rows.moveNext(), ++row) {
        sheet.setValue(row, 1, rows.field(QStringLiteral("na_lang")));
        writeVolumes(sheet, row, rows);
    }
    const int resultRows = row - kFirstBodyRow;
    // Without any use-type row the sum row stays below the headings.
    const int sumRow = std::max(kFirstBodyRow, row - 1);
    writeSumRow(sheet, sumRow);
    rows.close();

    // A single use type gets no line between it and the sum row.
    writeFrame(sheet, sumRow, resultRows != 2);
}

} // namespace kl
