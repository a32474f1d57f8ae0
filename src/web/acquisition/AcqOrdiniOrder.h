#pragma once

// Acquisition of ORDER-portal sessions (PS_ORDINI with its rows in
// PS_STOINSCAR) into ERP customer orders: the records that carry rows,
// header, customer and articles between the steps; the row adapter shared by
// the converters (article look-up, note rows, price completion, amounts); the
// standard converter with its bill-of-materials splitter; the box converter;
// and the acquisition itself, which runs on one transaction of its own and
// leaves nothing behind when any step fails.

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

class TDataModuleDocF;

// A failed step of the acquisition: a fixed Italian text, a carriage return
// and the cause. The entry workers show it.
class EAcquisizioneOrder : public std::runtime_error {
public:
    explicit EAcquisizioneOrder(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};

// One future RIGHEORDC row; fields named after the columns they feed.
struct TInfoRigaOrdC {
    QString CODICEARTICOLO; // empty for a text-only row
    QString ESTENSIONECODICE;
    QString DESCRIZIONE;
    QString UDM;
    double QUANTITAINCIFRE = 0;
    double PREZZOUNITARIO = 0;
    double SCONTO = 0;
    double SCONTO2 = 0;
    double SCONTO3 = 0;
    double IMPORTO = 0;
    qint16 CODIVA = 0;
    QString CODICECARTONE;
    QString SERIALECARTONE;
    QString NOTE;
    double PERCPROVVIGIONE = 0;
    qint32 AGENTE = 0;
};

// Rows in order. Rows are shared, so appending another list's rows hands
// them over without copying.
class TInfoRigaOrdCList {
public:
    int Count() const { return int(righe_.size()); }
    TInfoRigaOrdC& Righe(int index) const { return *righe_.at(index); }
    void Aggiungi(std::shared_ptr<TInfoRigaOrdC> riga) { righe_.push_back(std::move(riga)); }
    void AggiungiRighe(const TInfoRigaOrdCList& altra) { righe_.insert(righe_.end(), altra.righe_.begin(), altra.righe_.end()); }
    void Clear() { righe_.clear(); }

private:
    std::vector<std::shared_ptr<TInfoRigaOrdC>> righe_;
};

// The ERP order being filled.
struct TInfoOrdC {
    int ID = 0;
    QDate DATADOCUMENTO; // null when the column is NULL
    QString CODICECLIENTE;
};

// The order's customer.
struct TInfoCliente {
    QString CODICE;
    int CODIVAABITUALE = 0; // 0 = none
    int AGENTE = 0;         // 0 = none
};

// One article of ANAMAG, with code and extension as they were asked for.
struct TInfoAnaMag {
    QString CODICE;
    QString ESTENSIONE;
    QString DESCRIZIONE1;
    QString TIPOARTICOLO;
    QString UDM;
    qint16 CODIVA = 0;
    qint16 STATUS = 0;
    QString NOTE;
    bool Bloccato() const { return STATUS == 1; }
};

// A double of a row counts as zero within this margin.
bool ZeroRiga(double valore);

// Base of every acquisition class: the documents data module and the
// acquisition transaction (neither owned), and the statements it creates.
class TAcqOrdiniOrderComponent {
public:
    virtual ~TAcqOrdiniOrderComponent() = default;
    virtual void Inizializza(TDataModuleDocF& docF);

    TDataModuleDocF* DocF = nullptr;
    Transaction* Transazione = nullptr;

protected:
    // A statement on the company database and the acquisition transaction,
    // owned by this component.
    Query& CreaSQL(bool controlloParametri);
    // Empty text is NULL; apostrophes are stored as the acute accent.
    static void ImpostaParamStringa(Param& parametro, const QString& valore);
    static void ImpostaParamFloat(Param& parametro, bool nullSeZero, double valore);
    static void ImpostaParamIntero(Param& parametro, int valore, bool nullSeZero);

private:
    std::vector<std::unique_ptr<Query>> statements_;
};

// Shared by the converters and the splitter: article look-up, note rows,
// price completion and the row amount.
class TAcqOrdiniOrderRigheAdapter : public TAcqOrdiniOrderComponent {
public:
    void Inizializza(TDataModuleDocF& docF) override;
    // Takes data module, transaction, order and customer of the adapter that
    // builds this one.
    virtual void CreaDa(TAcqOrdiniOrderRigheAdapter& costruttore);

    bool RiportaNote = false;
    bool SoloTagNote = false;
    TInfoOrdC* InfoOrdine = nullptr;
    TInfoCliente* Cliente = nullptr;

    // Raises "Non trovato articolo ..." when ANAMAG has no such article.
    std::unique_ptr<TInfoAnaMag> CercaArticolo(const QString& codice, const QString& estensione);
    void AggiungiNoteArticolo(const TInfoAnaMag& articolo, TInfoRigaOrdCList& lista);
    // Fills what the row does not have yet from the price rules; false (row
    // untouched) for a blocked article.
    bool CompletaPrezziRiga(const TInfoAnaMag& articolo, TInfoRigaOrdC& riga);
    void CalcolaImporto(TInfoRigaOrdC& riga);

    // The lines the note of an article gives, as its note rows carry them.
    static QStringList RigheNota(const QString& nota, bool soloTag);

private:
    Query* sqlArticolo_ = nullptr;
};

// One component of a bill of materials.
struct TInfoDistint {
    QString CODICECOMPONENTE;
    QString ESTENSIONECODICECOMP;
    QString DESCRIZIONECOMPONENTE;
    double QUANTITACOMPONENTE = 0; // per unit of the product
    double PREZZO = 0;
};

using TInfoDistintList = QList<TInfoDistint>;

// Replaces a product row by rows of its bill of materials.
class TSplitterDistinta : public TAcqOrdiniOrderRigheAdapter {
public:
    void Inizializza(TDataModuleDocF& docF) override;

