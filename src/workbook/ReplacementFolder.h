#pragma once

#include <QFileInfo>
#include <QString>

namespace kl {

// The private folders beside an output file that a save writes into:
// ".NAME.PID-START.XXXXXX", with the saving process's id and its start time
// (so that a later process of the same id is not taken for it).

// The QTemporaryDir template of this process's folder for target.
QString replacementFolderTemplate(const QFileInfo& target);

// Removes the folders beside target that a process left which is gone (a
// save killed halfway), each with the one file it held; a folder of a
// process that still runs, or one that holds anything else, stays. What
// cannot be removed stays too: it is no fault of this save.
void removeAbandonedReplacementFolders(const QFileInfo& target);

} // namespace kl
