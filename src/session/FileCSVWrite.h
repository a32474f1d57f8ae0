#pragma once

#include "session/FileCSV.h"

// Writes rows of cells: a separator or a line break inside a value is
// replaced, so each row stays one line with a fixed number of cells. Stream
// errors (file locked, disk full) raise std::runtime_error.
class TFileCSVWrite : public TFileCSV {
public:
    TFileCSVWrite() = default;

    // Rewrite, or a missing file: an empty file; otherwise appends after the
    // file's last byte. RowCount starts again from 0.
    void Open(bool rewrite);
    // Puts the cleaned text at the column (from 0), adding empty cells up to it.
    void SetValue(int column, const QString& text);
    void ClearRow() { Values.clear(); }
    // Writes the row followed by CR LF; the row stays as it is.
    void WriteRow();

    int RowCount = 0;
    QString SeparatorReplacement = QStringLiteral(",");
    QString NewLineReplacement = QStringLiteral(" ");
    // True: a value holding the separator, a double quote or a line break
    // is kept whole inside double quotes (quotes doubled) instead of being
    // cleaned, as spreadsheet programs read it.
    bool Quota = false;
    // Rows in UTF-8 instead of Windows-1252.
    bool Utf8 = false;
};
