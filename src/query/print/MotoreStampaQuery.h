#pragma once

// The runs of the query print: the project the print wrote (or a named one
// of the bin folder's "Report" folder) read back and printed through the
// module's report renderer. The advanced run lays the answer's own fields
// out as the project's table, with the heading, the notes, a totals line
// and page numbers; the standard run prints the text pages of TESTATT and
// RIGHET, one printed page per stored page. Option 512 shows the preview;
// any other prints on the default printer.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "query/print/ProgettoStampa.h"

class DataSet;
class DesktopTable;
class QWidget;

namespace report {
class PageSpool;
}

constexpr int OpzioneAnteprimaStampa = 512;

// What the advanced run prints: the printed set and its fields, and the
// heading and notes.
struct DatiStampaAvanzata {
    DataSet* Dati = nullptr;
    std::vector<CampoStampa> Campi; // one per field of the set, in order
    QString Titolo, Note;
    bool VistaRecord = false;
};

// How far a layout has gone: the step's caption and its percentage.
using AvanzamentoStampa = std::function<void(const QString& testo, int percento)>;

// Lay the print out into pages (a spool in `cartella`); std::runtime_error
// when the project is missing or cannot be read as a list of this print.
// The advanced run tells its progress as "Preparazione alla stampa in
// corso...", the standard one as "Stampa in corso...".
std::unique_ptr<report::PageSpool> ImpaginaReportLstAvanzato(const QString& progetto, const DatiStampaAvanzata& dati,
    const QString& cartella = {}, const AvanzamentoStampa& avanzamento = {});
std::unique_ptr<report::PageSpool> ImpaginaReportLSTStandard(const QString& progetto, DesktopTable& testatt,
    DesktopTable& righet, const QString& cartella = {}, const AvanzamentoStampa& avanzamento = {});

// The runs: a missing or unusable project gives its message and prints
// nothing; false then. While the pages are laid out a box titled "Stampa in
// corso..." shows the progress. The advanced run's totals are summed over the set
// as it prints.
bool StampaReportLstAvanzato(int opzioni, const QString& progetto, const DatiStampaAvanzata& dati, QWidget* finestra);
bool StampaReportLSTStandard(int opzioni, const QString& progetto, DesktopTable& testatt, DesktopTable& righet,
    QWidget* finestra);

// The fast kind: the text pages in a preview window titled "STAMPA QUERY",
// under the name of a template of the bin folder's "report" folder. A
// missing template gives the message of an engine that cannot start and
// prints nothing.
bool StampaTestoVeloce(const QString& modello, DesktopTable& testatt, DesktopTable& righet, QWidget* finestra);

// The value a project expression of the advanced list gives: a field's
// name, "Totale." and a field's name, a text between double quotes, or
// Fstr$(value,"mask",1). `valore` gives the value of a name.
QString ValutaEspressioneLST(const QString& espressione, const std::function<QVariant(const QString&)>& valore);
