#include "platform/sys/IniFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/format/Cp1252.h"
#include "platform/sys/SystemError.h"

namespace {

const QByteArray iniUtf8Bom("\xEF\xBB\xBF");
const QByteArray iniUtf16LeBom("\xFF\xFE");
const QByteArray iniUtf16BeBom("\xFE\xFF");

enum class IniEncoding { Windows1252, Utf8, Utf16Le, Utf16Be };

enum class IniLineKind { Other, Section, Key };

// One line of the file. `bytes` and `end` are exactly what the file holds, so
// lines nobody changes are written back as they were.
struct IniLine {
    QByteArray bytes; // without the line end
    QByteArray end;   // "\r\n", "\n" in the file's encoding, or empty for a last line without one
    IniLineKind kind = IniLineKind::Other;
    QString name{};                 // of the section or the key
    std::optional<QString> value{}; // of a key line; none when the line has no "="
};

QString IniFromUtf16(const QByteArray& bytes, bool bigEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    return text;
}

QByteArray IniToUtf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    bytes.reserve(2 * text.size());
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

QString IniEncodingName(IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Windows1252: return QStringLiteral("Windows-1252");
    case IniEncoding::Utf8: return QStringLiteral("UTF-8");
    case IniEncoding::Utf16Le:
    case IniEncoding::Utf16Be: return QStringLiteral("Unicode (UTF-16)");
    }
    return {};
}

struct IniDocument {
    QString fileName;
    QByteArray original;
    IniEncoding encoding = IniEncoding::Windows1252;
    QByteArray mark;             // the byte order mark the file starts with
    QByteArray lineEnd;          // for new lines: the file's first line end
    QList<IniLine> lines;

    QString Decode(const QByteArray& bytes) const
    {
        switch (encoding) {
        case IniEncoding::Windows1252: return FromCp1252(bytes);
        case IniEncoding::Utf8: return QString::fromUtf8(bytes);
        case IniEncoding::Utf16Le: return IniFromUtf16(bytes, false);
        case IniEncoding::Utf16Be: return IniFromUtf16(bytes, true);
        }
        return {};
    }
    QByteArray Encode(const QString& text) const
    {
        switch (encoding) {
        case IniEncoding::Windows1252: return ToCp1252(text);
        case IniEncoding::Utf8: return text.toUtf8();
        case IniEncoding::Utf16Le: return IniToUtf16(text, false);
        case IniEncoding::Utf16Be: return IniToUtf16(text, true);
        }
        return {};
    }
};

struct IniSectionRange {
    qsizetype header; // index of the "[name]" line
    qsizetype end;    // index of the next section's header, or the line count
};

std::runtime_error IniUnreadable(const QString& fileName, const QString& reason)
{
    return std::runtime_error(
        QStringLiteral("Il file \"%1\" non si può leggere: %2").arg(QDir::toNativeSeparators(fileName), reason).toStdString());
}

// A file without a byte order mark: the Windows programs of the ERP read
// every such file as Windows-1252, and an editor of this system saves UTF-8.
// Windows-1252 text is valid UTF-8 only where each of its letters beyond
// ASCII is followed by signs alone ("È»" reads as the UTF-8 of "Ȼ"), so
// validity proves nothing. The file is taken as UTF-8 when it is valid UTF-8
// and one of its sequences could not be Windows-1252 text: a byte that code
// page leaves undefined, or a sequence starting with Â, Ã, Ä, Å or â as
// Windows-1252 reads it. Those are the UTF-8 of the letters and signs of
// Windows-1252 ("Ã©" for "é"; all but "ƒ", "ˆ" and "˜"), of the other
// European letters (ą, ł, ő) and of punctuation, currency and mathematical
// signs ("’", "€", "≥"), and no text of the Windows programs puts those
// letters before signs. Any other file is read as the Windows programs read
// it.
IniEncoding IniUnmarkedEncoding(const QByteArray& content)
{
    const auto evidence = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= 0xC2 && b <= 0xC5) || b == 0xE2 || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    };
    if (std::none_of(content.begin(), content.end(), evidence))
        return IniEncoding::Windows1252;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(content);
    return utf8.hasError() ? IniEncoding::Windows1252 : IniEncoding::Utf8;
}

