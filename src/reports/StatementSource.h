#pragma once

namespace kl {

// How the writers read the database: exact runs the sheets' own statements
// per list and per lot; batched reads a chunk of lists per statement and
// must give the same workbook.
enum class StatementSource { Exact, Batched };

} // namespace kl
