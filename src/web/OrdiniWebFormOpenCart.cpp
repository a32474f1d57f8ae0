#include "web/OrdiniWebForm.h"

#include <QDateTime>
#include <QHash>
#include <functional>
#include <stdexcept>

#include "dataservices/DataModuleCliForF.h"
#include "documents/DataModuleDocF.h"
#include "host/CallFrame.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "web/ExportWorkers.h"

// The OpenCart 1.5 and PrestaShop 1.6 readers. Both move the orders that
// stand in the configured state into ERP orders, create the customers and
// invoice holders they do not find, and move each order to the final state
// with a line of history. An order is whole on both sides or not there at
// all: its header, customers and rows stay pending on the main transaction
// and the shop's write-back in a shop transaction until both are done.

namespace {

enum class Negozio { OpenCart, PrestaShop };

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

    void ApriOrdini(const FiltroOrdineSingolo* filter);
    bool ImportaOrdine(const QString& id);
    DatiCliente Cliente();
    DatiCliente Intestatario();
    bool CercaOCreaCliente(const DatiCliente& dati, int range, bool maiuscola, QString& codice);
    // The header's columns that come from the order and its customers.
    QList<QPair<QString, QVariant>> ValoriTestata(const QString& cliente, const QString& intestatario);
    bool Righe(const QString& id, double& peso, double& imponibile, int& riga);
    bool RigaSconto(const QString& id, int riga, double& imponibile);
    // The order's shipping and fee totals by code (the first of each code).
    QHash<QString, double> Addebiti();
    QString AliquotaOpenCart(qint64 zona, qint64 classe);
    // The shop's transaction holds the state moves of the orders the company
    // database has committed since the shop's last commit: the shop commits
    // once a batch instead of once an order (each commit is a flush of its
    // server's log). A stop between the two leaves the shop behind by at most
    // a batch, which the next run catches up: an order already in the
    // company database only moves its state.
    static constexpr int StatiPerConferma = 32;
    bool ScriviStatoNegozio(const QString& chiave);
    void ScriviStatiNegozio(const QList<QString>& chiavi);
    // The order in progress, whose company side is committed, joins the batch.
    void StatoConfermato(const QString& chiave);
    void ConfermaStatiNegozio();
    // Undoes the state move of the order in progress, keeping the batch's.
    void AnnullaStatoNegozio();
    void StatiNonConfermati(const std::exception& errore);
    void FineTransazioneNegozio(const char* fine);
    QString CodiceIvaDaAliquota(const QString& aliquota, const QString& predefinito);

    TOrdineWebForm& form_;
    Negozio negozio_;
    int statoFinale_ = 0;
    int lingua_ = 0;
    QString erroreNegozio_; // why the order failed, when the database's message does not say
    // Tax rates and VAT codes stay the same for the run: read once each.
    QHash<QPair<qint64, qint64>, QString> aliquote_;
    QHash<QString, QString> codiciIva_;
    bool transazioneNegozio_ = false;
    QList<QString> statiInAttesa_; // committed in the company database, not yet in the shop
    QString chiave_;     // the shop's order id
    QDateTime dataWeb_;  // when the order was placed

