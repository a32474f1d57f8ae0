#include "platform/report/GenericLayout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/format/Formats.h"

namespace report {

namespace {

constexpr int kMargin = 730;                      // left and right, as the projects' own
constexpr QSize kPortrait{21000, 29690};          // A4
constexpr QSize kLandscape{29690, 21000};
constexpr int kShortCode = 12;                    // characters: a text this long stays on one line
constexpr int kWrappedCharacters = 24;            // a long text keeps at least this many on a line
constexpr double kSmallerPoints[] = {kGenericPoints, 8, 7};

// Widths of one column at the reference size, without the cell padding.
struct ColumnNeed {
    double natural = 0; // its widest value, or its longest title word
    double minimum = 0; // a long text may wrap down to this
    double title = 0;   // its title on one line
    bool flexible = false;
};

int Padded(double width, double scale) { return int(std::ceil(width * scale)) + 2 * kCellPadding; }

} // namespace

QString ReadableName(const QString& name)
{
    if (!std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLower(); }))
        return name;
    QString result;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'_') {
            result += u' ';
            continue;
        }
        const QChar previous = i > 0 ? name[i - 1] : QChar();
        const bool capitalised = i + 1 < name.size() && name[i + 1].isLower();
        const bool wordStart = i > 0 && c.isUpper()
            && (previous.isLower() || previous.isDigit() || previous == u'_' || (previous.isUpper() && capitalised));
        if (wordStart && previous != u'_')
            result += u' ';
        // "Registrazione" inside a name reads as "registrazione"; "IVA" stays.
        result += wordStart && capitalised ? c.toLower() : c;
    }
    return result;
}

QString AmountText(double value, int decimals)
{
    const QString mask = QStringLiteral("###,###,##0")
        + (decimals > 0 ? QStringLiteral(".") + QString(decimals, u'0') : QString());
    return FormatFloat(mask, value);
}

QString GenericValue(const GenericColumn& column, const QString& text)
{
    if (column.kind == ValueKind::Whole && text == QStringLiteral("0"))
        return {};
    double value = 0;
    if (column.kind != ValueKind::Amount || text.isEmpty() || !TryStrToFloat(text, value))
        return text;
    return AmountText(value, column.decimals);
}

bool Totalled(const GenericColumn& column)
{
    return column.kind == ValueKind::Amount
        && !ReadableName(column.name).section(u' ', 0, 0).startsWith(QStringLiteral("saldo"), Qt::CaseInsensitive);
}

