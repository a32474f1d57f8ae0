#pragma once

// Number and date conversions with Delphi semantics under the module's
// format settings. Every conversion between numbers, dates and text that does
// not name a format of its own goes through here, so that the module reads and
// writes the texts the rest of the ERP reads and writes in the databases and
// files it shares ("1.234,50", "05/03/2024").

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <stdexcept>

#include "platform/db/ExactDecimal.h"
#include "platform/db/PreciseTime.h"

struct FormatSettings {
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';
    QString ShortDateFormat = "dd/MM/yyyy";
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    QString LongTimeFormat = "hh:nn:ss";
    QString ShortTimeFormat = "hh:nn";
    QString LongDateFormat = "dddd d mmmm yyyy";
    QString TimeAMString = "AM";
    QString TimePMString = "PM";
    // Names as the system locale gives them; day names start on Monday
    // (index 0), following QDate::dayOfWeek() - 1, month names on January.
    QStringList ShortMonthNames;
    QStringList LongMonthNames;
    QStringList ShortDayNames;
    QStringList LongDayNames;

    FormatSettings();
};

// The process-wide settings every function below uses.
FormatSettings& ModuleFormats();

// Sets decimal ",", thousands ".", short date "dd/MM/yyyy" (written with the
// current date separator) and time separator ":"; everything else is kept.
void ApplyModuleFormats();

class ConvertError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
    explicit ConvertError(const QString& message) : std::runtime_error(message.toStdString()) { }
    QString message() const { return QString::fromUtf8(what()); }
};

// Delphi FormatFloat: "positive;negative;zero" sections of "0", "#", ".", ",",
// "E+"/"E-" and quoted literals; an empty mask formats like FloatToStr.
QString FormatFloat(const QString& mask, double value);
// Delphi FloatToStr: up to 15 significant digits, no grouping, scientific
// notation below 0.00001 and from 10^15 on.
QString FloatToStr(double value);
// A NUMERIC as FloatToStr writes a number, but with every digit it has:
// never an exponent, no zeros after the last decimal.
QString DecimalToStr(const ExactDecimal& value);

// Delphi StrToFloat: optional sign, digits with the decimal separator, optional
// exponent; blanks around it allowed, thousands separators are not.
double StrToFloat(const QString& text);
bool TryStrToFloat(const QString& text, double& value);
double StrToFloatDef(const QString& text, double defaultValue);

// Delphi StrToInt: optional sign, decimal digits or "$"/"0x" hexadecimal,
// leading blanks allowed.
int StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int defaultValue);

// Delphi FormatDateTime tokens; an invalid value formats as Delphi's day zero
// (30/12/1899 00:00), which is what a Delphi date field holding nothing gives.
QString FormatDateTime(const QString& format, const QDateTime& value);
QString FormatDateTime(const QString& format, const QDate& value);
QString DateToStr(const QDate& value);
QString TimeToStr(const QTime& value);
QString DateTimeToStr(const QDateTime& value);

// A year written with one or two digits, the same wherever a date is read
// or completed: from 50 on in the 1900s, below 50 in the 2000s.
int TwoDigitYear(int year);

// The text without the tab or line end that closes a value copied from a
// spreadsheet's cell: that end is no part of the value.
QStringView WithoutCellEnd(QStringView text);

// The module's date reader, Delphi StrToDate: day, month and year in the
// order of ShortDateFormat, separated by DateSeparator, blanks allowed
// around each. The year is never left out; it has one or two digits
// (TwoDigitYear) or four, taken as typed ("31/12/9999" is 9999, "0049" the
// year 49), never three (a year half typed). Day first, a run of five to eight digits alone is
// the date as the date fields complete it while it is typed: "311225" and
// "31122025" are 31/12/2025. The tab or line end a spreadsheet's cell ends
// with is no part of the text. The readers of times below do the same.
QDate StrToDate(const QString& text);
bool TryStrToDate(const QString& text, QDate& value);
// The date the text holds, or `defaultValue` when it holds none.
QDate StrToDateDef(const QString& text, const QDate& defaultValue = QDate());
// Date, optionally followed by a time h[:n[:s[,f]]] with optional AM/PM,
// where f is a fraction of a second (",5" half a second); a time alone gives
// Delphi's day zero (30/12/1899). A fraction finer than the millisecond a
// QDateTime holds is refused.
QDateTime StrToDateTime(const QString& text);
bool TryStrToDateTime(const QString& text, QDateTime& value);
// A time alone, h[:n[:s[,f]]] with optional AM/PM.
bool TryStrToTime(const QString& text, QTime& value);
// The same to the ten-thousandth of a second the engine keeps: a fraction
// of up to four digits, more refused. A date with its optional time (a
// time alone is none), and a time alone (no date).
bool TryStrToDateTime(const QString& text, PreciseTime& value);
bool TryStrToTime(const QString& text, PreciseTime& value);
