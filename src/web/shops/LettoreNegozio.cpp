#include "web/shops/LettoreNegozio.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>

#include "dataservices/DataModuleCliForF.h"
#include "documents/core/DataModuleDocF.h"
#include "host/CallFrame.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/import/FiltroOrdineSingolo.h"
#include "web/shops/VedettaStati.h"

// The run moves the orders that stand in the configured state into ERP
// orders, creates the customers and invoice holders it does not find, and
// moves each order to the final state with a line of history. An order is
// whole in the company database or not there at all: its header, customers
// and rows stay pending on the main transaction until they are all written.
// The shop is written only after that commit, so that a stop in between
// leaves an order the next run finds imported and only moves.

namespace negozio {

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

double ValoreNegozio(const QString& testo)
{
    double valore = 0;
    return TOrdineWebForm::NumeroWeb(testo, valore) ? valore : 0;
}

QString ImportoTesto(double valore)
{
    return FormatFloat("###,###,##0.00", valore);
}

Indirizzo ComponiIndirizzo(const QString& riga1, const QString& riga2)
{
    const QString testo = riga2.isEmpty() ? riga1 : riga1 + " " + riga2;
    return {testo, testo.size() > 64};
}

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

namespace {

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

// The order's NOTE among the header's values, with `testo` added after what it holds.
void AggiungiNota(QList<QPair<QString, QVariant>>& valori, const QString& testo)
{
    auto nota = std::find_if(valori.begin(), valori.end(), [](const auto& valore) { return valore.first == "NOTE"; });
    if (nota == valori.end())
        valori.append({"NOTE", ApiceInAccento(" - " + testo)});
    else
        nota->second = nota->second.toString() + ApiceInAccento(" - " + testo);
}

} // namespace

QString LettoreNegozio::PagamentoERP(const QString& codiceNegozio)
{
    const char* coppie[][2] = {{"WPOCIDBBOC", "WPOCIDBBVELMORA"}, {"WPOCIDPPOC", "WPOCIDPPVELMORA"},
        {"WPOCIDCONTROC", "WPOCIDCONTRVELMORA"}};
    for (const auto& [negozio, erp] : coppie)
        if (codiceNegozio == ValoreImpostazione(negozio))
            return ValoreImpostazione(erp);
    return {};
}

void LettoreNegozio::LeggiPerRun(OdbcQuery& r, LetturaOrdini& lettura)
{
    const QString chiave = "o." + negozio_.colonnaChiave;
    r.Close();
    r.ClearParams();
    // The rows joined to their orders, not the orders to their rows: with
    // no index on the order, an outer join from the orders compares every
    // row of the shop's history with every order of the run. Each order
    // stands once more with nothing joined, so that one without rows is
    // known read; its placeholder sorts before its rows.
    r.SetSQL(QString("SELECT ") + (negozio_.righeInTesta ? "STRAIGHT_JOIN " : "") + chiave + " AS ordine_run, "
        + lettura.colonne.join(',') + " FROM " + lettura.righe + " JOIN " + negozio_.tabellaRun + " ON " + lettura.unione
        + " " + lettura.altre + " WHERE " + negozio_.condizioneRun + " UNION ALL SELECT " + chiave
        + QString(",NULL").repeated(lettura.colonne.size()) + " FROM " + negozio_.tabellaRun + " WHERE "
        + negozio_.condizioneRun + " ORDER BY ordine_run, riga_run");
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

QString LettoreNegozio::Campo(const QString& nome)
{
    OdbcQuery& ordini = form_.ADOQuerySource;
    auto colonna = colonne_.constFind(nome);
    if (colonna == colonne_.cend()) {
        // A name the orders do not have is refused as the query refuses it.
        colonna = colonne_.insert(nome, ordini.FieldIndex(nome));
    }
    return ordini.Fields(*colonna).AsString();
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
    colonne_.clear();
    QString sql = negozio_.sqlOrdini + " WHERE ";
    sql += filter ? "o." + negozio_.colonnaChiave + "=:CHIAVE"
                  : negozio_.colonnaModifica + ">:LIMITE ORDER BY o." + negozio_.colonnaChiave + " ASC";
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
    if (!filter && !uno) {
        LeggiRun();
        return;
    }
    ordini.Open();
    // An order imported already has left the import state: it is told as
    // imported, not as missing.
    if (filter && ordini.Eof()
        && !form_.OrdineWebGiaImportato(filter->Chiave.trimmed(), filter->Inizio, {{form_.Linea, form_.TipoDoc}}, filter->Reimporta))
        form_.OrdineSingoloNonTrovato(*filter);
}

void LettoreNegozio::LeggiRun()
{
    // On the run's two connections at once, each read a round trip to a
    // shop far away: the orders, then their details, on the orders' one
    // (the driver takes a result whole, leaving it free); their rows and
    // complements on the reading one.
    OdbcQuery dettagli(&form_.ConnessioneCommerce);
    std::future<void> ordini = std::async(std::launch::async, [&] {
        form_.ADOQuerySource.Open();
        LeggiPerRun(dettagli, negozio_.dettagli);
    });
    LeggiPerRun(form_.ADOQuerySourceR, negozio_.righe);
    LeggiPerRun(form_.ADOQuerySourceR, negozio_.complementi);
    ordini.get();
    ordiniRun_ = negozio_.righe.letti.keys();
    std::sort(ordiniRun_.begin(), ordiniRun_.end());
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
    form_.LettoreWeb = negozio_.nome;
    // A restart of the shop's server under the run costs it a wait, told.
    ConnessionePropria lettura(form_.ConnessioneCommerceR);
    lettura.RipetiLetture([this](const QString& attesa) { form_.LogErroriWeb(attesa); });
    lingua_ = IdNegozio(*form_.Documenti(), "WPOCIDLINGUA");
    stato_ = IdNegozio(*form_.Documenti(), "WPOCIDSTATO");
    statoFinale_ = IdNegozio(*form_.Documenti(), "WPOCIDSTATOFINALE");
    // The orders' connection opens while the settings are read on the
    // reading one: a shop far away takes several round trips to greet. A
    // failure is the orders' statement's, which opens it again.
    std::shared_future<void> ordiniConnessi = std::async(std::launch::async, [this] {
        try {
            form_.ConnessioneCommerce.Open();
        } catch (const std::exception&) {
        }
    }).share();
    form_.ConnessioneCommerceR.Open();
    // The shop's write-back of each order goes on while the next is written.
    // Its connection and the state reader's open, in that order, after the
    // run's two, while the run reads the shop's settings and its orders: a
    // user that may hold only one more gives it to the write-back, without
    // which no order moves. Nothing is queued before the settings are
    // found sound.
    ScritturaNegozio scrittura(form_.ConnessioneCommerceR.ConnectionString(), negozio_.stati, stato_, statoFinale_, lingua_,
        [ordiniConnessi] { ordiniConnessi.wait(); });
    VedettaStati vedetta(lettura, negozio_.stati, stato_, lingua_, [&scrittura] { scrittura.AttendiConnessione(); });
    // The shop's own settings are read on the orders' connection, once
    // open, while the run's are checked on the reading one.
    std::future<void> preparato = std::async(std::launch::async, [this, ordiniConnessi] {
        ordiniConnessi.wait();
        OdbcQuery r(&form_.ConnessioneCommerce);
        negozio_.Prepara(r);
    });
    VerificaImpostazioni();
    LeggiOra();
    // The orders take no look-back: the record keeps only their failures,
    // each logged once for each cause however many runs refuse it.
    form_.ApriRegistroWeb(true);
    preparato.get();
    Avvista();
    ApriOrdini(filter);

    TTabXForm& hub = *form_.Hub();
    QString primo, ultimo;
    bool successo = true;
    SaldaDovuti(scrittura);
    try {
        vedetta.Ordini(ordiniRun_);
        for (; successo && !form_.ADOQuerySource.Eof() && !form_.FermataRichiesta(); form_.ADOQuerySource.Next()) {
            chiave_ = Campo(negozio_.colonnaChiave);
            erroreNegozio_.clear();
            dataWeb_ = form_.ADOQuerySource.FieldByName(negozio_.colonnaData).AsDateTime();
            form_.InizioOrdineWeb(chiave_, dataWeb_);
            // The shop's date, to the second, as the operator reads it: the
            // number alone could be an older order re-using it.
            if (filter && dataWeb_.isValid() && (dataWeb_.date() != filter->Inizio.date() || dataWeb_.time() != filter->Inizio.time())) {
                form_.OrdineSingoloNonTrovato(*filter, dataWeb_);
                break;
            }
            // Entered by hand by the operator, as a refusal that waits for
            // the operator offers: the shop has it moved out of the import
            // state, as an import would, and no run names it again.
            // Told once the shop has it moved. Taken as an order taken
            // again: a choice repeated after a run killed between its line
            // and its move adds no line.
            // Owed to the shop from before its write-back, as an imported
            // order is: a stop between its move and its line leaves the
            // line to the next run, which finds the order out of the import
            // state the choice looks in.
            if (filter && filter->InseritoAMano) {
                inseritiAMano_.insert(chiave_.toLongLong());
                SoloSpostamento(scrittura, chiave_.toLongLong(), dataWeb_);
                continue;
            }

            // Entered by hand in a run before and owed to the shop since: the
            // write-back moves it, and no run imports it.
            if (aManoPrima_.contains(chiave_.toLongLong()))
                continue;

            // An order already in the company database whose state the shop never
            // received (the import stopped between the two, or the shop refused
            // it), or that the shop put back into the import state: only the
            // state moves. The same number with another date is a changed order
            // or a new one re-using the number (a shop restored from a backup):
            // only the operator can tell, so it waits in its state unless the
            // operator asks for it (a single order, REIMPORTA).
            const QList<QDateTime> importate = dataWeb_.isValid() ? DateImportate(chiave_.toLongLong()) : QList<QDateTime>();
            if (importate.contains(dataWeb_)) {
                // The operator who asked for it learns why nothing came in.
                if (filter)
                    form_.OrdineWebGiaImportato(chiave_, dataWeb_, {{form_.Linea, form_.TipoDoc}}, filter->Reimporta);
                if (!ripresi_.contains(chiave_.toLongLong()))
                    SoloSpostamento(scrittura, chiave_.toLongLong(), dataWeb_);
                continue;
            }
            // The operator's word that it is the order imported under
            // another date: its date recorded, it is marked as one imported
            // before; never imported.
            if (filter && filter->StessoOrdine) {
                if (form_.RegistraStessoOrdine(chiave_, dataWeb_, {{form_.Linea, form_.TipoDoc}}))
                    SoloSpostamento(scrittura, chiave_.toLongLong(), dataWeb_);
                continue;
            }
            if (!importate.isEmpty()) {
                const bool reimporta = filter && filter->Reimporta;
                if (!reimporta) {
                    form_.NumeroWebInAttesaOperatore(chiave_, importate.first(), dataWeb_);
                    continue;
                }
                form_.OrdineWebGiaImportato(chiave_, dataWeb_, {{form_.Linea, form_.TipoDoc}}, true);
            }

            // A refusal that sent the operator to act is kept for the
            // operator, whatever the shop shows since: only the operator's
            // own request (a single-order import) takes the order again.
            const QString trattenuto = form_.AttesaOperatoreWeb(chiave_, dataWeb_, AttesaOperatore);
            if (!trattenuto.isEmpty() && !filter) {
                form_.OrdineWebNonImportato(trattenuto, true);
                continue;
            }
            // The run read the orders once; the owner may have cancelled this
            // one since, while the run was busy with those before it.
            if (const std::optional<StatoNegozio> ora = vedetta.StatoCambiato(chiave_.toLongLong())) {
                form_.OrdineWebSpostato(QString("il negozio lo ha spostato dallo stato %1 allo stato %2 durante l'importazione")
                                            .arg(testoStato_, ora->Testo()));
                continue;
            }

            // An order that cannot be read as the shop gives it fails alone:
            // it stays in its state, told, for the next run to take again,
            // and the orders after it come in.
            ValutaOrdine rifiuto;
            try {
                rifiuto = MotivoRifiuto();
            } catch (const std::exception& errore) {
                // A look-up the shop's server refuses is this order's failure
                // alone: the next run takes it again.
                form_.ADOQuerySourceR.Close();
                form_.OrdineWebNonImportato("valuta dell'ordine non letta dal negozio: " + QString::fromUtf8(errore.what()));
                continue;
            }
            if (!rifiuto.motivo.isEmpty()) {
                form_.OrdineWebNonImportato(rifiuto.motivo, rifiuto.attesa);
                continue;
            }

            // The header is written whole after the rows, under the id kept for it.
            const QString id = form_.Documenti()->NuovoIdOrdC();
            form_.Documenti()->LeggiUnaVoltaPerOrdine();
            try {
                TOrdineWebForm::ScrittureOrdineWeb scritture(form_);
                if (!trattenuto.isEmpty())
                    form_.AvvisoWeb("importato su richiesta dell'operatore (importazione del singolo ordine), dopo l'attesa"
                                    " dell'operatore: "
                        + trattenuto);
                successo = ImportaOrdine(id) && form_.RegistraOrdineWeb();
                if (successo) {
                    // The shop is owed its mark from this very commit on,
                    // and the marks it has since the last commit are owed
                    // no more.
                    dovuti_.Registra(hub.IBDatabase1, hub.IBTransaction1, chiave_.toLongLong(), dataWeb_);
                    dovuti_.Salda(hub.IBDatabase1, hub.IBTransaction1);
                    scrittura.AttendiTurno();
                    vedetta.Scritto();
                    scritture.Conferma();
                    dovuti_.Saldato();
                    form_.OrdineWebConfermato();
                }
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
            scrittura.Accoda(chiave_, dataWeb_, false);
            RiferisciScritture(scrittura, false);
            if (primo.isEmpty())
                primo = id;
            ultimo = id;
            form_.SegnaRisultatoWeb(primo + ";" + ultimo);
        }
    } catch (...) {
        RiferisciScritture(scrittura, true);
        try {
            SaldatiDopo();
        } catch (const std::exception& errore) {
            // The next run finds them marked.
            qWarning("ORDINIWEBDASEGNARE: %s", errore.what());
        }
        throw;
    }
    RiferisciScritture(scrittura, true);
    SaldatiDopo();
    form_.ADOQuerySource.Close();
    form_.ADOQuerySourceR.Close();
    form_.ADOQuerySourceJoomla.Close();
    return primo.isEmpty() ? 0 : CopiaRisultato(buffer, form_.RisultatoWeb());
}

void LettoreNegozio::VerificaImpostazioni()
{
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    // With the import state's name as the operator reads it, for an order
    // the shop takes out of it during the run: one round trip for both.
    r.SetSQL(negozio_.sqlImpostazioni + ", (" + negozio_.stati.Nome() + " LIMIT 1)");
    r.SetParam("LINGUA", lingua_);
    r.SetParam("STATO", stato_);
    r.SetParam("FINALE", statoFinale_);
    r.Open();
    const bool lingua = r.Fields(0).AsString().toInt() > 0;
    const bool stato = r.Fields(1).AsString().toInt() > 0;
    const bool finale = r.Fields(2).AsString().toInt() > 0;
    testoStato_ = StatoNegozio {stato_, r.Fields(3).IsNull() ? QString() : r.Fields(3).AsString()}.Testo();
    r.Close();
    QStringList mancanti;
    if (!lingua)
        mancanti << QString("la lingua %1 (WPOCIDLINGUA)").arg(lingua_);
    const QString nellaLingua = QString(" nella lingua %1").arg(lingua_);
    // Without the language its states' names are not news.
    if (lingua && !stato)
        mancanti << QString("lo stato %1 degli ordini da importare (WPOCIDSTATO)%2").arg(stato_).arg(nellaLingua);
    if ((lingua || !negozio_.statoFinaleInLingua) && !finale)
        mancanti << QString("lo stato finale %1 (WPOCIDSTATOFINALE)%2")
                        .arg(statoFinale_)
                        .arg(negozio_.statoFinaleInLingua ? nellaLingua : QString());
    if (!mancanti.isEmpty())
        throw std::runtime_error(QString("Attenzione: le impostazioni Web indicano %1, che il negozio non ha: nessun ordine"
                                         " importato o spostato")
                                     .arg(mancanti.join(", "))
                                     .toStdString());
}

QList<QDateTime> LettoreNegozio::DateImportate(qint64 numero)
{
    // Read committed, as another session's import commits its orders. By
    // the web number's index: the line compared as text keeps the lines'
    // index (whose statistics are usually those of an empty database) out.
    Query& q = form_.QueryAux3;
    q.Close();
    q.SetSQL("SELECT RIFDATAWEB FROM ORDC WHERE RIFNUMWEB=:NUMERO AND LINEA||''=:LINEA AND TIPODOCUMENTO=:TIPO");
    q.ParamByName("NUMERO").SetInt64(numero);
    q.ParamByName("LINEA").SetString(form_.Linea);
    q.ParamByName("TIPO").SetString(form_.TipoDoc);
    QList<QDateTime> date;
    for (q.Open(); !q.Eof(); q.Next())
        date << q.Fields(0).AsDateTime();
    q.Close();
    return date;
}

QString LettoreNegozio::ValoreImpostazione(const char* chiave)
{
    return form_.Documenti()->ValoreTabX(chiave, true);
}

ValutaOrdine LettoreNegozio::MotivoRifiuto()
{
    if (!dataWeb_.isValid())
        return {{}, 0, "il negozio non ha una data valida dell'ordine (" + negozio_.colonnaData + "): ordine non importato"};
    valutaOrdine_ = negozio_.Valuta(*this);
    return valutaOrdine_;
}

void LettoreNegozio::LeggiOra()
{
    const ColonneTestimoni& c = negozio_.testimoni;
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    // In one round trip: a shop without orders still tells its clock.
    r.SetSQL(QString("SELECT DATABASE(), NOW(), u.ultimo, u.data FROM (SELECT 1 AS uno) x LEFT JOIN"
                     " (SELECT %1 AS ultimo, %2 AS data FROM %3 ORDER BY %1 DESC LIMIT 1) u ON 1=1")
                 .arg(c.chiave, c.data, c.tabelle));
    r.Open();
    archivio_ = r.Fields(0).AsString();
    oraNegozio_ = r.Fields(1).AsDateTime();
    ultimoOrdine_ = r.Fields(2).IsNull() ? 0 : r.Fields(2).AsString().toLongLong();
    dataUltimoOrdine_ = r.Fields(3).IsNull() ? QDateTime() : r.Fields(3).AsDateTime();
    r.Close();
}

void LettoreNegozio::Avvista()
{
    QHash<qint64, Avvistamento> visti = negozio_.Predefinite(*this);
    for (Avvistamento& visto : visti) {
        visto.ultimoOrdine = ultimoOrdine_;
        visto.dataUltimoOrdine = dataUltimoOrdine_;
    }
    const QString nonRegistrata = "valuta predefinita del negozio non registrata: ";
    try {
        if (!avvistamenti_.Registra(form_.Hub()->IBDatabase1, negozio_.nome, archivio_, visti))
            form_.LogErroriWeb(nonRegistrata + "manca la tabella " + AvvistamentiValuta::Tabella().nome + " con la colonna "
                + AvvistamentiValuta::Tabella().segno + ", che l'aggiornamento dell'archivio crea (divirave-host upgradedb <archivio>); fino ad allora la valuta"
                  " degli ordini si legge solo dagli ordini del negozio e dalla sua impostazione");
    } catch (const std::exception& errore) {
        form_.LogErroriWeb(nonRegistrata + QString::fromUtf8(errore.what()));
    }
}

TestimoniOrdine LettoreNegozio::CercaTestimoni(qint64 negozio, const QVariantHash& parametri)
{
    const ColonneTestimoni& c = negozio_.testimoni;
    OdbcQuery& r = form_.ADOQuerySourceR;
    TestimoniOrdine trovati;
    for (const bool dopo : {false, true}) {
        r.Close();
        r.ClearParams();
        r.SetSQL(QString("SELECT %1, %2, %3, %4 FROM %5 WHERE %1%6:ORDINE%7 AND (%8 OR %2=:EURO) ORDER BY %1%9 LIMIT 1")
                     .arg(c.chiave, c.valuta, c.cambio, c.data, c.tabelle, dopo ? ">" : "<",
                         c.condizione.isEmpty() ? QString() : " AND " + c.condizione, CondizioneCambioUno(c.cambio),
                         dopo ? "" : " DESC"));
        r.SetParam("ORDINE", chiave_.toLongLong());
        r.SetParam("EURO", ValutaAzienda);
        for (auto parametro = parametri.cbegin(); parametro != parametri.cend(); ++parametro)
            r.SetParam(parametro.key(), parametro.value());
        r.Open();
        if (!r.Eof())
            (dopo ? trovati.dopo : trovati.prima) = TestimoneValuta {r.Fields(0).AsString(),
                r.Fields(1).AsString().trimmed().toUpper(), ValoreNegozio(r.Fields(2).AsString()), r.Fields(3).AsDateTime()};
        r.Close();
    }
    avvistamenti_.Intorno(negozio, chiave_.toLongLong(), trovati);
    return trovati;
}

QVariant LettoreNegozio::ImportoNegozio(const QString& testo) const
{
    double valore = 0;
    if (!TOrdineWebForm::NumeroWeb(testo, valore))
        return {};
    return valutaOrdine_.codice == ValutaAzienda ? valore : ConvertiImporto(valore, valutaOrdine_.cambio);
}

bool LettoreNegozio::ImportaOrdine(const QString& id)
{
    QString cliente, intestatario;
    if (!CercaOCreaCliente(negozio_.Cliente(*this), 1, true, cliente)
        || !CercaOCreaCliente(Intestatario(), 2, false, intestatario))
        return false;
    QList<QPair<QString, QVariant>> valori = ValoriTestata(cliente, intestatario);
    double peso = 0, imponibile = 0;
    int riga = 1;
    if (!Righe(id, peso, imponibile, riga))
        return false;
    AddebitiOrdine addebiti = negozio_.Addebiti(*this);
    if (valutaOrdine_.codice != ValutaAzienda) {
        // Each amount as the shop's own statistics convert it, to the cent.
        for (double* importo : {&addebiti.spedizione, &addebiti.imballo, &addebiti.sconto, &addebiti.totale})
            *importo = ConvertiImporto(*importo, valutaOrdine_.cambio);
        for (auto& pagato : addebiti.pagati)
            pagato.second = ConvertiImporto(pagato.second, valutaOrdine_.cambio);
        if (addebiti.imposte)
            for (ImpostaAliquota& imposta : *addebiti.imposte)
                imposta.imposta = ConvertiImporto(imposta.imposta, valutaOrdine_.cambio);
        AggiungiNota(valori, QString("Ordine in %1 al cambio %2 per 1 %3: importi in %3")
                                 .arg(valutaOrdine_.codice, FloatToStr(valutaOrdine_.cambio), ValutaAzienda));
    }
    if (!RigheSconto(id, riga, addebiti.sconto, imponibile))
        return false;
    for (const auto& [testo, importo] : addebiti.pagati)
        if (importo >= 0.005 && !RigaPagato(id, riga, testo + ImportoTesto(importo), valori))
            return false;
    Riconcilia(id, addebiti, valori);
    if (peso >= 0)
        valori.append({"PESO", peso});
    valori.append({"SPESETRASPORTO", addebiti.spedizione});
    valori.append({"SPESEIMBALLO", addebiti.imballo});
    valori.append({"TOTALEIMPONIBILE", imponibile});
    if (!form_.ScriviTestataWeb(true, id, std::move(valori))) {
        erroreNegozio_ = "testata non creata";
        return false;
    }
    return true;
}

DatiCliente LettoreNegozio::Intestatario()
{
    DatiCliente d = LeggiDatiCliente([this](const char* nome) { return Campo(nome); }, negozio_.intestatario);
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
        colonne << "EMAIL" << "TELEFONO1" << negozio_.colonnaTelefono2;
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
        q.ParamByName(negozio_.colonnaTelefono2).SetValue(TestoNegozio(dati.telefono2));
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
    const Indirizzo destinazione = ComponiIndirizzo(Campo("shipping_address_1"), Campo("shipping_address_2"));
    const QString note = negozio_.Note(*this, destinazione);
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
    valori.reserve(valori.size() + 20); // the columns below and those the import adds, grown once
    auto seNonVuoto = [&valori](const char* colonna, const QString& valore) {
        if (!valore.isEmpty())
            valori.append({colonna, ApiceInAccento(valore)});
    };
    if (!destinazione.lungo)
        seNonVuoto("INDIRIZZODEST", destinazione.testo);
    seNonVuoto("CITTADEST", Campo("shipping_city"));
    seNonVuoto("CAPDEST", Campo("shipping_postcode"));
    seNonVuoto("PROVINCIADEST", Campo(negozio_.colonnaProvinciaDest));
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
    imponibiliCodice_.clear();
    const ColonneRiga& colonne = negozio_.colonneRiga;
    const QHash<QString, QStringList> opzioni = negozio_.Opzioni(*this);
    QStringList unitaIgnote, pesiIgnoti;
    for (const RigaCarrelloWeb& rigaNegozio : DellOrdine(negozio_.righe)) {
        const QString totale = rigaNegozio.Testo(colonne.totale);
        const QString quantita = rigaNegozio.Testo(colonne.quantita);
        const QString prezzo = rigaNegozio.Testo(colonne.prezzo);
        const QString articolo = rigaNegozio.Testo(colonne.articolo);
        // A weight in a unit the reader cannot convert is no number of kilograms.
        const PesoRiga pesoPezzo = negozio_.PesoPezzo(*this, rigaNegozio);
        if (!pesoPezzo.chili && !pesoPezzo.ignoto.isEmpty()) {
            pesiIgnoti << QString("articolo %1 %2").arg(articolo, pesoPezzo.ignoto);
        } else if (!pesoPezzo.chili) {
            const QString unita = pesoPezzo.unita.isEmpty() ? QString("unità non indicata dal negozio") : pesoPezzo.unita;
            if (!unitaIgnote.contains(unita))
                unitaIgnote << unita;
        } else if (peso >= 0) {
            peso += *pesoPezzo.chili * ValoreNegozio(quantita);
        }
        const QString codIva = CodiceIvaRiga(negozio_.AliquotaRiga(*this, rigaNegozio), riga, articolo);
        form_.ControllaRigaWeb(riga, quantita, {prezzo, totale});

        Query& q = form_.QueryAux1;
        q.Close();
        q.SetSQL(QStringList {"INSERT INTO " + form_.TabRighe + " (CODICEDOCUMENTO,NRIGA,", "CODICEARTICOLO,DESCRIZIONE,",
            "QUANTITAINCIFRE,", "IMPORTO,PREZZOUNITARIO,CODIVA,NOTE)",
            "VALUES(:CODICEDOCUMENTO,:NRIGA,:CODICEARTICOLO,:DESCRIZIONE,:QUANTITA,:IMPORTO,:PREZZOUNITARIO,:CODIVA,:NOTE)"});
        q.ParamByName("CODICEDOCUMENTO").SetString(id);
        q.ParamByName("NRIGA").SetInteger(riga);
        q.ParamByName("CODICEARTICOLO").SetValue(TestoNegozio(articolo));
        q.ParamByName("DESCRIZIONE").SetValue(TestoNegozio(Decodifica(rigaNegozio.Testo(colonne.nome))));
        q.ParamByName("QUANTITA").SetValue(NumeroNegozio(quantita));
        const QVariant importo = ImportoNegozio(totale);
        q.ParamByName("IMPORTO").SetValue(importo);
        q.ParamByName("PREZZOUNITARIO").SetValue(ImportoNegozio(prezzo));
        q.ParamByName("CODIVA").SetString(codIva);
        q.ParamByName("NOTE").SetValue(TestoNegozio(opzioni.value(negozio_.ChiaveRiga(rigaNegozio)).join(", ")));
        if (!form_.ScriviWeb(q))
            return false;
        imponibile += importo.toDouble();
        auto codice = std::find_if(imponibiliCodice_.begin(), imponibiliCodice_.end(),
            [&codIva](const ImportoCodice& gruppo) { return gruppo.codice == codIva; });
        if (codice == imponibiliCodice_.end())
            imponibiliCodice_.append({codIva, importo.toDouble()});
        else
            codice->importo += importo.toDouble();
        ++riga;
    }
    if (!unitaIgnote.isEmpty()) {
        peso = -1;
        form_.AvvisoWeb(QString("peso in un'unità che non si converte in chili (%1): peso dell'ordine non scritto")
                            .arg(unitaIgnote.join(", ")));
    }
    if (!pesiIgnoti.isEmpty()) {
        peso = -1;
        form_.AvvisoWeb(QString("peso non noto (%1): peso dell'ordine non scritto").arg(pesiIgnoti.join(", ")));
    }
    return true;
}

bool LettoreNegozio::RigheSconto(const QString& id, int& riga, double sconto, double& imponibile)
{
    if (sconto < 0.01)
        return true;
    QList<ImportoCodice> quote = RipartisciSconto(sconto, imponibiliCodice_);
    if (quote.isEmpty()) {
        sconto = Arrotonda(sconto, 2);
        form_.AvvisoWeb(QString("sconto di %1 senza prodotti su cui ripartirlo: riga di sconto con il codice IVA %2")
                            .arg(ImportoTesto(sconto), negozio_.codiceIvaPredefinito));
        quote.append({negozio_.codiceIvaPredefinito, sconto});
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

bool LettoreNegozio::RigaPagato(const QString& id, int& riga, const QString& testo, QList<QPair<QString, QVariant>>& valori)
{
    if (!form_.AggiungiRigaTesto(testo, id, riga))
        return false;
    ++riga;
    AggiungiNota(valori, testo);
    return true;
}

void LettoreNegozio::Riconcilia(const QString& id, const AddebitiOrdine& addebiti, QList<QPair<QString, QVariant>>& valori)
{
    const TDataModuleDocF::TotaliIva archivio = form_.Documenti()->TotaliIvaVendita(form_.TabRighe, "CODICEDOCUMENTO", id,
        addebiti.spedizione + addebiti.imballo);
    const double totale = Arrotonda(archivio.imponibile + archivio.iva, 2);
    const double differenza = Arrotonda(totale - Arrotonda(addebiti.totale, 2), 2);
    QString testo;
    if (std::abs(differenza) >= 0.015) {
        testo = QString("il totale non corrisponde a quello del negozio: %1 nel negozio, %2 nell'ordine"
                        " (imponibile %3, IVA %4), differenza %5")
                    .arg(ImportoTesto(addebiti.totale), ImportoTesto(totale), ImportoTesto(archivio.imponibile),
                        ImportoTesto(archivio.iva), ImportoTesto(differenza));
    } else if (!addebiti.imposteIgnote.isEmpty()) {
        testo = "IVA per aliquota non confrontata con quella del negozio: " + addebiti.imposteIgnote;
    } else if (addebiti.imposte) {
        QList<ImpostaAliquota> ordine;
        for (const auto& [aliquota, iva] : archivio.ivaPerAliquota)
            ordine.append({aliquota, iva});
        QStringList aliquote;
        for (const DifferenzaIva& d : DifferenzeIva(*addebiti.imposte, ordine)) {
            QStringList insieme {FloatToStr(d.aliquota)};
            for (double altra : d.insieme)
                insieme << FloatToStr(altra);
            const QString quali = d.insieme.isEmpty()
                ? "aliquota " + insieme.first()
                : QString("aliquote %1 insieme (il negozio le chiama con lo stesso nome)").arg(insieme.join(", "));
            aliquote << QString("%1: %2 nel negozio, %3 nell'ordine").arg(quali, ImportoTesto(d.negozio), ImportoTesto(d.ordine));
        }
        if (!aliquote.isEmpty())
            testo = "l'IVA per aliquota non corrisponde a quella del negozio, pur con lo stesso totale: " + aliquote.join("; ");
    }
    if (testo.isEmpty())
        return;
    form_.AvvisoWeb(testo);
    AggiungiNota(valori, testo);
}

namespace {

// What the shop's user may not do, by the statement the server refused it.
QString Negato(const QString& sql)
{
    if (sql.startsWith("UPDATE"))
        return QStringLiteral("cambiare lo stato degli ordini");
    return sql.startsWith("INSERT") ? QStringLiteral("scrivere la storia degli ordini")
                                    : QStringLiteral("leggere la storia degli ordini");
}

// The order of a number, by the shop's date: one the shop gives no date
// is named as such, never by a date of nothing.
QString OrdineDel(const QDateTime& data)
{
    return data.isValid() ? "ordine del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", data)
                          : QStringLiteral("ordine senza una data valida");
}

} // namespace

QString LettoreNegozio::ComeOrdine(qint64 numero, bool ripreso) const
{
    if (inseritiAMano_.contains(numero) || aManoPrima_.contains(numero))
        return QStringLiteral("inserito a mano");
    return ripreso && ripresi_.contains(numero) ? QStringLiteral("importato da un'importazione precedente")
                                                 : QStringLiteral("importato");
}

void LettoreNegozio::RiferisciScritture(ScritturaNegozio& scrittura, bool attendi)
{
    QSet<qint64> altroStato; // the shop moved them elsewhere, or gave their number to another order
    for (const ScritturaNegozio::Esito& esito : scrittura.Esiti(attendi)) {
        const qint64 numero = esito.chiave.toLongLong();
        const bool aMano = inseritiAMano_.contains(numero) || aManoPrima_.contains(numero);
        const bool ripreso = !aMano && ripresi_.contains(numero);
        if (esito.riusato) {
            // The order of the number now is not the one imported: left
            // as it is for the operator, as every run names it.
            altroStato.insert(numero);
            form_.LavoroRimandato();
            form_.AvvisoWeb(QString("%1, ma prima di segnarlo nel negozio l'ordine web di questo numero è diventato %2 (lo"
                                    " stesso ordine, la cui data un modulo del negozio ha cambiato, o un ordine nuovo a cui"
                                    " il negozio ha dato il numero): resta nel suo stato e non è segnato%3")
                                .arg(ComeOrdine(numero, true),
                                    esito.riusato->isValid()
                                        ? "del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", *esito.riusato)
                                        : QStringLiteral("un ordine senza una data valida"),
                                    aMano ? QString()
                                          : QString(": confrontare cliente, totale e righe dell'ordine importato con"
                                                    " quelli dell'ordine nel negozio (lo stesso ordine: ImportOrdiniWebESingolo"
                                                    " con la scelta STESSO; un ordine nuovo: con la scelta REIMPORTA)")),
                esito.chiave);
            continue;
        }
        if (esito.spostato) {
            altroStato.insert(numero);
            // An order a write-back before may have moved without its line
            // (a stop between the two) is named only with the state it is in.
            const QString come = ripreso
                ? QString("importato da un'importazione precedente e non ancora segnato nel negozio, ma intanto il negozio"
                          " lo ha spostato")
                : QString("%1 lo ha spostato%2")
                      .arg(aMano ? "inserito a mano, ma il negozio" : "importato, ma durante l'importazione il negozio",
                          esito.ripresa ? QString() : " dallo stato " + testoStato_);
            form_.AvvisoWeb(QString("%1 allo stato %2, che resta%3")
                                .arg(come, esito.spostato->Testo(),
                                    aMano ? QString() : QString(": controllare l'ordine importato")),
                esito.chiave);
            continue;
        }
        form_.LavoroRimandato();
        // No run can mark an order while the right is missing: said once a
        // run, with what to grant, each order left unmarked named. An order
        // the shop holds moved without its line is told so: the next run
        // after the grant gives it its line.
        if (!esito.permesso.isEmpty()) {
            const QString chi = ComeOrdine(numero, false);
            const QString spostato = chi + " e spostato nel negozio allo stato finale, ma senza la sua riga nella storia"
                                           " dell'ordine";
            const bool stato = esito.sql.startsWith("UPDATE");
            if (!permessoNegato_.isEmpty()) {
                form_.AvvisoWeb(esito.senzaRiga
                        ? spostato + ", che il server del negozio non permette di scrivere, come detto per l'ordine web "
                            + permessoNegato_
                        : QString("%1, ma non segnato nel negozio: il server del negozio non permette di %2, come detto per"
                                  " l'ordine web %3")
                              .arg(chi, stato ? "cambiarne lo stato" : "scriverne la storia", permessoNegato_),
                    esito.chiave);
                continue;
            }
            permessoNegato_ = esito.chiave;
            TOrdineWebForm::SalvaSqlWeb("errore.sql", esito.sql);
            const QString negato = "il server del negozio non permette all'utente della connessione di " + Negato(esito.sql)
                + " (" + esito.errore + ")";
            form_.AvvisoWeb(esito.senzaRiga
                    ? spostato + ": " + negato
                        + "; nessuna importazione potrà completare il segno degli ordini finché l'amministratore del server"
                          " non concede il permesso: "
                        + esito.permesso
                        + ". La prima importazione dopo aggiungerà la riga a ogni ordine spostato senza e segnerà ogni"
                          " ordine importato e non ancora segnato"
                    : chi + ", ma non segnato nel negozio: " + negato
                        + "; nessuna importazione potrà segnarli finché l'amministratore del server non concede il permesso: "
                        + esito.permesso + ". La prima importazione dopo segnerà ogni ordine importato e non ancora segnato",
                esito.chiave);
            continue;
        }
        TOrdineWebForm::SalvaSqlWeb("errore.sql", esito.sql);
        form_.AvvisoWeb(inseritiAMano_.contains(numero)
                ? "inserito a mano, ma il segno dell'ordine nel negozio non è completo; ripetere la scelta MANO: " + esito.errore
                : ComeOrdine(numero, false)
                    + ", ma il segno dell'ordine nel negozio non è completo; lo sarà alla prossima importazione: " + esito.errore,
            esito.chiave);
    }
    const QList<qint64> segnati = scrittura.Segnati();
    for (qint64 ordine : segnati) {
        // Entered by hand in this run or in one before whose write-back a
        // stop cut short: told once the shop has it moved, once.
        const bool scelta = inseritiAMano_.contains(ordine);
        if (!(scelta || aManoPrima_.contains(ordine)) || altroStato.contains(ordine) || aManoDetti_.contains(ordine))
            continue;
        aManoDetti_.insert(ordine);
        form_.LogErroriWeb("inserito a mano dall'operatore (importazione del singolo ordine, scelta MANO): non importato,"
                           " spostato nel negozio allo stato finale",
            QString::number(ordine));
        if (scelta)
            Dialogs().ShowMessage(MessageKind::Information,
            QString("Ordine web %1 inserito a mano: non importato, spostato nel negozio allo stato finale; le importazioni"
                    " non lo nomineranno più")
                .arg(ordine));
    }
    dovuti_.Saldati(segnati);
}

void LettoreNegozio::SaldaDovuti(ScritturaNegozio& scrittura)
{
    ripresi_.clear();
    aManoPrima_.clear();
    if (!dovuti_.Leggi(form_.Hub()->IBDatabase1, negozio_.nome, archivio_)) {
        form_.LogErroriWeb("segno degli ordini importati nel negozio non registrato: manca la tabella "
            + SegniDovuti::Tabella().nome + " con la colonna " + SegniDovuti::Tabella().segno
            + ", che l'aggiornamento dell'archivio crea (divirave-host upgradedb <archivio>); fino ad allora un ordine"
              " importato da un'importazione interrotta prima di segnarlo nel negozio è segnato solo se il negozio lo"
              " tiene nello stato da importare");
        return;
    }
    const QList<SegnoDovuto> dovuti = dovuti_.Dovuti();
    if (dovuti.isEmpty())
        return;
    const QHash<qint64, QDateTime> nelNegozio = DateNelNegozio(dovuti);
    // In the order they were imported, as the run tells them: each only
    // where the shop's order of its number is still the one imported, by
    // its date. A record an older version left without it stands for the
    // company's own orders of the number, by theirs. A record the company
    // has no order of is the operator's, entered by hand (MANO); without a
    // date, of an order the shop gives none, still so.
    for (const SegnoDovuto& dovuto : dovuti) {
        const QString chiave = QString::number(dovuto.ordine);
        const auto negozio = nelNegozio.constFind(dovuto.ordine);
        const QList<QDateTime> delleTestate = DateImportate(dovuto.ordine);
        const QList<QDateTime> importate = dovuto.data.isValid() ? QList<QDateTime> {dovuto.data} : delleTestate;
        const bool aMano = dovuto.data.isValid() ? !delleTestate.contains(dovuto.data) : delleTestate.isEmpty();
        const bool senzaData = negozio != nelNegozio.cend() && !negozio->isValid() && !dovuto.data.isValid() && aMano;
        if (negozio != nelNegozio.cend() && (importate.contains(*negozio) || senzaData)) {
            ripresi_.insert(dovuto.ordine);
            if (aMano)
                aManoPrima_.insert(dovuto.ordine);
            scrittura.Accoda(chiave, *negozio, true);
            continue;
        }
        // Another order of the number is left to the operator, untouched
        // (the run names it if it stands in the import state): the order
        // owed is no longer in the shop, and nothing is owed for it.
        const QString importato = importate.isEmpty()
            ? QString()
            : " del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", importate.first());
        const QString come = aMano ? QStringLiteral("inserito a mano") : QStringLiteral("importato da un'importazione precedente");
        const QString controllo = aMano ? QString() : QStringLiteral("; controllare l'ordine importato");
        form_.AvvisoWeb(negozio == nelNegozio.cend()
                ? QString("%1 e non ancora segnato nel negozio, ma il negozio non ha più l'ordine%2: non segnato%3")
                      .arg(come, importato, controllo)
                : QString("%1 e non ancora segnato nel negozio, ma il negozio non ha più l'ordine%2: il numero è ora dell'%3,"
                          " che resta nel suo stato%4")
                      .arg(come, importato, OrdineDel(*negozio), controllo),
            chiave);
        dovuti_.Saldati({dovuto.ordine});
    }
    SaldatiDopo();
}

QHash<qint64, QDateTime> LettoreNegozio::DateNelNegozio(const QList<SegnoDovuto>& dovuti)
{
    OdbcQuery& r = form_.ADOQuerySourceR;
    r.Close();
    r.ClearParams();
    QStringList parametri;
    for (int i = 0; i < dovuti.size(); ++i)
        parametri << QString(":O%1").arg(i);
    r.SetSQL(QString("SELECT o.%1, o.%2 FROM %3 o WHERE o.%1 IN (%4)")
                 .arg(negozio_.colonnaChiave, negozio_.colonnaData, negozio_.stati.ordini, parametri.join(',')));
    for (int i = 0; i < dovuti.size(); ++i)
        r.SetParam(QString("O%1").arg(i), dovuti[i].ordine);
    QHash<qint64, QDateTime> date;
    for (r.Open(); !r.Eof(); r.Next())
        date.insert(r.Fields(0).AsString().toLongLong(), r.Fields(1).AsDateTime());
    r.Close();
    return date;
}

void LettoreNegozio::SoloSpostamento(ScritturaNegozio& scrittura, qint64 numero, const QDateTime& data)
{
    Database& database = form_.Hub()->IBDatabase1;
    PrivateTransaction transazione(&database);
    dovuti_.Registra(database, *transazione, numero, data);
    // Nothing begun where a run before already owes it.
    if (transazione->Active())
        transazione->Commit();
    scrittura.Accoda(QString::number(numero), data, true);
}

void LettoreNegozio::SaldatiDopo()
{
    if (!dovuti_.DaSaldare())
        return;
    Database& database = form_.Hub()->IBDatabase1;
    PrivateTransaction transazione(&database);
    dovuti_.Salda(database, *transazione);
    transazione->Commit();
    dovuti_.Saldato();
}

QStringList LettoreNegozio::CodiciIva(const Aliquota& aliquota)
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
    return CodiciDellAliquota(codiciIva_, aliquota);
}

double LettoreNegozio::AliquotaDelCodice(const Aliquota& aliquota)
{
    CodiciIva(aliquota);
    const CodiceScelto scelto = ScegliCodiceIva(codiciIva_, aliquota);
    return scelto.codice.isEmpty() ? Arrotonda(aliquota.Valore(), 2) : scelto.aliquota;
}

QString LettoreNegozio::CodiceIvaRiga(const Aliquota& aliquota, int riga, const QString& articolo)
{
    CodiciIva(aliquota);
    const CodiceScelto scelto = ScegliCodiceIva(codiciIva_, aliquota);
    const QString chi = QString("riga %1, articolo %2: ").arg(riga).arg(articolo);
    const QString& predefinito = negozio_.codiceIvaPredefinito;
    if (!aliquota.nota) {
        form_.AvvisoWeb(chi + "nessuna aliquota registrata dal negozio; riga con il codice IVA " + predefinito);
        return predefinito;
    }
    if (scelto.codice.isEmpty()) {
        form_.AvvisoWeb(chi
            + QString("aliquota %1 senza codice IVA nell'archivio (CODIVA); riga con il codice IVA %2")
                  .arg(TestoAliquota(aliquota), predefinito));
        return predefinito;
    }
    // Several codes of one rate are no error of the chart, but the choice
    // among them (the nature of a 0 %) is the operator's to check: once a
    // run, as every row of the rate takes the same code, so that the orders
    // told are those that need a look.
    if (scelto.codici.size() > 1 && !aliquoteDette_.contains(std::llround(scelto.aliquota * 100))) {
        aliquoteDette_.insert(std::llround(scelto.aliquota * 100));
        form_.AvvisoWeb(chi
            + QString("aliquota %1 con più codici IVA nell'archivio (CODIVA %2); riga con il codice IVA %3, come ogni riga"
                      " di questa aliquota nell'importazione")
                  .arg(FloatToStr(scelto.aliquota), scelto.codici.join(", "), scelto.codice));
    }
    return scelto.codice;
}

} // namespace negozio
