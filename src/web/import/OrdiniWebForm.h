#pragma once

// The context of one web-order import: the shop-database queries, the
// company-database queries and the settings of the import. The readers of
// the shop kinds are its methods.

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/odbc/OdbcQuery.h"
#include "session/RUDIVEvediro.h"

class TTabXForm;
class TDataModuleDocF;
class TDataModuleCliForF;
struct FiltroOrdineSingolo;

// A cart row of the own shop as the shop returned it: each column's value as
// text (NULL as the empty text), columns found by name with letter case
// ignored, as the shop's own.
struct RigaCarrelloWeb {
    std::shared_ptr<const QStringList> colonne;
    QStringList valori;

    // Names are taken as views: a name written in the code is looked up
    // without making a string of it first, for every row.
    int Indice(QAnyStringView colonna) const; // -1 when the row has no such column
    bool Ha(QAnyStringView colonna) const { return Indice(colonna) >= 0; }
    QString Testo(QAnyStringView colonna) const; // empty when the row has no such column
};

class TOrdineWebForm {
public:
    TOrdineWebForm(std::shared_ptr<TDataModuleDocF> documenti, std::shared_ptr<TDataModuleCliForF> clienti);
    ~TOrdineWebForm();
    TOrdineWebForm(const TOrdineWebForm&) = delete;
    TOrdineWebForm& operator=(const TOrdineWebForm&) = delete;

    void Inizializzazione();
    // Headers of the table, in any of the given line and type pairs, that
    // carry the web number and web date (dd/mm/yyyy hh:nn:ss).
    int verificaPresenzaWeb(const QString& numeroWeb, const QString& dataOraWeb,
        const QString& linea, const QString& tipo, const QString& linea2, const QString& tipo2,
        const QString& linea3, const QString& tipo3, const QString& tabella);
    // The customer code as the ERP keeps it: padded with zeros to the
    // configured width when a customer has that padded code.
    QString NormalizzaCodiceContabile(const QString& codice);

    // Readers of the shop kinds: each writes its result text into the buffer
    // and returns its length.
    int ottieniOrdineBrovestCommerce(char* buffer, int user, const QString& kind, const FiltroOrdineSingolo* filter);
    int ottieniOrdineOC(char* buffer, int user, const QString& kind, const FiltroOrdineSingolo* filter);
    int ottieniOrdinePrestashop(char* buffer, int user, const QString& kind, const FiltroOrdineSingolo* filter);
    int ottieniOrdineDravolino4Commerce(char* buffer, int user, const QString& kind, const FiltroOrdineSingolo* filter);

    // Row builders shared by the readers; each returns the amount it wrote.
    double AggiungiRigaStock(const QString& quantita, const QString& codIvaAbituale, const QString& cliente,
        const QString& tipoPrezzo, const QString& agente, double provvigioneAgente, const QString& idTestata, int riga);
    // -1 when the quantity earns no gift.
    double AggiungiRigaOmaggio(int quantita, const QString& articolo, const QString& estensione,
        const QString& articoloOmaggio, const QString& estensioneOmaggio, int multipli, int soglia, int quantitaOmaggio,
        const QString& codIvaAbituale, const QString& cliente, const QString& tipoPrezzo, const QString& agente,
        const QString& agenteZona, double provvigione, double provvigioneAgente, const QString& idTestata, int riga,
        double prezzo);
    // False when the row could not be written (the order fails).
    bool AggiungiRigaTesto(const QString& testo, const QString& idTestata, int riga);
    static void HTMLDecode(const QString& testo, QString& risultato);
    // Every row of a shop read from where it stands, in the order the shop
    // returned them.
    static QList<RigaCarrelloWeb> RigheWeb(OdbcQuery& query);
    // 1-based position of the last occurrence, 0 when absent.
    static int LastPos(const QString& cercato, const QString& testo);
    // A number of the shop, with "," or "." as the decimal separator; false
    // when empty or not a number.
    static bool NumeroWeb(const QString& testo, double& valore);
    // A Boolean text of the web settings: a number (non-zero is on) or the
    // words True/False. An empty value is the setting's default, as the
    // settings form shows it; any other text stops the import.
    static bool BooleanoWeb(const QString& nome, const QString& testo, bool predefinito);
    // Writes a failing statement to its file in the current folder: the
    // statement text only, the values stay out of the file.
    static void SalvaSqlWeb(const QString& file, const Query& query) { SalvaSqlWeb(file, query.Text()); }
    static void SalvaSqlWeb(const QString& file, const QString& testo);
    // Runs a write of the order in progress. Text values are fitted to the
    // columns they land in (each cut is noted for the order) and lose any NUL
    // character; a failure is saved to `file` in the current folder, its
    // message kept as the order's reason, and gives false: the caller fails
    // the order.
    bool ScriviWeb(Query& query, const QString& file = QStringLiteral("errore.sql"));
    // The text values fitted to their columns, as ScriviWeb stores them; the
    // names of those cut. A look-up of what the import stored finds it so.
    // With `soli`, only the parameters it names.
    static QStringList AdattaTestiWeb(Query& query, const QStringList& soli = {});