bool IniIsAscii(const QByteArray& content)
{
    return std::all_of(content.begin(), content.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

// Where the line that starts at `start` ends: the index of its line feed in
// the file's encoding, -1 for a last line without one.
qsizetype IniFindLineFeed(const QByteArray& content, qsizetype start, const QByteArray& lineFeed)
{
    for (qsizetype at = start; at + lineFeed.size() <= content.size(); at += lineFeed.size()) {
        if (content.sliced(at, lineFeed.size()) == lineFeed)
            return at;
    }
    return -1;
}

// The file with its encoding: a byte order mark of UTF-8 or UTF-16 (little-
// or big-endian), as the Windows profile functions read it, or the text
// without one (IniUnmarkedEncoding). A file that is there but cannot be read,
// or not for sure, is refused, so that nothing is read from it as empty, nor
// written over it: NUL characters are no settings' text (UTF-16 without its
// mark read as 8-bit, UTF-32 read as UTF-16), nor is UTF-16 with half a
// character.
IniDocument IniLoad(const QString& fileName)
{
    IniDocument doc;
    doc.fileName = fileName;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        doc.original = file.readAll();
    else if (file.exists())
        throw IniUnreadable(fileName, file.errorString());
    for (const auto& [mark, encoding] : {std::pair(iniUtf8Bom, IniEncoding::Utf8), std::pair(iniUtf16LeBom, IniEncoding::Utf16Le),
             std::pair(iniUtf16BeBom, IniEncoding::Utf16Be)}) {
        if (doc.original.startsWith(mark)) {
            doc.mark = mark;
            doc.encoding = encoding;
            break;
        }
    }
    const QByteArray content = doc.original.mid(doc.mark.size());
    const bool utf16 = doc.encoding == IniEncoding::Utf16Le || doc.encoding == IniEncoding::Utf16Be;
    if (utf16 && content.size() % 2 != 0)
        throw IniUnreadable(fileName, QStringLiteral("è in Unicode (UTF-16) ma finisce a metà di un carattere, come un file troncato"));
    if (doc.mark.isEmpty())
        doc.encoding = IniUnmarkedEncoding(content);
    if (doc.Decode(content).contains(QChar(u'\0'))) {
        throw IniUnreadable(fileName, doc.mark.isEmpty()
                ? QStringLiteral("contiene byte nulli, come un file Unicode (UTF-16) senza il suo segno iniziale (BOM); "
                                 "salvarlo di nuovo come Unicode, UTF-8 o ANSI")
                : QStringLiteral("contiene caratteri nulli, che il testo di un file di impostazioni non ha"));
    }
    doc.lineEnd = doc.Encode(QStringLiteral("\r\n"));
    const QByteArray lineFeed = doc.Encode(QStringLiteral("\n"));
    const QByteArray carriageReturn = doc.Encode(QStringLiteral("\r"));
    bool lineEndKnown = false;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype newline = IniFindLineFeed(content, start, lineFeed);
        const qsizetype stop = newline < 0 ? content.size() : newline;
        QByteArray bytes = content.mid(start, stop - start);
        QByteArray end;
        if (newline >= 0) {
            end = lineFeed;
            if (bytes.endsWith(carriageReturn)) {
                bytes.chop(carriageReturn.size());
                end = carriageReturn + lineFeed;
            }
            if (!lineEndKnown)
                doc.lineEnd = end;
            lineEndKnown = true;
        }
        doc.lines.append(IniParseLine(doc, std::move(bytes), std::move(end)));
        start = stop + lineFeed.size();
    }
    return doc;
}

// The file written in place of another is a new file, its writer's: the
// old one's owner, group and mode go over to it, so that a file root writes
// for a user stays the user's to write. A writer that is not root keeps the
// group where it may (the one through which it could write the file), and
// the mode.
QString IniKeepOwner(const IniDocument& doc, int handle)
{
    struct stat old {};
    if (::stat(QFile::encodeName(doc.fileName).constData(), &old) != 0)
        return {};
    const bool owned = ::fchown(handle, old.st_uid, old.st_gid) == 0
        || (errno == EPERM && (::fchown(handle, uid_t(-1), old.st_gid) == 0 || errno == EPERM));
    // A change of owner drops the set-id bits: the mode goes on last.
    if (owned && ::fchmod(handle, old.st_mode & 07777) == 0)
        return {};
    return QStringLiteral("il nuovo file non ha potuto prendere il proprietario e i permessi di quello vecchio (%1)")
        .arg(SystemError(errno));
}

void IniSave(const IniDocument& doc)
{
    QByteArray text;
    for (const IniLine& line : doc.lines)
        text += line.bytes + line.end;
    if (doc.mark + text == doc.original)
        return;
    const QString fileName = QDir::toNativeSeparators(doc.fileName);
    // Without a mark the text itself tells its encoding: what is written must
    // still tell the same, or the file would be read in another one.
    if (doc.mark.isEmpty() && IniUnmarkedEncoding(text) != doc.encoding && !IniIsAscii(text)) {
        throw std::invalid_argument(QStringLiteral("Impossibile modificare il file \"%1\": è in %2, e dopo la modifica "
                                                   "si leggerebbe in %3. Nulla è stato scritto")
                                        .arg(fileName, IniEncodingName(doc.encoding), IniEncodingName(IniUnmarkedEncoding(text)))
                                        .toStdString());
    }
    // A temporary file renamed over the old one: a crash leaves the old file or
    // the new one, never a part of either.
    QSaveFile file(doc.fileName);
    const QByteArray content = doc.mark + text;
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    const QString owner = written ? IniKeepOwner(doc, file.handle()) : QString();
    if (!written || !owner.isEmpty() || !file.commit()) {
        throw std::runtime_error(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                                     .arg(fileName, owner.isEmpty() ? file.errorString() : owner)
                                     .toStdString());
    }
}

// What the module writes into a Windows-1252 file must be in that code page:
// a character it lacks would become "?", and the value another one.
void IniCheckEncoding(const IniDocument& doc, const QString& text)
{
    if (doc.encoding != IniEncoding::Windows1252)
        return;
    const QStringList missing = Cp1252Missing(text);
    if (missing.isEmpty())
        return;
    throw std::invalid_argument(QStringLiteral("Impossibile scrivere \"%1\" nel file \"%2\": il file è in Windows-1252, "
                                               "che non ha %3. Nulla è stato scritto")
                                    .arg(text, QDir::toNativeSeparators(doc.fileName), u'"' + missing.join(QStringLiteral("\", \"")) + u'"')
                                    .toStdString());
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

// A NUL ends the text for the Windows programs, and makes an 8-bit file one
// that is refused.
bool IniHasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(u'\0'));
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
            QStringLiteral("Il valore di \"%1\" nel file INI non può andare a capo né contenere caratteri nulli").arg(keyName).toStdString());
    }
}

