#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <optional>

// A NUMERIC or DECIMAL value as the engine keeps it: `unscaled` units of
// 10^-scale. A double keeps fifteen significant digits for sure, a
// NUMERIC(18,x) eighteen: bound as this, a value reaches its column with
// every digit ("99999999999999.9999" stays itself, where its nearest double
// is 100000000000000), and read as this it shows every digit.
//
// A QVariant holding one converts to double (toDouble(), the nearest) and
// to QString (toString(), as ToString writes it), so that a reader that
// asks a row for a number or a text gets one.
struct ExactDecimal {
    qint64 unscaled = 0;
    int scale = 0; // decimals, 0 to 18
    bool operator==(const ExactDecimal&) const = default;
    // By value, whatever the scales.
    bool operator<(const ExactDecimal& other) const;

    // The value with a "." before its `scale` decimals ("-0.0700"), as the
    // engine writes a literal of the column.
    QString ToString() const;
    // The nearest double, rounded once: dividing by ten once per decimal
    // would round at every step (7 / 10 / 10 gives 0.06999999999999999).
    double ToDouble() const;
    // Whether ToDouble keeps every digit: fifteen significant digits at most.
    bool FitsDouble() const;
};
Q_DECLARE_METATYPE(ExactDecimal)

bool IsExactDecimal(const QVariant& value);

// The value of `value` with `scale` decimals: the number as it is written
// (its shortest decimal form, which reads back as the same double) rounded
// half away from zero, as the engine rounds a literal. Multiplying by the
// power of ten first would round the product and could land on the wrong
// side of a half (or miss 0.07 by one unit). None when it does not fit.
std::optional<ExactDecimal> ExactDecimalOf(double value, int scale);
