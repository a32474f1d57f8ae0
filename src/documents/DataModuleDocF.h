#pragma once

// The documents data module: numbers and inserts document headers, computes
// row amounts and the totals and VAT of invoices and daily takings, and
// answers the small look-ups the document forms and the web import need. It
// creates and owns its warehouse data module.
//
// Writes go through the hub's main transaction IBTransaction1 and end with a
// CommitRetaining, which also makes permanent whatever else is pending there.
// Numbering reads run in the private Transazione2, a read-committed one, so
// that each read sees the rows committed when it runs and nothing else.

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/AudioPlayer.h"
#include "session/TabXForm.h"

class QWidget;
class TDataModuleMagF;
class TFTE_Documento;
struct NumerazioneDoc; // how one document table is numbered
struct TestataDoc;     // the columns of one document table's new header

class TDataModuleDocF {
public:
    // The hub's company database must be connected (Transazione2 starts here).
    explicit TDataModuleDocF(std::shared_ptr<TTabXForm> hub);
    ~TDataModuleDocF();
    TDataModuleDocF(const TDataModuleDocF&) = delete;
    TDataModuleDocF& operator=(const TDataModuleDocF&) = delete;

    Transaction Transazione2; // read-only, read committed: numbering reads
    Query QueryAux1;          // IBDatabase1 on IBTransaction1
    Query QueryAux2;          // IBDatabase1 on IBTransaction1
    Query QueryAux3;          // IBDatabase1 on Transazione2
    AudioPlayer StockAudioPlayer;

    TDataModuleMagF& Mag() const { return *mag_; }
    std::shared_ptr<TTabXForm> Hub() const { return hub_; }

    int CodiceProgetto = 0;
    // Situation numbers of the portal-order form and the ORDER portal-order form.
    int SituazioneOrdiniPortale = 0;
    int SituazioneOrdiniPortaleOrder = 0;

    // The user's last-used line of each document kind and its default type.
    QString LineaDDT, TipoDocDDT;
    QString LineaDDTCar, TipoDocDDTCar;
    QString LineaFT, TipoDocFT;
    QString LineaFTCar, TipoDocFTCar;
    QString LineaORDF, TipoDocORDF;
    QString LineaORDC, TipoDocORDC;
    QString LineaCorrisp, TipoDocCorrisp;

    QString ModelloPersonalizzazioni;
    bool AbilitaSegnEcc = false;
    bool AbilitaTagSpecialiDistinte = false;
    QString DescrStdArticoliComposti;
    QString CodCompNulloInDistinta;
    QString EstCompNulloInDistinta;

