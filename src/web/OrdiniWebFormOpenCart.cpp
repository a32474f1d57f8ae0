#include "web/OrdiniWebForm.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "dataservices/DataModuleCliForF.h"
#include "documents/DataModuleDocF.h"
#include "host/CallFrame.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/ExportWorkers.h"

// The OpenCart 1.5 and PrestaShop 1.6 readers. Both move the orders that
// stand in the configured state into ERP orders, create the customers and
// invoice holders they do not find, and move each order to the final state
// with a line of history. An order is whole in the company database or not
// there at all: its header, customers and rows stay pending on the main
// transaction until they are all written. The shop is written only after
// that commit, one statement at a time, so that a stop in between leaves an
// order the next run finds imported and only moves. The shop's writes run
// on a connection and a thread of their own, each order's after its commit,
// while the next order is written.

namespace {

enum class Negozio { OpenCart, PrestaShop };

// The statements that move an order to the final state, history line first:
// an order never stands in its final state without it; a stop between the
// two leaves it to be moved again. The customer sees each history line: a
// write-back taken again (`ripresa`: the order is already in the company
// database, the shop refused the state or a run stopped after the line)
// finds the order's last line already in the final state and only moves
// the state. An order the shop put back into the import state has a later
// line of its own and gets its line again. The check travels with the
// insert, one round trip. An order imported now had no write-back of ours,
// so its line goes in without the check: OpenCart's history has no index on
// the order, and the check reads the whole history, which grows with every
// order the shop ever took.
QStringList IstruzioniStato(Negozio negozio, bool ripresa)
{
    const bool prestashop = negozio == Negozio::PrestaShop;
    const QString storico = prestashop
        ? "INSERT INTO `ps_order_history`(id_employee,id_order,id_order_state,date_add)SELECT 0,:ORDINE,:STATO,:ORA FROM DUAL"
        : "INSERT INTO `order_history`(order_id,order_status_id,notify,comment,date_added)SELECT :ORDINE,:STATO,1,'',:ORA FROM DUAL";
    const QString ultimo = prestashop
        ? " WHERE NOT (SELECT id_order_state FROM `ps_order_history` WHERE id_order=:ORDINE ORDER BY id_order_history DESC LIMIT 1)"
          " <=> :STATO"
        : " WHERE NOT (SELECT order_status_id FROM `order_history` WHERE order_id=:ORDINE ORDER BY order_history_id DESC LIMIT 1)"
          " <=> :STATO";
    return {ripresa ? storico + ultimo : storico,
        prestashop ? "UPDATE `ps_orders` SET `current_state`=:STATO WHERE id_order=:ORDINE"
                   : "UPDATE `order` SET `order_status_id`=:STATO WHERE order_id=:ORDINE"};
}

// The shop's write-back of a run's orders, on a connection and a thread of
// its own: an order's history line and state travel to the shop while the
// next order is written to the company database, whose forced writes leave
// the processor waiting, instead of the import waiting for the shop. Each
// order is queued only once committed in the company database, the orders
// are written in their turn, each statement final as it runs; the run
// waits for the last before it ends. A stop leaves at most two orders
// imported and not yet moved: the one being written back and the next. A
// refused write is kept with its order for the run to tell: the order stays
// in its state, and the next run finds it imported and only moves it.
class ScritturaNegozio {
public:
    struct Fallita {
        QString chiave, sql, errore;
    };
    ScritturaNegozio(QString connessione, Negozio negozio, int statoFinale)
        : connessione_(std::move(connessione)),
          istruzioni_ {IstruzioniStato(negozio, false), IstruzioniStato(negozio, true)},
          statoFinale_(statoFinale)
    {
    }
    ~ScritturaNegozio()
    {
        {
            std::lock_guard lock(mutex_);
            fine_ = true;
        }
        cambio_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    ScritturaNegozio(const ScritturaNegozio&) = delete;
    ScritturaNegozio& operator=(const ScritturaNegozio&) = delete;

    // Waits while an earlier order is still queued: the shop lags at most
    // one order behind the one being written back.
    void Accoda(const QString& chiave, bool ripresa)
    {
        // Started first: an order queued with nobody to write it would be
        // waited for for ever.
        if (!thread_.joinable())
            thread_ = std::thread(&ScritturaNegozio::Lavora, this);
        {
            std::unique_lock lock(mutex_);
            cambio_.wait(lock, [this] { return coda_.empty(); });
            coda_.push_back({chiave, ripresa});
        }
        cambio_.notify_all();
    }
    // The writes refused so far, taken; with `attendi` once every queued one has run.
    QList<Fallita> Fallite(bool attendi)
    {
        std::unique_lock lock(mutex_);
        if (attendi)
            cambio_.wait(lock, [this] { return coda_.empty() && !occupato_; });
        return std::exchange(fallite_, {});
    }

private:
    struct Ordine {
        QString chiave;
        bool ripresa = false;
    };

    void Lavora()
    {
        OdbcConnection connessione;
        connessione.SetConnectionString(connessione_);
        OdbcQuery r(&connessione);
        for (;;) {
            Ordine ordine;
            {
                std::unique_lock lock(mutex_);
                cambio_.wait(lock, [this] { return fine_ || !coda_.empty(); });
                if (coda_.empty())
                    return;
                ordine = coda_.front();
                coda_.pop_front();
                occupato_ = true;
            }
            cambio_.notify_all();
            std::optional<Fallita> fallita;
            try {
                for (const QString& sql : istruzioni_[ordine.ripresa]) {
                    r.Close();
                    r.ClearParams();
                    r.SetSQL(sql);
                    r.SetParam("ORDINE", ordine.chiave.toLongLong());
                    r.SetParam("STATO", statoFinale_);
                    if (sql.contains(":ORA"))
                        r.SetParam("ORA", QDateTime::currentDateTime());
                    r.ExecSQL();
                }
            } catch (const std::exception& errore) {
                fallita = Fallita {ordine.chiave, r.Text(), QString::fromUtf8(errore.what())};
            }
            {
                std::lock_guard lock(mutex_);
                if (fallita)
                    fallite_.append(*fallita);
                occupato_ = false;
            }
            cambio_.notify_all();
        }
    }

    const QString connessione_;
    const QStringList istruzioni_[2]; // a new order's, one taken again
    const int statoFinale_;
    std::mutex mutex_;
    std::condition_variable cambio_;
    std::deque<Ordine> coda_;
    bool occupato_ = false, fine_ = false;
    QList<Fallita> fallite_;
    std::thread thread_; // last: it stops before the rest goes
};

// An id of the shop's settings (state, language): a whole number, bound.
int IdNegozio(TDataModuleDocF& documenti, const char* chiave)
{
    const QString testo = documenti.ValoreTabX(chiave, true).trimmed();
    bool numero = false;
    const int id = testo.toInt(&numero);
    if (!numero)
        throw std::runtime_error(
            QString("Attenzione: %1 nelle impostazioni Web deve essere un numero (ora è '%2')").arg(chiave, testo).toStdString());
    return id;
}

QString Decodifica(const QString& testo)
{
    QString risultato;
    TOrdineWebForm::HTMLDecode(testo, risultato);
    return risultato;
}

// A text value of the company database: apostrophes stored as the acute
// accent, an empty value as NULL.
QVariant TestoNegozio(const QString& testo)
{
    return testo.isEmpty() ? QVariant() : QVariant(ApiceInAccento(testo));
}

QVariant NumeroNegozio(const QString& testo)
{
    double valore = 0;
    return TOrdineWebForm::NumeroWeb(testo, valore) ? QVariant(valore) : QVariant();
}

double ValoreNegozio(const QString& testo)
{
    double valore = 0;
    return TOrdineWebForm::NumeroWeb(testo, valore) ? valore : 0;
}

// An amount as the operator reads it in a notice or a note.
QString ImportoTesto(double valore)
{
    return FormatFloat("###,###,##0.00", valore);
}

// An address is its two lines joined; one longer than the column goes to
// the notes instead.
struct Indirizzo {
    QString testo;
    bool lungo = false;
};

Indirizzo ComponiIndirizzo(const QString& riga1, const QString& riga2)
{
    const QString testo = riga2.isEmpty() ? riga1 : riga1 + " " + riga2;
    return {testo, testo.size() > 64};
}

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

DatiCliente LeggiDatiCliente(const std::function<QString(const char*)>& campo, const ColonneCliente& c)
{
    auto valore = [&](const char* colonna) { return colonna ? campo(colonna) : QString(); };
    DatiCliente d;
    d.partitaIva = valore(c.partitaIva);
    d.codiceFiscale = valore(c.codiceFiscale);
    d.ragioneSociale = Decodifica(valore(c.ragioneSociale));
    d.ragioneSocialeNome = Decodifica(valore(c.primoNome)).toUpper() + " " + Decodifica(valore(c.secondoNome)).toUpper();
    d.indirizzo = ComponiIndirizzo(valore(c.indirizzo1), valore(c.indirizzo2));
    d.cap = valore(c.cap);
    d.citta = valore(c.citta);
    d.provincia = valore(c.provincia);
    d.nazione = valore(c.nazione);
    d.codicePaese = valore(c.codicePaese);
    d.email = valore(c.email);
    d.telefono = valore(c.telefono).left(20);
    d.telefono2 = c.telefono2Corto ? valore(c.telefono2).left(20) : valore(c.telefono2);
    return d;
}

class LettoreNegozio {
public:
    LettoreNegozio(TOrdineWebForm& form, Negozio negozio) : form_(form), negozio_(negozio) {}
    int Esegui(char* buffer, const QString& kind, const FiltroOrdineSingolo* filter);

private:
    QString Campo(const QString& nome) { return form_.ADOQuerySource.FieldByName(nome).AsString(); }
    QString ValoreImpostazione(const char* chiave) { return form_.Documenti()->ValoreTabX(chiave, true); }
    QString PagamentoERP(const QString& codiceNegozio);

