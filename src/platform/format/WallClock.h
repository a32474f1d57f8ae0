#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// A date and time as this system keeps them: a wall-clock reading with no
// zone, as the company's TIMESTAMPs and the shops' DATETIMEs hold it. Kept in
// UTC, where every reading exists once and two readings compare by their
// digits; as a local time, one in the hour the machine's zone skips for
// daylight saving would be an invalid value, and a reading would compare
// with another one by the instant the zone makes of it.
QDateTime WallClock(const QDate& date, const QTime& time = QTime(0, 0));
// The machine's present reading of its clock, comparable with those above.
QDateTime WallClockNow();
