#pragma once

#include <QString>
#include <cstddef>

// A file mapped into memory from a folder whose file system has no room
// left kills the process (SIGBUS) at the first page the system cannot give
// it, without a word. From this call on, such a fault on a file of `folder`
// (or below it) writes `line` to the standard error and ends the process
// with status 1; a bus error anywhere else takes the course it had before.
// The first call decides: the folder and the line are made ready then, as a
// signal handler may not make anything.
void SayWhenMappedFolderFills(const QString& folder, const QString& line);

// A library that puts the default action back in place of the handler
// (the database engine does, around each call of a database's external
// functions) silences it: after such calls this puts it back. A handler
// of someone else's is left in place.
void KeepSayingWhenMappedFolderFills();

// Writes the whole text to the standard error with nothing but write(2):
// safe in a signal handler, and in a thread that must take no lock another
// thread may hold for good.
void WriteWholeToStandardError(const char* text, std::size_t length);
