#pragma once

// Workbooks converted from a text file by programs outside the module: the
// character-set converter with the spreadsheet library Vidazi (kinds "Excel
// L"), and the office suite run without a window (kinds "LibreOffice").
// The programs are started with an argument vector, never through a shell,
// so no file name can run anything.

#include <QChar>
#include <QString>

// The name with its extension (from the last "." of the file name on)
// replaced; the extension includes its dot.
QString CambiaEstensione(const QString& nome, const QString& estensione);

// Spreadsheet column letters of a column counted from 1 ("A", "Z", "AA");
// empty for 0.
QString LetteraColonna(int numero);

// The office suite's program folder, ending with "/"; empty when the suite
// is not installed.
QString CartellaLibreOffice();

// Re-encodes the text file written by the export (Windows-1252) into UTF-8
// at `destinazione`, replacing what was there. Throws with the converter's
// own output when it fails.
void ConvertiTestoInUtf8(const QString& sorgente, const QString& destinazione);

// Kinds "ExcelL" (numeric columns declared, e.g. "0;3;") and "ExcelLTesto"
// (every column text, `colonneNumeriche` unused): B.csv, written by the
// export, becomes B.xls through B + "utf8.csv"; both text files are deleted
// afterwards. `percorso` is the path chosen in the dialog. False, after the
// warning, when the library or its function is missing (the export stops);
// true otherwise, also after a failed conversion, which is reported.
bool ConvertiTestoInFoglio(const QString& percorso, bool numerico, const QString& colonneNumeriche, int risultato,
    QString& foglio);

// A CSV file converted to a workbook by the office suite. Every check and
// failure throws std::runtime_error with the text for the user: a file the
// suite could not convert carries what it wrote on its error output; a suite
// that ended abnormally at every try says so, with its status and output.
class TSofficeConvertTo {
public:
    TSofficeConvertTo();

    QString DirectoryBin;
    int FormatoOutput = 0; // 0 XLS, 1 XLSX
    QChar Separatore = u';';
    QChar TextDelimiter = u'"';
    int PrimaRiga = 1;
    bool QuotedAsText = true;
    QString FileInput;
    QString FileOutput;
    int CharacterSet = 76; // UTF-8
    // Language of the numbers in the CSV: the module writes a decimal
    // comma, which the suite reads as a number only in such a language.
    int Lingua = 1040; // Italian
    // The suite may take a while to start the first time; a run that takes
    // longer than this is stopped and reported.
    int TempoMassimoMs = 180 * 1000;

    void Converti();
    void Verifica();
    void EseguiConversione();
    // The arguments of the suite's command line.
    QStringList Argomenti(const QString& profilo, const QString& cartellaUscita) const;
};
