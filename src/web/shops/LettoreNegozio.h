#pragma once

// The reader of the shops that keep their orders in a database of their own
// (OpenCart 1.5, PrestaShop 1.6): one run's flow for every such shop, and
// what a shop must describe of itself for it. Each shop's description is in
// a file of its own, the write-back in ScritturaNegozio, the states read
// ahead in VedettaStati, the money rules in RegoleImportiNegozio.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "web/shops/AvvistamentiValuta.h"
#include "web/import/OrdiniWebForm.h"
#include "web/shops/RegoleImportiNegozio.h"
#include "web/shops/ScritturaNegozio.h"
#include "web/shops/SegniDovuti.h"

class TDataModuleDocF;

namespace negozio {

class LettoreNegozio;

// An id of the shop's settings (state, language): a whole number.
int IdNegozio(TDataModuleDocF& documenti, const char* chiave);
QString Decodifica(const QString& testo);
// An amount the shop gives as text; 0 when it is no number.
double ValoreNegozio(const QString& testo);
// An amount as the operator reads it in a notice or a note.
QString ImportoTesto(double valore);

// An address is its two lines joined; one longer than the column goes to
// the notes instead.
struct Indirizzo {
    QString testo;
    bool lungo = false;
};
Indirizzo ComponiIndirizzo(const QString& riga1, const QString& riga2);

// A customer or invoice holder as the shop gives it.
struct DatiCliente {
    QString partitaIva, codiceFiscale, ragioneSociale, ragioneSocialeNome;
    Indirizzo indirizzo;
    QString cap, citta, provincia, nazione, codicePaese, email, telefono, telefono2, pagamento;

    QString ColonnaPartitaIva() const { return partitaIva.size() <= 11 ? "PI" : "PIESTERA"; }
};

// Where a shop keeps one person's data: the column of each value, nullptr
// for a value it does not give. The name is the two name columns in order.
struct ColonneCliente {
    const char *partitaIva, *codiceFiscale, *ragioneSociale, *primoNome, *secondoNome, *indirizzo1, *indirizzo2,
        *cap, *citta, *provincia, *nazione, *codicePaese, *email, *telefono, *telefono2;
    bool telefono2Corto; // the second phone cut to 20 characters as the first
};
DatiCliente LeggiDatiCliente(const std::function<QString(const char*)>& campo, const ColonneCliente& c);

// What a run reads of each order besides its header (its rows, its charges
// or messages, its options or cart rules). Read once for all the run's
// orders, every order getting its own, none included; an order that read
// did not bring (a single order, the stress mode's one, one the shop
// changed meanwhile) is read by itself.
struct LetturaOrdini {
    QString perOrdine;   // the order's own statement (:ORDINE, and :CLIENTE for the customer's)
    QStringList colonne; // what the run's statement reads: a row's own key as riga_run first
    QString righe;       // the rows' table, joined to the run's orders "o" on `unione`
    QString unione;
    QString altre; // further tables joined to the rows
    QHash<qint64, QList<RigaCarrelloWeb>> letti;
};

// Where a shop keeps a product row's values.
struct ColonneRiga {
    const char *totale, *quantita, *prezzo, *articolo, *nome;
};

// What the shop charged besides the products: the charges by kind, its
// discounts off the taxable amount, what was paid after tax (a gift voucher,
// store credit: the text that tells it and the amount), and the order's
// total as the shop keeps it, before those payments. `imposte` is the VAT
// the shop recorded for each rate: none when it recorded none, or none the
// reader can place (the reason in `imposteIgnote`).
struct AddebitiOrdine {
    double spedizione = 0, imballo = 0, sconto = 0, totale = 0;
    QList<QPair<QString, double>> pagati;
    std::optional<QList<ImpostaAliquota>> imposte;
    QString imposteIgnote;
};

// A row's weight of one piece in kilograms; none, with the shop's unit,
// when the reader cannot convert it, or with why the shop no longer knows it.
struct PesoRiga {
    std::optional<double> chili {};
    QString unita {};
    QString ignoto {};
};

// Where a shop's orders record its default currency of their moment: the
// orders "o" with what they join, the columns of the order's key, currency
// code, rate and date, and a condition an order and its records share
// (bound by the reader's look-up), none when every order of the shop counts.
struct ColonneTestimoni {
    QString tabelle, chiave, valuta, cambio, data, condizione;
};

// One shop as the run's flow reads it: its statements and columns, and the
// rules it keeps its own way (customers, notes, options, weights, rates,
// charges). Made for one run, it keeps what it read of the shop's settings.
class DescrizioneNegozio {
public:
    virtual ~DescrizioneNegozio() = default;

