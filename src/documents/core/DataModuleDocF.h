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
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/AudioPlayer.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"

class EditableDataSet;
class QLineEdit;
class QWidget;
class TDataModuleMagF;
struct TArticolo;
class TVaziviVivPrintConf;
class TCollSeriali;
struct NumerazioneDoc; // how one document table is numbered
struct TestataDoc;     // the columns of one document table's new header

// One classification level of a structured serial; empty: code 0, empty texts.
struct TClassifRecord {
    int Codice = 0;
    QString Descrizione;
    QString Descrizione1;
    QString Descrizione2;
};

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
    // setting read through ValoreTabX and each customer's zone is read once;
    // within a series (SerieNumerazioni, one import run) until the series
    // ends, as a run is a batch that takes the settings it started with.
    void LeggiUnaVoltaPerOrdine();
    // A customer the order has just written without a zone: while the
    // reads above are on, its zone is known and not read back.
    void ClienteSenzaZona(const QString& cliente);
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
    // The indexes through which a document table's top number is one entry:
    // the numbering's order of a line and year, and the line's latest date
    // (of the purchase invoices, also their protocol's order and the latest
    // reception, which the registration proposes).
    static QList<OggettoSchema> IndiciNumerazione(const QString& tabella);

    // Holds the numbering of the line in the document table from before its
    // top number is read until the transaction that writes the header ends
    // (commit or rollback, retaining or not), so that every other writer of
    // the line that holds it the same way - in this session or another - finds
    // the header committed (and counts it) or waits. Every insert operation
    // that numbers a header calls it first. It waits a while for a session
    // holding the line; DbError when the line stays busy.
    void BloccaNumerazione(Transaction& scrittura, const QString& tabella, const QString& linea);
    // For a run writing many documents one after another: while the returned
    // guard lives, the numbering locks live in one transaction and each
    // release undoes its lock to a savepoint instead of ending a transaction
    // (two forced page writes fewer per document), and header ids come from
    // blocks of their generator, and each line's numbering settings are read
    // once. The transaction ends with the guard, so it never outlives the run.
    class SerieNumerazioni {
    public:
        explicit SerieNumerazioni(TDataModuleDocF& documenti);
        ~SerieNumerazioni();
        SerieNumerazioni(const SerieNumerazioni&) = delete;
        SerieNumerazioni& operator=(const SerieNumerazioni&) = delete;

    private:
        TDataModuleDocF& documenti_;
    };

    // ---- customer orders and daily takings
    // A header written whole: the columns beyond those the insert numbers
    // and dates, and the id reserved for it (NuovoIdOrdC, NuovoIdCorrisp)
    // by a writer that writes its rows first. A header inserted nearly
    // empty and then completed by updates costs the engine a page write
    // more per document.
    struct TestataCompleta {
        QString id; // empty: a new one
        QList<QPair<QString, QVariant>> valori; // by column name
        // Called with the insert bound, before it runs: a writer of outside
        // values fits them to their columns there.
        std::function<void(Query&)> adatta;
    };
    QString NuovoIdOrdC() { return NuovoIdTestata("IDORDCCOUNTER"); }
    QString NuovoIdCorrisp() { return NuovoIdTestata("IDCORRISPCOUNTER"); }
    // A log row's id (LOGERRORI) from the same kind of block: a row written
    // with an order then costs its commit no write of the generators' page.
    QString NuovoIdLogErrori() { return NuovoIdTestata("IDLOGERRORI"); }
    // confermaSubito false leaves the new header pending on the main
    // transaction, for a caller that commits it together with its rows.
    bool InserisciOrdC(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
        bool confermaSubito = true, const TestataCompleta& completa = {});
    // Leaves the commit to the caller; errors reach the caller.
    void InsertOrdC(Transaction& transazione, const QString& linea, const QDate& dataDocumento,
        const QString& tipoDocumento, int& nuovoID, const TestataCompleta& completa = {});
    bool InserisciCorrisp(QString& nuovoID, const QString& linea, const QDate& dataDocumento, const QString& tipoDocumento,
        bool confermaSubito = true, const TestataCompleta& completa = {});
    // Why the last of the two above gave false, which their error box does
    // not say: for a caller that logs the failure.
    QString MotivoInserimentoFallito() const { return motivoInserimento_; }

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

    // ---- an article on a document row being entered
    // The article of the code and extension (empty: none) with the stock of
    // the current warehouse; false when missing, with "Articolo inesistente"
    // in messaggio when TABX ControlloTestoDoc1 asks for it.
    bool DecodificaArticolo(TArticolo& articolo, QString& messaggio);
    // Fills the current row of righe from the article: description, unit,
    // price and discounts (kind "F": the purchase price; otherwise the
    // customer's price), VAT code, commission and agent (kind "C"), amount.
    // The row stays in edit or insert mode. True without doing anything when
    // the code is empty or the code edit is read-only; false only when the
    // article is missing (then, with the warning shown, the row's code and
    // extension are emptied for the user to type again).
    bool AgganciaArticolo(const QString& codice, const QString& estensione, const QString& tipoDoc,
        const QString& cliente, const QString& dataDoc, bool carico, EditableDataSet& righe, const QLineEdit& editCodice,
        const QString& codIva, const QString& agente);
    // IMPORTO of the current row from its price, quantity and discounts.
    void CalcolaImportoRiga(bool carico, EditableDataSet& righe);

    // ---- structured serials of the "ZODO2012" customisation: the serial's
    // characters name the article's five classification levels and its
    // extension, at the positions of TABX CompSeriali. The generic
    // operations warn and give back their first argument (the reading
    // false) under any other customisation model.
    QString DecodificaCodiceArticolo(const QString& seriale);
    QString DecodificaCodiceArticolo2(const QString& seriale);
    QString DecodificaDescrizione(const QString& seriale);
    QString DecodificaClassificazione1(const QString& seriale);
    QString DecodificaClassificazione2(const QString& seriale);
    QString DecodificaClassificazione3(const QString& seriale, const QString& classificazione2);
    QString DecodificaClassificazione4(const QString& seriale, const QString& classificazione3, const QString& classificazione2);
    QString DecodificaClassificazione5(const QString& seriale);
    bool BarcodeCodiceArtSeriale(const QString& seriale, const QString& tipoDoc, const QString& cliente,
        const QString& dataDoc, QString& ultimoSeriale, bool carico, EditableDataSet& righe, bool& accodamento,
        bool& rigaFatta, const QLineEdit& editCodice);

    QString DecodificaCodiceArticoloVUZO(const QString& seriale);
    QString DecodificaCodiceArticolo2VUZO(const QString& seriale);
    // The article's CODICE3 when it has one, else a random code never issued before.
    QString DecodificaCodiceArticolo3VUZO(const QString& codice);
    QString DecodificaEstensioneCodiceArticoloVUZO(const QString& seriale);
    QString DecodificaDescrizioneVUZO(const QString& seriale);
    QString DecodificaClassificazione1VUZO(const QString& seriale);
    QString DecodificaClassificazione2VUZO(const QString& seriale);
    QString DecodificaClassificazione3VUZO(const QString& seriale, const QString& classificazione2);
    QString DecodificaClassificazione4VUZO(const QString& seriale, const QString& classificazione3, const QString& classificazione2);
    QString DecodificaClassificazione5VUZO(const QString& seriale);
    // The season key of serials of the old seasons, from positions 18 and 3.
    QString RiconoscimentoStagioniVecchieVuzo(const QString& seriale);
    // The classic layout.
    QString DecodificaCodiceArticoloVUZO_Old(const QString& seriale);
    QString DecodificaDescrizioneVUZO_Old(const QString& seriale);
    QString DecodificaClassificazione1VUZO_Old(const QString& seriale);
    QString DecodificaClassificazione2VUZO_Old(const QString& seriale);
    QString DecodificaClassificazione3VUZO_Old(const QString& seriale, const QString& classificazione2);
    QString DecodificaClassificazione4VUZO_Old(const QString& seriale, const QString& classificazione3, const QString& classificazione2);
    QString DecodificaClassificazione5VUZO_Old(const QString& seriale);
    // A new ANAMAG article (empty values stored as NULL); with conferma the
    // main transaction is commit-retained. False, with Errore.sql and the
    // warning, when the insert fails.
    bool CodificaInAnaMAg(const QString& codice, const QString& codice2, const QString& codice3, const QString& estensione,
        const QString& descrizione, const QString& classificazione1, const QString& classificazione2,
        const QString& classificazione3, const QString& classificazione4, const QString& classificazione5, bool conferma);
    // One reading of a serial on the rows being entered: the same serial read
    // again adds one to the last row of its article; otherwise a new row of
    // the serial's article, created in ANAMAG when missing. True when a new
    // row was kept.
    bool BarcodeCodiceArtSerialeVUZO(const QString& seriale, const QString& tipoDoc, const QString& cliente,
        const QString& dataDoc, QString& ultimoSeriale, bool carico, EditableDataSet& righe, bool& accodamento,
        bool& rigaFatta, const QLineEdit& editCodice);

    // ---- serial swaps on a delivery note: the checks the DDT form runs
    // first (each gives the message to show when it says no), and the swap
    // of the reserved serial its row carries with the one shipped instead.
    bool SwappingConsentito(const QString& seriale, const QString& magazzino, QString& messaggio);
    bool SwappingMagCorretto(const QString& serialeEvaso, const QString& serialePrenotato, QString& messaggio);
    // Every reference of the two serials (DDT rows, order movements, customer
    // order rows, portal rows, registry data) is exchanged and the swap logged
    // in LOGSWAP, all on the main transaction, which is then commit-retained
    // with whatever the caller had pending on it. A failure shows its error
    // box and takes back the swap alone: the caller's pending work stays.
    // Refused, with nothing changed, when the DDT has no row of the reserved serial.
    bool SwapSerialiDDT(const QString& idDDT, const QString& serialePrenotato, const QString& serialeEvaso);

    // ---- totals and VAT; without a transaction the hub's IBTransaction1
    bool CalcolaImportiTotaliFattura(const QString& id, bool commit);
    bool CalcolaImportiTotaliFatturaCar(const QString& id, bool commit);
    bool CalcolaTotIvatoCorrisp(const QString& id, bool commit);
    bool CalcolaImportiTotaliFatturaInTransazione(const QString& id, bool commit, Transaction* transazione = nullptr);
    bool CalcolaImportiTotaliFatturaCarInTransazione(const QString& id, bool commit, Transaction* transazione = nullptr);
    bool CalcolaTotIvatoCorrispInTransazione(const QString& id, bool commit, Transaction* transazione = nullptr);
    // The taxable total and VAT of the sales document `id` whose rows stand
    // in `tabellaRighe` (keyed by `colonnaDocumento`), with `spese` of
    // charges, as the invoice made of it will compute them: the same slots,
    // the charges on the same one, the same rounding. Any number of VAT codes.
    struct TotaliIva {
        double imponibile = 0;
        double iva = 0;
        QList<QPair<double, double>> ivaPerAliquota; // each rate's VAT, rates in the document's order
    };
    TotaliIva TotaliIvaVendita(const QString& tabellaRighe, const QString& colonnaDocumento, const QString& id, double spese,
        Transaction* transazione = nullptr);

    // ---- look-ups and wordings
    bool ProceduraEsternaPersonalizzata(const QString& contesto, const QString& qualificatore,
        QString& libreria, QString& funzione, QString& etichetta);
    QString ComponiDicituraLettEs(const QString& cliente, const QString& protocolloAgenzia, const QString& dataProtocolloAgenzia);
    // True when the device text "printer,driver,port" names an installed
    // printer, letter case aside.
    bool VerificaEsistenzaStampante(const QString& dispositivo);
    QString MagazzinoLinea(const QString& linea, const QString& tabella, const QString& id);
    QString MagazzinoLineaLabel(const QString& linea, const QString& tabella, const QString& id);
    QString AperturaMagazzino(const QString& magazzino);
    QString RicavaAgenteZona(const QString& articolo, const QString& estensione, const QString& cliente);
    double CalcolaSpeseBancarie(const QString& pagamento);
    double DecodificaScontoPagamento(const QString& pagamento);
    double DecodificaScontoCliente(const QString& cliente, bool escludi);
    double CalcolaScontoPagamentoCliente(const QString& pagamento, const QString& cliente, bool escludi);
    double PercProvvigioneBaseAgente(const QString& agente);

    // ---- VAT exemption of habitual exporters and their plafond; each
    // operation reads in a transaction of its own and writes nothing. With
    // no exempt VAT code set (TABX CodiceIVAEsenzione) each one is neutral.
    // CheckEsenzioneIVA: 0 nothing to report, 1 report the message, 2 warn
    // and go on.
    int CheckEsenzioneIVA(const QString& id, QString& messaggio);
    // Reads on the main transaction: it sees what the caller has not
    // committed. False when the stamp duty is due and not charged.
    bool CheckBolloEsenzioneIVA(const QString& id);
    double TotalePlafondCumulato(const QString& cliente, const QDate& data);
    void ComponiRiepilogoDatiEs(const QString& cliente, QString& testo, const QDate& data);
    // False when there is no total (nothing of the declaration, or nothing to ask).
    bool TotalePlafondLettEsFT(const QString& cliente, const QString& protocollo, const QDate& dataProtocollo, double& totale);
    bool TotalePlafondLettEsDDT(const QString& cliente, const QString& protocollo, const QDate& dataProtocollo, double& totale);
    // 0 not checked, 1 within the plafond, -1 exceeded (with mostra, told
    // in a notice).
    int CheckSuperoPlafondFT(const QString& id, bool mostra);
    int CheckSuperoPlafondDDT(const QString& id, bool mostra);

    // ---- registration of a received purchase invoice: the next protocol of
    // its line and year, a registration date and the registration number of
    // that date. The protocol and the date are proposed in any case; false
    // when the number could not be (the reason shown in an error box).
    bool ProponiDatiRegistrazioneFtCarico(const QString& id, QString& nProtocollo, QString& dataRegistrazione,
        QString& nRegistrazione);

    // ---- due dates already generated for a document (date as dd/mm/yyyy;
    // those stored with the line 'NO LINEA' count for every line)
    bool VerificaEsistenzaScadCli(const QString& dataDocumento, const QString& numero, const QString& linea);
    bool VerificaEsistenzaScadFor(const QString& dataDocumento, const QString& numero, const QString& linea,
        const QString& fornitore);
    bool VerificaEsistenzaScadOrdCli(const QString& dataDocumento, const QString& numero, const QString& linea);
    bool VerificaEsistenzaScadOrdFor(const QString& dataDocumento, const QString& numero, const QString& linea,
        const QString& fornitore);

    // ---- tags of the texts that send a document, lines closed to the
    // user, transport charges against delivery terms and carrier
    using TArrayTagMail = std::vector<std::pair<QString, QString>>; // (tag, value), replaced in order
    void InterpretaTag(const QString& testo, const TArrayTagMail& tag, QString& risultato);
    // Raises EAvviso when the result still holds "<" or ">" (the result is set).
    void InterpretaTagInvioDoc(const QString& testo, const QString& dataDoc, const QString& numeroDoc, QString& risultato);
    bool EsclusioneLinee(const QString& tipoDocumento);
    // Proposes removing or correcting the charges; true when spese changed.
    // The caller stores them.
    bool CheckSpeseTrasporto(const QString& nonUsato, const QString& vettore, const QString& porto, const QString& trasportoACura,
        double& spese);

    // ---- the customisation model a customer's notes name for a line and
    // document type (tags <MODELLO PERSONALIZZAZIONI: m; LINEA: l; TIPODOC: t>)
    bool EstraiModelloPersDaNoteCli(const QString& note, const QString& linea, const QString& tipoDocumento, QString& modello);

    // ---- a delivery note's operator, and file-name parts
    // Commits (retaining) everything pending on the main transaction.
    bool ModificaOperatoreDDT(const QString& idDDT, const QString& operatore);
    // ASCII letters and digits kept, every other character "_".
    static void NormalizzaPerNomeFile(const QString& testo, QString& risultato);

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

    // ---- photo prints and item photos
    // The current user's photo print settings; false from the save when any
    // of the settings could not be written.
    std::unique_ptr<TVaziviVivPrintConf> LoadVaziviVivPrintConf();
    bool SaveVaziviVivPrintConf(const TVaziviVivPrintConf& conf);

    // ---- new serials and their labels
    // The next SERIALE_COUNTER value, zero-padded to TABX CifreSeriali digits
    // and prefixed as TipoPrefissoSeriale says (1: Prefisso_Seriale, 2: the
    // caller's prefix). A value drawn and not used is lost.
    void GeneraSeriale(const QString& prefisso, QString& seriale);
    // Sends the serial's label, composed from the program folder's template
    // "Report/Seriale-lotto.txt", to a label printer as one raw job. The
    // printer is the host's device string "name,driver,port": the name is the
    // print queue's. The system's default printer is left alone. With
    // appunti the composed text (empty when an error came first) also goes
    // to the clipboard. Errors are raised (EAvviso) with the text to show.
    void StampaSeriale(const QString& seriale, const QString& stampante, bool appunti, bool lotto);

    // ---- serial ancestry and values
    // Depth first, latest production first; a serial met again on its own
    // line of descent is not walked a second time.
    void CalcolaAscendenze(const QString& seriale, TCollSeriali& ascendenze);
    // Re-aligns the root serials bought on purchase invoices with their
    // invoice rows; true when any was changed. Throws EAvviso.
    bool RicalcolaValoriStep(const TCollSeriali& ascendenze);
    bool StepCambioValoriSuFatturaAcquisto(int idMovimento, const QString& seriale, double valore,
        const QString& articolo, const QString& magazzino, const QString& apertura);
    // Brings the launch that produced the serial into line with the
    // composition written in the notes of its production-order row: labour,
    // materials and products with their movements, the product serials and
    // the progressives. True when something changed and was written. Each
    // material and product is committed with its progressives; a failure
    // (EAvviso) leaves what was committed before it and nothing else.
    bool StepCambioValoriSuComandaProduzione(const QString& seriale);
    // Pushes the value of a raw-material serial into the launches that
    // consumed it and into the "SER:" tags of their production-order rows,
    // all together or nothing: 1 launches updated, 0 nothing to update, -1
    // serial unknown, -2 serial of value 0. Failures are raised.
    int SincroValoreSerMatPrima(const QString& seriale);
    // The same for each serial the notes of a document row name, in order;
    // a failure is shown and ends the run. True when any serial was pushed.
    bool SincroValoriSerMatPrima(const QString& linea, const QString& idDoc, const QString& nRiga);

