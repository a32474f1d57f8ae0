#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

// A CSV file of ";"-separated rows with no quoting; the writer derives from
// it. Rows are written in Windows-1252, as the spreadsheet programs that
// read the exports expect.
class TFileCSV {
public:
    TFileCSV() = default;
    virtual ~TFileCSV();
    TFileCSV(const TFileCSV&) = delete;
    TFileCSV& operator=(const TFileCSV&) = delete;

    // Closes and frees the stream when open.
    virtual void CloseFile();

    QString FileName;
    QChar Separator = QLatin1Char(';');
    QStringList Values; // cells of the current row

protected:
    std::unique_ptr<QFile> stream_;
};
