#include "platform/sys/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>

#include "platform/format/Cp1252.h"

namespace {

const QByteArray iniUtf8Bom("\xEF\xBB\xBF");

enum class IniLineKind { Other, Section, Key };

// One line of the file. `bytes` and `end` are exactly what the file holds, so
// lines nobody changes are written back as they were.
struct IniLine {
    QByteArray bytes; // without the line end
    QByteArray end;   // "\r\n", "\n", or empty for a last line without one
    IniLineKind kind = IniLineKind::Other;
    QString name{};                 // of the section or the key
    std::optional<QString> value{}; // of a key line; none when the line has no "="
};

struct IniDocument {
    QByteArray original;
    bool utf8 = false;
    bool bom = false;
    QByteArray lineEnd = "\r\n"; // for new lines: the file's first line end
    QList<IniLine> lines;

    QString Decode(const QByteArray& bytes) const { return utf8 ? QString::fromUtf8(bytes) : FromCp1252(bytes); }
    QByteArray Encode(const QString& text) const { return utf8 ? text.toUtf8() : ToCp1252(text); }
};

struct IniSectionRange {
    qsizetype header; // index of the "[name]" line
    qsizetype end;    // index of the next section's header, or the line count
};

// A file of the ERP's Windows programs is Windows-1252; one saved by an
// editor of this system is UTF-8. Accented text in Windows-1252 is almost
// never valid UTF-8 (a letter of it stands alone between plain ones, where
// UTF-8 wants a lead byte followed by its continuations), so a file whose
// bytes beyond ASCII read as UTF-8 is taken as such. A file of plain ASCII
// stays Windows-1252 for what is written into it.
bool IniIsUtf8(const QByteArray& content)
{
    if (std::all_of(content.begin(), content.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(content);
    return !utf8.hasError();
}

IniLine IniParseLine(const IniDocument& doc, QByteArray bytes, QByteArray end)
{
    IniLine line{.bytes = std::move(bytes), .end = std::move(end)};
    const QString text = doc.Decode(line.bytes).trimmed();
    if (text.isEmpty() || text.startsWith(u';'))
        return line;
    // Windows takes the name up to the last "]"; "[" without one is a key.
    const qsizetype close = text.lastIndexOf(u']');
    if (text.startsWith(u'[') && close > 0) {
        line.kind = IniLineKind::Section;
        line.name = text.mid(1, close - 1).trimmed();
        return line;
    }
    line.kind = IniLineKind::Key;
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0) {
        line.name = text;
        return line;
    }
    line.name = text.left(equals).trimmed();
    line.value = text.mid(equals + 1).trimmed();
    return line;
}

IniDocument IniLoad(const QString& fileName)
{
    IniDocument doc;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return doc;
    doc.original = file.readAll();
    doc.bom = doc.original.startsWith(iniUtf8Bom);
    const QByteArray content = doc.original.mid(doc.bom ? iniUtf8Bom.size() : 0);
    doc.utf8 = doc.bom || IniIsUtf8(content);
    bool lineEndKnown = false;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype newline = content.indexOf('\n', start);
        const qsizetype stop = newline < 0 ? content.size() : newline;
        QByteArray bytes = content.mid(start, stop - start);
        QByteArray end;
        if (newline >= 0) {
            end = "\n";
            if (bytes.endsWith('\r')) {
                bytes.chop(1);
                end = "\r\n";
            }
            if (!lineEndKnown)
                doc.lineEnd = end;
            lineEndKnown = true;
        }
        doc.lines.append(IniParseLine(doc, std::move(bytes), std::move(end)));
        start = stop + 1;
    }
    return doc;
}

void IniSave(const QString& fileName, const IniDocument& doc)
{
    QByteArray content = doc.bom ? iniUtf8Bom : QByteArray();
    for (const IniLine& line : doc.lines)
        content += line.bytes + line.end;
    if (content == doc.original)
        return;
    // A temporary file renamed over the old one: a crash leaves the old file or
    // the new one, never a part of either.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString())
                                     .toStdString());
    }
}

bool IniSameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first section of the name: only that one counts, as for Windows.
std::optional<IniSectionRange> IniFindSection(const IniDocument& doc, const QString& section)
{
    const QString name = section.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        if (doc.lines[i].kind != IniLineKind::Section || !IniSameName(doc.lines[i].name, name))
            continue;
        qsizetype end = i + 1;
        while (end < doc.lines.size() && doc.lines[end].kind != IniLineKind::Section)
            ++end;
        return IniSectionRange{i, end};
    }
    return std::nullopt;
}

bool IniIsKey(const IniLine& line, const QString& key)
{
    return line.kind == IniLineKind::Key && !line.name.isEmpty() && IniSameName(line.name, key.trimmed());
}

// Index of the first line of the key in the section, -1 when there is none.
qsizetype IniFindKey(const IniDocument& doc, const IniSectionRange& range, const QString& key)
{
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        if (IniIsKey(doc.lines[i], key))
            return i;
    }
    return -1;
}

void IniInsertLine(IniDocument& doc, qsizetype position, const QString& text)
{
    if (position > 0 && doc.lines[position - 1].end.isEmpty())
        doc.lines[position - 1].end = doc.lineEnd;
    doc.lines.insert(position, IniParseLine(doc, doc.Encode(text), doc.lineEnd));
}