    // Settings naming a language or a state the shop does not have would
    // import nothing without a word, or move the orders to a state the shop
    // does not know: the run is refused with the reason before anything is
    // imported or moved.
    void VerificaImpostazioni();
    void ApriOrdini(const FiltroOrdineSingolo* filter);
    bool ImportaOrdine(const QString& id);
    DatiCliente Cliente();
    DatiCliente Intestatario();
    bool CercaOCreaCliente(const DatiCliente& dati, int range, bool maiuscola, QString& codice);
    // The header's columns that come from the order and its customers.
    QList<QPair<QString, QVariant>> ValoriTestata(const QString& cliente, const QString& intestatario);
    bool Righe(const QString& id, double& peso, double& imponibile, int& riga);
    // A discount off the taxable amount as the shop spreads it: over the
    // products' VAT codes in proportion to their taxable amounts, one row of
    // each code, numbered after the products, to the cent.
    bool RigheSconto(const QString& id, int& riga, double sconto, double& imponibile);
    // The order's shipping and fee totals by code (the first of each code);
    // its discounts off the taxable amount (coupons, reward points) summed
    // under "sconto", and what was paid after tax (gift vouchers, store
    // credit) under "voucher" and "credit", as positive amounts.
    QHash<QString, double> Addebiti();
    // A payment after tax (a gift voucher, store credit): the invoice takes
    // it as paid, so it is a text row and a line of the order's notes.
    bool RigaPagato(const QString& id, int& riga, const QString& testo, QList<QPair<QString, QVariant>>& valori);
    // Tells a company total (rows, charges and VAT, as the invoice will
    // compute them) that differs from the shop's `totaleNegozio` by more
    // than a cent: in the notice, the log and the order's notes.
    void Riconcilia(const QString& id, double spese, double totaleNegozio, QList<QPair<QString, QVariant>>& valori);
    // The taxes of an OpenCart tax class for the order in hand, as the
    // shop's tax code finds them today: the percentage rate, and the fixed
    // amounts (an eco fee) that the shop adds to a row's tax.
    struct TasseOpenCart {
        QString aliquota;
        double fisse = 0;
    };
    TasseOpenCart AliquotaOpenCart(qint64 classe);
    // An OpenCart product's weight in the shop's own weight class, as the
    // shop's cart weighs it.
    double PesoOpenCart(double peso, qint64 classe);
    // The shop's weight classes and its own settings, read once per run.
    void LeggiImpostazioniOpenCart();
    // Tells each write-back the shop refused, with its order; with
    // `attendi` once the queued ones have all run.
    void RiferisciScritture(ScritturaNegozio& scrittura, bool attendi);
    // A rate the shop charged, as the figures it recorded allow it: from
    // `minima` to `massima`; `nota` false when the shop recorded none.
    struct AliquotaNegozio {
        bool nota = false;
        double minima = 0, massima = 0;
        double Valore() const { return (minima + massima) / 2; }
    };
    static AliquotaNegozio AliquotaDaTesto(const QString& testo);
    // The rate of a price with and without its tax, each rounded to `arrotondamento`.
    static AliquotaNegozio AliquotaDaImporti(double netto, double imposta, double arrotondamento);
    // The row's rate as the shop recorded it charged on the row.
    AliquotaNegozio AliquotaRiga(const RigaCarrelloWeb& riga);
    // The company's VAT codes whose rate lies within the shop's.
    QStringList CodiciIva(const AliquotaNegozio& aliquota);
    // The code for row `riga` of `articolo`: one rate without a VAT code in
    // the company, or with more than one, or no rate at all takes
    // `predefinito`, and the operator is told.
    QString CodiceIvaRiga(const AliquotaNegozio& aliquota, int riga, const QString& articolo, const QString& predefinito);
    // Whether the shop has the tax-code columns of the common extension
    // (OpenCart 1.5.4 itself has none).
    void LeggiColonneFacoltative();
    // The company's headers of the order's number: their web dates.
    QList<QDateTime> DateImportate();

    TOrdineWebForm& form_;
    Negozio negozio_;
    int stato_ = 0; // of the orders to import
    int statoFinale_ = 0;
    int lingua_ = 0;
    QString erroreNegozio_; // why the order failed, when the database's message does not say
    // Tax rates and VAT codes stay the same for the run: read once each.
    QHash<QString, TasseOpenCart> aliquote_; // by tax class, customer group and addresses
    QList<QPair<double, QString>> codiciIva_; // the company's rates and their codes
    bool codiciIvaLetti_ = false;
    QList<QPair<QString, double>> imponibiliCodice_; // the order's products' taxable amount by VAT code, in row order
    // OpenCart's weight classes (value of each against the shop's own), the
    // shop's class and the shop's own address (country, zone).
    QHash<qint64, double> classiPeso_;
    qint64 classePeso_ = 0, paeseNegozio_ = 0, zonaNegozio_ = 0;
    bool impostazioniLette_ = false;
    bool personaOrdine_ = false, personaIndirizzo_ = false;
    // The customers the run's lookups found, by the lookup's column and
    // values: the run's later orders of the same customer take the code
    // without reading it again. An order rolled back ends the run, so a
    // customer it created is never taken after it.
    QHash<QString, QString> clientiTrovati_;
    QString chiave_;     // the shop's order id
    QDateTime dataWeb_;  // when the order was placed

