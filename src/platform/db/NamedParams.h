#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

// Replaces every :NAME of a statement by "?" (names outside quoted texts,
// quoted identifiers and comments only). `names` receives each name once, in
// order of first use; `positions` the index in `names` of every "?" in order.
QString ReplaceNamedParams(const QString& text, QStringList& names, std::vector<int>& positions);

// A value as SQL literal text: NULL, numbers as they are, dates
// 'mm/dd/yyyy' (and hh:mm:ss), anything else a quoted text with its
// apostrophes doubled; an ExactDecimal as its digits.
QString SqlLiteral(const QVariant& value);

// The statement with every :NAME replaced by its value as a literal (same
// rules as ReplaceNamedParams about quotes and comments): for a reader
// that cannot bind parameters, such as a print request or a history file.
QString InlineNamedParams(const QString& text, const std::function<QVariant(const QString& name)>& valueOf);