    bool SoloTipoK = false;
    QString DescrStdArticoliComposti;
    QString CodCompNullo;
    QString EstCompNullo;
    std::unique_ptr<TInfoAnaMag> Articolo; // the product last examined
    TInfoDistintList Componenti;
    double Quantita = 0;

    bool DaEsplodere(const QString& codice, const QString& estensione);
    bool CaricaDistinta(const QString& codice, const QString& estensione);
    bool ComponenteNullo(const TInfoDistint& componente) const;
    virtual void Esplodi(TInfoRigaOrdCList& lista, double quantita);
    virtual void RigaTestata(TInfoRigaOrdCList& lista) = 0;
    virtual void RigaComponente(int indice, TInfoRigaOrdCList& lista) = 0;

private:
    Query* sqlDistinta_ = nullptr;
};

// The explosion with prices: a text row naming the product, then one priced
// row per component, each with its article's note rows.
class TSplitterDistinta_EsplodiConPrezzi final : public TSplitterDistinta {
public:
    void RigaTestata(TInfoRigaOrdCList& lista) override;
    void RigaComponente(int indice, TInfoRigaOrdCList& lista) override;
};

// One order row per portal row, products with a bill of materials exploded
// when the explosion is configured.
class TConvertitoreRigheOrderStd final : public TAcqOrdiniOrderRigheAdapter {
public:
    void Inizializza(TDataModuleDocF& docF) override;

    bool EsplosioneAttiva = false;
    std::unique_ptr<TSplitterDistinta> Splitter;
    bool ArtSingoliPrezziSconti = false;
    int UtilizzoEstCod = 0;

    // Raises a configuration error when the explosion is on but its options
    // are not the one option carried out.
    void ConfiguraEsplosione();
    quint8 OpzioniEsplosione();
    void ImpostaOpzioniEsplosione(quint8 opzioni);
    void ConvertiRighe(int idSessione, TInfoRigaOrdCList& lista);
    void PrezziRiga(TInfoRigaOrdC& riga, double prezzoPortale);
};

// Sized rows packed in boxes: whole boxes get the box article's code and a
// serial each, what does not fill a box becomes loose rows.
class TConvertitoreRigheOrderBox final : public TAcqOrdiniOrderRigheAdapter {
public:
    void ConvertiRighe(int idSessione, TInfoRigaOrdCList& lista);

private:
    Query& Sql(Query*& statement, const QStringList& testo);
    QString CodiceBox(const QString& articolo, const QString& barcode) const { return articolo + barcode; }
    QString NuovoSerialeBox(const QString& codiceBox);
    void VerificaArticoloBox(const QString& codiceBox, const QString& descrizione);
    // Reopens a statement of the session's rows of one article and box type.
    void ApriGruppo(Query& query, int idSessione, const QString& articolo, int tipoBox);
    void RighePerTaglia(int idSessione, const QString& articolo, int tipoBox, TInfoRigaOrdCList& lista);
    std::shared_ptr<TInfoRigaOrdC> NuovaRiga(const QString& articolo, TInfoRigaOrdCList& lista);

    Query* sqlGruppi_ = nullptr;
    Query* sqlContaArticoloBox_ = nullptr;
    Query* sqlCreaArticoloBox_ = nullptr;
    Query* sqlTaglieOrdine_ = nullptr;
    Query* sqlTaglieBox_ = nullptr;
    Query* sqlTaglieUnite_ = nullptr;
    Query* sqlConfrontoBox_ = nullptr;
};

// The steps of one acquisition, all on Transazione.
class TAcquisizioneOrdiniOrder final : public TAcqOrdiniOrderComponent {
public:
    void CreaTestataOrder(const QString& linea, int idSessione, int& nuovoId);
    QString TipoDocDefLinea(const QString& linea);
    void AggiornaTestataOrder(int idSessione, int idOrdC);
    void AcquisisciRigheOrder(int idSessione, int idOrdC);
    bool SessioneConBox(int idSessione);
    void CaricaInfoOrdine(int idOrdC, TInfoOrdC& ordine, TInfoCliente& cliente);
    void RigheDaConvertitoreStd(int idSessione, int idOrdC, TInfoRigaOrdCList& lista);
    void RigheDaConvertitoreBox(int idSessione, int idOrdC, TInfoRigaOrdCList& lista);
    void InserisciRigheOrdC(int idOrdC, const TInfoRigaOrdCList& lista);
    void AggiornaTotaleOrdC(int idOrdC);
    void SegnaOrderAcquisito(const QString& linea, int idSessione, int idOrdC);
    void AzzeraRigheOrdine(int idOrdC);

private:
    Query& SqlInserisciRigaOrdC();
    Query* sqlInserisciRiga_ = nullptr;
};

// Acquires the session into a new order of the line and returns its id;
// raises EAcquisizioneOrder (or the converters' errors) and leaves nothing.
int AcquisisciOrdineOrder(TDataModuleDocF& docF, int idSessione, const QString& linea);
// Rebuilds the rows of an acquired order from the session; on failure the
// old rows stay.
void RiacquisisciRigheOrder(TDataModuleDocF& docF, int idSessione, int idOrdC);
