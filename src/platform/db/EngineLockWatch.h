#pragma once

#include <QString>

// The embedded engine keeps what the programs of one lock folder share (the
// lock table of each database, the tables of monitoring, tracing and user
// mappings) in files "fb…" of that folder, mapped into memory, each guarded
// by a mutex at the file's head that the system does not free when its
// holder ends. A program the full folder ends inside the engine (see
// MappedFolderFault.h) may end holding one: every other program on that
// table would wait for it for good, deaf to signals, and so would every
// program started later while one of them lives.

// From the first call on, a thread of the program looks at the heads of the
// engine's files in `folder` twice a second. A file this program has mapped
// whose mutex is held by a thread that has ended, seen so at two looks in a
// row, ends the program with status 1 after `line` on the standard error,
// with %1 replaced by the file, %2 by the process that ended and %3 by the
// folder: the table
// is then left to no one, and the next program the engine opens it for
// makes it new. At each look the engine's files get their disk blocks (see
// GiveEngineFilesTheirRoom). The first call decides the folder and the line;
// the thread is stopped and waited for as the program's static objects end,
// before the engine's.
void WatchEngineLockFolder(const QString& folder, const QString& line);

// Gives every engine file of `folder` the disk blocks of its whole length,
// and the lock tables those of their next growth where there is room,
// keeping each file's length (the engine's alone): a page of them the engine
// touches then meets no full file system. Returns the name of the first file
// whose own length finds no room; empty when all found it, and for a folder
// or file that cannot be looked at (the engine tells those in its words).
QString GiveEngineFilesTheirRoom(const QString& folder);
