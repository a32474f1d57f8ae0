#pragma once

#include <QString>

// The user database of a benchmark's program folder: user 1 "bench" of
// company "BENCH", whose "Archivio" is the company database given.
void MakeBenchUser(const QString& programFolder, const QString& company);
