#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Replaces every :NAME of a statement by "?" (names outside quoted texts,
// quoted identifiers and comments only). `names` receives each name once, in
// order of first use; `positions` the index in `names` of every "?" in order.
QString ReplaceNamedParams(const QString& text, QStringList& names, std::vector<int>& positions);