    // What a run reads of each order besides its header: its rows, and its
    // charges (OpenCart) or the customer's messages (PrestaShop). Read once
    // for all the run's orders, every order getting its own, none included;
    // an order that read did not bring (a single order, the stress mode's
    // one, one the shop changed meanwhile) is read by itself.
    struct LetturaOrdini {
        QString perOrdine; // the order's own statement (:ORDINE, and :CLIENTE for the messages)
        QString colonne;   // what the run's statement reads: a row's own key as riga_run first
        QString unioni;    // joined to the run's orders "o"
        QString ordine;    // the order of an order's rows
        QHash<qint64, QList<RigaCarrelloWeb>> letti;
    };
    LetturaOrdini righe_, dettagli_;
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
    r.SetSQL("SELECT " + chiave + " AS ordine_run, " + lettura.colonne + " FROM " + tabellaRun_ + " " + lettura.unioni
        + " WHERE " + condizioneRun_ + " ORDER BY " + chiave + ", " + lettura.ordine);
    r.SetParam("STATO", IdNegozio(*form_.Documenti(), "WPOCIDSTATO"));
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
              " ,o.payment_code,o.comment,o.payment_firstname,o.payment_lastname,o.payment_person_id,o.payment_company,"
              "o.payment_company_id,o.payment_tax_id,"
              "o.payment_address_1,o.payment_address_2,o.payment_city,o.payment_postcode,o.payment_country,"
              "zp.code as payment_provincia"
              ",o.payment_zone_id ,sp.name as payment_nazione FROM `order` o JOIN order_status s ON "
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
              "o.total_discounts_tax_excl,"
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
    ordini.SetParam("STATO", IdNegozio(*form_.Documenti(), "WPOCIDSTATO"));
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
        righe_ = {"SELECT p.name,p.model,p.quantity,p.price,p.total,p.tax,p.reward,r.tax_class_id,r.weight"
                  " FROM `order_product` p LEFT JOIN product r ON p.product_id=r.product_id WHERE p.order_id=:ORDINE",
            "p.order_product_id AS riga_run,p.name,p.model,p.quantity,p.price,p.total,p.tax,p.reward,r.tax_class_id,r.weight",
            "LEFT JOIN `order_product` p ON p.order_id=o.order_id LEFT JOIN product r ON p.product_id=r.product_id",
            "p.order_product_id", {}};
        dettagli_ = {"SELECT code, value FROM `order_total` WHERE order_id=:ORDINE AND code IN ('shipping','cod_fee','low_order_fee')",
            "t.order_total_id AS riga_run, t.code, t.value",
            "LEFT JOIN `order_total` t ON t.order_id=o.order_id AND t.code IN ('shipping','cod_fee','low_order_fee')",
            "t.order_total_id", {}};
    } else {
        tabellaRun_ = "ps_orders o";
        condizioneRun_ = "EXISTS (SELECT 1 FROM ps_order_state_lang s WHERE s.id_order_state=o.current_state"
                         " AND s.id_order_state=:STATO AND s.id_lang =:LINGUA) AND o.date_upd>:LIMITE";
        righe_ = {"SELECT p.product_name,r.reference,p.product_quantity,p.unit_price_tax_excl,p.total_price_tax_excl,"
                  "p.product_weight,t.rate FROM `ps_order_detail` p LEFT JOIN ps_product r ON p.product_id=r.id_product"
                  " LEFT JOIN ps_order_detail_tax dt ON p.id_order_detail=dt.id_order_detail LEFT JOIN ps_tax t ON t.id_tax=dt.id_tax"
                  " WHERE p.id_order=:ORDINE",
            "p.id_order_detail AS riga_run,p.product_name,r.reference,p.product_quantity,p.unit_price_tax_excl,"
            "p.total_price_tax_excl,p.product_weight,t.rate",
            "LEFT JOIN `ps_order_detail` p ON p.id_order=o.id_order LEFT JOIN ps_product r ON p.product_id=r.id_product"
            " LEFT JOIN ps_order_detail_tax dt ON p.id_order_detail=dt.id_order_detail LEFT JOIN ps_tax t ON t.id_tax=dt.id_tax",
            "p.id_order_detail", {}};
        dettagli_ = {"SELECT message FROM `ps_message` WHERE id_order=:ORDINE AND id_employee=0 AND id_customer=:CLIENTE",
            "m.id_message AS riga_run, m.message",
            "LEFT JOIN `ps_message` m ON m.id_order=o.id_order AND m.id_employee=0 AND m.id_customer=o.id_customer",
            "m.id_message", {}};
    }
    if (filter || uno)
        return;
    LeggiPerRun(righe_);
    LeggiPerRun(dettagli_);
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
    statoFinale_ = IdNegozio(*form_.Documenti(), "WPOCIDSTATOFINALE");
    ApriOrdini(filter);

    TTabXForm& hub = *form_.Hub();
    QString primo, ultimo;
    bool successo = true;
    const QString colonnaChiave = negozio_ == Negozio::OpenCart ? "order_id" : "id_order";
    const QString colonnaData = negozio_ == Negozio::OpenCart ? "date_added" : "date_add";
    // However the run ends, the batch's state moves reach the shop.
    struct Conferma {
        LettoreNegozio& lettore;
        ~Conferma() { lettore.ConfermaStatiNegozio(); }
    } conferma {*this};
    for (; successo && !form_.ADOQuerySource.Eof() && !form_.FermataRichiesta(); form_.ADOQuerySource.Next()) {
        chiave_ = Campo(colonnaChiave);
        form_.InizioOrdineWeb(chiave_);
        erroreNegozio_.clear();
        dataWeb_ = form_.ADOQuerySource.FieldByName(colonnaData).AsDateTime();
        if (!dataWeb_.isValid())
            throw std::runtime_error(QString("Data ordine web non valida: ordine %1").arg(chiave_).toStdString());

        // An order already in the company database whose state the shop never
        // received (the import stopped between the two), or that the shop put
        // back into the import state, with its date or another (a migration, a
        // time-zone fix): only the state moves. By number, as the own shop.
        if (form_.verificaPresenzaWeb(chiave_, {}, form_.Linea, form_.TipoDoc, {}, {}, {}, {}, "ORDC") > 0) {
            successo = ScriviStatoNegozio(chiave_);
            if (successo)
                StatoConfermato(chiave_);
            else
                form_.OrdineWebNonImportato(erroreNegozio_);
            continue;
        }

        // The header is written whole after the rows, under the id kept for it.
        const QString id = form_.Documenti()->NuovoIdOrdC();
        form_.Documenti()->LeggiUnaVoltaPerOrdine();
        try {
            successo = ImportaOrdine(id);
            if (successo) {
                hub.IBTransaction1.CommitRetaining();
                StatoConfermato(chiave_);
            }
        } catch (const std::exception& errore) {
            AnnullaStatoNegozio();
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
        if (primo.isEmpty())
            primo = id;
        ultimo = id;
    }
    form_.ADOQuerySource.Close();
    form_.ADOQuerySourceR.Close();
    form_.ADOQuerySourceJoomla.Close();
    return primo.isEmpty() ? 0 : CopiaRisultato(buffer, primo + ";" + ultimo);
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
    double spedizione = 0, imballo = 0;
    if (negozio_ == Negozio::OpenCart) {
        const QHash<QString, double> addebiti = Addebiti();
        spedizione = addebiti.value("shipping");
        imballo = addebiti.value("cod_fee") + addebiti.value("low_order_fee");
    } else {
        if (!RigaSconto(id, riga, imponibile))
            return false;
        spedizione = ValoreNegozio(Campo("total_shipping_tax_excl"));
        imballo = ValoreNegozio(Campo("total_wrapping_tax_excl"));
    }
    valori.append({"PESO", peso});
    valori.append({"SPESETRASPORTO", spedizione});
    valori.append({"SPESEIMBALLO", imballo});
    valori.append({"TOTALEIMPONIBILE", imponibile});
    if (!form_.ScriviTestataWeb(true, id, valori)) {
        erroreNegozio_ = "testata non creata";
        return false;
    }
    return ScriviStatoNegozio(chiave_);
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
        r.SetSQL("SELECT c.email,c.telephone,c.fax,a.firstname,a.lastname,a.person_id,a.company,a.company_id,a.tax_id,"
                 "a.address_1,a.address_2,a.city,a.postcode,z.code as provincia, s.name as nazione"
                 " FROM customer c LEFT JOIN address a ON a.address_id=c.address_id LEFT JOIN country s ON s.country_id=a.country_id"
                 " LEFT JOIN zone z ON (z.zone_id=a.zone_id AND z.country_id=a.country_id) WHERE c.customer_id=:CLIENTE");
        r.SetParam("CLIENTE", account.toLongLong());
        r.Open();
        DatiCliente d;
        if (!r.Eof()) {
            d = LeggiDatiCliente([&r](const char* nome) { return r.FieldByName(nome).AsString(); },
                {"company_id", "person_id", "company", "lastname", "firstname", "address_1", "address_2", "postcode", "city",
                    "provincia", "nazione", "tax_id", "email", "telephone", "fax", false});
        }
        r.Close();
        d.pagamento = pagamento;
        return d;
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
        if (trovato)
            return true;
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
    if (!prestashop && !Campo("comment").isEmpty())
        note += " - " + Campo("comment");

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
    const QString zona = prestashop ? QString() : Campo("payment_zone_id");
    for (const RigaCarrelloWeb& rigaNegozio : DellOrdine(righe_)) {
        auto c = [&rigaNegozio](const char* nome) { return rigaNegozio.Testo(nome); };
        peso += ValoreNegozio(c(prestashop ? "product_weight" : "weight"));
        QString aliquota;
        if (prestashop) {
            aliquota = c("rate");
        } else {
            aliquota = AliquotaOpenCart(zona.toLongLong(), c("tax_class_id").toLongLong());
        }
        const QString codIva = CodiceIvaDaAliquota(aliquota, prestashop ? "22" : "21");
        const QString totale = c(prestashop ? "total_price_tax_excl" : "total");
        const QString quantita = c(prestashop ? "product_quantity" : "quantity");
        const QString prezzo = c(prestashop ? "unit_price_tax_excl" : "price");
        form_.ControllaRigaWeb(riga, quantita, {prezzo, totale});

        Query& q = form_.QueryAux1;
        q.Close();
        q.SetSQL(QStringList {"INSERT INTO " + form_.TabRighe + " (CODICEDOCUMENTO,NRIGA,", "CODICEARTICOLO,DESCRIZIONE,",
            "QUANTITAINCIFRE,", "IMPORTO,PREZZOUNITARIO,CODIVA)",
            "VALUES(:CODICEDOCUMENTO,:NRIGA,:CODICEARTICOLO,:DESCRIZIONE,:QUANTITA,:IMPORTO,:PREZZOUNITARIO,:CODIVA)"});
        q.ParamByName("CODICEDOCUMENTO").SetString(id);
        q.ParamByName("NRIGA").SetInteger(riga);
        q.ParamByName("CODICEARTICOLO").SetValue(TestoNegozio(c(prestashop ? "reference" : "model")));
        q.ParamByName("DESCRIZIONE").SetValue(TestoNegozio(Decodifica(c(prestashop ? "product_name" : "name"))));
        q.ParamByName("QUANTITA").SetValue(NumeroNegozio(quantita));
        q.ParamByName("IMPORTO").SetValue(NumeroNegozio(totale));
        q.ParamByName("PREZZOUNITARIO").SetValue(NumeroNegozio(prezzo));
        q.ParamByName("CODIVA").SetString(codIva);
        if (!form_.ScriviWeb(q))
            return false;
        imponibile += ValoreNegozio(totale);
        ++riga;
    }
    return true;
}