    // ---- settings (TABX) and entry helpers
    QString ValoreTabX(const QString& nome, bool perUtente);
    bool SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente);
    // From now until the main transaction ends (one imported order), each
    // setting read through ValoreTabX and each customer's zone is read once.
    void LeggiUnaVoltaPerOrdine();
    QString ValoreMTabX(const QString& nome, bool perUtente);
    bool SettaValoreMTabX(const QString& nome, const QString& valore, bool perUtente);
    // Appends the Enter-key sequence of the line type to the lists (not cleared).
    void CaricaListeFocus(const QString& tipoLinea, QStringList& origine, QStringList& destinazione,
        QStringList& decodificaArticolo, QStringList& nuovoRecord, QStringList* eccezioni = nullptr);
    // Moves the focus along the Enter-key sequence over the form's data-aware
    // edits: to the first one in Tab order, or to the edit bound to the
    // destination of the field that the named edit shows.
    bool ImpostaFocus(QWidget& form, const QString& nomeEdit, bool primoCampo, const QStringList& origine,
        const QStringList& destinazione);
    QString TipoDocDefaultLinea(const QString& linea);

    // ---- numbering: the next number of the line in the period of the date
    QString NumeroDocumentoDDT(const QString& linea, const QDate& dataDocumento);
    QString NumeroDocumentoLisPrel(const QString& linea, const QDate& dataDocumento);
    QString NumeroDocumentoDDTCar(const QString& linea, const QDate& dataDocumento);
    QString NumeroDocumentoFatture(const QString& linea, const QDate& dataDocumento);
    QString NumeroDocumentoFattureCar(const QString& linea, const QDate& dataDocumento);
    QString NumeroDocumentoOrdF(const QString& linea, const QDate& dataDocumento);
    QString NumeroDocumentoOrdC(const QString& linea, const QDate& dataDocumento);
    QString NumeroDocumentoCorrisp(const QString& linea, const QDate& dataDocumento);

    // Holds the numbering of the line in the document table from before its
    // top number is read until the transaction that writes the header ends
    // (commit or rollback, retaining or not), so that every other writer of
    // the line that holds it the same way - in this session or another - finds
    // the header committed (and counts it) or waits. Every insert operation
    // that numbers a header calls it first. It waits a while for a session
    // holding the line; DbError when the line stays busy.
    void BloccaNumerazione(Transaction& scrittura, const QString& tabella, const QString& linea);

    // ---- customer orders and daily takings
    // confermaSubito false leaves the new header pending on the main
    // transaction, for a caller that commits it together with its rows.
    bool InserisciOrdC(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
        bool confermaSubito = true);
    // Leaves the commit to the caller; errors reach the caller.
    void InsertOrdC(Transaction& transazione, const QString& linea, const QDate& dataDocumento,
        const QString& tipoDocumento, int& nuovoID);
    bool InserisciCorrisp(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
        bool confermaSubito = true);

    // ---- delivery notes, invoices and supplier orders: each header is
    // committed at once (CommitRetaining of the main transaction); failures
    // show the error box and give false, numbering errors reach the caller.
    bool InserisciDDT(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);
    bool InserisciDDTNum(QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento, const QString& linea,
        const QString& tipoDocumento);
    bool InserisciDDTCar(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);
    bool InserisciDDTCarNum(QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento, const QString& linea,
        const QString& tipoDocumento);
    // The header is committed before its transport columns are cleared: a
    // failing update leaves the header and gives false.
    bool InserisciDDTDatiTrasporto(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);
    bool InserisciDDTListaPrel(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);
    bool InserisciDDTCarDatiTrasporto(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);
    bool InserisciFattura(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);
    bool InserisciFatturaCar(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);
    bool InserisciFatturaCarNum(QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento, const QString& linea,
        const QString& tipoDocumento);
    bool InserisciOrdF(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento);

    // ---- row amounts: price × quantity less three cascaded discounts (percent)
    long double ImportoRigaDDT(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3);
    long double ImportoRigaDDTCar(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3);
    long double ImportoRigaFatture(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3);
    long double ImportoRigaFattureCar(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3);
    long double ImportoRigaOrdF(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3);
    long double ImportoRigaOrdC(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3);
    long double ImportoRigaCorrisp(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3);

    // ---- totals and VAT; without a transaction the hub's IBTransaction1
    bool CalcolaImportiTotaliFattura(const QString& id, bool commit);
    bool CalcolaImportiTotaliFatturaCar(const QString& id, bool commit);
    bool CalcolaTotIvatoCorrisp(const QString& id, bool commit);
    bool CalcolaImportiTotaliFatturaInTransazione(const QString& id, bool commit, Transaction* transazione = nullptr);
    bool CalcolaImportiTotaliFatturaCarInTransazione(const QString& id, bool commit, Transaction* transazione = nullptr);
    bool CalcolaTotIvatoCorrispInTransazione(const QString& id, bool commit, Transaction* transazione = nullptr);

    // ---- look-ups and wordings
    bool ProceduraEsternaPersonalizzata(const QString& contesto, const QString& qualificatore,
        QString& libreria, QString& funzione, QString& etichetta);
    QString ComponiDicituraLettEs(const QString& cliente, const QString& protocolloAgenzia, const QString& dataProtocolloAgenzia);
    QString MagazzinoLinea(const QString& linea, const QString& tabella, const QString& id);
    QString MagazzinoLineaLabel(const QString& linea, const QString& tabella, const QString& id);
    QString AperturaMagazzino(const QString& magazzino);
    QString RicavaAgenteZona(const QString& articolo, const QString& estensione, const QString& cliente);
    double CalcolaSpeseBancarie(const QString& pagamento);
    double DecodificaScontoPagamento(const QString& pagamento);
    double DecodificaScontoCliente(const QString& cliente, bool escludi);
    double CalcolaScontoPagamentoCliente(const QString& pagamento, const QString& cliente, bool escludi);
    double PercProvvigioneBaseAgente(const QString& agente);

    // ---- electronic invoices through the ZoreZaru intermediary
    // Sends the file of the invoice folder (<base>/yyyy/mm). The results are
    // set also when the sending fails, which raises the sender's message.
    // A sending that reached the intermediary but could not be filed returns
    // true with the filing problem in avvisoArchiviazione: the invoice must
    // not be sent again.
    bool InviaFTEZoreZaru(const QString& cartellaFatture, const QString& nomeFile, QString& archiveId,
        QString& zipInviato, QString& nomeAssegnato, QString* avvisoArchiviazione = nullptr);
    // Shows the file of an issued invoice through the intermediary's viewer;
    // raises when the invoice or its file is missing.
    bool MostraAnteprimaDocumentoEmesso(const QString& id);

    // ---- received electronic invoices, invoice folders and due-date checks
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

    // ---- virtual serials and the amounts to pay of orders
    // A new serial for an article that arrives without one; empty when the
    // article is unknown. Creating the missing generator commits (retaining)
    // everything pending on the main transaction.
    QString GeneraSerialeVirtuale(const QString& codice, const QString& estensione, const QString& linea);
    double CalcolaTotaleDaPagareOrdC(const QString& id);
    double CalcolaTotaleDaPagareOrdF(const QString& id);

    // ---- delivery-note access flags and retroactive goods-in changes, each
    // on a transaction of its own. A flag is a column of ACCESSIDDT; -1 when
    // the DDT has no row, the flag is NULL or there is no such column.
    int GetCampoAccessiDDT(int idDDT, const QString& campo);
    bool SetCampoAccessiDDT(int idDDT, const QString& campo, int valore);
    bool VerificaSegnalazioniDDT(int idDDT);
    // Kind 0 tags the row's notes as a light change, 1 as a critical one.
    // The row and its movement change together or not at all; failures are
    // raised (DbError) with the message for the user.
    bool ModificaCaricoRetroattiva(const QString& idDDT, const QString& riga, const QString& codice,
        const QString& estensione, double quantita, double prezzo, int tipoModifica);

    // ---- row groups of a delivery note: each group gets exactly one head,
    // a row with a description. Commits (retaining) the main transaction.
    bool VerificaGruppiDDT(const QString& id);

    // ---- deletion log, vehicle owner and dummy documents
    // Pending on the main transaction: the caller commits it with the deletion.
    bool AggiornaLogCancDoc(const QString& id, const QString& tabella);
    void DecodificaClienteVeicolo(const QString& veicolo, QString& cliente);
    bool CreaDocFittizioDaDDT(const QString& tipoDocumento, const QString& cliFor, const QString& idOrigine,
        QString& nuovoID, bool daCarico);

    // ---- packing list: the packages of a document and their articles, each
    // operation on a transaction of its own. A package's progressive within
    // its document is taken under the document's lock, so two sessions never
    // share one.
    bool AggiungiEtichettaPkList2(const QString& idDoc, const QString& linea, const QString& dataDoc, const QString& numeroDoc,
        const QString& seriale2Cartone, const QString& tipoCartone, int totColli, int copieEtichetta, QString& nuovoID);
    bool AggiungiEtichettaPkList(const QString& idDoc, const QString& linea, const QString& dataDoc, const QString& numeroDoc,
        int totColli, int copieEtichetta, QString& nuovoID);
    // The package and its articles go together or not at all.
    bool EliminaEtichettaPkList(const QString& id);
    QString FormattaCodiceCollo(const QString& id);
    bool AnnullaTotColliDocPkListColli(const QString& idDoc, const QString& linea);
    int TotPkListColli(const QString& idDoc, const QString& linea);
    int TotColliPkListArticoli(const QString& idDoc, const QString& linea);
    bool EliminaEtichetteLiberePkList(const QString& idDoc, const QString& linea, int quante);
    QString OttieniCodicePkListColli(const QString& idDoc, const QString& linea, int progressivo);
    int VerificaColloPkListArticoli(const QString& id);
    QString CaricaInfoPackingList(const QString& idDoc, const QString& linea, const QString& articolo, const QString& estensione);

