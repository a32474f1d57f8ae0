#pragma once

// Conversion of a CSV file into a spreadsheet through the sibling library
// Vidazi. The column list ("0;2;5;") names the columns written as numbers.

#include <QString>

// 0 converted, 1 library missing, 2 function missing, 3 conversion failed.
int ConvertiCSVInXLSCodice(const QString& fileCSV, const QString& fileXLS, const QString& separatore,
    const QString& colonne);
// True when converted; otherwise false with the reason for the user.
bool ConvertiCSVInXLSMessaggio(const QString& fileCSV, const QString& fileXLS, const QString& separatore,
    const QString& colonne, QString& messaggio);
// The same with the ";" separator.
bool ConvertiCSVInXLS(const QString& fileCSV, const QString& fileXLS, const QString& colonne, QString& messaggio);