// The order's discount as a row of its own, numbered after the products, at
// the VAT rate the shop's two discount figures imply.
bool LettoreNegozio::RigaSconto(const QString& id, int riga, double& imponibile)
{
    const double sconto = ValoreNegozio(Campo("total_discounts_tax_excl"));
    if (sconto < 0.01)
        return true;
    const double ivato = ValoreNegozio(Campo("total_discounts_tax_incl"));
    const QString codIva = CodiceIvaDaAliquota(QString::number((ivato - sconto) * 100 / sconto, 'g', 15), "22");
    Query& q = form_.QueryAux1;
    q.Close();
    q.SetSQL(QStringList {"INSERT INTO " + form_.TabRighe + " (CODICEDOCUMENTO,NRIGA,", "CODICEARTICOLO,DESCRIZIONE,",
        "QUANTITAINCIFRE,", "IMPORTO,PREZZOUNITARIO,CODIVA)",
        "VALUES(:CODICEDOCUMENTO,:NRIGA,'SCONTO','SCONTO TOTALE',1,:IMPORTO,:PREZZOUNITARIO,:CODIVA)"});
    q.ParamByName("CODICEDOCUMENTO").SetString(id);
    q.ParamByName("NRIGA").SetInteger(riga);
    q.ParamByName("IMPORTO").SetFloat(-sconto);
    q.ParamByName("PREZZOUNITARIO").SetFloat(-sconto);
    q.ParamByName("CODIVA").SetString(codIva);
    if (!form_.ScriviWeb(q))
        return false;
    imponibile -= sconto;
    return true;
}