    // Whether every text value of a look-up fits the column it is compared
    // with: a longer one matches no row, and the database would refuse it.
    static bool ValoriEntranoWeb(Query& query);

    // What an operator learns of a run: each order that could not be
    // imported is logged in LOGERRORI when it fails (reader, web number,
    // the database's message) and listed for the run's notice; values stored
    // as the shop gave them but doubtful are logged too.
    struct OrdineWebFallito {
        QString chiave;
        QString motivo;
    };
    QString LettoreWeb; // the reader's name in the log
    // A row of LOGERRORI for the reader's order `chiave` (the one in progress
    // when empty); on the error output when the log cannot be written.
    void LogErroriWeb(const QString& testo, const QString& chiave = {});
    const QList<OrdineWebFallito>& OrdiniFalliti() const { return falliti_; }
    const QList<OrdineWebFallito>& OrdiniWebInAttesaOperatore() const { return inAttesaOperatore_; }
    // What the operator must know of an order imported all the same (a tax
    // rate the company has no VAT code for, a shop that did not take the
    // order's state): logged for the order in progress, or for the order
    // `chiave` told of later, and listed for the run's notice.
    void AvvisoWeb(const QString& testo, const QString& chiave = {});
    const QStringList& AvvisiWeb() const { return avvisi_; }
    qsizetype OrdiniConAvvisi() const { return ordiniAvvisati_.size(); }
    // Work of the run left to the next one besides the failed orders: the
    // shop's states not moved, the orders after a stop that was asked for.
    void LavoroRimandato() { rimandato_ = true; }
    // The result text of the orders the run has committed so far, kept by
    // the reader after each one: a run that fails later still gives it.
    void SegnaRisultatoWeb(const QString& testo) { risultatoWeb_ = testo; }
    const QString& RisultatoWeb() const { return risultatoWeb_; }
    // Whether the run left anything to the next one.
    bool ImportazioneIncompleta() const { return rimandato_ || !falliti_.isEmpty() || !inAttesaOperatore_.isEmpty(); }
    // Asked to stop (a termination signal): the reader stops before the next
    // order, the orders already written stay whole, the others wait.
    bool FermataRichiesta();
    // `data` is the order's date in the shop, as its reader keeps it.
    void InizioOrdineWeb(const QString& chiave, const QDateTime& data = {});
    // `motivo` stands before the kept database message, if any. `attesa`:
    // no later run can import the order as the shop keeps it, so it waits
    // for the operator, listed apart; it leaves work all the same.
    void OrdineWebNonImportato(const QString& motivo = {}, bool attesa = false);
    // The order in progress is not imported: the shop took it out of the
    // import state while the run was busy with the orders before it
    // (`motivo` names both states). Logged and listed for the run's notice;
    // it leaves nothing to the next run.
    void OrdineWebSpostato(const QString& motivo);
    const QList<OrdineWebFallito>& OrdiniWebSpostati() const { return spostati_; }
    // The failure kept for web order `chiave` of date `data` where it sent
    // the operator to act (its reason holds `segno`), as logged; empty
    // where there is none. Such an order waits for the operator until the
    // operator asks for it (a single-order import).
    QString AttesaOperatoreWeb(const QString& chiave, const QDateTime& data, const QString& segno) const;
    // The writes of the order in progress, up to its commit (Conferma): its
    // notices go into its own transaction, so that they stand or fall with
    // it and its commit writes them at no cost of their own. A failure ends
    // them: the record of a failed order (OrdineWebNonImportato), which must
    // outlive the order's undoing, has a transaction of its own, and the
    // failed order's notices leave the run's list with it.
    class ScrittureOrdineWeb {
    public:
        explicit ScrittureOrdineWeb(TOrdineWebForm& form);
        ~ScrittureOrdineWeb();
        ScrittureOrdineWeb(const ScrittureOrdineWeb&) = delete;
        ScrittureOrdineWeb& operator=(const ScrittureOrdineWeb&) = delete;
        // Commits the order with its notices; later ones are logged apart.
        void Conferma();

