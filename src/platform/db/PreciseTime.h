#pragma once

#include <QDate>
#include <QMetaType>
#include <QtGlobal>

// A TIMESTAMP or TIME as the engine keeps it, to a ten-thousandth of a
// second: QDateTime and QTime stop at the millisecond, so a value read
// from a row and bound again as one of them no longer equals the row's.
// Values that go from a row back into a statement travel as this.
struct PreciseTime {
    QDate date;            // invalid for a TIME
    quint32 fractions = 0; // since midnight, in ten-thousandths of a second
    bool operator==(const PreciseTime&) const = default;
};
Q_DECLARE_METATYPE(PreciseTime)

// Ten-thousandths of a second in a day.
inline constexpr quint32 PreciseFractionsPerDay = 864000000;
