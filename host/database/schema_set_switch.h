#pragma once

// Replacing the whole set of schema files of a folder in one step: whoever
// opens the folder afterwards -- even after the replacing process was killed
// at any point -- finds either every old file or every new one, never some of
// each.
//
// Where the file system can swap two folders (renameat2 with
// RENAME_EXCHANGE), the new set is built in a hidden folder beside the
// folder (".NAME.switch-XXXXXX"), given the folder's permissions, and the
// two folders are swapped: one rename. The folder's other entries are then
// moved over into the new one (their paths stay the same), and the old set
// goes with the hidden folder.
//
// Where it cannot (a parent folder the user may not write, a folder that is
// a mount point or belongs to someone else, a file system without the swap),
// the new set is built in the folder under temporary names; a journal naming
// them (".file-set.switch") is put on the disk before the first of them is
// renamed into place, and removed after the last. A journal still there was
// left by a process that was killed half way: settling the folder finishes
// its renames.
//
// Each switch and each settling hold a lock (the hidden folder's, or the
// folder's while a journal is in use), so that one process never takes
// another's switch in progress for abandoned.

#include <QString>
#include <QStringList>
#include <functional>

namespace vorna::demo {

// Replaces the files `names` of the existing `folder` with a new set. `build`
// gets one path per name, in the same order, and returns once every file is
// whole; the files are then synced, so it need not sync them. When `build`
// throws, nothing of the new set is left and the folder is as it was; the
// exception goes on. Throws vorna::Exception when the switch itself fails.
void switchFileSet(const QString& folder, const QStringList& names,
                   const std::function<void(const QStringList& paths)>& build);

// Finishes a switch a killed process left in the journal of the folder, and
// removes what an abandoned switch left beside it, moving any entries of the
// folder back in first. Waits for a journal switch in progress; leaves the
// hidden folder of a live one alone. Never throws: what cannot be settled
// stays for the next try.
void settleFileSet(const QString& folder, const QStringList& names);

} // namespace vorna::demo
