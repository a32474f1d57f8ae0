#pragma once

#include <QString>

// The build folder the running test or benchmark program belongs to, and the
// checkout it was configured from. Both are found when the program runs, not
// compiled in, so that the objects of one checkout are the same as those of
// a clone at another path (and the compiler cache serves both).
const QString& BuildFolder();
const QString& SourceFolder();