    private:
        TOrdineWebForm& form_;
    };
    // Tells what a shop row gives that is stored as given but cannot be
    // right (a negative quantity, a returned article; a price that is not a
    // number): a notice of the order, in the log and the run's closing
    // message as every reader's.
    void ControllaRigaWeb(int riga, const QString& quantita, const QStringList& prezzi);
    // The note of the cuts made to the order in progress; empty when none.
    QString NotaTagliWeb() const;
    // Writes the order's header whole (ORDC, or CORRISP for the daily
    // takings) under the id kept for it, once its rows are written: texts
    // cut to their columns, and the note of the order's cuts after its own
    // NOTE among `valori`. False when it cannot be written (the documents
    // module has shown that, and the order's log will say why).
    bool ScriviTestataWeb(bool ordini, const QString& id, QList<QPair<QString, QVariant>> valori);
    // A header the documents module could not create: its reason goes into
    // the order's log.
    bool TestataWebCreata(bool creata);
    // Web orders numbered up to the highest web number imported that were
    // never imported: orders that failed, or that a single-order import went
    // past. An order counts as imported when the record of the import's line
    // or a header of the given lines (line, type) has its number, whatever
    // date the shop gives it now: a shop re-stamps orders, and a user deletes
    // ERP orders. An order imported with another date is logged once for each
    // date the shop gives it, and named in the notice of every run, which
    // counts as leaving work, while it waits in the window
    // (NumeroWebGiaImportato). At most 1,000 are taken; the others are
    // left to the next runs (OrdiniWebOltreIlLimite). `candidati` is open on the shop's
    // orders of the look-back window up to that number: key, then date.
    QList<qint64> OrdiniWebDaRecuperare(OdbcQuery& candidati, const QList<QPair<QString, QString>>& linee);
    qsizetype OrdiniWebOltreIlLimite() const { return oltreIlLimite_; }

    // The record of the web orders the import's line has imported whose
    // header is gone (kept by the database as a header is deleted) and of
    // those that failed there and wait, in objects the module creates when
    // the company database lacks them. Readers with a look-back window keep
    // it: ApriRegistroWeb at the start of a run, RegistraOrdineWeb on the
    // main transaction just before an order's commit (false, with the
    // order's reason kept, when the failure it closes cannot be closed; the
    // line that closes it is logged with the order), OrdineWebConfermato
    // after it. Failures are recorded by OrdineWebNonImportato, with their
    // cause: an order is logged once for each cause it fails for. OpenCart
    // and PrestaShop keep only the failures there, where the company has
    // the record.
    // The record's tables and triggers, as the upgrade step makes them in a
    // company database made before them.
    static const QList<OggettoSchema>& OggettiRegistroWeb();
    // Headers with a web number deleted in the transaction while one of
    // these lives are orders the import takes back after a failure, not
    // orders a user cancelled: the record does not keep them, so they come
    // again. The mark goes on every way out of the scope, so a deletion the
    // user makes later in the same transaction is still recorded.
    class RitiroOrdineWeb {
    public:
        RitiroOrdineWeb(Database& database, Transaction& transazione);
        ~RitiroOrdineWeb();
        RitiroOrdineWeb(const RitiroOrdineWeb&) = delete;
        RitiroOrdineWeb& operator=(const RitiroOrdineWeb&) = delete;