    QString nome; // as the log names the reader
    QString colonnaChiave, colonnaData;
    // The orders' statement up to its condition, and the column of their last change.
    QString sqlOrdini, colonnaModifica;
    // The run's orders "o" for the reads of their rows: table and condition
    // (:STATO, :LINGUA, :LIMITE).
    QString tabellaRun, condizioneRun;
    // Rows without an index on the order lead the run's reads, each finding its order.
    bool righeInTesta = false;
    LetturaOrdini righe, dettagli, complementi;
    ColonneTestimoni testimoni;
    ColonneRiga colonneRiga;
    ColonneCliente intestatario;
    const char* colonnaProvinciaDest;
    QString colonnaTelefono2; // of CLIENTI, for the customer's second number
    // The code of a row whose rate the company cannot code, and of a
    // discount with no products to spread over.
    QString codiceIvaPredefinito;
    // Counts, in this order, the language (:LINGUA), the import state
    // (:STATO) and the final state (:FINALE) the settings name.
    QString sqlImpostazioni;
    bool statoFinaleInLingua = true;
    // Its orders' states: read again at each order's turn, and moved by the write-back.
    StatiNegozio stati;

    // Before the run's orders are read, on `r`, a query of a connection of
    // the run that nothing else uses meanwhile.
    virtual void Prepara(OdbcQuery&) {}
    // The currency of the order in hand's amounts, by what it recorded.
    virtual ValutaOrdine Valuta(LettoreNegozio& lettore) = 0;
    // The default each shop of the install reads now, by the shop's id (0
    // for a shop of one default): its currency and since when it stands.
    virtual QHash<qint64, Avvistamento> Predefinite(LettoreNegozio& lettore) = 0;
    virtual DatiCliente Cliente(LettoreNegozio& lettore) = 0;
    // The order's notes, with the delivery address that is too long for its column.
    virtual QString Note(LettoreNegozio& lettore, const Indirizzo& destinazione) = 0;
    // Each product's options as the shop shows them ("Taglia: L"), by the product row's key.
    virtual QHash<QString, QStringList> Opzioni(LettoreNegozio&) { return {}; }
    // The key of a product row, for its options.
    virtual QString ChiaveRiga(const RigaCarrelloWeb&) const { return {}; }
    // The weight of one piece of the row.
    virtual PesoRiga PesoPezzo(LettoreNegozio& lettore, const RigaCarrelloWeb& riga) = 0;
    // The row's rate as the shop recorded it charged on the row.
    virtual Aliquota AliquotaRiga(LettoreNegozio& lettore, const RigaCarrelloWeb& riga) = 0;
    virtual AddebitiOrdine Addebiti(LettoreNegozio& lettore) = 0;
};

class LettoreNegozio {
public:
    LettoreNegozio(TOrdineWebForm& form, DescrizioneNegozio& negozio) : form_(form), negozio_(negozio) {}
    int Esegui(char* buffer, const QString& kind, const FiltroOrdineSingolo* filter);

    TOrdineWebForm& Form() { return form_; }
    // A column of the order in hand.
    QString Campo(const QString& nome);
    // The shop's clock as the run began.
    const QDateTime& OraNegozio() const { return oraNegozio_; }
    // The shop's key of the order in hand.
    const QString& Chiave() const { return chiave_; }
    // The products' taxable amount by VAT code of the order in hand, as written.
    const QList<ImportoCodice>& ImponibiliCodice() const { return imponibiliCodice_; }
    const QList<RigaCarrelloWeb>& DellOrdine(LetturaOrdini& lettura);
    // The company's VAT codes whose rate lies within the shop's.
    QStringList CodiciIva(const Aliquota& aliquota);
    // The rate of the code a rate the shop charged takes; the shop's own,
    // to the cent, where no code fits.
    double AliquotaDelCodice(const Aliquota& aliquota);
    // The nearest orders before and after the order in hand that record
    // the shop's default of their moment (negozio_.testimoni): at the rate
    // 1 as the rule takes it, or in the euro. Along the key's index, to the
    // first such order each way; `parametri` bound to the shop's condition.
    // With the module's sightings of the default of shop `negozio` around it.
    TestimoniOrdine CercaTestimoni(qint64 negozio, const QVariantHash& parametri = {});

private:
    QString ValoreImpostazione(const char* chiave);
    QString PagamentoERP(const QString& codiceNegozio);

