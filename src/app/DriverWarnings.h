#pragma once

namespace kl {

// Drops the warning lines that Qt's ODBC driver prints on its own
// ("QODBCResult::exec: Unable to execute statement ..."): every failure they
// tell of reaches the user as the program's own message already. All other
// messages go where they went before.
void silenceDriverWarnings();

} // namespace kl