bool IniHasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Refuses what would change the layout of the file, so that no value can add
// keys or sections of its own.
void IniCheckWrite(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = section.trimmed();
    if (sectionName.isEmpty() || IniHasLineBreak(sectionName))
        throw std::invalid_argument(QStringLiteral("Nome di sezione non valido nel file INI: \"%1\"").arg(section).toStdString());
    const QString keyName = key.trimmed();
    if (keyName.isEmpty() || IniHasLineBreak(keyName) || keyName.contains(u'=') || keyName.startsWith(u'[')
        || keyName.startsWith(u';')) {
        throw std::invalid_argument(QStringLiteral("Nome di chiave non valido nel file INI: \"%1\"").arg(key).toStdString());
    }
    if (IniHasLineBreak(value)) {
        throw std::invalid_argument(
            QStringLiteral("Il valore di \"%1\" nel file INI non può andare a capo").arg(keyName).toStdString());
    }
}

// Delphi's StrToIntDef after TIniFile has turned "0x" into "$": an optional
// sign, then decimal digits, or "$" and hexadecimal digits of at most 32 bits
// that wrap as in Delphi ("$FFFFFFFF" is -1).
std::optional<int> IniParseInteger(const QString& text)
{
    QStringView digits(text);
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.mid(1);
    const bool hex = digits.startsWith(u'$') || digits.startsWith(u"0x", Qt::CaseInsensitive);
    if (hex)
        digits = digits.mid(digits.startsWith(u'$') ? 1 : 2);
    const auto isDigit = [hex](QChar c) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return std::nullopt;
    if (hex) {
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
        const quint32 bits = static_cast<quint32>(magnitude);
        return static_cast<int>(negative ? 0u - bits : bits);
    }
    if (magnitude > (negative ? 1ull + INT_MAX : static_cast<qulonglong>(INT_MAX)))
        return std::nullopt;
    return static_cast<int>(negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude));
}

} // namespace

IniFile::IniFile(const QString& fileName)
    : fileName_(fileName)
{
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const IniDocument doc = IniLoad(fileName_);
    const std::optional<IniSectionRange> range = IniFindSection(doc, section);
    const qsizetype index = range ? IniFindKey(doc, *range, key) : -1;
    if (index < 0 || !doc.lines[index].value)
        return defaultValue;
    const QString& value = *doc.lines[index].value;
    // Windows drops quotes that enclose the whole value.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    return IniParseInteger(ReadString(section, key)).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    IniCheckWrite(section, key, value);
    IniDocument doc = IniLoad(fileName_);
    const QString text = value.trimmed();
    if (const std::optional<IniSectionRange> range = IniFindSection(doc, section)) {
        const qsizetype index = IniFindKey(doc, *range, key);
        if (index >= 0) {
            IniLine& line = doc.lines[index];
            if (line.value == text)
                return; // the line stays as it was typed
            line = IniParseLine(doc, doc.Encode(line.name + u'=' + text), line.end);
        } else {
            qsizetype last = range->end - 1;
            while (last > range->header && doc.lines[last].kind != IniLineKind::Key)
                --last;
            IniInsertLine(doc, last + 1, key.trimmed() + u'=' + text);
        }
    } else {
        if (!doc.lines.isEmpty() && !doc.lines.back().bytes.trimmed().isEmpty())
            IniInsertLine(doc, doc.lines.size(), QString());
        IniInsertLine(doc, doc.lines.size(), u'[' + section.trimmed() + u']');
        IniInsertLine(doc, doc.lines.size(), key.trimmed() + u'=' + text);
    }
    IniSave(fileName_, doc);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::ReadSections() const
{
    QStringList sections;
    for (const IniLine& line : IniLoad(fileName_).lines) {
        if (line.kind == IniLineKind::Section && !line.name.isEmpty())
            sections.append(line.name);
    }
    return sections;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    const IniDocument doc = IniLoad(fileName_);
    const std::optional<IniSectionRange> range = IniFindSection(doc, section);
    QStringList keys;
    if (!range)
        return keys;
    for (qsizetype i = range->header + 1; i < range->end; ++i) {
        const IniLine& line = doc.lines[i];
        // Like Windows, only lines with "=" are keys of the section's list.
        if (line.kind == IniLineKind::Key && line.value && !line.name.isEmpty())
            keys.append(line.name);
    }
    return keys;
}

bool IniFile::SectionExists(const QString& section) const
{
    return !ReadSection(section).isEmpty();
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    return ReadSection(section).contains(key.trimmed(), Qt::CaseInsensitive);
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    IniDocument doc = IniLoad(fileName_);
    const std::optional<IniSectionRange> range = IniFindSection(doc, section);
    if (!range)
        return;
    for (qsizetype i = range->end - 1; i > range->header; --i) {
        if (IniIsKey(doc.lines[i], key))
            doc.lines.removeAt(i);
    }
    IniSave(fileName_, doc);
}

void IniFile::EraseSection(const QString& section)
{
    IniDocument doc = IniLoad(fileName_);
    while (const std::optional<IniSectionRange> range = IniFindSection(doc, section))
        doc.lines.remove(range->header, range->end - range->header);
    IniSave(fileName_, doc);
}