private:
    bool InserisciTestata(const TestataDoc& kind, const QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento,
        const QString& linea, const QString& tipoDocumento);
    bool AzzeraDatiTrasporto(const QString& tabella, const QString& id, const QString& numeroListaPrel);
    QString NumeroDocumento(const NumerazioneDoc& kind, const QString& linea, const QDate& dataDocumento);
    bool TopNumero(const NumerazioneDoc& kind, const QString& linea, const QDate& dataDocumento, bool perDataPiuRecente, QString& top);
    long double ImportoRiga(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3) const;
    bool CalcolaTotaliFattura(bool acquisto, const QString& id, bool commit, Transaction* transazione);
    bool ScriviTotali(Query& update, bool commit, Transaction& transazione, const QString& messaggio);
    // The warehouse linked to the document's line: the linked code, or the
    // current warehouse when the line links none; empty without a line.
    bool LeggiMagazzinoLinea(const QString& linea, const QString& tabella, const QString& id, QString& magazzino, bool& collegato);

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

    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<TDataModuleMagF> mag_;
    // The numbering locks held, shared with the callbacks that release them
    // when the writing transaction ends.
    struct BlocchiNumerazione;
    std::shared_ptr<BlocchiNumerazione> blocchi_;
    // What LeggiUnaVoltaPerOrdine keeps, shared with the callback that drops
    // it when the transaction ends.
    struct LettureOrdine {
        bool attive = false;
        QHash<QString, QString> impostazioni; // by "U"/"G" and name
        QHash<QString, QString> zone;         // by customer

        void Chiudi()
        {
            attive = false;
            impostazioni.clear();
            zone.clear();
        }
    };
    std::shared_ptr<LettureOrdine> letture_;
    QString ZonaCliente(const QString& cliente);
};
