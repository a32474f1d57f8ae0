#include "web/OrdiniWebForm.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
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
// with a line of history. An order is whole in the company database or not
// there at all: its header, customers and rows stay pending on the main
// transaction until they are all written. The shop is written only after
// that commit, one statement at a time, so that a stop in between leaves an
// order the next run finds imported and only moves.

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
    // The order's discount `sconto` as a row of its own, numbered after the products.
    bool RigaSconto(const QString& id, int riga, double sconto, const QString& codIva, double& imponibile);
    // The order's shipping and fee totals by code (the first of each code),
    // and its discounts (coupons, vouchers, reward points, store credit:
    // negative lines) summed under "sconto".
    QHash<QString, double> Addebiti();
    QString AliquotaOpenCart(qint64 paese, qint64 zona, qint64 classe);
    // Moves the order to the final state with a line of history. The shop's
    // tables may not be transactional (OpenCart's are MyISAM): each statement
    // is final as it runs, so it runs only once the order is committed in the
    // company database, and an order found there is only moved.
    void ScriviStatoNegozio(const QString& chiave);
    // The VAT code of a shop's tax rate; empty when the rate is missing or
    // the company has no code for it.
    QString CodiceIvaDaAliquota(const QString& aliquota);
    // The code for a row of `articolo`: a rate without a VAT code in the
    // company takes `predefinito`, and the operator is told.
    QString CodiceIvaRiga(const QString& aliquota, const QString& articolo, const QString& predefinito);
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
    QHash<QString, QString> aliquote_; // by country, zone and tax class
    QHash<QString, QString> codiciIva_;
    QSet<QString> codiciRighe_; // the VAT codes of the order's rows
    bool personaOrdine_ = false, personaIndirizzo_ = false;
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
              ",o.payment_zone_id,o.payment_country_id ,sp.name as payment_nazione FROM `order` o JOIN order_status s ON "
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
        righe_ = {"SELECT p.name,p.model,p.quantity,p.price,p.total,p.tax,p.reward,r.tax_class_id,r.weight"
                  " FROM `order_product` p LEFT JOIN product r ON p.product_id=r.product_id WHERE p.order_id=:ORDINE",
            "p.order_product_id AS riga_run,p.name,p.model,p.quantity,p.price,p.total,p.tax,p.reward,r.tax_class_id,r.weight",
            "LEFT JOIN `order_product` p ON p.order_id=o.order_id LEFT JOIN product r ON p.product_id=r.product_id",
            "p.order_product_id", {}};
        const QString codici = "('shipping','cod_fee','low_order_fee','coupon','voucher','reward','credit')";
        dettagli_ = {"SELECT code, value FROM `order_total` WHERE order_id=:ORDINE AND code IN " + codici,
            "t.order_total_id AS riga_run, t.code, t.value",
            "LEFT JOIN `order_total` t ON t.order_id=o.order_id AND t.code IN " + codici, "t.order_total_id", {}};
    } else {
        tabellaRun_ = "ps_orders o";
        condizioneRun_ = "EXISTS (SELECT 1 FROM ps_order_state_lang s WHERE s.id_order_state=o.current_state"
                         " AND s.id_order_state=:STATO AND s.id_lang =:LINGUA) AND o.date_upd>:LIMITE";
        // A detail has one tax row per tax of its rule (none when untaxed, or
        // when the shop kept only the detail's own rate): one row whatever
        // their number, at their summed rate or else the detail's own. A
        // product gone from the catalogue keeps the reference the order has.
        const QString colonne = "p.product_name,COALESCE(r.reference,p.product_reference) AS reference,p.product_quantity,"
                                "p.unit_price_tax_excl,p.total_price_tax_excl,p.product_weight,COALESCE(tx.rate,p.tax_rate) AS rate";
        const QString unioni = " LEFT JOIN ps_product r ON p.product_id=r.id_product"
                               " LEFT JOIN (SELECT dt.id_order_detail, SUM(t.rate) AS rate FROM ps_order_detail_tax dt"
                               " JOIN ps_tax t ON t.id_tax=dt.id_tax GROUP BY dt.id_order_detail) tx"
                               " ON tx.id_order_detail=p.id_order_detail";
        righe_ = {"SELECT " + colonne + " FROM `ps_order_detail` p" + unioni + " WHERE p.id_order=:ORDINE",
            "p.id_order_detail AS riga_run," + colonne, "LEFT JOIN `ps_order_detail` p ON p.id_order=o.id_order" + unioni,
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
            ScriviStatoNegozio(chiave_);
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
        ScriviStatoNegozio(chiave_);
        if (primo.isEmpty())
            primo = id;
        ultimo = id;
    }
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
    double spedizione = 0, imballo = 0, sconto = 0;
    QString codIvaSconto;
    if (negozio_ == Negozio::OpenCart) {
        const QHash<QString, double> addebiti = Addebiti();
        spedizione = addebiti.value("shipping");
        imballo = addebiti.value("cod_fee") + addebiti.value("low_order_fee");
        sconto = -addebiti.value("sconto");
        // The shop keeps no rate of its discounts: they take the rows' VAT
        // code when the rows share one.
        if (codiciRighe_.size() == 1) {
            codIvaSconto = *codiciRighe_.cbegin();
        } else if (sconto >= 0.01) {
            codIvaSconto = "21";
            form_.AvvisoWeb(QString("sconto di %1 su righe con più codici IVA (%2): riga di sconto con il codice IVA %3")
                                .arg(sconto)
                                .arg(QStringList(codiciRighe_.cbegin(), codiciRighe_.cend()).join(", "), codIvaSconto));
        }
    } else {
        // The discount's rate is what its two figures imply.
        sconto = ValoreNegozio(Campo("total_discounts_tax_excl"));
        if (sconto >= 0.01) {
            const double ivato = ValoreNegozio(Campo("total_discounts_tax_incl"));
            codIvaSconto = CodiceIvaRiga(QString::number((ivato - sconto) * 100 / sconto, 'g', 15), "SCONTO", "22");
        }
        spedizione = ValoreNegozio(Campo("total_shipping_tax_excl"));
        imballo = ValoreNegozio(Campo("total_wrapping_tax_excl"));
    }
    if (sconto >= 0.01 && !RigaSconto(id, riga, sconto, codIvaSconto, imponibile))
        return false;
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
    const qint64 zona = prestashop ? 0 : Campo("payment_zone_id").toLongLong();
    const qint64 paese = prestashop ? 0 : Campo("payment_country_id").toLongLong();
    codiciRighe_.clear();
    for (const RigaCarrelloWeb& rigaNegozio : DellOrdine(righe_)) {
        auto c = [&rigaNegozio](const char* nome) { return rigaNegozio.Testo(nome); };
        const QString totale = c(prestashop ? "total_price_tax_excl" : "total");
        const QString quantita = c(prestashop ? "product_quantity" : "quantity");
        const QString prezzo = c(prestashop ? "unit_price_tax_excl" : "price");
        const QString articolo = c(prestashop ? "reference" : "model");
        // Both shops keep the weight of one piece.
        peso += ValoreNegozio(c(prestashop ? "product_weight" : "weight")) * ValoreNegozio(quantita);
        const QString aliquota = prestashop ? c("rate") : AliquotaOpenCart(paese, zona, c("tax_class_id").toLongLong());
        const QString codIva = CodiceIvaRiga(aliquota, articolo, prestashop ? "22" : "21");
        codiciRighe_.insert(codIva);
        form_.ControllaRigaWeb(riga, quantita, {prezzo, totale});

        Query& q = form_.QueryAux1;
        q.Close();
        q.SetSQL(QStringList {"INSERT INTO " + form_.TabRighe + " (CODICEDOCUMENTO,NRIGA,", "CODICEARTICOLO,DESCRIZIONE,",
            "QUANTITAINCIFRE,", "IMPORTO,PREZZOUNITARIO,CODIVA)",
            "VALUES(:CODICEDOCUMENTO,:NRIGA,:CODICEARTICOLO,:DESCRIZIONE,:QUANTITA,:IMPORTO,:PREZZOUNITARIO,:CODIVA)"});
        q.ParamByName("CODICEDOCUMENTO").SetString(id);
        q.ParamByName("NRIGA").SetInteger(riga);
        q.ParamByName("CODICEARTICOLO").SetValue(TestoNegozio(articolo));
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

bool LettoreNegozio::RigaSconto(const QString& id, int riga, double sconto, const QString& codIva, double& imponibile)
{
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
    static const QSet<QString> sconti {"coupon", "voucher", "reward", "credit"};
    QHash<QString, double> addebiti;
    for (const RigaCarrelloWeb& addebito : DellOrdine(dettagli_)) {
        const QString codice = addebito.Testo("code");
        const double valore = ValoreNegozio(addebito.Testo("value"));
        if (sconti.contains(codice))
            addebiti["sconto"] += valore;
        else if (!addebiti.contains(codice))
            addebiti.insert(codice, valore);
    }
    return addebiti;
}

// The percentage rate of a tax class where the customer pays, as the shop's
// own tax code finds it: the geo zones of the zone or of its whole country
// ("All Zones", zone 0), the first rule by priority. A fixed amount is no VAT
// rate.
QString LettoreNegozio::AliquotaOpenCart(qint64 paese, qint64 zona, qint64 classe)
{
    const QString chiave = QString("%1|%2|%3").arg(paese).arg(zona).arg(classe);
    auto trovata = aliquote_.constFind(chiave);
    if (trovata != aliquote_.cend())
        return *trovata;
    OdbcQuery& t = form_.ADOQuerySourceJoomla;
    t.Close();
    t.ClearParams();
    t.SetSQL("SELECT t.rate FROM tax_rule r JOIN tax_rate t ON t.tax_rate_id=r.tax_rate_id"
             " JOIN `zone_to_geo_zone` z ON z.geo_zone_id=t.geo_zone_id"
             " WHERE r.tax_class_id=:CLASSE AND t.type='P' AND z.country_id=:PAESE AND (z.zone_id=0 OR z.zone_id=:ZONA)"
             " ORDER BY r.priority, r.tax_rule_id LIMIT 1");
    t.SetParam("CLASSE", classe);
    t.SetParam("PAESE", paese);
    t.SetParam("ZONA", zona);
    t.Open();
    const QString aliquota = t.Eof() ? QString() : t.FieldByName("rate").AsString();
    t.Close();
    return *aliquote_.insert(chiave, aliquota);
}

void LettoreNegozio::ScriviStatoNegozio(const QString& chiave)
{
    OdbcQuery& r = form_.ADOQuerySourceR;
    const bool prestashop = negozio_ == Negozio::PrestaShop;
    // The history line first: an order never stands in its final state
    // without it; a stop between the two leaves it to be moved again.
    QStringList statements {
        prestashop ? "INSERT INTO `ps_order_history`(id_employee,id_order,id_order_state,date_add)VALUES(0,:ORDINE,:STATO,:ORA)"
                   : "INSERT INTO `order_history`(order_id,order_status_id,notify,comment,date_added)"
                     "VALUES(:ORDINE,:STATO,1,'',:ORA)",
        prestashop ? "UPDATE `ps_orders` SET `current_state`=:STATO WHERE id_order=:ORDINE"
                   : "UPDATE `order` SET `order_status_id`=:STATO WHERE order_id=:ORDINE",
    };
    try {
        // The customer sees each history line: a write-back taken again (the
        // shop refused the state, or a run stopped after the line) finds the
        // order's last line already in the final state and only moves the
        // state. An order the shop put back into the import state has a later
        // line of its own and gets its line again.
        r.Close();
        r.ClearParams();
        r.SetSQL(prestashop ? "SELECT id_order_state FROM `ps_order_history` WHERE id_order=:ORDINE"
                              " ORDER BY id_order_history DESC LIMIT 1"
                            : "SELECT order_status_id FROM `order_history` WHERE order_id=:ORDINE"
                              " ORDER BY order_history_id DESC LIMIT 1");
        r.SetParam("ORDINE", chiave.toLongLong());
        r.Open();
        const bool riga = !r.Eof() && r.Fields(0).AsString().toInt() == statoFinale_;
        r.Close();
        if (riga)
            statements.removeFirst();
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
    } catch (const OdbcError& errore) {
        // The order is in the company database: the next run finds it there
        // and moves its state then.
        TOrdineWebForm::SalvaSqlWeb("errore.sql", r.Text());
        form_.LavoroRimandato();
        form_.AvvisoWeb("importato, ma lo stato dell'ordine nel negozio non è aggiornato; lo sarà alla prossima importazione: "
            + QString::fromUtf8(errore.what()));
    }
}

QString LettoreNegozio::CodiceIvaDaAliquota(const QString& aliquota)
{
    double valore = 0;
    if (!TOrdineWebForm::NumeroWeb(aliquota, valore))
        return {};
    auto trovato = codiciIva_.constFind(aliquota);
    if (trovato != codiciIva_.cend())
        return *trovato;
    Query& q = form_.QueryAux1;
    q.Close();
    q.SetSQL("SELECT CODICE FROM CODIVA WHERE ALIQUOTA=:ALIQUOTA");
    q.ParamByName("ALIQUOTA").SetFloat(valore);
    q.Open();
    const QString codice = q.Eof() ? QString() : q.FieldByName("CODICE").AsString();
    q.Close();
    return *codiciIva_.insert(aliquota, codice);
}

QString LettoreNegozio::CodiceIvaRiga(const QString& aliquota, const QString& articolo, const QString& predefinito)
{
    const QString codice = CodiceIvaDaAliquota(aliquota);
    if (!codice.isEmpty())
        return codice;
    if (!aliquota.trimmed().isEmpty())
        form_.AvvisoWeb(QString("articolo %1: aliquota %2 senza codice IVA nell'archivio (CODIVA); riga con il codice IVA %3")
                            .arg(articolo, aliquota, predefinito));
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