    // What a run reads of each order besides its header: its rows, and its
    // charges (OpenCart) or the customer's messages (PrestaShop). Read once
    // for all the run's orders, every order getting its own, none included;
    // an order that read did not bring (a single order, the stress mode's
    // one, one the shop changed meanwhile) is read by itself.
    struct LetturaOrdini {
        QString perOrdine;   // the order's own statement (:ORDINE, and :CLIENTE for the messages)
        QStringList colonne; // what the run's statement reads: a row's own key as riga_run first
        QString righe;       // the rows' table, joined to the run's orders "o" on `unione`
        QString unione;
        QString altre; // further tables joined to the rows
        QHash<qint64, QList<RigaCarrelloWeb>> letti;
    };
    // The rows' options (OpenCart) or the order's cart rules (PrestaShop).
    LetturaOrdini righe_, dettagli_, complementi_;
    QString tabellaRun_, condizioneRun_; // the run's orders "o": their table and condition
    QDateTime limite_;
    void LeggiPerRun(LetturaOrdini& lettura);
    const QList<RigaCarrelloWeb>& DellOrdine(LetturaOrdini& lettura);
};

QString LettoreNegozio::PagamentoERP(const QString& codiceNegozio)
{
    const char* coppie[][2] = {{"WPOCIDBBOC", "WPOCIDBBVELMORA"}, {"WPOCIDPPOC", "WPOCIDPPVELMORA"},
        {"WPOCIDCONTROC", "WPOCIDCONTRVELMORA"}};
    for (const auto& [negozio, erp] : coppie)
        if (codiceNegozio == ValoreImpostazione(negozio))
            return ValoreImpostazione(erp);
    return {};
}

void LettoreNegozio::LeggiPerRun(LetturaOrdini& lettura)
{
    const QString chiave = negozio_ == Negozio::OpenCart ? "o.order_id" : "o.id_order";
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    // The rows joined to their orders, not the orders to their rows: with
    // no index on the order, an outer join from the orders compares every
    // row of the shop's history with every order of the run. Each order
    // stands once more with nothing joined, so that one without rows is
    // known read; its placeholder sorts before its rows. OpenCart's rows
    // have no index on the order: they lead, each finding its order.
    r.SetSQL(QString("SELECT ") + (negozio_ == Negozio::OpenCart ? "STRAIGHT_JOIN " : "") + chiave + " AS ordine_run, "
        + lettura.colonne.join(',') + " FROM " + lettura.righe + " JOIN " + tabellaRun_ + " ON " + lettura.unione + " "
        + lettura.altre + " WHERE " + condizioneRun_ + " UNION ALL SELECT " + chiave
        + QString(",NULL").repeated(lettura.colonne.size()) + " FROM " + tabellaRun_ + " WHERE " + condizioneRun_
        + " ORDER BY ordine_run, riga_run");
    r.SetParam("STATO", stato_);
    r.SetParam("LINGUA", lingua_);
    r.SetParam("LIMITE", limite_);
    r.Open();
    for (RigaCarrelloWeb& riga : TOrdineWebForm::RigheWeb(r)) {
        QList<RigaCarrelloWeb>& righe = lettura.letti[riga.Testo("ordine_run").toLongLong()];
        // An order without any stands once, with nothing joined to it.
        if (!riga.Testo("riga_run").isEmpty())
            righe.append(std::move(riga));
    }
    r.Close();
}

const QList<RigaCarrelloWeb>& LettoreNegozio::DellOrdine(LetturaOrdini& lettura)
{
    const qint64 ordine = chiave_.toLongLong();
    auto letto = lettura.letti.constFind(ordine);
    if (letto != lettura.letti.cend())
        return *letto;
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    r.SetSQL(lettura.perOrdine);
    r.SetParam("ORDINE", ordine);
    if (lettura.perOrdine.contains(":CLIENTE"))
        r.SetParam("CLIENTE", Campo("id_customer").toLongLong());
    r.Open();
    QList<RigaCarrelloWeb> righe = TOrdineWebForm::RigheWeb(r);
    r.Close();
    return *lettura.letti.insert(ordine, std::move(righe));
}

void LettoreNegozio::ApriOrdini(const FiltroOrdineSingolo* filter)
{
    OdbcQuery& ordini = form_.ADOQuerySource;
    ordini.Close();
    ordini.ClearParams();
    QString sql;
    if (negozio_ == Negozio::OpenCart) {
        sql = "SELECT o.order_id,o.date_added,o.customer_id,o.shipping_firstname,o.shipping_lastname,o.shipping_company,"
              "o.shipping_address_1,o.shipping_address_2,o.shipping_city,o.shipping_postcode,o.shipping_country,"
              "o.shipping_method,z.code as shipping_provincia"
              " ,o.shipping_code,o.lastname,o.firstname,o.telephone,o.email,o.fax"
              " ,o.payment_code,o.comment,o.payment_firstname,o.payment_lastname,"
            + QString(personaOrdine_ ? "o.payment_person_id" : "'' AS payment_person_id")
            + ",o.payment_company,o.payment_company_id,o.payment_tax_id,"
              "o.payment_address_1,o.payment_address_2,o.payment_city,o.payment_postcode,o.payment_country,"
              "zp.code as payment_provincia"
              ",o.payment_zone_id,o.payment_country_id ,sp.name as payment_nazione,o.total,o.customer_group_id,"
              "o.shipping_country_id,o.shipping_zone_id FROM `order` o JOIN order_status s ON "
              "(s.order_status_id=o.order_status_id AND s.order_status_id=:STATO AND s.language_id =:LINGUA) "
              "LEFT JOIN country sp ON sp.country_id=o.payment_country_id "
              "LEFT JOIN zone zp ON (zp.zone_id=o.payment_zone_id AND zp.country_id=o.payment_country_id) "
              "LEFT JOIN zone z ON (z.zone_id=o.shipping_zone_id) WHERE ";
        sql += filter ? "o.order_id=:CHIAVE" : "o.date_modified>:LIMITE ORDER BY o.order_id ASC";
    } else {
        sql = "SELECT o.id_order,o.date_add,o.id_customer,o.id_address_delivery,o.id_address_invoice,"
              "ad.company as shipping_company,ad.lastname as shipping_lastname,ad.firstname as shipping_firstname,"
              "ad.address1 as shipping_address_1,ad.address2 as shipping_address_2,"
              "ad.postcode as shipping_postcode,ad.city as shipping_city,ad.other as shipping_other,"
              "sd.iso_code as shipping_provincia_sigla,sd.name as shipping_provincia,cd.iso_code as shipping_country_sigla,"
              "cld.name as shipping_country,"
              "o.module as shipping_code,ad.phone as shipping_phone,ad.phone_mobile as shipping_phone_mobile,"
              "ad.vat_number as shipping_company_id,ad.dni as shipping_person_id,"
              "ai.company as payment_company,ai.lastname as payment_lastname,ai.firstname as payment_firstname,"
              "ai.address1 as payment_address_1,ai.address2 as payment_address_2,"
              "ai.postcode as payment_postcode,ai.city as payment_city,ai.other as payment_other,"
              "si.iso_code as payment_provincia_sigla,si.name as payment_provincia,ci.iso_code as payment_country_sigla,"
              "cli.name as payment_country,"
              "o.module as payment_code,ai.phone as payment_phone,ai.phone_mobile as payment_phone_mobile,"
              "ai.vat_number as payment_company_id,ai.dni as payment_person_id,"
              "o.id_carrier,o.total_shipping_tax_excl,o.total_wrapping_tax_excl,o.total_discounts_tax_incl,"
              "o.total_discounts_tax_excl,o.total_paid_tax_incl,"
              "c.lastname,c.firstname,c.email"
              " FROM ps_orders o JOIN ps_order_state_lang s ON (s.id_order_state=o.current_state AND s.id_order_state=:STATO"
              " AND s.id_lang =:LINGUA)"
              " LEFT JOIN ps_customer c ON c.id_customer=o.id_customer"
              " LEFT JOIN ps_address ad ON ad.id_address=o.id_address_delivery LEFT JOIN ps_country cd ON cd.id_country=ad.id_country"
              " LEFT JOIN ps_country_lang cld ON cld.id_country=ad.id_country AND cld.id_lang=:LINGUA"
              " LEFT JOIN ps_state sd on sd.id_state=ad.id_state"
              " LEFT JOIN ps_address ai ON ai.id_address=o.id_address_invoice LEFT JOIN ps_country ci ON ci.id_country=ai.id_country"
              " LEFT JOIN ps_country_lang cli ON cli.id_country=ai.id_country AND cli.id_lang=:LINGUA"
              " LEFT JOIN ps_state si on si.id_state=ai.id_state";
        sql += filter ? " WHERE o.id_order=:CHIAVE" : " WHERE o.date_upd>:LIMITE ORDER BY o.id_order ASC";
    }
    const bool uno = !filter && TOrdineWebForm::BooleanoWeb("WEBSTRESSORDINI", ValoreImpostazione("WEBSTRESSORDINI"), false);
    if (uno)
        sql += " LIMIT 1";
    ordini.SetSQL(sql);
    ordini.SetParam("STATO", stato_);
    ordini.SetParam("LINGUA", lingua_);
    limite_ = QDateTime::currentDateTime().addDays(-StrToInt(form_.GiorniAssenza));
    if (filter)
        ordini.SetParam("CHIAVE", filter->Chiave.trimmed().toLongLong());
    else
        ordini.SetParam("LIMITE", limite_);
    ordini.Open();
    if (filter && ordini.Eof())
        form_.OrdineSingoloNonTrovato(*filter);

    if (negozio_ == Negozio::OpenCart) {
        // The state as a condition, not a join: each order once, whatever the
        // shop's table of states holds.
        tabellaRun_ = "`order` o";
        condizioneRun_ = "EXISTS (SELECT 1 FROM order_status s WHERE s.order_status_id=o.order_status_id"
                         " AND s.order_status_id=:STATO AND s.language_id =:LINGUA) AND o.date_modified>:LIMITE";
        const QStringList colonne {"p.order_product_id", "p.name", "p.model", "p.quantity", "p.price", "p.total", "p.tax",
            "p.reward", "r.tax_class_id", "r.weight", "r.weight_class_id"};
        const QString prodotti = "LEFT JOIN product r ON p.product_id=r.product_id";
        righe_ = {"SELECT " + colonne.join(',') + " FROM `order_product` p " + prodotti
                + " WHERE p.order_id=:ORDINE ORDER BY p.order_product_id",
            QStringList {"p.order_product_id AS riga_run"} + colonne, "`order_product` p", "p.order_id=o.order_id", prodotti, {}};
        const QString codici = "('shipping','cod_fee','low_order_fee','handling','coupon','voucher','reward','credit')";
        dettagli_ = {"SELECT code, value FROM `order_total` WHERE order_id=:ORDINE AND code IN " + codici + " ORDER BY order_total_id",
            {"t.order_total_id AS riga_run", "t.code", "t.value"}, "`order_total` t",
            "t.order_id=o.order_id AND t.code IN " + codici, {}, {}};
        complementi_ = {"SELECT order_product_id, name, value, type FROM `order_option` WHERE order_id=:ORDINE"
                        " ORDER BY order_option_id",
            {"oo.order_option_id AS riga_run", "oo.order_product_id", "oo.name", "oo.value", "oo.type"}, "`order_option` oo",
            "oo.order_id=o.order_id", {}, {}};
    } else {
        tabellaRun_ = "ps_orders o";
        condizioneRun_ = "EXISTS (SELECT 1 FROM ps_order_state_lang s WHERE s.id_order_state=o.current_state"
                         " AND s.id_order_state=:STATO AND s.id_lang =:LINGUA) AND o.date_upd>:LIMITE";
        // A detail has one tax row per tax of its rule (none when untaxed, or
        // when the shop kept only the detail's own rate): one row whatever
        // their number, at their summed rate. A product gone from the
        // catalogue keeps the reference the order has.
        const QStringList colonne {"p.product_name", "COALESCE(r.reference,p.product_reference) AS reference",
            "p.product_quantity", "p.unit_price_tax_excl", "p.unit_price_tax_incl", "p.total_price_tax_excl",
            "p.product_weight", "tx.rate AS rate_tasse", "p.tax_rate"};
        const QString unioni = " LEFT JOIN ps_product r ON p.product_id=r.id_product"
                               " LEFT JOIN (SELECT dt.id_order_detail, SUM(t.rate) AS rate FROM ps_order_detail_tax dt"
                               " JOIN ps_tax t ON t.id_tax=dt.id_tax GROUP BY dt.id_order_detail) tx"
                               " ON tx.id_order_detail=p.id_order_detail";
        righe_ = {"SELECT " + colonne.join(',') + " FROM `ps_order_detail` p" + unioni
                + " WHERE p.id_order=:ORDINE ORDER BY p.id_order_detail",
            QStringList {"p.id_order_detail AS riga_run"} + colonne, "`ps_order_detail` p", "p.id_order=o.id_order", unioni, {}};
        dettagli_ = {"SELECT message FROM `ps_message` WHERE id_order=:ORDINE AND id_employee=0 AND id_customer=:CLIENTE"
                     " ORDER BY id_message",
            {"m.id_message AS riga_run", "m.message"}, "`ps_message` m",
            "m.id_order=o.id_order AND m.id_employee=0 AND m.id_customer=o.id_customer", {}, {}};
        complementi_ = {"SELECT value, value_tax_excl, free_shipping FROM `ps_order_cart_rule` WHERE id_order=:ORDINE"
                        " ORDER BY id_order_cart_rule",
            {"cr.id_order_cart_rule AS riga_run", "cr.value", "cr.value_tax_excl", "cr.free_shipping"},
            "`ps_order_cart_rule` cr", "cr.id_order=o.id_order", {}, {}};
    }
    if (filter || uno)
        return;
    LeggiPerRun(righe_);
    LeggiPerRun(dettagli_);
    LeggiPerRun(complementi_);
}

int LettoreNegozio::Esegui(char* buffer, const QString& kind, const FiltroOrdineSingolo* filter)
{
    // The shops' orders carry no daily takings: their document has no place
    // for them, so nothing is imported rather than half an order.
    if (kind != "ordini") {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: l'importazione dei corrispettivi non è prevista per i negozi Opencart e Prestashop");
        return 0;
    }
    if (filter) {
        bool numero = false;
        filter->Chiave.trimmed().toLongLong(&numero);
        if (!numero)
            return 0;
    }
    form_.LettoreWeb = negozio_ == Negozio::OpenCart ? QStringLiteral("OpenCart") : QStringLiteral("PrestaShop");
    lingua_ = IdNegozio(*form_.Documenti(), "WPOCIDLINGUA");
    stato_ = IdNegozio(*form_.Documenti(), "WPOCIDSTATO");
    statoFinale_ = IdNegozio(*form_.Documenti(), "WPOCIDSTATOFINALE");
    VerificaImpostazioni();
    if (negozio_ == Negozio::OpenCart)
        LeggiColonneFacoltative();
    ApriOrdini(filter);

    TTabXForm& hub = *form_.Hub();
    QString primo, ultimo;
    bool successo = true;
    const QString colonnaChiave = negozio_ == Negozio::OpenCart ? "order_id" : "id_order";
    const QString colonnaData = negozio_ == Negozio::OpenCart ? "date_added" : "date_add";
    // The shop's write-back of each order goes on while the next is written.
    ScritturaNegozio scrittura(form_.ConnessioneCommerceR.ConnectionString(), negozio_, statoFinale_);
    try {
        for (; successo && !form_.ADOQuerySource.Eof() && !form_.FermataRichiesta(); form_.ADOQuerySource.Next()) {
            chiave_ = Campo(colonnaChiave);
            erroreNegozio_.clear();
            dataWeb_ = form_.ADOQuerySource.FieldByName(colonnaData).AsDateTime();
            form_.InizioOrdineWeb(chiave_, dataWeb_);
            if (!dataWeb_.isValid())
                throw std::runtime_error(QString("Data ordine web non valida: ordine %1").arg(chiave_).toStdString());
            // The shop's date, to the second, as the operator reads it: the
            // number alone could be an older order re-using it.
            if (filter && (dataWeb_.date() != filter->Inizio.date() || dataWeb_.time() != filter->Inizio.time())) {
                form_.OrdineSingoloNonTrovato(*filter, dataWeb_);
                break;
            }

            // An order already in the company database whose state the shop never
            // received (the import stopped between the two, or the shop refused
            // it), or that the shop put back into the import state: only the
            // state moves. The same number with another date is a changed order
            // or a new one re-using the number (a shop restored from a backup):
            // only the operator can tell, so it waits in its state unless the
            // operator asks for it (a single order, REIMPORTA).
            const QList<QDateTime> importate = DateImportate();
            if (importate.contains(dataWeb_)) {
                scrittura.Accoda(chiave_, true);
                continue;
            }
            if (!importate.isEmpty()) {
                const bool reimporta = filter && filter->Reimporta;
                if (!reimporta) {
                    form_.NumeroWebInAttesa(chiave_, importate.first(), dataWeb_);
                    continue;
                }
                form_.OrdineWebGiaImportato(chiave_, dataWeb_, {{form_.Linea, form_.TipoDoc}}, true);
            }

            // The header is written whole after the rows, under the id kept for it.
            const QString id = form_.Documenti()->NuovoIdOrdC();
            form_.Documenti()->LeggiUnaVoltaPerOrdine();
            try {
                successo = ImportaOrdine(id);
                if (successo)
                    hub.IBTransaction1.CommitRetaining();
            } catch (const std::exception& errore) {
                hub.IBTransaction1.RollbackRetaining();
                form_.OrdineWebNonImportato(QString::fromUtf8(errore.what()));
                throw;
            }
            if (!successo) {
                // The order stays in its state: the next run takes it first, so
                // the orders after it wait rather than go past it.
                hub.IBTransaction1.RollbackRetaining();
                form_.OrdineWebNonImportato(erroreNegozio_);
                break;
            }
            scrittura.Accoda(chiave_, false);
            RiferisciScritture(scrittura, false);
            if (primo.isEmpty())
                primo = id;
            ultimo = id;
        }
    } catch (...) {
        RiferisciScritture(scrittura, true);
        throw;
    }
    RiferisciScritture(scrittura, true);
    form_.ADOQuerySource.Close();
    form_.ADOQuerySourceR.Close();
    form_.ADOQuerySourceJoomla.Close();
    return primo.isEmpty() ? 0 : CopiaRisultato(buffer, primo + ";" + ultimo);
}

void LettoreNegozio::VerificaImpostazioni()
{
    const bool prestashop = negozio_ == Negozio::PrestaShop;
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    // The import state as the selection finds it, by its name in the
    // language; the final state as the write-back sets it (PrestaShop keeps a
    // state its admin deleted, marked).
    r.SetSQL(prestashop ? "SELECT (SELECT COUNT(*) FROM ps_lang WHERE id_lang=:LINGUA),"
                          " (SELECT COUNT(*) FROM ps_order_state_lang WHERE id_order_state=:STATO AND id_lang=:LINGUA),"
                          " (SELECT COUNT(*) FROM ps_order_state WHERE id_order_state=:FINALE AND deleted=0)"
                        : "SELECT (SELECT COUNT(*) FROM language WHERE language_id=:LINGUA),"
                          " (SELECT COUNT(*) FROM order_status WHERE order_status_id=:STATO AND language_id=:LINGUA),"
                          " (SELECT COUNT(*) FROM order_status WHERE order_status_id=:FINALE AND language_id=:LINGUA)");
    r.SetParam("LINGUA", lingua_);
    r.SetParam("STATO", stato_);
    r.SetParam("FINALE", statoFinale_);
    r.Open();
    const bool lingua = r.Fields(0).AsString().toInt() > 0;
    const bool stato = r.Fields(1).AsString().toInt() > 0;
    const bool finale = r.Fields(2).AsString().toInt() > 0;
    r.Close();
    QStringList mancanti;
    if (!lingua)
        mancanti << QString("la lingua %1 (WPOCIDLINGUA)").arg(lingua_);
    const QString nellaLingua = QString(" nella lingua %1").arg(lingua_);
    // Without the language its states' names are not news.
    if (lingua && !stato)
        mancanti << QString("lo stato %1 degli ordini da importare (WPOCIDSTATO)%2").arg(stato_).arg(nellaLingua);
    if ((lingua || prestashop) && !finale)
        mancanti << QString("lo stato finale %1 (WPOCIDSTATOFINALE)%2")
                        .arg(statoFinale_)
                        .arg(prestashop ? QString() : nellaLingua);
    if (!mancanti.isEmpty())
        throw std::runtime_error(QString("Attenzione: le impostazioni Web indicano %1, che il negozio non ha: nessun ordine"
                                         " importato o spostato")
                                     .arg(mancanti.join(", "))
                                     .toStdString());
}

void LettoreNegozio::LeggiColonneFacoltative()
{
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    r.SetSQL("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE()"
             " AND ((TABLE_NAME='order' AND COLUMN_NAME='payment_person_id') OR (TABLE_NAME='address' AND COLUMN_NAME='person_id'))");
    r.Open();
    personaOrdine_ = personaIndirizzo_ = false;
    for (; !r.Eof(); r.Next()) {
        if (r.Fields(0).AsString() == "order")
            personaOrdine_ = true;
        else
            personaIndirizzo_ = true;
    }
    r.Close();
}

QList<QDateTime> LettoreNegozio::DateImportate()
{
    // Read committed, as another session's import commits its orders. By
    // the web number's index: the line compared as text keeps the lines'
    // index (whose statistics are usually those of an empty database) out.
    Query& q = form_.QueryAux3;
    q.Close();
    q.SetSQL("SELECT RIFDATAWEB FROM ORDC WHERE RIFNUMWEB=:NUMERO AND LINEA||''=:LINEA AND TIPODOCUMENTO=:TIPO");
    q.ParamByName("NUMERO").SetInt64(chiave_.toLongLong());
    q.ParamByName("LINEA").SetString(form_.Linea);
    q.ParamByName("TIPO").SetString(form_.TipoDoc);
    QList<QDateTime> date;
    for (q.Open(); !q.Eof(); q.Next())
        date << q.Fields(0).AsDateTime();
    q.Close();
    return date;
}

bool LettoreNegozio::ImportaOrdine(const QString& id)
{
    QString cliente, intestatario;
    if (!CercaOCreaCliente(Cliente(), 1, true, cliente) || !CercaOCreaCliente(Intestatario(), 2, false, intestatario))
        return false;
    QList<QPair<QString, QVariant>> valori = ValoriTestata(cliente, intestatario);
    double peso = 0, imponibile = 0;
    int riga = 1;
    if (!Righe(id, peso, imponibile, riga))
        return false;
    double spedizione = 0, imballo = 0, sconto = 0, totaleNegozio = 0;
    if (negozio_ == Negozio::OpenCart) {
        const QHash<QString, double> addebiti = Addebiti();
        spedizione = addebiti.value("shipping");
        imballo = addebiti.value("cod_fee") + addebiti.value("low_order_fee") + addebiti.value("handling");
        sconto = addebiti.value("sconto");
        // The shop's total is what is left to pay after vouchers and credit.
        totaleNegozio = ValoreNegozio(Campo("total")) + addebiti.value("voucher") + addebiti.value("credit");
        if (!RigheSconto(id, riga, sconto, imponibile))
            return false;
        const std::pair<const char*, const char*> pagamenti[] = {{"voucher", "Pagato con buono regalo: "},
            {"credit", "Pagato con credito del negozio: "}};
        for (const auto& [codice, testo] : pagamenti)
            if (addebiti.value(codice) >= 0.005
                && !RigaPagato(id, riga, testo + ImportoTesto(addebiti.value(codice)), valori))
                return false;
    } else {
        spedizione = ValoreNegozio(Campo("total_shipping_tax_excl"));
        imballo = ValoreNegozio(Campo("total_wrapping_tax_excl"));
        totaleNegozio = ValoreNegozio(Campo("total_paid_tax_incl"));
        // Each cart rule as the shop recorded it; a free-shipping rule takes
        // the shipping off first. An order without its rules (written before
        // the shop kept them) has its discount total.
        const QList<RigaCarrelloWeb>& regole = DellOrdine(complementi_);
        for (const RigaCarrelloWeb& regola : regole) {
            double valore = ValoreNegozio(regola.Testo("value_tax_excl"));
            if (regola.Testo("free_shipping") == "1") {
                const double gratuita = std::min(spedizione, valore);
                spedizione -= gratuita;
                valore -= gratuita;
            }
            sconto += valore;
        }
        if (regole.isEmpty())
            sconto = ValoreNegozio(Campo("total_discounts_tax_excl"));
        if (!RigheSconto(id, riga, sconto, imponibile))
            return false;
    }
    Riconcilia(id, spedizione + imballo, totaleNegozio, valori);
    valori.append({"PESO", peso});
    valori.append({"SPESETRASPORTO", spedizione});
    valori.append({"SPESEIMBALLO", imballo});
    valori.append({"TOTALEIMPONIBILE", imponibile});
    if (!form_.ScriviTestataWeb(true, id, valori)) {
        erroreNegozio_ = "testata non creata";
        return false;
    }
    return true;
}

DatiCliente LettoreNegozio::Cliente()
{
    auto campo = [this](const char* nome) { return Campo(nome); };
    if (negozio_ == Negozio::PrestaShop) {
        DatiCliente d = LeggiDatiCliente(campo, {"shipping_company_id", "shipping_person_id", "shipping_company", "lastname",
            "firstname", "shipping_address_1", "shipping_address_2", "shipping_postcode", "shipping_city",
            "shipping_provincia_sigla", "shipping_country", "shipping_country_sigla", "email", "shipping_phone",
            "shipping_phone_mobile", true});
        d.pagamento = Campo("shipping_code");
        return d;
    }
    const QString pagamento = Campo("payment_code");
    const QString account = Campo("customer_id");
    if (account != "0") {
        OdbcQuery& r = form_.ADOQuerySourceR;
        r.Close();
        r.ClearParams();
        r.SetSQL("SELECT c.email,c.telephone,c.fax,a.address_id,a.firstname,a.lastname,"
            + QString(personaIndirizzo_ ? "a.person_id" : "'' AS person_id")
            + ",a.company,a.company_id,a.tax_id,"
              "a.address_1,a.address_2,a.city,a.postcode,z.code as provincia, s.name as nazione"
              " FROM customer c LEFT JOIN address a ON a.address_id=c.address_id LEFT JOIN country s ON s.country_id=a.country_id"
              " LEFT JOIN zone z ON (z.zone_id=a.zone_id AND z.country_id=a.country_id) WHERE c.customer_id=:CLIENTE");
        r.SetParam("CLIENTE", account.toLongLong());
        r.Open();
        // An account the shop's admin has deleted (its orders stay) is
        // taken from the order, as a guest's.
        const bool trovato = !r.Eof() && !r.FieldByName("address_id").AsString().isEmpty();
        DatiCliente d;
        if (trovato) {
            d = LeggiDatiCliente([&r](const char* nome) { return r.FieldByName(nome).AsString(); },
                {"company_id", "person_id", "company", "lastname", "firstname", "address_1", "address_2", "postcode", "city",
                    "provincia", "nazione", "tax_id", "email", "telephone", "fax", false});
        }
        r.Close();
        if (trovato) {
            d.pagamento = pagamento;
            return d;
        }
    }
    DatiCliente d = LeggiDatiCliente(campo, {"payment_company_id", "payment_person_id", "shipping_company", "lastname",
        "firstname", "shipping_address_1", "shipping_address_2", "shipping_postcode", "shipping_city", "shipping_provincia",
        "shipping_country", "payment_tax_id", "email", "telephone", "fax", false});
    d.pagamento = pagamento;
    return d;
}

DatiCliente LettoreNegozio::Intestatario()
{
    const bool prestashop = negozio_ == Negozio::PrestaShop;
    DatiCliente d = LeggiDatiCliente([this](const char* nome) { return Campo(nome); },
        {"payment_company_id", "payment_person_id", "payment_company", "payment_firstname", "payment_lastname",
            "payment_address_1", "payment_address_2", "payment_postcode", "payment_city",
            prestashop ? "payment_provincia_sigla" : "payment_provincia", prestashop ? "payment_country" : "payment_nazione",
            prestashop ? "payment_country_sigla" : "payment_tax_id", nullptr, nullptr, nullptr, false});
    d.pagamento = Campo("payment_code");
    return d;
}

// Finds the customer by VAT number or tax code, or creates it in the range.
// Empty identifiers match nobody: a customer whose tax code is the empty text
// is not every customer without one.
bool LettoreNegozio::CercaOCreaCliente(const DatiCliente& dati, int range, bool maiuscola, QString& codice)
{
    Query& q = form_.QueryAux1;
    const QString colonna = dati.ColonnaPartitaIva();
    const QString partitaIva = maiuscola ? dati.partitaIva.toUpper() : dati.partitaIva;
    const QString codiceFiscale = dati.codiceFiscale.toUpper();
    QStringList condizioni;
    if (!partitaIva.isEmpty())
        condizioni << "upper(" + colonna + ")=:PI";
    if (!codiceFiscale.isEmpty())
        condizioni << "upper(CF)=:CF";
    if (!condizioni.isEmpty()) {
        const QString chiave = colonna + QChar(1) + partitaIva + QChar(1) + codiceFiscale;
        const auto noto = clientiTrovati_.constFind(chiave);
        if (noto != clientiTrovati_.cend()) {
            codice = *noto;
            return true;
        }
        q.Close();
        q.SetSQL("SELECT CODICE FROM CLIENTI WHERE " + condizioni.join(" OR "));
        if (!partitaIva.isEmpty())
            q.ParamByName("PI").SetString(ApiceInAccento(partitaIva));
        if (!codiceFiscale.isEmpty())
            q.ParamByName("CF").SetString(ApiceInAccento(codiceFiscale));
        // Identifiers longer than their columns were stored cut.
        TOrdineWebForm::AdattaTestiWeb(q);
        q.Open();
        const bool trovato = !q.Eof();
        if (trovato)
            codice = q.FieldByName("CODICE").AsString();
        q.Close();
        if (trovato) {
            clientiTrovati_.insert(chiave, codice);
            return true;
        }
    }

    form_.Clienti()->NuovoCodiceClienteTipo(range, codice);
    const bool cliente = range == 1;
    QStringList colonne {"CODICE", "RAGSOC", "INDIRIZZO", "CAP", "CITTA", "PROVINCIA", "NAZIONE", "CODICEPAESE"};
    if (cliente)
        colonne << "EMAIL" << "TELEFONO1" << (negozio_ == Negozio::OpenCart ? "FAX" : "TELEFONO2");
    colonne << "CONTO" << "CODICEPAGAMENTO" << "NOTE" << colonna << "CF";
    q.Close();
    q.SetSQL("INSERT INTO CLIENTI (" + colonne.join(',') + ")VALUES(:" + colonne.join(",:") + ")");
    q.ParamByName("CODICE").SetString(codice);
    q.ParamByName("RAGSOC").SetValue(TestoNegozio(dati.ragioneSociale.isEmpty() ? dati.ragioneSocialeNome : dati.ragioneSociale));
    q.ParamByName("INDIRIZZO").SetValue(dati.indirizzo.lungo ? QVariant() : TestoNegozio(dati.indirizzo.testo));
    q.ParamByName("CAP").SetValue(TestoNegozio(dati.cap));
    q.ParamByName("CITTA").SetValue(TestoNegozio(dati.citta));
    q.ParamByName("PROVINCIA").SetValue(TestoNegozio(dati.provincia));
    q.ParamByName("NAZIONE").SetValue(TestoNegozio(dati.nazione));
    q.ParamByName("CODICEPAESE").SetValue(TestoNegozio(dati.codicePaese));
    if (cliente) {
        q.ParamByName("EMAIL").SetValue(TestoNegozio(dati.email));
        q.ParamByName("TELEFONO1").SetValue(TestoNegozio(dati.telefono));
        q.ParamByName(negozio_ == Negozio::OpenCart ? "FAX" : "TELEFONO2").SetValue(TestoNegozio(dati.telefono2));
    }
    q.ParamByName("CONTO").SetValue(TestoNegozio(ValoreImpostazione("WPOCCONTOCLIENTE")));
    q.ParamByName("CODICEPAGAMENTO").SetValue(TestoNegozio(PagamentoERP(dati.pagamento)));
    q.ParamByName("NOTE").SetValue(dati.indirizzo.lungo ? TestoNegozio(dati.indirizzo.testo) : QVariant());
    q.ParamByName(colonna).SetValue(TestoNegozio(dati.partitaIva.toUpper()));
    q.ParamByName("CF").SetValue(TestoNegozio(!codiceFiscale.isEmpty() ? codiceFiscale : dati.partitaIva.toUpper()));
    return form_.ScriviWeb(q);
}

QList<QPair<QString, QVariant>> LettoreNegozio::ValoriTestata(const QString& cliente, const QString& intestatario)
{
    const bool prestashop = negozio_ == Negozio::PrestaShop;
    QString note;
    if (prestashop) {
        // The customer's own messages, each after a blank.
        for (const RigaCarrelloWeb& messaggio : DellOrdine(dettagli_))
            note += " " + messaggio.Testo("message");
    }
    const Indirizzo destinazione = ComponiIndirizzo(Campo("shipping_address_1"), Campo("shipping_address_2"));
    if (destinazione.lungo)
        note = prestashop ? note + " Indirizzo: " + destinazione.testo : destinazione.testo;
    const QString commento = prestashop ? QString() : Decodifica(Campo("comment"));
    if (!commento.isEmpty())
        note += " - " + commento;

    const QString ragioneSociale = Decodifica(Campo("shipping_company"));
    QList<QPair<QString, QVariant>> valori {
        {"CODICECLIENTE", cliente},
        {"CODICEINTESTATARIOFATT", intestatario},
        {"RIFDATAWEB", dataWeb_},
        {"RIFIDWEB", chiave_.toLongLong()},
        {"RIFNUMWEB", chiave_.toLongLong()},
        {"RAGSOCDEST", ApiceInAccento(!ragioneSociale.isEmpty() ? ragioneSociale
                                                                : Decodifica(Campo("shipping_lastname")).toUpper() + " "
                                                                      + Decodifica(Campo("shipping_firstname")).toUpper())},
    };
    auto seNonVuoto = [&valori](const char* colonna, const QString& valore) {
        if (!valore.isEmpty())
            valori.append({colonna, ApiceInAccento(valore)});
    };
    if (!destinazione.lungo)
        seNonVuoto("INDIRIZZODEST", destinazione.testo);
    seNonVuoto("CITTADEST", Campo("shipping_city"));
    seNonVuoto("CAPDEST", Campo("shipping_postcode"));
    seNonVuoto("PROVINCIADEST", Campo(prestashop ? "shipping_provincia_sigla" : "shipping_provincia"));
    seNonVuoto("NAZIONEDEST", Campo("shipping_country"));
    seNonVuoto("NOTE", note);
    const char* trasporto[][2] = {{"CAUSALETRASPORTO", "WPOCCAUTRAS"}, {"PORTO", "WPOCPORTO"},
        {"TRASPORTOACURA", "WPOCTRASPCURA"}, {"VETTORE", "WPOCVETTORE"}, {"ASPETTOBENI", "WPOCASPETTO"}};
    for (const auto& [colonna, chiave] : trasporto)
        seNonVuoto(colonna, ValoreImpostazione(chiave));
    seNonVuoto("CODICEPAGAMENTO", PagamentoERP(Campo("payment_code")));
    return valori;
}

bool LettoreNegozio::Righe(const QString& id, double& peso, double& imponibile, int& riga)
{
    const bool prestashop = negozio_ == Negozio::PrestaShop;
    imponibiliCodice_.clear();
    // Each product's options as the shop shows them ("Taglia: L"), for the
    // warehouse to ship the right one.
    QHash<QString, QStringList> opzioni;
    if (!prestashop) {
        for (const RigaCarrelloWeb& opzione : DellOrdine(complementi_)) {
            QString valore = Decodifica(opzione.Testo("value"));
            // An uploaded file is kept under its name and a code after a last dot.
            if (opzione.Testo("type") == "file" && valore.contains('.'))
                valore = valore.left(valore.lastIndexOf('.'));
            opzioni[opzione.Testo("order_product_id")] << Decodifica(opzione.Testo("name")) + ": " + valore;
        }
    }
    for (const RigaCarrelloWeb& rigaNegozio : DellOrdine(righe_)) {
        auto c = [&rigaNegozio](const char* nome) { return rigaNegozio.Testo(nome); };
        const QString totale = c(prestashop ? "total_price_tax_excl" : "total");
        const QString quantita = c(prestashop ? "product_quantity" : "quantity");
        const QString prezzo = c(prestashop ? "unit_price_tax_excl" : "price");
        const QString articolo = c(prestashop ? "reference" : "model");
        // Both shops keep the weight of one piece.
        const double pesoPezzo = ValoreNegozio(c(prestashop ? "product_weight" : "weight"));
        peso += (prestashop ? pesoPezzo : PesoOpenCart(pesoPezzo, c("weight_class_id").toLongLong())) * ValoreNegozio(quantita);
        const QString codIva = CodiceIvaRiga(AliquotaRiga(rigaNegozio), riga, articolo, prestashop ? "22" : "21");
        form_.ControllaRigaWeb(riga, quantita, {prezzo, totale});

        Query& q = form_.QueryAux1;
        q.Close();
        q.SetSQL(QStringList {"INSERT INTO " + form_.TabRighe + " (CODICEDOCUMENTO,NRIGA,", "CODICEARTICOLO,DESCRIZIONE,",
            "QUANTITAINCIFRE,", "IMPORTO,PREZZOUNITARIO,CODIVA,NOTE)",
            "VALUES(:CODICEDOCUMENTO,:NRIGA,:CODICEARTICOLO,:DESCRIZIONE,:QUANTITA,:IMPORTO,:PREZZOUNITARIO,:CODIVA,:NOTE)"});
        q.ParamByName("CODICEDOCUMENTO").SetString(id);
        q.ParamByName("NRIGA").SetInteger(riga);
        q.ParamByName("CODICEARTICOLO").SetValue(TestoNegozio(articolo));
        q.ParamByName("DESCRIZIONE").SetValue(TestoNegozio(Decodifica(c(prestashop ? "product_name" : "name"))));
        q.ParamByName("QUANTITA").SetValue(NumeroNegozio(quantita));
        q.ParamByName("IMPORTO").SetValue(NumeroNegozio(totale));
        q.ParamByName("PREZZOUNITARIO").SetValue(NumeroNegozio(prezzo));
        q.ParamByName("CODIVA").SetString(codIva);
        q.ParamByName("NOTE").SetValue(TestoNegozio(opzioni.value(c("order_product_id")).join(", ")));
        if (!form_.ScriviWeb(q))
            return false;
        imponibile += ValoreNegozio(totale);
        auto codice = std::find_if(imponibiliCodice_.begin(), imponibiliCodice_.end(),
            [&codIva](const auto& gruppo) { return gruppo.first == codIva; });
        if (codice == imponibiliCodice_.end())
            imponibiliCodice_.append({codIva, ValoreNegozio(totale)});
        else
            codice->second += ValoreNegozio(totale);
        ++riga;
    }
    return true;
}

bool LettoreNegozio::RigheSconto(const QString& id, int& riga, double sconto, double& imponibile)
{
    if (sconto < 0.01)
        return true;
    sconto = Arrotonda(sconto, 2);
    double base = 0;
    for (const auto& [codice, importo] : imponibiliCodice_)
        base += importo;
    QList<QPair<QString, double>> quote;
    if (imponibiliCodice_.isEmpty() || base < 0.005) {
        const QString predefinito = negozio_ == Negozio::OpenCart ? "21" : "22";
        form_.AvvisoWeb(QString("sconto di %1 senza prodotti su cui ripartirlo: riga di sconto con il codice IVA %2")
                            .arg(ImportoTesto(sconto), predefinito));
        quote.append({predefinito, sconto});
    } else {
        // Each code's share to the cent; what the rounding leaves goes to
        // the largest, so that the rows add up to the discount.
        double ripartito = 0;
        qsizetype maggiore = 0;
        for (qsizetype i = 0; i < imponibiliCodice_.size(); ++i) {
            const double quota = Arrotonda(sconto * imponibiliCodice_[i].second / base, 2);
            quote.append({imponibiliCodice_[i].first, quota});
            ripartito += quota;
            if (imponibiliCodice_[i].second > imponibiliCodice_[maggiore].second)
                maggiore = i;
        }
        quote[maggiore].second = Arrotonda(quote[maggiore].second + sconto - ripartito, 2);
    }
    for (const auto& [codIva, quota] : quote) {
        if (quota == 0)
            continue;
        Query& q = form_.QueryAux1;
        q.Close();
        q.SetSQL(QStringList {"INSERT INTO " + form_.TabRighe + " (CODICEDOCUMENTO,NRIGA,", "CODICEARTICOLO,DESCRIZIONE,",
            "QUANTITAINCIFRE,", "IMPORTO,PREZZOUNITARIO,CODIVA)",
            "VALUES(:CODICEDOCUMENTO,:NRIGA,'SCONTO','SCONTO TOTALE',1,:IMPORTO,:PREZZOUNITARIO,:CODIVA)"});
        q.ParamByName("CODICEDOCUMENTO").SetString(id);
        q.ParamByName("NRIGA").SetInteger(riga);
        q.ParamByName("IMPORTO").SetFloat(-quota);
        q.ParamByName("PREZZOUNITARIO").SetFloat(-quota);
        q.ParamByName("CODIVA").SetString(codIva);
        if (!form_.ScriviWeb(q))
            return false;
        imponibile -= quota;
        ++riga;
    }
    return true;
}

// The order's NOTE among the header's values, with `testo` added after what it holds.
void AggiungiNota(QList<QPair<QString, QVariant>>& valori, const QString& testo)
{
    auto nota = std::find_if(valori.begin(), valori.end(), [](const auto& valore) { return valore.first == "NOTE"; });
    if (nota == valori.end())
        valori.append({"NOTE", ApiceInAccento(" - " + testo)});
    else
        nota->second = nota->second.toString() + ApiceInAccento(" - " + testo);
}

bool LettoreNegozio::RigaPagato(const QString& id, int& riga, const QString& testo, QList<QPair<QString, QVariant>>& valori)
{
    if (!form_.AggiungiRigaTesto(testo, id, riga))
        return false;
    ++riga;
    AggiungiNota(valori, testo);
    return true;
}

void LettoreNegozio::Riconcilia(const QString& id, double spese, double totaleNegozio, QList<QPair<QString, QVariant>>& valori)
{
    const TDataModuleDocF::TotaliIva archivio = form_.Documenti()->TotaliIvaVendita(form_.TabRighe, "CODICEDOCUMENTO", id, spese);
    const double totale = Arrotonda(archivio.imponibile + archivio.iva, 2);
    const double differenza = Arrotonda(totale - Arrotonda(totaleNegozio, 2), 2);
    if (std::abs(differenza) < 0.015)
        return;
    const QString testo = QString("il totale non corrisponde a quello del negozio: %1 nel negozio, %2 nell'ordine"
                                  " (imponibile %3, IVA %4), differenza %5")
                              .arg(ImportoTesto(totaleNegozio), ImportoTesto(totale), ImportoTesto(archivio.imponibile),
                                  ImportoTesto(archivio.iva), ImportoTesto(differenza));
    form_.AvvisoWeb(testo);
    AggiungiNota(valori, testo);
}

QHash<QString, double> LettoreNegozio::Addebiti()
{
    static const QHash<QString, QString> sconti {{"coupon", "sconto"}, {"reward", "sconto"}, {"voucher", "voucher"},
        {"credit", "credit"}};
    QHash<QString, double> addebiti;
    for (const RigaCarrelloWeb& addebito : DellOrdine(dettagli_)) {
        const QString codice = addebito.Testo("code");
        const double valore = ValoreNegozio(addebito.Testo("value"));
        if (sconti.contains(codice))
            addebiti[sconti.value(codice)] -= valore;
        else if (!addebiti.contains(codice))
            addebiti.insert(codice, valore);
    }
    return addebiti;
}

void LettoreNegozio::LeggiImpostazioniOpenCart()
{
    if (impostazioniLette_)
        return;
    impostazioniLette_ = true;
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    r.SetSQL("SELECT weight_class_id, value FROM weight_class");
    for (r.Open(); !r.Eof(); r.Next())
        classiPeso_.insert(r.Fields(0).AsString().toLongLong(), ValoreNegozio(r.Fields(1).AsString()));
    r.Close();
    r.SetSQL("SELECT `key`, value FROM setting WHERE store_id=0"
             " AND `key` IN ('config_weight_class_id','config_country_id','config_zone_id')");
    for (r.Open(); !r.Eof(); r.Next()) {
        const QString chiave = r.Fields(0).AsString();
        const qint64 valore = r.Fields(1).AsString().trimmed().toLongLong();
        if (chiave == "config_weight_class_id")
            classePeso_ = valore;
        else if (chiave == "config_country_id")
            paeseNegozio_ = valore;
        else
            zonaNegozio_ = valore;
    }
    r.Close();
}

double LettoreNegozio::PesoOpenCart(double peso, qint64 classe)
{
    LeggiImpostazioniOpenCart();
    // As the shop converts: by the ratio of the two classes' values; a
    // class it does not know leaves the weight as it is.
    const double da = classiPeso_.value(classe), a = classiPeso_.value(classePeso_);
    if (classe == classePeso_ || da <= 0 || a <= 0)
        return peso;
    return peso * a / da;
}

// As the shop's own tax code finds them: the rates of the order's customer
// group, each rule on the address it is based on (the payer's, the delivery
// or the shop's own), in the geo zones of the address's zone or of its whole
// country ("All Zones", zone 0); the percentage rate of the first rule by
// priority. A fixed amount is no VAT rate.
LettoreNegozio::TasseOpenCart LettoreNegozio::AliquotaOpenCart(qint64 classe)
{
    LeggiImpostazioniOpenCart();
    const qint64 valori[] = {classe, Campo("customer_group_id").toLongLong(), Campo("payment_country_id").toLongLong(),
        Campo("payment_zone_id").toLongLong(), Campo("shipping_country_id").toLongLong(),
        Campo("shipping_zone_id").toLongLong(), paeseNegozio_, zonaNegozio_};
    QStringList parti;
    for (qint64 valore : valori)
        parti << QString::number(valore);
    const QString chiave = parti.join('|');
    auto trovata = aliquote_.constFind(chiave);
    if (trovata != aliquote_.cend())
        return *trovata;
    OdbcQuery& t = form_.ADOQuerySourceJoomla;
    t.Close();
    t.ClearParams();
    t.SetSQL("SELECT t.rate, t.type FROM tax_rule r JOIN tax_rate t ON t.tax_rate_id=r.tax_rate_id"
             " JOIN tax_rate_to_customer_group g ON g.tax_rate_id=t.tax_rate_id AND g.customer_group_id=:GRUPPO"
             " JOIN `zone_to_geo_zone` z ON z.geo_zone_id=t.geo_zone_id"
             " WHERE r.tax_class_id=:CLASSE AND t.type IN ('P','F') AND ("
             "(r.based='payment' AND z.country_id=:PAESEP AND (z.zone_id=0 OR z.zone_id=:ZONAP))"
             " OR (r.based='shipping' AND z.country_id=:PAESES AND (z.zone_id=0 OR z.zone_id=:ZONAS))"
             " OR (r.based='store' AND z.country_id=:PAESEN AND (z.zone_id=0 OR z.zone_id=:ZONAN)))"
             " ORDER BY r.priority, r.tax_rule_id");
    const char* nomi[] = {"CLASSE", "GRUPPO", "PAESEP", "ZONAP", "PAESES", "ZONAS", "PAESEN", "ZONAN"};
    for (int i = 0; i < 8; ++i)
        t.SetParam(nomi[i], valori[i]);
    TasseOpenCart tasse;
    for (t.Open(); !t.Eof(); t.Next()) {
        if (t.FieldByName("type").AsString() == "F")
            tasse.fisse += ValoreNegozio(t.FieldByName("rate").AsString());
        else if (tasse.aliquota.isEmpty())
            tasse.aliquota = t.FieldByName("rate").AsString();
    }
    t.Close();
    return *aliquote_.insert(chiave, tasse);
}

void LettoreNegozio::RiferisciScritture(ScritturaNegozio& scrittura, bool attendi)
{
    for (const ScritturaNegozio::Fallita& fallita : scrittura.Fallite(attendi)) {
        TOrdineWebForm::SalvaSqlWeb("errore.sql", fallita.sql);
        form_.LavoroRimandato();
        form_.AvvisoWeb("importato, ma lo stato dell'ordine nel negozio non è aggiornato; lo sarà alla prossima importazione: "
                + fallita.errore,
            fallita.chiave);
    }
}

LettoreNegozio::AliquotaNegozio LettoreNegozio::AliquotaDaTesto(const QString& testo)
{
    AliquotaNegozio aliquota;
    double valore = 0;
    aliquota.nota = TOrdineWebForm::NumeroWeb(testo, valore);
    aliquota.minima = aliquota.massima = valore;
    return aliquota;
}

LettoreNegozio::AliquotaNegozio LettoreNegozio::AliquotaDaImporti(double netto, double imposta, double arrotondamento)
{
    netto = std::abs(netto);
    imposta = std::abs(imposta);
    AliquotaNegozio aliquota;
    aliquota.nota = netto > arrotondamento;
    if (aliquota.nota) {
        aliquota.minima = std::max(0.0, imposta - arrotondamento) / (netto + arrotondamento) * 100;
        aliquota.massima = (imposta + arrotondamento) / (netto - arrotondamento) * 100;
    }
    return aliquota;
}

LettoreNegozio::AliquotaNegozio LettoreNegozio::AliquotaRiga(const RigaCarrelloWeb& riga)
{
    if (negozio_ == Negozio::OpenCart) {
        // The unit tax the shop charged on the unit price, both kept to four
        // decimals; a row without price tells nothing, and its rate is the
        // one the shop's tax tables give today. A unit tax that is no rate
        // of the company may hold the class's fixed amounts besides its rate.
        const double prezzo = ValoreNegozio(riga.Testo("price")), imposta = ValoreNegozio(riga.Testo("tax"));
        const AliquotaNegozio aliquota = AliquotaDaImporti(prezzo, imposta, 0.00005);
        if (aliquota.nota && !CodiciIva(aliquota).isEmpty())
            return aliquota;
        const TasseOpenCart tasse = AliquotaOpenCart(riga.Testo("tax_class_id").toLongLong());
        if (!aliquota.nota)
            return AliquotaDaTesto(tasse.aliquota);
        if (tasse.fisse != 0) {
            const AliquotaNegozio senzaFisse = AliquotaDaImporti(prezzo, imposta - tasse.fisse, 0.00005);
            if (!CodiciIva(senzaFisse).isEmpty())
                return senzaFisse;
        }
        return aliquota;
    }
    // The taxes the shop recorded on the detail; else its prices with and
    // without tax (kept to the cent); else the rate it kept on the detail.
    AliquotaNegozio aliquota = AliquotaDaTesto(riga.Testo("rate_tasse"));
    if (!aliquota.nota) {
        const double netto = ValoreNegozio(riga.Testo("unit_price_tax_excl"));
        aliquota = AliquotaDaImporti(netto, ValoreNegozio(riga.Testo("unit_price_tax_incl")) - netto, 0.005);
    }
    if (!aliquota.nota)
        aliquota = AliquotaDaTesto(riga.Testo("tax_rate"));
    return aliquota;
}

QStringList LettoreNegozio::CodiciIva(const AliquotaNegozio& aliquota)
{
    if (!codiciIvaLetti_) {
        codiciIvaLetti_ = true;
        Query& q = form_.QueryAux1;
        q.Close();
        q.SetSQL("SELECT ALIQUOTA, CODICE FROM CODIVA WHERE ALIQUOTA IS NOT NULL ORDER BY CODICE");
        for (q.Open(); !q.Eof(); q.Next())
            codiciIva_.append({q.Fields(0).AsFloat(), q.Fields(1).AsString()});
        q.Close();
    }
    QStringList codici;
    if (!aliquota.nota)
        return codici;
    // The company keeps rates to the cent.
    for (const auto& [valore, codice] : codiciIva_)
        if (valore >= aliquota.minima - 0.005 && valore <= aliquota.massima + 0.005)
            codici << codice;
    return codici;
}

QString LettoreNegozio::CodiceIvaRiga(const AliquotaNegozio& aliquota, int riga, const QString& articolo,
    const QString& predefinito)
{
    const QStringList codici = CodiciIva(aliquota);
    if (codici.size() == 1)
        return codici.first();
    const QString chi = QString("riga %1, articolo %2: ").arg(riga).arg(articolo);
    const QString testoAliquota = FloatToStr(Arrotonda(aliquota.Valore(), 2));
    if (!aliquota.nota)
        form_.AvvisoWeb(chi + "nessuna aliquota registrata dal negozio; riga con il codice IVA " + predefinito);
    else if (codici.isEmpty())
        form_.AvvisoWeb(chi
            + QString("aliquota %1 senza codice IVA nell'archivio (CODIVA); riga con il codice IVA %2").arg(testoAliquota, predefinito));
    else
        form_.AvvisoWeb(chi
            + QString("aliquota %1 con più codici IVA nell'archivio (CODIVA %2); riga con il codice IVA %3")
                  .arg(testoAliquota, codici.join(", "), predefinito));
    return predefinito;
}

} // namespace

int TOrdineWebForm::ottieniOrdineOC(char* buffer, int, const QString& kind, const FiltroOrdineSingolo* filter)
{
    return LettoreNegozio(*this, Negozio::OpenCart).Esegui(buffer, kind, filter);
}

int TOrdineWebForm::ottieniOrdinePrestashop(char* buffer, int, const QString& kind, const FiltroOrdineSingolo* filter)
{
    return LettoreNegozio(*this, Negozio::PrestaShop).Esegui(buffer, kind, filter);
}
