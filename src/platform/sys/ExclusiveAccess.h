#pragma once

#include <QString>

// Whether the file can be opened for reading with nobody else holding it.
// Linux has no sharing modes: programs that keep a file "in use" say so with
// an advisory lock (flock), which is what this asks for. False when the file
// cannot be opened at all.
bool CanOpenExclusively(const QString& path);
