/*
 * Rewrites the :NAME parameters of an SQL text. One scanner walks the text once, copies quoted
 * runs and comments through untouched and hands each name to a callback whose answer takes its
 * place. ReplaceNamedParams answers "?" and records which name each mark stands for;
 * InlineNamedParams answers the value itself, written out by SqlLiteral.
 */
#include "platform/db/NamedParams.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/db/ExactDecimal.h"
#include "platform/db/PreciseTime.h"
#include "platform/format/Names.h"

namespace {

// Digits and "$" count only after the first character, which the scanner tests on its own: the
// ":30" of 12:30 is no parameter.
bool NamedParamChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

// Copies the text, handing each :NAME outside quotes and comments to
// `replace`, which gives what stands in its place. The name is a view of
// the text: it is compared with those met before without a string of its own.
QString ScanNamedParams(const QString& text, const std::function<QString(QStringView name)>& replace)
{
    QString out;
    out.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        // Stays -1 unless a quoted run or comment opens at i; otherwise the index just past it, or
        // n when it is never closed.
        int stop = -1;
        // A doubled quote needs no case of its own: 'a''b' is copied as two quoted runs, one right
        // after the other.
        if (c == '\'' || c == '"' || c == '`') {
            const int end = text.indexOf(c, i + 1);
            stop = end < 0 ? n : end + 1;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            const int end = text.indexOf('\n', i);
            stop = end < 0 ? n : end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int end = text.indexOf("*/", i + 2);
            stop = end < 0 ? n : end + 2;
        }
        if (stop >= 0) {
            out += QStringView(text).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == ':' && i + 1 < n && (text[i + 1].isLetter() || text[i + 1] == '_')) {
            int j = i + 1;
            while (j < n && NamedParamChar(text[j]))
                ++j;
            // The replacement goes straight to the output and is not scanned, so a value holding
            // ":X" stays as it is.
            out += replace(QStringView(text).mid(i + 1, j - i - 1));
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString ReplaceNamedParams(const QString& text, QStringList& names, std::vector<int>& positions)
{
    names.clear();
    positions.clear();
    return ScanNamedParams(text, [&](QStringView name) {
        int index = int(FindName(names, name, [](const QString& known) { return QStringView(known); }));
        if (index < 0) {
            names << name.toString();
            index = int(names.size()) - 1;
        }
        // One entry per mark, repeats included: ":A, :B, :A" gives names A, B and positions 0, 1,
        // 0.
        positions.push_back(index);
        return QStringLiteral("?");
    });
}

QString SqlLiteral(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    // Tested ahead of the switch, whose default would put the digits between quotes.
    if (IsExactDecimal(value))
        return value.value<ExactDecimal>().ToString();
    if (value.metaType() == QMetaType::fromType<PreciseTime>()) {
        // Every ten-thousandth of a second it holds, date first as the engine reads it.
        const PreciseTime precise = value.value<PreciseTime>();
        // QTime holds milliseconds, so it gives only the whole seconds: 450001234 becomes
        // 12:30:00, and the remainder 1234 follows as ".1234".
        const QString time = QTime::fromMSecsSinceStartOfDay(int(precise.fractions / 10)).toString(QStringLiteral("hh:mm:ss"))
            + QStringLiteral(".%1").arg(precise.fractions % 10000, 4, 10, QChar(u'0'));
        return "'" + (precise.date.isValid() ? precise.date.toString(QStringLiteral("yyyy-MM-dd ")) : QString()) + time + "'";
    }
    switch (value.typeId()) {
    case QMetaType::QDate: return "'" + value.toDate().toString(QStringLiteral("MM/dd/yyyy")) + "'";
    case QMetaType::QDateTime: return "'" + value.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")) + "'";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: return value.toString();
    default: return "'" + value.toString().replace('\'', QStringLiteral("''")) + "'";
    }
}

QString InlineNamedParams(const QString& text, const std::function<QVariant(const QString& name)>& valueOf)
{
    // Asks valueOf at every occurrence, so a name used twice is looked up twice.
    return ScanNamedParams(text, [&](QStringView name) { return SqlLiteral(valueOf(name.toString())); });
}
