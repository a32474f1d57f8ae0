#pragma once

#include <QString>

// The embedded engine keeps what the programs of one lock folder share (the
// lock table of each database, the tables of monitoring, tracing and user
// mappings) in files of that folder, mapped into memory, each guarded by a
// mutex of its own at the file's head. The engine makes those files sparse
// and grows them while it works: a page it then touches where the file
// system has no room kills its program on the spot, inside that mutex, and
// the engine's mutex is not one the system hands on when its holder ends,
// so every other program of the folder would wait for it for good.

// Gives every engine file of `folder` the disk blocks of its whole length,
// and the lock tables the blocks of their next growth as far as there is
// room, so that their pages never meet a full file system. Returns the name
// of the first file whose own length finds no room (empty when all found
// it, and for a folder or file that cannot be looked at: the engine tells
// those in its own words).
QString GiveEngineFilesTheirRoom(const QString& folder);

// Hands on each mutex of the engine's files in `folder` whose holder has
// ended, as the system does for mutexes made to survive their holders, and
// tells it on the standard error: the engine then repairs what that holder
// left half done, and the programs waiting for it go on. A holder is taken
// as ended once it is looked at twice, `confirmMs` apart, and is not there
// either time. Returns how many were handed on.
int FreeEngineMutexesOfEndedPrograms(const QString& folder, int confirmMs);

// From the first call on, a thread of the process does both of the above
// on `folder` twice a second for the process's life: a program sharing the
// folder that ends inside the engine holds up no one for more than a moment.
void WatchEngineFiles(const QString& folder);