    private:
        void Segna(bool ritiro);
        Database& database_;
        Transaction& transazione_;
    };
    // `facoltativo`: for a reader that imports without the record (OpenCart,
    // PrestaShop), whose failures are kept only where the company has it.
    void ApriRegistroWeb(bool facoltativo = false);
    // What a run looks up once, like its orders, is looked up afresh: users,
    // carts, customers, articles and prices. A run is a batch of a few
    // seconds whose orders mostly come from returning customers buying the
    // same articles.
    void NuovaLetturaWeb();
    // The cart rows (stoinscar) of the run's orders, read at once and kept by
    // order: `ordini` is a statement giving their IdSessione, with the
    // conditions of the orders' read `lettura` and its values. A cart table
    // without an index on the session would otherwise be read whole for
    // every order.
    void LeggiCarrelliWeb(const QString& ordini, const OdbcQuery& lettura);
    // The cart rows of the order `sessione`: those of the run's read, or read
    // now (by `chiave`, the session as the shop's column takes it) for an
    // order that read did not bring.
    const QList<RigaCarrelloWeb>& CarrelloWeb(const QString& sessione, const QVariant& chiave);
    // An article's description, unit and VAT code (the customer's usual
    // code first, "21" without either), read once per run.
    void DatiArticoloWeb(const QString& sql, const QString& articolo, const QString& estensione,
        const QString& codIvaAbituale, QString& descrizione, QString& udm, QString& codIva);
    bool RegistraOrdineWeb();
    void OrdineWebConfermato();
    // The highest web number imported: of the headers of the given lines
    // (line, type) and of the record of the import's line; 0 when none.
    qint64 UltimoNumeroWeb(const QList<QPair<QString, QString>>& linee);
    // The failed orders now older than the look-back window (`limite`) and
    // not among the window's `candidati`: each is logged once and listed for
    // the run's notice, as the next runs will not take it again.
    void FallitiFuoriFinestraWeb(const QDateTime& limite);
    struct OrdineWebUscito {
        QString chiave;
        QDateTime data;
    };
    const QList<OrdineWebUscito>& OrdiniWebUsciti() const { return usciti_; }
    // Orders of a web number already imported with another date: the same
    // order with its date changed, or a new order re-using the number (a
    // shop restored from a backup). Not imported; each listed for the run's
    // notice with both dates, as only the operator can tell.
    struct OrdineWebDataCambiata {
        QString chiave;
        QDateTime importata;
        QDateTime negozio;
        QString documento; // the document that holds it, see DocumentoImportato
    };
    const QList<OrdineWebDataCambiata>& OrdiniWebDataCambiata() const { return dateCambiate_; }
    // Logs and lists for the notice such an order, not imported.
    void NumeroWebGiaImportato(const QString& chiave, const QDateTime& importata, const QDateTime& negozio);
    // Such an order that stays in the shop's import state (OpenCart,
    // PrestaShop) until the operator imports it: listed for every run's
    // notice and left to the next run, logged once for each date the shop
    // gives it, as the changed dates of the own shop are.
    void NumeroWebInAttesaOperatore(const QString& chiave, const QDateTime& importata, const QDateTime& negozio);
    // The single-order import found no order of that number and date to
    // import: the operator is told (with the date the shop has for the
    // number, `dataNegozio`, when it has one) and the run is refused.
    void OrdineSingoloNonTrovato(const FiltroOrdineSingolo& filtro, const QDateTime& dataNegozio = {});
    // Whether the run refused what it was asked (a single order that is not
    // there to import).
    bool ImportazioneRifiutata() const { return rifiutata_; }
    // The selection's condition on the key: above the highest web number
    // imported, or one of the orders to take again (bound on `query`).
    static QString CondizioneChiaveWeb(const QString& colonna, const QList<qint64>& recuperi, OdbcQuery& query);
    // A single-order import of an order a header of the lines already
    // carries, by its web number whatever its date: the operator is told and
    // nothing is imported, unless the operator asked for it again (`reimporta`:
    // a new order re-using the number) and no header of the number carries
    // the shop's date `inizio` yet: then the order's writes log that it is
    // taken again, and a refused or failed order leaves no such line.
    // With `stesso` (the operator's STESSO) the date is recorded as
    // RegistraStessoOrdine says, and nothing is imported.
    bool OrdineWebGiaImportato(const QString& chiave, const QDateTime& inizio, const QList<QPair<QString, QString>>& linee,
        bool reimporta = false, bool stesso = false);
    // The operator's word that the order `chiave` the shop now dates `data`
    // is the one imported under another date: the shop's date goes on the
    // headers of the lines that carry the number, so that no run takes it
    // for another order, and the log says so. Refused in words, nothing
    // changed, where the number was not imported, was imported under more
    // than one other date, or its headers changed meanwhile. True once the
    // date is recorded.
    bool RegistraStessoOrdine(const QString& chiave, const QDateTime& data, const QList<QPair<QString, QString>>& linee);
    // The headers of the web number `chiave` in the documents of `linee` (a
    // line without a code has none): the condition, then its parameters.
    static QString CondizioneNumeroNelleLinee(const QList<QPair<QString, QString>>& linee);
    static void ParametriNumeroNelleLinee(Query& query, const QString& chiave, const QList<QPair<QString, QString>>& linee);
    // Tells that the order the shop dates `data` is in already.
    static void GiaImportato(const QString& chiave, const QDateTime& data);
    // Writes the statement about to run to "erroreBloccante.sql", so that a
    // statement that hangs or kills the process is left on disk.
    void TracciaBloccanteWeb(const Query& query);

