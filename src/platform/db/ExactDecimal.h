#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// A NUMERIC or DECIMAL value as the engine keeps it: `unscaled` units of
// 10^-scale. A double keeps fifteen significant digits for sure, a
// NUMERIC(18,x) eighteen: bound as this, a value reaches its column with
// every digit ("99999999999999.9999" stays itself, where its nearest double
// is 100000000000000).
struct ExactDecimal {
    qint64 unscaled = 0;
    int scale = 0; // decimals, 0 to 18
    bool operator==(const ExactDecimal&) const = default;

    // The value with a "." before its `scale` decimals ("-0.0700"), as the
    // engine writes a literal of the column.
    QString ToString() const;
};
Q_DECLARE_METATYPE(ExactDecimal)

bool IsExactDecimal(const QVariant& value);