QHash<QString, double> LettoreNegozio::Addebiti()
{
    QHash<QString, double> addebiti;
    for (const RigaCarrelloWeb& addebito : DellOrdine(dettagli_)) {
        const QString codice = addebito.Testo("code");
        if (!addebiti.contains(codice))
            addebiti.insert(codice, ValoreNegozio(addebito.Testo("value")));
    }
    return addebiti;
}

QString LettoreNegozio::AliquotaOpenCart(qint64 zona, qint64 classe)
{
    const QPair<qint64, qint64> chiave {zona, classe};
    auto trovata = aliquote_.constFind(chiave);
    if (trovata != aliquote_.cend())
        return *trovata;
    OdbcQuery& t = form_.ADOQuerySourceJoomla;
    t.Close();
    t.ClearParams();
    t.SetSQL("SELECT t.rate FROM `zone_to_geo_zone` z LEFT JOIN tax_rate t ON z.geo_zone_id=t.geo_zone_id"
             " LEFT JOIN tax_rule r ON r.tax_rate_id=t.tax_rate_id WHERE z.zone_id=:ZONA AND r.tax_class_id=:CLASSE");
    t.SetParam("ZONA", zona);
    t.SetParam("CLASSE", classe);
    t.Open();
    const QString aliquota = t.Eof() ? QString() : t.FieldByName("rate").AsString();
    t.Close();
    return *aliquote_.insert(chiave, aliquota);
}