    // The shop connections (commerce database twice, web users once).
    OdbcConnection ConnessioneCommerce;
    OdbcConnection ConnessioneCommerceR;
    OdbcConnection ConnessioneJoomla;
    OdbcQuery ADOQuerySource;
    OdbcQuery ADOQuerySourceR;
    OdbcQuery ADOQuerySourceJoomla;

    Query QueryAux1;
    Query QueryAux2;
    Transaction Transazione1; // read-only, read committed: checks against committed data
    Query QueryAux3;

    QString Linea;
    QString TipoDoc;
    QString TabTestata;
    QString TabRighe;
    QString GiorniAssenza;

    std::shared_ptr<TDataModuleDocF> Documenti() const { return documenti_; }
    std::shared_ptr<TDataModuleCliForF> Clienti() const { return clienti_; }
    std::shared_ptr<TTabXForm> Hub() const { return hub_; }

private:
    // "erroreBloccante.sql", kept open for the run and rewritten in place:
    // opening, truncating and closing it before every statement made the
    // file system write it out each time.
    std::unique_ptr<QFile> tracciaBloccante_;
    QByteArray testoBloccante_; // what the file holds

    // Second and third order lines of the own shop's kind 1.
    struct LineaOrdiniWeb {
        QString colonnaCliente, prefissoArticolo, fornitore, linea, tipo;
        bool Configurata() const;
    };
    // What one web order of the own shop carries through its steps.
    struct OrdineBrovest {
        QString idTestata;
        bool successo = true;
        QString note;
        QString testataB = "-1", testataC = "-1";
        QStringList testateLinee; // the second- and third-line headers, as created
        bool duplicato = false;   // failed because a header already carries it
        QString cliente, agente, codIvaAbituale, intestatario, tipoPrezzo;
        double provvigioneAgente = 0;
        double totale = 0;
        bool stock = false;
        QString procedura;
        bool esisteProceduraAge = false;
        // Read from the web order.
        QString idSessione, chiave, utente, testoMail, agenteOrdine, omaggio, voucher;
        QDateTime inizio;
        // The shop row being written, kept after the last row as the row
        // builders of the gift and the voucher still read it.
        QString articoloRiga, notaRiga, prezzoStock;
        QVariant dispRiga;
        // Promotion of the last price-procedure result that had one.
        QString omaCodice, omaEstensione;
        int omaMultipli = 0, omaSoglia = 0, omaQuantita = 0;
    };

