#pragma once

namespace kl {

// SIGTERM, SIGINT and SIGHUP end the program as before, but first kill the
// registered child processes and remove the registered temporary files and
// folders (see PendingCleanup). Call once, early in main().
void installSignalCleanup();

} // namespace kl