// Moves the order to the final state with a line of history, in the shop's
// transaction (begun if none is open); a refusal undoes that move alone.
bool LettoreNegozio::ScriviStatoNegozio(const QString& chiave)
{
    try {
        if (!transazioneNegozio_) {
            FineTransazioneNegozio("START TRANSACTION");
            transazioneNegozio_ = true;
        }
        ScriviStatiNegozio({chiave});
        return true;
    } catch (const OdbcError& errore) {
        erroreNegozio_ = "stato dell'ordine nel negozio non aggiornato: " + QString::fromUtf8(errore.what());
        TOrdineWebForm::SalvaSqlWeb("errore.sql", form_.ADOQuerySourceR.Text());
        AnnullaStatoNegozio();
        return false;
    }
}

// The state moves of `chiavi` in the open transaction; OdbcError when the shop refuses one.
void LettoreNegozio::ScriviStatiNegozio(const QList<QString>& chiavi)
{
    OdbcQuery& r = form_.ADOQuerySourceR;
    const bool prestashop = negozio_ == Negozio::PrestaShop;
    const QString statements[] = {
        prestashop ? "UPDATE `ps_orders` SET `current_state`=:STATO WHERE id_order=:ORDINE"
                   : "UPDATE `order` SET `order_status_id`=:STATO WHERE order_id=:ORDINE",
        prestashop ? "INSERT INTO `ps_order_history`(id_employee,id_order,id_order_state,date_add)VALUES(0,:ORDINE,:STATO,:ORA)"
                   : "INSERT INTO `order_history`(order_id,order_status_id,notify,date_added)VALUES(:ORDINE,:STATO,1,:ORA)",
    };
    for (const QString& chiave : chiavi) {
        for (const QString& sql : statements) {
            r.Close();
            r.ClearParams();
            r.SetSQL(sql);
            r.SetParam("ORDINE", chiave.toLongLong());
            r.SetParam("STATO", statoFinale_);
            if (sql.contains(":ORA"))
                r.SetParam("ORA", QDateTime::currentDateTime());
            r.ExecSQL();
        }
    }
}

void LettoreNegozio::StatoConfermato(const QString& chiave)
{
    statiInAttesa_ << chiave;
    if (statiInAttesa_.size() >= StatiPerConferma)
        ConfermaStatiNegozio();
}

void LettoreNegozio::ConfermaStatiNegozio()
{
    if (!transazioneNegozio_)
        return;
    transazioneNegozio_ = false;
    try {
        FineTransazioneNegozio("COMMIT");
    } catch (const std::exception& errore) {
        StatiNonConfermati(errore);
    }
    statiInAttesa_.clear();
}

// The orders are in the company database: the next run finds them there and
// moves their state then.
void LettoreNegozio::StatiNonConfermati(const std::exception& errore)
{
    form_.LavoroRimandato();
    form_.LogErroriWeb("stato nel negozio non aggiornato, lo sarà alla prossima importazione: " + QString::fromUtf8(errore.what()),
        statiInAttesa_.join(','));
}

void LettoreNegozio::AnnullaStatoNegozio()
{
    if (!transazioneNegozio_)
        return;
    transazioneNegozio_ = false;
    try {
        FineTransazioneNegozio("ROLLBACK");
        // The rollback took the batch's moves too: they are made again.
        if (!statiInAttesa_.isEmpty()) {
            FineTransazioneNegozio("START TRANSACTION");
            transazioneNegozio_ = true;
            ScriviStatiNegozio(statiInAttesa_);
        }
    } catch (const std::exception& errore) {
        transazioneNegozio_ = false;
        StatiNonConfermati(errore);
        statiInAttesa_.clear();
        return;
    }
    ConfermaStatiNegozio();
}

void LettoreNegozio::FineTransazioneNegozio(const char* fine)
{
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    r.SetSQL(fine);
    r.ExecSQL();
}

// The VAT code of a shop's tax rate; the default when the rate is missing or
// the company has no code for it.
QString LettoreNegozio::CodiceIvaDaAliquota(const QString& aliquota, const QString& predefinito)
{
    double valore = 0;
    if (!TOrdineWebForm::NumeroWeb(aliquota, valore))
        return predefinito;
    const QString chiave = aliquota + '|' + predefinito;
    auto trovato = codiciIva_.constFind(chiave);
    if (trovato != codiciIva_.cend())
        return *trovato;
    Query& q = form_.QueryAux1;
    q.Close();
    q.SetSQL("SELECT CODICE FROM CODIVA WHERE ALIQUOTA=:ALIQUOTA");
    q.ParamByName("ALIQUOTA").SetFloat(valore);
    q.Open();
    const QString codice = q.Eof() ? predefinito : q.FieldByName("CODICE").AsString();
    q.Close();
    return *codiciIva_.insert(chiave, codice);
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
