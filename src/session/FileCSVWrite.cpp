/*
 * Builds one CSV row at a time in Values and sends it whole to a QFile. A caller opens the stream
 * first, fills cells by column with SetValue, and calls WriteRow, which refuses to run without a
 * stream. Since WriteRow leaves Values alone, ClearRow has to come before the next row, or cells
 * not set again repeat their old text.
 */
#include "session/FileCSVWrite.h"

#include <stdexcept>

#include "platform/format/Cp1252.h"

namespace {

[[noreturn]] void FileCSVRaise(const QFile& file)
{
    throw std::runtime_error(
        QStringLiteral("Errore sul file \"%1\": %2").arg(file.fileName(), file.errorString()).toStdString());
}

} // namespace

void TFileCSVWrite::Open(bool rewrite)
{
    CloseFile();
    auto stream = std::make_unique<QFile>(FileName);
    const bool append = !rewrite && stream->exists();
    // WriteOnly alone would truncate an existing file in Qt; ReadWrite keeps its bytes but starts
    // at offset 0, hence the seek to the end below.
    const QIODevice::OpenMode mode = append ? QIODevice::ReadWrite : QIODevice::WriteOnly | QIODevice::Truncate;
    // Unbuffered, so that a full disk fails the row that did not fit.
    if (!stream->open(mode | QIODevice::Unbuffered))
        FileCSVRaise(*stream);
    if (append && !stream->seek(stream->size()))
        FileCSVRaise(*stream);
    stream_ = std::move(stream);
    RowCount = 0;
}

void TFileCSVWrite::SetValue(int column, const QString& text)
{
    if (column < 0)
        throw std::out_of_range("TFileCSVWrite::SetValue: negative column");
    QString value = text;
    if (!Quota) {
        value.replace(Separator, SeparatorReplacement);
        // The pair goes first, so that "a\r\nb" gets one replacement ("a b" by default) and not
        // two.
        value.replace(QStringLiteral("\r\n"), NewLineReplacement);
        value.replace(QLatin1Char('\n'), NewLineReplacement);
        value.replace(QLatin1Char('\r'), NewLineReplacement);
    } else if (value.contains(Separator) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\r'))
        || value.contains(QLatin1Char('\n'))) {
        // With Quota on, 5" pipe becomes "5"" pipe", quotes included.
        value = QLatin1Char('"') + value.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    }
    // Column 2 on an empty row grows it to three cells, so the index below exists.
    while (Values.size() <= column)
        Values << QString();
    Values[column] = value;
}

void TFileCSVWrite::WriteRow()
{
    if (!stream_)
        throw std::runtime_error(QStringLiteral("File \"%1\" non aperto").arg(FileName).toStdString());
    const QString text = Values.join(Separator) + QStringLiteral("\r\n");
    const QByteArray row = Utf8 ? text.toUtf8() : ToCp1252(text);
    // A short write counts as a failure too, and the row is then not counted.
    if (stream_->write(row) != row.size())
        FileCSVRaise(*stream_);
    ++RowCount;
}
