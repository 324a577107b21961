#pragma once

#include <QString>
#include <optional>

namespace kl {

// SIGTERM, SIGINT and SIGHUP end the program as before, but first kill the
// registered child processes and remove the registered temporary files and
// folders (see PendingCleanup). Call once, early in main(). The cleanup runs
// on a thread of its own; where none can be made (a process limit), the
// signals keep their default action and the warning to show comes back.
std::optional<QString> installSignalCleanup();

// The warning of installSignalCleanup() where no thread could be made.
inline constexpr const char* kNoSignalCleanup =
    "Warnung: Es kann kein weiterer Thread gestartet werden. Wird das Programm von außen "
    "beendet, bleiben seine temporären Dateien zurück.";

} // namespace kl
