#pragma once

// The report projects the query print writes for the answer it prints
// ("Report/DEZTemp.lst" under the bin folder): the advanced list over the
// answer's own fields and the standard one-column list over the text pages.
// Text files in the report engine's project format, CR LF, Windows-1252.

#include <QColor>
#include <QFont>
#include <QString>
#include <vector>

#include "platform/db/Query.h"

// One field of the printed set as the print sees it.
struct CampoStampa {
    QString Nome;
    FieldType Tipo = FieldType::String;
    int Dimensione = 10;         // display width in characters
    bool Visibile = true;
    int TipoRaggruppamento = 0;  // display kind of the answer-column code
    bool Totalizzato = false;    // total printed (answer-column code)
    int Decimali = 2;            // of a decimal field
};

// What the advanced project is written from: the printed set (the answer or
// the record view), the answer grid's fields in the grid's order, and the
// print choices.
struct InsiemeStampa {
    std::vector<CampoStampa> Campi;
    std::vector<int> OrdineGriglia; // field numbers of the grid's visible columns, left to right
    bool VistaRecord = false;
    bool Orizzontale = false;
    bool NumeraPagine = true;
    bool MemoEstesi = false;
    QFont Font;
    QColor ColoreFont = Qt::black;
};

// The expression of a column of the advanced project for the line
// "DETTAGLI" or "TOTALI".
QString FormattazioneCampoReportLSTAvanzato(const CampoStampa& campo, const QString& sezione);

// The table font line of a project (" Font={...}") and the totals font text.
QString LineaFontTabella(const QFont& font, const QColor& colore);
QString TestoFontTotali(const QFont& font, const QColor& colore);

// A field's column width in thousandths of a millimetre (2 mm a character).
int LarghezzaColonnaLST(const CampoStampa& campo);
bool AllineatoADestraLST(FieldType tipo);

// Write the projects (the folder above the file is created when missing);
// std::runtime_error naming the file when it cannot be written. The advanced
// writer returns whether the project has a totals line with a total.
bool CreaFileLSTAvanzato(const QString& file, const InsiemeStampa& insieme);
void CreaFileLSTStandard(const QString& file, const QFont& font, const QColor& colore);

// The path of a report of the bin folder's "Report" folder, when `nome` is
// a plain file name; empty for a name that would lead out of that folder.
QString PercorsoReport(const QString& binDir, const QString& cartella, const QString& nome, const QString& estensione);