// The key's line in the section set to the value: a key already there keeps
// its line, as it was typed when the value is the same.
void IniSetValue(IniDocument& doc, const QString& section, const QString& key, const QString& text)
{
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
        if (!doc.lines.isEmpty() && !doc.Decode(doc.lines.back().bytes).trimmed().isEmpty())
            IniInsertLine(doc, doc.lines.size(), QString());
        IniInsertLine(doc, doc.lines.size(), u'[' + section.trimmed() + u']');
        IniInsertLine(doc, doc.lines.size(), key.trimmed() + u'=' + text);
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
    WriteStrings(section, {{key, value}});
}

void IniFile::WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [key, value] : values)
        IniCheckWrite(section, key, value);
    IniDocument doc = IniLoad(fileName_);
    IniCheckEncoding(doc, section.trimmed());
    for (const auto& [key, value] : values) {
        IniCheckEncoding(doc, key.trimmed());
        IniCheckEncoding(doc, value.trimmed());
    }
    for (const auto& [key, value] : values)
        IniSetValue(doc, section, key, value.trimmed());
    IniSave(doc);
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
    IniSave(doc);
}

void IniFile::EraseSection(const QString& section)
{
    IniDocument doc = IniLoad(fileName_);
    while (const std::optional<IniSectionRange> range = IniFindSection(doc, section))
        doc.lines.remove(range->header, range->end - range->header);
    IniSave(doc);
}