bool IsReadableText(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

QStringList LabelledLines(const std::vector<std::pair<QString, QString>>& pairs, int width, double points)
{
    const QFontMetricsF metrics(ReportFont(points, true));
    const QString gap = QStringLiteral("     ");
    QStringList lines;
    QString line;
    for (const auto& [label, value] : pairs) {
        if (value.trimmed().isEmpty())
            continue;
        const QString item = ReadableName(label) + QStringLiteral(": ") + value.simplified();
        if (!line.isEmpty() && metrics.horizontalAdvance(line + gap + item) > width) {
            lines << line;
            line.clear();
        }
        line = line.isEmpty() ? item : line + gap + item;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

GenericLayoutBuilder::GenericLayoutBuilder(std::vector<GenericColumn> columns)
    : columns_(std::move(columns)), widest_(columns_.size(), 0), longest_(columns_.size(), 0)
{
}

void GenericLayoutBuilder::Measure(const QStringList& values)
{
    // Bold, as the totals are: the plain rows then fit too.
    static const QFontMetricsF metrics(ReportFont(kGenericPoints, true));
    for (size_t i = 0; i < columns_.size() && i < size_t(values.size()); ++i) {
        const QString& text = values[int(i)];
        if (text.isEmpty())
            continue;
        widest_[i] = std::max(widest_[i], metrics.horizontalAdvance(text));
        longest_[i] = std::max(longest_[i], int(text.size()));
    }
    ++measured_;
}

TableLayout GenericLayoutBuilder::Build(const QStringList& headings) const
{
    const QFontMetricsF plain(ReportFont(kGenericPoints, false));
    const QFontMetricsF bold(ReportFont(kGenericPoints, true));
    const double wrapped = plain.horizontalAdvance(QString(kWrappedCharacters, u'n'));
    std::vector<ColumnNeed> needs;
    for (size_t i = 0; i < columns_.size(); ++i) {
        ColumnNeed need;
        const QString title = ReadableName(columns_[i].name);
        double word = 0;
        for (const QString& part : title.split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, bold.horizontalAdvance(part));
        need.title = bold.horizontalAdvance(title);
        need.natural = std::max(widest_[i], word);
        need.flexible = columns_[i].kind == ValueKind::Text && longest_[i] > kShortCode;
        need.minimum = need.flexible ? std::max(word, std::min(widest_[i], wrapped)) : need.natural;
        needs.push_back(need);
    }
    // The caption of the total lines spans the columns before the first
    // amount totalled: they are made wide enough to hold it on one line.
    const auto first = std::find_if(columns_.begin(), columns_.end(), Totalled);
    if (first != columns_.end() && first != columns_.begin()) {
        const size_t before = size_t(first - columns_.begin());
        double have = 0;
        for (size_t i = 0; i < before; ++i)
            have += needs[i].minimum + 2 * kCellPadding;
        const double caption = bold.horizontalAdvance(QStringLiteral("Totale parziale")) + 2 * kCellPadding;
        if (have < caption) {
            needs[before - 1].natural += caption - have;
            needs[before - 1].minimum += caption - have;
        }
    }
    auto total = [&](double scale, bool minimum) {
        int sum = 0;
        for (const ColumnNeed& need : needs)
            sum += Padded(minimum ? need.minimum : need.natural, scale);
        return sum;
    };

    // Portrait when every column fits at least at its minimum; else
    // landscape, at a smaller font when it must.
    QSize page = kPortrait;
    double points = kGenericPoints;
    bool found = total(1, true) <= kPortrait.width() - 2 * kMargin;
    for (double size : kSmallerPoints) {
        if (found)
            break;
        page = kLandscape;
        points = size;
        found = total(size / kGenericPoints, true) <= kLandscape.width() - 2 * kMargin;
    }
    const double scale = points / kGenericPoints;
    const int available = page.width() - 2 * kMargin;

    std::vector<int> widths;
    const int natural = total(scale, false);
    const int minimum = total(scale, true);
    for (const ColumnNeed& need : needs) {
        if (natural <= available || !need.flexible)
            widths.push_back(Padded(need.natural, scale));
        else if (minimum < available) {
            // Long texts share what the others leave, each by how much it would take.
            const double share = double(available - minimum) / (natural - minimum);
            widths.push_back(Padded(need.minimum + (need.natural - need.minimum) * share, scale) - 1);
        } else
            widths.push_back(Padded(need.minimum, scale));
    }
    int used = 0;
    for (int width : widths)
        used += width;
    if (used > available) {
        // Even the smallest font does not hold them: every column gives way alike.
        for (int& width : widths)
            width = int(double(width) * available / used);
    } else {
        // Room to spare: titles on one line where they all fit, then the long
        // texts take the rest.
        int titles = 0;
        for (size_t i = 0; i < needs.size(); ++i)
            titles += std::max(0, Padded(needs[i].title, scale) - widths[i]);
        if (used + titles <= available) {
            for (size_t i = 0; i < needs.size(); ++i)
                widths[i] = std::max(widths[i], Padded(needs[i].title, scale));
            used += titles;
        }
        double flexible = 0;
        for (size_t i = 0; i < needs.size(); ++i)
            flexible += needs[i].flexible ? widths[i] : 0;
        const int spare = available - used;
        for (size_t i = 0; i < needs.size() && flexible > 0; ++i)
            if (needs[i].flexible)
                widths[i] += int(spare * widths[i] / flexible);
    }

    TableLayout layout;
    layout.page = page;
    layout.fontPoints = points;
    layout.headings = headings;
    const int headingHeight = 600 * int(headings.size());
    layout.headingArea = headings.isEmpty() ? QRect() : QRect(kMargin, 770, available, headingHeight);
    layout.tableOrigin = QPoint(kMargin, 770 + headingHeight + 400);
    layout.tableBottom = page.height() - 1690;
    layout.pageNumbers = true;
    layout.pageNumberArea = QRect(page.width() - kMargin - 7650, page.height() - 1440, 7650, 600);
    for (size_t i = 0; i < columns_.size(); ++i) {
        const GenericColumn& column = columns_[i];
        const bool number = column.kind == ValueKind::Amount || column.kind == ValueKind::Whole;
        layout.columns.push_back({ReadableName(column.name), column.name, widths[i], number ? 2 : 0,
            number ? 2 : 0, column.kind == ValueKind::Text});
    }
    return layout;
}

} // namespace report