private:
    bool InserisciTestata(const TestataDoc& kind, const QString& nuovoID, const QString& nDocumento, const QDate& dataDocumento,
        const QString& linea, const QString& tipoDocumento);
    bool AzzeraDatiTrasporto(const QString& tabella, const QString& id, const QString& numeroListaPrel);
    QString NumeroDocumento(const NumerazioneDoc& kind, const QString& linea, const QDate& dataDocumento);
    bool TopNumero(const NumerazioneDoc& kind, const QString& linea, const QDate& dataDocumento, bool perDataPiuRecente,
        const QString& suffisso, int cifre, QString& top);
    long double ImportoRiga(long double prezzo, long double quantita, long double sconto1, long double sconto2, long double sconto3) const;
    bool CalcolaTotaliFattura(bool acquisto, const QString& id, bool commit, Transaction* transazione);
    struct SlotIva;
    // The rows of a document by VAT code, largest taxable amount first.
    std::vector<SlotIva> GruppiIva(const QString& tabellaRighe, const QString& colonnaDocumento, int id, int lunghezzaDescrizione,
        Transaction& transazione);
    // Each slot's taxable amount and VAT, the charges on their slot.
    void CalcolaSlotIva(std::vector<SlotIva>& slot, bool acquisto, double sconto, double spese);
    bool ScriviTotali(Query& update, bool commit, Transaction& transazione, const QString& messaggio);
    // The warehouse linked to the document's line: the linked code, or the
    // current warehouse when the line links none; empty without a line.
    bool LeggiMagazzinoLinea(const QString& linea, const QString& tabella, const QString& id, QString& magazzino, bool& collegato);

    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<TDataModuleMagF> mag_;
    QString motivoInserimento_;
    // Kept prepared: an import reads the groups of every order it writes.
    Query gruppiIva_;
    // The numbering locks held, shared with the callbacks that release them
    // when the writing transaction ends.
    struct BlocchiNumerazione;
    std::shared_ptr<BlocchiNumerazione> blocchi_;
    // What LeggiUnaVoltaPerOrdine keeps, shared with the callback that drops
    // it when the transaction ends (or with the series, in one).
    struct LettureOrdine;
    std::shared_ptr<LettureOrdine> letture_;
    // The virtual serials' generator has been seen committed.
    bool serialiPronti_ = false;
    // While a series is on, header ids come from blocks of their generator
    // taken at once, doubling up to 64: the generator's page is then written
    // with a block instead of with every header. A block serves this session
    // alone; what a run leaves of its last block is a gap, as a rollback
    // leaves one.
    struct BloccoId {
        qint64 prossimo = 0, fine = -1;
        int dimensione = 0;
    };
    bool serieId_ = false;
    QHash<QString, BloccoId> blocchiId_;
    // A line's numbering settings as LINEE holds them. While a series is on
    // they are read once per line: a run takes the settings it started with.
    struct ImpostazioniNumerazione {
        int cifre = 4;
        QString suffisso;
        bool perDataPiuRecente = false;
        QString generatore; // where the line enables one
    };
    QHash<QString, ImpostazioniNumerazione> numerazioniSerie_; // by line
    // By table: the engine reads the top number as the first entry of the
    // table's numbering index (seen once in the plan it chooses).
    QHash<QString, bool> numerazioneNavigata_;
    // The same of the purchase invoices' protocol, and its indexes.
    std::optional<bool> protocolloCaricoNavigato_;
    static QList<OggettoSchema> IndiciProtocolloCarico();
    ImpostazioniNumerazione LeggiImpostazioniNumerazione(const QString& linea);
    QString NuovoIdTestata(const QString& generatore);
    QString ZonaCliente(const QString& cliente);

    // The structured serials' building blocks.
    bool PersonalizzazioneVuzo();
    // The row of CLASSIFICAZIONE<livello> whose key column holds the key,
    // chained to the parent's code when one is given (a null one: no chain).
    bool LeggiClasseVuzo(int livello, const QString& colonnaChiave, const QString& chiave, const QVariant& codicePadre,
        TClassifRecord& classe);
    QVariant CodiceClasseVuzo(int livello, const QString& colonna, const QString& valore, const QVariant& codicePadre);
    bool LeggiClassificazioni(const QString& seriale, int standard, TClassifRecord (&classi)[5]);
    QString ClassificazioneVuzo(int livello, const QString& seriale);
    QString ChiaveStagioneVuzo(const QString& seriale);
};
