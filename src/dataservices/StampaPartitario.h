#pragma once

// Prints a computed ledger through the in-process report driver on the
// project "Report/StPartitario.LST" of the program folder, and writes it
// as a ";"-separated text file.

#include <functional>
#include <memory>

#include "dataservices/DataModuleContabF.h"
#include "framework/RaduveZIZ2.h"

class QWidget;

class TStampaPartitario {
public:
    // Reads "BinDir" and "TabTempDir" of the session; the module must
    // outlive the object.
    TStampaPartitario(QWidget* owner, TDataModuleContabF& modulo,
        TStDEZStampa2::CreaMotore crea = report::CreatePdfReportEngine);

    // The filled report job; the caller owns it.
    std::unique_ptr<TStDEZStampa2> PreparaStampa(const TPartitario& partitario);
    bool Anteprima(const TPartitario& partitario);
    bool Stampa(const TPartitario& partitario);
    bool ModificaReport(const TPartitario& partitario);
    // One header line and one line per row, CR LF after each. False when
    // the file cannot be created; a failed write afterwards throws.
    bool EsportaCSV(const TPartitario& partitario, const QString& percorso);

    uint8_t TipoReport = 0; // 0, 1 with the dates in the title, 2 without
    uint8_t TipoNumero = 0;
    bool SaldoProgressivo = false;
    QDate DataInizio;
    QDate DataFine;
    QString BinDir;
    QString TabTempDir;
    // Set: the rows are those of that ledger in the work table, read in
    // order as they are printed or written, and the record's Righe are not
    // looked at.
    QString CodiceSessione;

private:
    void PerOgniRiga(const TPartitario& partitario, const std::function<void(const TPartitario_Riga&)>& fai);

    QWidget* owner_;
    TDataModuleContabF& modulo_;
    TStDEZStampa2::CreaMotore crea_;
};
