#pragma once

#include <QString>
#include <QStringList>

// The user database of a benchmark's program folder: user 1 "bench" of
// company "BENCH", whose "Archivio" is the company database given.
void MakeBenchUser(const QString& programFolder, const QString& company);

// An EXECUTE BLOCK (its variables written with ":", never parameters) run
// and committed in one transaction on the database file: many rows at once.
void RunBlock(const QString& database, const QStringList& block);
