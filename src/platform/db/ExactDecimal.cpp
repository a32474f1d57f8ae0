#include "platform/db/ExactDecimal.h"

#include <QVariant>

QString ExactDecimal::ToString() const
{
    // The magnitude as unsigned: the smallest qint64 has no positive twin.
    const quint64 magnitude = unscaled < 0 ? 0 - quint64(unscaled) : quint64(unscaled);
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        if (digits.size() <= scale)
            digits = QString(scale + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    return unscaled < 0 ? "-" + digits : digits;
}

bool IsExactDecimal(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<ExactDecimal>();
}
