#pragma once

// The electronic invoice's work on the company's documents: an issued sales
// invoice composed into its model, the monthly folders of the files and the
// check of an invoice's due dates, the sending through the ZoreZaru
// intermediary or the alternative programs, the previews, and a received
// invoice imported as a purchase invoice. It works through the documents
// data module it is given (its settings, hub, queries and totals), which
// knows nothing of it.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "documents/core/DataModuleDocF.h"

class TFTE_Documento;
struct ComposizioneFTE;

class TDocumentiFTE {
public:
    explicit TDocumentiFTE(TDataModuleDocF& documenti) : doc_(documenti), hub_(documenti.Hub()) { }

    // ---- through the ZoreZaru intermediary
    // Sends the file of the invoice folder (<base>/yyyy/mm). The results (the
    // booked name and the archive's file name, both without folder, and the
    // archive id) are set also when the sending fails, which raises the
    // sender's message.
    // A sending that reached the intermediary but could not be filed returns
    // true with the filing problem in avvisoArchiviazione: the invoice must
    // not be sent again.
    bool InviaFTEZoreZaru(const QString& cartellaFatture, const QString& nomeFile, QString& archiveId,
        QString& zipInviato, QString& nomeAssegnato, QString* avvisoArchiviazione = nullptr);
    // Shows the file of an issued invoice through the intermediary's viewer;
    // raises when the invoice or its file is missing.
    bool MostraAnteprimaDocumentoEmesso(const QString& id);

    // ---- composition of an issued sales invoice
    // The invoice (FATTURE.ID as text) as an electronic-invoice model; with a
    // print session's code its rows come from that session. Writes nothing;
    // database errors reach the caller.
    std::unique_ptr<TFTE_Documento> ComponiFatturaElettronica(const QString& id, const QString& codiceSessione);
    // Cuts the text into lines of at most larghezza characters, at blanks
    // and line breaks; empty lines are kept.
    static void DividiTesto(const QString& testo, int larghezza, QStringList& lista);
    // The linked foreign invoice named in the invoice's text rows as
    // "FT.NR. <number> DEL <date>"; false with the reason in errore.
    bool RiconosciDatiFTEsteraColl(int id, QDate& data, QString& numero, QString& errore);

    // ---- received invoices, invoice folders and due-date checks
    // The supplier's invoice of the model becomes a purchase invoice of the
    // line FTE_LineaImport with its rows, totals and due dates; the new
    // FATTURECAR ID, or -1 when nothing was imported. Commits (retaining)
    // the main transaction on success and rolls it back (retaining) on
    // failure, with whatever else was pending there; database failures are
    // raised (EAvviso) with the message for the user.
    int ImportFTE(const TFTE_Documento& documento, const QString& fornitore, const QString& tipoDocumento);
    // <base>/yyyy/mm, created when missing, with its work and sent folders
    // (".tmp", ".inv") when the user exchanges invoices.
    void ComponiPercorsoFTE(const QString& base, QString& cartella, const QDate& data);
    // Send a file through the alternative sending programs; their failures
    // are raised with the message of their exit code.
    bool InviaFTEGIPO(const QString& file);
    bool InviaFTESIAP(const QString& file);
    // Shows the file a purchase invoice was acquired from; raises when the
    // invoice, its log row or its file is missing.
    bool MostraAnteprimaDocumentoRicevuto(const QString& id);
    // True when the sales invoice's due dates add up to its total (or the
    // check is off, FTE_ValidaTotScad).
    bool ValidaTotScadenzeFTE(const QString& id);
    // Replaces the database due dates of a sales invoice with those of the
    // legacy accounting's desktop table, when it holds any. Raises.
    bool RibaltaScadenzePXsuFB(const QString& id);

private:
    // The supplier due dates of an import in the legacy accounting, written
    // to the desktop table only after the database commit.
    struct ScadenzeDaArchiviare {
        QString tabella;
        QList<QMap<QString, QVariant>> righe;
    };
    void ScriviRigheFTE(const TFTE_Documento& documento, const QString& id, const QString& articoloCassa,
        const QString& descrizioneCassa);
    bool CreaScadenzeFornitore(const TFTE_Documento& documento, const QString& id, const QString& linea,
        const QString& fornitore, const QString& pagamento, int tipoScadenze, bool contabilitaInDatabase,
        ScadenzeDaArchiviare& desktop);
    bool PreparaScadenzeDesktop(const TFTE_Documento& documento, const QString& fornitore, const QString& pagamento,
        int tipoScadenze, ScadenzeDaArchiviare& desktop);
    void ArchiviaScadenzeDesktop(ScadenzeDaArchiviare& desktop);
    bool InviaFTEProgramma(const QString& cartella, const QString& programma, const QString& file);
    bool MostraAnteprimaFTE(const QString& file);
    void ComponiRigheFTE(const ComposizioneFTE& c, TFTE_Documento& documento, Query& query);

    TDataModuleDocF& doc_;
    std::shared_ptr<TTabXForm> hub_;
};
