#pragma once

// The list a report prints when no designed layout stands behind it: the
// heading block (company and title), each header's fields as "Label: value"
// lines, a table of the rows and the totals of the amounts. The page turns to
// landscape when the columns do not fit portrait; column widths come from
// their titles and contents: dates, amounts, numbers and short codes stay on
// one line, long texts wrap.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "platform/report/TableReport.h"

namespace report {

enum class ValueKind { Text, Whole, Amount, Date };

struct GenericColumn {
    QString name;
    ValueKind kind = ValueKind::Text;
    int decimals = 2; // amounts
};

// "DataRegistrazione" as a person reads it: "Data registrazione". Names
// without lower-case letters ("IMPORTO") stay as they are.
QString ReadableName(const QString& name);

// An amount in the module's number format with that many decimals.
QString AmountText(double value, int decimals);

// A value as the list shows it: an amount in the module's number format
// with its decimals ("1.234,50"); a whole number 0 (a code or number that
// is not there) blank; anything else, or a text that is no number, unchanged.
QString GenericValue(const GenericColumn& column, const QString& text);

// Whether the list totals the column: amounts, but not balances ("Saldo…"),
// whose sum means nothing.
bool Totalled(const GenericColumn& column);

// A text a person reads in a heading, as opposed to a flag or a number
// that only steers the print ("1", "0", "20240305").
bool IsReadableText(const QString& text);

// "Label: value" pairs packed into lines no wider than width (page units)
// at the layout's font; empty values are left out.
QStringList LabelledLines(const std::vector<std::pair<QString, QString>>& pairs, int width, double points);

// Decides the page and the columns of the list from the column titles and
// the values of the rows measured (the whole list, or its first rows when
// the list is long: a later value wider than its column is shrunk to fit,
// never cut).
class GenericLayoutBuilder {
public:
    explicit GenericLayoutBuilder(std::vector<GenericColumn> columns);

    // A row (or a total line) as it will be printed.
    void Measure(const QStringList& values);
    qint64 Measured() const { return measured_; }
    const std::vector<GenericColumn>& Columns() const { return columns_; }

    // Portrait when the columns fit at their natural widths, else landscape;
    // long texts give up width first, then the font gets smaller.
    TableLayout Build(const QStringList& headings) const;

private:
    std::vector<GenericColumn> columns_;
    std::vector<double> widest_; // widest value at the reference size, page units
    std::vector<int> longest_;   // characters of the longest value
    qint64 measured_ = 0;
};

// The font size of the list when its columns fit at their natural widths.
constexpr double kGenericPoints = 9;

} // namespace report