    // The values of one row of the import's row table; an empty value is NULL.
    struct RigaWeb {
        QVariant articolo, estensione, descrizione, udm, quantita, sconto, sconto2, sconto3, importo, unitario, codIva,
            disponibilita, provvigione, agente, nota;
    };
    // Writes the row (with QDISPCREAZ or without); a failure fails the order.
    bool ScriviRigaWeb(const RigaWeb& valori, const QString& idTestata, int riga, bool conDisponibilita, const QString& file);
    static QVariant TestoONullWeb(const QString& testo);

    // False when there is nothing to open: a single order already imported.
    bool ApriOrdiniBrovest(const FiltroOrdineSingolo* filter, const LineaOrdiniWeb& lineaB, const LineaOrdiniWeb& lineaC);
    void ImportaOrdineBrovest(bool filtro, bool ordini, const LineaOrdiniWeb& lineaB, const LineaOrdiniWeb& lineaC);
    struct UtenteWeb {
        bool codificato = false; // the shop knows the user
        QString codice;          // accounting code
    };
    QString CodiceContabileWeb();
    UtenteWeb LeggiUtenteWeb();
    // The customer an order's accounting code (or, without one, its web
    // user) leads to, with what the order takes from it.
    struct ClienteBrovest {
        QString cliente, agente, codIvaAbituale, intestatario, tipoPrezzo;
        double provvigioneAgente = 0;
        QString nota; // added to the order's notes: the customer was not found
    };
    void CercaClienteBrovest(const QString& codiceWeb);
    ClienteBrovest LeggiClienteBrovest(const QString& codiceWeb);
    bool TrovaClienteBrovest(const QString& colonna, const QString& valore, ClienteBrovest& trovato);
    // The header's columns that come from the order and its customer.
    QList<QPair<QString, QVariant>> ValoriTestataBrovest() const;
    void ProceduraPrezziBrovest();
    void RigheOrdineBrovest();
    double ProvvigioneRigaBrovest(const QString& articolo, const QString& estensione, const QString& quantita,
        const QString& agenteZona);
    // One answer of the price procedure: the commission and the promotion's
    // columns the procedure returns, in their order.
    struct PrezzoBrovest {
        bool letto = false; // false: an argument longer than its column, no rule has it
        bool numero = false;
        double provvigione = 0;
        QList<QVariant> promozione;
    };
    PrezzoBrovest LeggiPrezzoBrovest(const QString& procedura, bool age, const QString& primo, const QString& articolo,
        const QString& estensione, const QString& quantita, const QString& agente);
    void OmaggioEVoucherBrovest(int& riga, const QString& agenteZona, double provvigione);
    // The header, written whole once its rows are: the order's columns, its
    // total and its notes.
    void ScriviTestataBrovest(bool ordini);
    QString NoteTestataBrovest();
    void DividiOrdineBrovest(const LineaOrdiniWeb& linea, QString& testataLinea);
    void AnnullaOrdineBrovest();
    // Runs a statement of the order in progress; a failure is saved to
    // "errore.sql", fails the order and adds the message to its notes.
    bool EseguiOFallisciBrovest(Query& query, const QString& messaggio = {});
    QString CodaMessaggioBrovest() const;
    QVariant NotaRigaWeb() const;
    // The kind whose row values the shop kind writes: kinds 8 and 10, read
    // like kind 6 (Joomla's web users, the session as the order's key),
    // write their rows' prices, discounts and notes as kind 6 does.
    int ModoRigheWeb() const;
    struct ArticoloWeb {
        QString descrizione, udm, codIva; // empty when the article is not there
    };

