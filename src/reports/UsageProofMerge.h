#pragma once

#include "database/RowSet.h"

#include <vector>

namespace kl {

// The grouped rows of the usage proofs' chunks merged as one statement would
// have grouped them: texts compared as on SQL Server, the first text in code
// order shown, the sums added. Those sums may then differ from one
// statement's in the last digit. Each part holds one chunk's rows, in order.

// Of batchedNutzungsnachweisWOStatement: by the six levels and the area.
RowSet mergedLocationRows(std::vector<RowSet> parts);
// Of batchedNutzungsnachweisNAStatement: by the use type; each part's last
// row, its grand total, added into one last row.
RowSet mergedUseTypeRows(std::vector<RowSet> parts);

} // namespace kl