    // Settings naming a language or a state the shop does not have would
    // import nothing without a word, or move the orders to a state the shop
    // does not know: the run is refused with the reason before anything is
    // imported or moved.
    void VerificaImpostazioni();
    // The shop's database, its clock and its newest order, as the run begins.
    void LeggiOra();
    // Keeps the run's sighting of each shop's default with those of the
    // runs before (AvvistamentiValuta); a company without their table, or
    // a sighting the company refuses, is told in the log.
    void Avvista();
    // The run's orders, opened; for a whole run with what LeggiRun reads
    // of them at once.
    void ApriOrdini(const FiltroOrdineSingolo* filter);
    void LeggiRun();
    void LeggiPerRun(OdbcQuery& r, LetturaOrdini& lettura);
    bool ImportaOrdine(const QString& id);
    DatiCliente Intestatario();
    bool CercaOCreaCliente(const DatiCliente& dati, int range, bool maiuscola, QString& codice);
    // The header's columns that come from the order and its customers.
    QList<QPair<QString, QVariant>> ValoriTestata(const QString& cliente, const QString& intestatario);
    bool Righe(const QString& id, double& peso, double& imponibile, int& riga);
    // A discount off the taxable amount as the shop spreads it, one row of
    // each code, numbered after the products.
    bool RigheSconto(const QString& id, int& riga, double sconto, double& imponibile);
    // A payment after tax (a gift voucher, store credit): the invoice takes
    // it as paid, so it is a text row and a line of the order's notes.
    bool RigaPagato(const QString& id, int& riga, const QString& testo, QList<QPair<QString, QVariant>>& valori);
    // Tells a company total (rows, charges and VAT, as the invoice will
    // compute them) that differs from the shop's by more than a cent, or,
    // where the totals agree, the VAT of a rate that differs from the
    // shop's: in the notice, the log and the order's notes.
    void Riconcilia(const QString& id, const AddebitiOrdine& addebiti, QList<QPair<QString, QVariant>>& valori);
    // Why the order in hand cannot be imported as the shop gives it (a
    // date the shop could not give, amounts it does not show in euros),
    // and whether it waits for the operator; no reason when it can.
    ValutaOrdine MotivoRifiuto();
    // An amount of the order in hand in euros; NULL for a text that is no number.
    QVariant ImportoNegozio(const QString& testo) const;
    // Tells each write-back the shop refused, and each order the shop had
    // moved meanwhile, with its order; with `attendi` once the queued ones
    // have all run.
    void RiferisciScritture(ScritturaNegozio& scrittura, bool attendi);
    // Queues first the orders whose mark the runs before owe the shop
    // (SegniDovuti), to be moved only from the import state, or told with
    // the owner's state; a company without their table is told in the log.
    void SaldaDovuti(ScritturaNegozio& scrittura);
    // The records of the marks the shop has since the last order's commit, deleted.
    void SaldatiDopo();
    // Queues order `numero` of the shop's date `data` to be moved only,
    // recorded owed first in a commit of its own: a stop between its move
    // and its line leaves the line to the next run, which no longer finds
    // the order in the import state the run looks in.
    void SoloSpostamento(ScritturaNegozio& scrittura, qint64 numero, const QDateTime& data);
    QString permessoNegato_; // the order that told of the right the shop refused the write-back, once it did
    // The code for row `riga` of `articolo`: one rate without a VAT code in
    // the company, or with more than one, or no rate at all takes the
    // shop's default, and the operator is told.
    QString CodiceIvaRiga(const Aliquota& aliquota, int riga, const QString& articolo);
    // The company's headers of order number `numero`: their web dates.
    QList<QDateTime> DateImportate(qint64 numero);
    // The shop's date of each order of the marks owed that it still has.
    QHash<qint64, QDateTime> DateNelNegozio(const QList<SegnoDovuto>& dovuti);

    TOrdineWebForm& form_;
    DescrizioneNegozio& negozio_;
    int stato_ = 0; // of the orders to import
    QString testoStato_; // and its name, as the operator reads it
    QList<qint64> ordiniRun_; // by key, in the order the run takes them
    int statoFinale_ = 0;
    int lingua_ = 0;
    QString erroreNegozio_; // why the order failed, when the database's message does not say
    QList<CodiceIva> codiciIva_; // the company's rates and their codes, read once
    bool codiciIvaLetti_ = false;
    QSet<qint64> aliquoteDette_; // the rates of several codes told in the run, in hundredths
    QList<ImportoCodice> imponibiliCodice_; // the order's products' taxable amount by VAT code, in row order
    // The customers the run's lookups found, by the lookup's column and
    // values: the run's later orders of the same customer take the code
    // without reading it again. An order rolled back ends the run, so a
    // customer it created is never taken after it.
    QHash<QString, QString> clientiTrovati_;
    // The orders' columns by the name the reader asks for, each found once a
    // run: a search by name along a row of sixty columns costs an order
    // hundreds of times a lookup.
    QHash<QString, int> colonne_;
    AvvistamentiValuta avvistamenti_;
    SegniDovuti dovuti_;
    QSet<qint64> ripresi_; // the orders owed by the runs before, queued as the run began
    QSet<qint64> inseritiAMano_; // the operator's, moved without an import (FiltroOrdineSingolo)
    // Entered by hand in a run before whose write-back did not end: owed
    // to the shop with no order of the company's behind them.
    QSet<qint64> aManoPrima_;
    QSet<qint64> aManoDetti_; // those told moved in the run, once each
    // How the run names an order it tells of: imported, entered by hand,
    // or imported by a run before.
    QString ComeOrdine(qint64 numero, bool ripreso) const;
    QString archivio_; // the shop's database, as the company's records name it
    QDateTime oraNegozio_;
    qint64 ultimoOrdine_ = 0; // the shop's newest, and when it was placed
    QDateTime dataUltimoOrdine_;
    QString chiave_;    // the shop's order id
    QDateTime dataWeb_; // when the order was placed
    ValutaOrdine valutaOrdine_;
    QDateTime limite_;
};

} // namespace negozio
