/*
 * Builds zoneless readings in UTC; the present one takes its digits from local time.
 */
#include "platform/format/WallClock.h"

QDateTime WallClock(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime WallClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return WallClock(now.date(), now.time());
}