    int modo_ = 0;
    OrdineBrovest ordine_;
    QString risultato_;
    QString ultimaB_, ultimaC_; // last second- and third-line headers of the run
    // What a run looks up once, like its orders (NuovaLetturaWeb).
    QHash<QString, UtenteWeb> utentiWeb_;
    QHash<QString, QList<RigaCarrelloWeb>> carrelli_; // by session (IdSessione as text)
    QHash<QString, ClienteBrovest> clientiBrovest_; // by accounting code and web user
    QHash<QString, ArticoloWeb> articoliWeb_;       // by statement, code and extension
    QHash<QString, PrezzoBrovest> prezziBrovest_;   // by the procedure's arguments
    std::optional<bool> proceduraAge_; // whether the company has the agents' price procedure

    // The order in progress for the log, and the run's failed orders.
    QString chiaveWeb_;
    QString erroreWeb_;
    QStringList tagliWeb_;
    QList<OrdineWebFallito> falliti_, inAttesaOperatore_, spostati_;
    QStringList avvisi_;
    QString risultatoWeb_;
    QSet<QString> ordiniAvvisati_;
    bool scrittureOrdine_ = false; // notices go into the order's transaction
    QString avvisoReimportato_; // logged by the next order's writes
    qsizetype avvisiPrimaOrdine_ = 0; // the run's notices before the order in progress
    bool avvisatoPrimaOrdine_ = false; // the order had notices before, told of later
    bool rimandato_ = false;
    bool rifiutata_ = false;
    QDateTime dataWeb_;

    // The record of the run's line: on, the failures of earlier runs still
    // waiting (web number: date, and whether already reported out of the
    // window), the numbers of the window's candidates, the orders that left
    // it this run and the count of orders past the cap.
    struct FallitoRegistrato {
        QDateTime data;
        bool uscito = false;
        QString motivo; // as logged
    };
    bool registro_ = false;
    // The company has the record of changed dates; its lack told once a run.
    bool dateCambiateRegistrate_ = true;
    bool senzaDateCambiateDetto_ = false;
    QHash<qint64, FallitoRegistrato> fallitiRegistrati_;
    QSet<qint64> inFinestra_;
    QList<OrdineWebUscito> usciti_;
    QList<OrdineWebDataCambiata> dateCambiate_;
    qsizetype oltreIlLimite_ = 0;
    // The record of the failure of the order in progress, with the log's
    // `riga` (none: logged already) in the same transaction: a run killed
    // between the two would log it again.
    void RegistraFallimentoWeb(const QString& motivo, const QString& riga);
    // A line of the log as LogErroriWeb writes it.
    QString OperazioneWeb(const QString& testo, const QString& chiave) const;
    void DataWebCambiata(qint64 numero, const QDateTime& prima, const QDateTime& ora);
    // An order imported with another date, waiting: `detta`, the shop date its change was logged with.
    void DataWebInAttesaOperatore(qint64 numero, const QDateTime& importata, const QDateTime& negozio, const QDateTime& detta);
    // The document that holds the order imported under the web number and
    // date, as the operator finds it in the ERP to compare with the shop's
    // order now ("documento N del D (cliente C)"); empty where it cannot be
    // read.
    QString DocumentoImportato(qint64 numero, const QDateTime& importata);

    std::shared_ptr<TDataModuleDocF> documenti_;
    std::shared_ptr<TDataModuleCliForF> clienti_;
    std::shared_ptr<TTabXForm> hub_;
};

// Writes a row of LOGERRORI in a transaction of its own, so that neither the
// work pending on the session's transaction nor its undoing touches it.
// `id` empty: the generator's next.
void ScriviLogErrori(Database& database, const QString& operazione, const QString& id = {});
// The same row in `transazione`.
void InserisciLogErrori(Database& database, Transaction& transazione, const QString& operazione, const QString& id = {});

// The shop connection string: the ERP's MySQL driver name, port 3306, and
// every value from the settings quoted so that none can add keys.
QString StringaConnessioneNegozio(const QString& host, const QString& database, const QString& user, const QString& password);
