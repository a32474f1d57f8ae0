#include "web/import/OrdiniWebForm.h"

#include <QDateTime>
#include <QHash>
#include <stdexcept>

#include "dataservices/DataModuleCliForF.h"
#include "documents/core/DataModuleDocF.h"
#include "host/CallFrame.h"
#include "platform/format/Formats.h"
#include "platform/format/WallClock.h"
#include "session/TabXForm.h"
#include "web/import/FiltroOrdineSingolo.h"

// The spare-parts portal reader: confirmed orders, numbered, each one an ERP
// order or daily-takings document with customers of its own. Nothing goes
// back to the portal: the web number on the header is what moves the next
// run past the orders imported.

namespace {

QVariant TestoPortale(const QString& testo)
{
    return testo.isEmpty() ? QVariant() : QVariant(ApiceInAccento(testo));
}

// Prices on the portal include 22 % VAT.
QVariant NettoPortale(const QString& testo, double quantita = 1)
{
    double valore = 0;
    return TOrdineWebForm::NumeroWeb(testo, valore) ? QVariant(quantita * valore / 1.22) : QVariant();
}

class LettorePortaleRicambi {
public:
    explicit LettorePortaleRicambi(TOrdineWebForm& form) : form_(form) {}
    int Esegui(char* buffer, const QString& kind, const FiltroOrdineSingolo* filter);

private:
    QString Campo(const char* nome) { return form_.ADOQuerySource.FieldByName(nome).AsString(); }
    void ApriOrdini(const FiltroOrdineSingolo* filter);
    int Presenze();
    // False when the order fails; `testata` false when its header could
    // not be written.
    bool ImportaOrdine(bool ordini, const QString& id, bool& testata);
    // The customer's row as stored is kept in `inserito_`.
    bool InserisciCliente(const QString& codice, const QString& fatturazione);
    // The header's columns from the order and its delivery customer (the
    // last one inserted), whose agent comes back in `agente`.
    QList<QPair<QString, QVariant>> ValoriTestata(const QString& spedizione, const QString& fatturazione, QString& agente);
    bool Righe(const QString& id, const QString& fatturazione, const QString& agenteCliente, double& lordo);

    TOrdineWebForm& form_;
    int fascia_ = 1;
    QString chiave_;
    QDateTime dataOrdine_;
    QHash<QString, QString> inserito_;
};

// The delivery customer's columns the header takes, as the engine stored
// them (cut to their widths, completed by its defaults and triggers).
const char* const ColonneDestinazione[][2] = {{"RAGSOC", "RAGSOCDEST"}, {"INDIRIZZO", "INDIRIZZODEST"},
    {"CAP", "CAPDEST"}, {"CITTA", "CITTADEST"}, {"PROVINCIA", "PROVINCIADEST"}, {"NAZIONE", "NAZIONEDEST"}};

void LettorePortaleRicambi::ApriOrdini(const FiltroOrdineSingolo* filter)
{
    OdbcQuery& ordini = form_.ADOQuerySource;
    ordini.Close();
    ordini.ClearParams();
    // The billing and delivery data stand in ordiniDati for a single order too.
    const QString da = "SELECT * FROM ordini O INNER JOIN ordiniDati D ON (O.IdSessione=D.IdSessione) WHERE ";
    if (filter) {
        // Either of the order's dates: the run's notices name the order's
        // own, the shop's pages the start of the cart.
        ordini.SetSQL(da + "O.STATUS='CONFERMATO' AND O.NumeroOrdine=:CHIAVE AND (O.DataOraInizioOrdine=:INIZIO"
                           " OR O.DataOraOrdine=:ORDINE)");
        ordini.SetParam("CHIAVE", filter->Chiave.trimmed().toLongLong());
        ordini.SetParam("INIZIO", filter->Inizio);
        ordini.SetParam("ORDINE", filter->Inizio);
        ordini.Open();
        if (ordini.Eof())
            form_.OrdineSingoloNonTrovato(*filter);
        return;
    }
    const QList<QPair<QString, QString>> linee {{form_.Linea, form_.TipoDoc}};
    const qint64 ultimo = form_.UltimoNumeroWeb(linee);
    ordini.SetParam("MASSIMO", ultimo);
    if (TOrdineWebForm::BooleanoWeb("WEBSTRESSORDINI", form_.Documenti()->ValoreTabX("WEBSTRESSORDINI", true), false)) {
        ordini.SetSQL(da + "O.NumeroOrdine>:MASSIMO ORDER BY O.NumeroOrdine LIMIT 1");
        ordini.Open();
        return;
    }
    // The orders of the window up to the last web number that no header
    // carries (one that failed, or that a single-order import went past) are
    // taken again.
    const QDateTime limite = WallClockNow().addDays(-StrToInt(form_.GiorniAssenza));
    OdbcQuery& candidati = form_.ADOQuerySourceR;
    candidati.Close();
    candidati.ClearParams();
    candidati.SetSQL("SELECT O.NumeroOrdine, O.DataOraOrdine FROM ordini O INNER JOIN ordiniDati D ON (O.IdSessione=D.IdSessione)"
                     " WHERE O.STATUS='CONFERMATO' AND O.NumeroOrdine<=:ULTIMO AND O.DataOraOrdine>:LIMITE ORDER BY O.NumeroOrdine");
    candidati.SetParam("ULTIMO", ultimo);
    candidati.SetParam("LIMITE", limite);
    candidati.Open();
    const QList<qint64> recuperi = form_.OrdiniWebDaRecuperare(candidati, linee);
    form_.FallitiFuoriFinestraWeb(limite);
    const QString condizioni = "O.STATUS='CONFERMATO' AND "
        + TOrdineWebForm::CondizioneChiaveWeb("O.NumeroOrdine", recuperi, ordini) + " AND O.DataOraOrdine>:LIMITE";
    ordini.SetSQL(da + condizioni + " ORDER BY O.NumeroOrdine ASC");
    ordini.SetParam("LIMITE", limite);
    ordini.Open();
    form_.LeggiCarrelliWeb(
        "SELECT O.IdSessione FROM ordini O INNER JOIN ordiniDati D ON (O.IdSessione=D.IdSessione) WHERE " + condizioni, ordini);
}

// Headers of the line and type committed with this web order.
int LettorePortaleRicambi::Presenze()
{
    return form_.verificaPresenzaWeb(chiave_, FormatDateTime("dd/mm/yyyy hh:nn:ss", dataOrdine_), form_.Linea,
        form_.TipoDoc, {}, {}, {}, {}, form_.TabTestata);
}

int LettorePortaleRicambi::Esegui(char* buffer, const QString& kind, const FiltroOrdineSingolo* filter)
{
    const QString fascia = form_.Documenti()->ValoreTabX("DRAVOFASCIA", true).trimmed();
    bool numero = true;
    fascia_ = fascia.isEmpty() ? 1 : fascia.toInt(&numero);
    if (!numero)
        throw std::runtime_error(
            QString("Attenzione: la fascia prezzi nelle impostazioni Web deve essere un numero (ora è '%1')").arg(fascia).toStdString());
    if (filter) {
        filter->Chiave.trimmed().toLongLong(&numero);
        if (!numero)
            return 0;
    }
    const bool ordini = kind == "ordini";
    form_.LettoreWeb = QStringLiteral("portale ricambi");
    form_.ApriRegistroWeb();
    form_.NuovaLetturaWeb();
    ApriOrdini(filter);

    TTabXForm& hub = *form_.Hub();
    QString primo, ultimo;
    for (; !form_.ADOQuerySource.Eof() && !form_.FermataRichiesta(); form_.ADOQuerySource.Next()) {
        chiave_ = Campo("NumeroOrdine");
        dataOrdine_ = form_.ADOQuerySource.FieldByName("DataOraOrdine").AsDateTime();
        form_.InizioOrdineWeb(chiave_, dataOrdine_);
        if (!dataOrdine_.isValid())
            throw std::runtime_error(QString("Data ordine web non valida: ordine %1 iniziato il %2")
                                         .arg(chiave_, Campo("DataOraInizioOrdine"))
                                         .toStdString());
        // A second header for one web order would be a second delivery.
        if (filter
            && form_.OrdineWebGiaImportato(
                chiave_, dataOrdine_, {{form_.Linea, form_.TipoDoc}}, filter->Reimporta, filter->StessoOrdine))
            return 0;

        // The header stays pending with the rest of the order, written whole
        // after the rows under the id kept for it.
        const QString id = ordini ? form_.Documenti()->NuovoIdOrdC() : form_.Documenti()->NuovoIdCorrisp();
        form_.Documenti()->LeggiUnaVoltaPerOrdine();
        bool successo = false, duplicato = false, testata = true;
        try {
            TOrdineWebForm::ScrittureOrdineWeb scritture(form_);
            successo = ImportaOrdine(ordini, id, testata);
            // Looked for once the header is written: another import of the
            // order had to number the line first, so its header is committed
            // by now and counted, while this one, still pending, is not. An
            // order found there is undone whole.
            if (successo && !filter && Presenze() > 0)
                successo = false, duplicato = true;
            if (successo)
                successo = form_.RegistraOrdineWeb();
            if (successo) {
                scritture.Conferma();
                form_.OrdineWebConfermato();
            }
        } catch (const std::exception& errore) {
            hub.IBTransaction1.RollbackRetaining();
            form_.OrdineWebNonImportato(QString::fromUtf8(errore.what()));
            throw;
        }
        if (!testata) {
            // The documents module has shown why. Later orders would move the
            // next run past this one: the run ends and tries it again then.
            hub.IBTransaction1.RollbackRetaining();
            form_.OrdineWebNonImportato("testata non creata");
            break;
        }
        if (!successo) {
            hub.IBTransaction1.RollbackRetaining();
            // Found imported meanwhile by the second check: nothing was lost.
            if (!duplicato)
                form_.OrdineWebNonImportato();
            continue;
        }
        if (primo.isEmpty())
            primo = id;
        ultimo = id;
        form_.SegnaRisultatoWeb(primo + ";" + ultimo);
    }
    form_.ADOQuerySource.Close();
    form_.ADOQuerySourceR.Close();
    form_.ADOQuerySourceJoomla.Close();
    return CopiaRisultato(buffer, form_.RisultatoWeb());
}

bool LettorePortaleRicambi::ImportaOrdine(bool ordini, const QString& id, bool& testata)
{
    QString fatturazione;
    form_.Clienti()->NuovoCodiceClienteTipo(0, fatturazione);
    if (!InserisciCliente(fatturazione, {}))
        return false;
    QString spedizione = fatturazione;
    if (Campo("UsaDatiFattSped") != "1") {
        spedizione = fatturazione + "_1";
        if (!InserisciCliente(spedizione, fatturazione))
            return false;
    }
    QString agente;
    QList<QPair<QString, QVariant>> valori = ValoriTestata(spedizione, fatturazione, agente);
    double lordo = 0;
    if (!Righe(id, fatturazione, agente, lordo))
        return false;

    // Shipping: 10 below 50 of goods (VAT included), 5 more when insured.
    valori.append({"SPESETRASPORTO", (lordo < 50 ? 10.0 : 0.0) + (Campo("SpedAssicurata") == "1" ? 5 : 0)});
    testata = form_.ScriviTestataWeb(ordini, id, std::move(valori));
    return testata;
}

// The billing customer, or with `fatturazione` the delivery customer that
// invoices to it.
bool LettorePortaleRicambi::InserisciCliente(const QString& codice, const QString& fatturazione)
{
    const bool consegna = !fatturazione.isEmpty();
    const QString partitaIva = Campo("PIVAFatt").toUpper();
    const QString colonnaIva = partitaIva.size() <= 11 ? "PI" : "PIESTERA";
    const QString via = Campo(consegna ? "IndirizzoSped" : "IndirizzoFatt");
    const QString ragioneSociale = !Campo("RagSocFatt").isEmpty()
        ? Campo("RagSocFatt")
        : Campo("Cognome").toUpper() + " " + Campo("Nome").toUpper();

    QStringList colonne {"CODICE"};
    if (consegna)
        colonne << "INTESTATARIOFATTURA";
    colonne << "RAGSOC" << "INDIRIZZO" << "CAP" << "CITTA" << "PROVINCIA" << "TELEFONO1" << "TIPOPREZZO" << "NOTE"
            << colonnaIva << "CF";
    if (!consegna)
        colonne << "EMAIL";
    // The row comes back as stored with the insert itself: the header
    // takes its delivery data and agent without reading it again.
    QStringList restituite {"AGENTE", "ZONA"};
    for (const auto& [colonna, colonnaDest] : ColonneDestinazione)
        restituite << colonna;
    Query& q = form_.QueryAux1;
    q.Close();
    q.SetSQL("INSERT INTO CLIENTI (" + colonne.join(',') + ")VALUES(:" + colonne.join(",:") + ")RETURNING "
        + restituite.join(','));
    q.ParamByName("CODICE").SetString(codice);
    if (consegna)
        q.ParamByName("INTESTATARIOFATTURA").SetString(fatturazione);
    q.ParamByName("RAGSOC").SetValue(TestoPortale(ragioneSociale));
    q.ParamByName("INDIRIZZO").SetValue(
        via.isEmpty() ? QVariant() : TestoPortale((via + ", " + Campo(consegna ? "NSped" : "NFatt")).left(63)));
    q.ParamByName("CAP").SetValue(TestoPortale(Campo(consegna ? "CAPSped" : "CAPFatt")));
    q.ParamByName("CITTA").SetValue(TestoPortale(Campo(consegna ? "CittaSped" : "CittaFatt")));
    q.ParamByName("PROVINCIA").SetValue(TestoPortale(Campo(consegna ? "ProvSped" : "ProvFatt").left(2)));
    q.ParamByName("TELEFONO1").SetValue(TestoPortale(Campo("Telefono")));
    q.ParamByName("TIPOPREZZO").SetInteger(fascia_);
    q.ParamByName("NOTE").SetValue(TestoPortale(Campo(consegna ? "NoteSped" : "NoteFatt")));
    q.ParamByName(colonnaIva).SetValue(TestoPortale(partitaIva.left(colonnaIva == "PI" ? 11 : 16)));
    q.ParamByName("CF").SetValue(TestoPortale(Campo("CFFatt").toUpper().left(16)));
    if (!consegna)
        q.ParamByName("EMAIL").SetValue(TestoPortale(Campo("IdUtente")));
    inserito_.clear();
    if (!form_.ScriviWeb(q))
        return false;
    for (const QString& colonna : restituite)
        inserito_.insert(colonna, q.FieldByName(colonna).AsString());
    // The rows take the agent of the billing customer's zone: a customer
    // made without one has none to read.
    if (!consegna && q.FieldByName("ZONA").IsNull())
        form_.Documenti()->ClienteSenzaZona(codice);
    q.Close();
    return true;
}

QList<QPair<QString, QVariant>> LettorePortaleRicambi::ValoriTestata(const QString& spedizione, const QString& fatturazione,
    QString& agente)
{
    QList<QPair<QString, QVariant>> valori {{"CODICECLIENTE", spedizione}};
    for (const auto& [colonna, colonnaDest] : ColonneDestinazione) {
        const QString valore = inserito_.value(colonna).replace('`', QChar(0x00B4));
        if (!valore.isEmpty())
            valori.append({colonnaDest, valore});
    }
    agente = inserito_.value("AGENTE");

    valori.append({"CODICEINTESTATARIOFATT", fatturazione});
    if (!Campo("Note").isEmpty())
        valori.append({"NOTE", ApiceInAccento(Campo("Note"))});
    if (!agente.isEmpty())
        valori.append({"AGENTE", agente});
    double totale = 0;
    if (TOrdineWebForm::NumeroWeb(Campo("Totale"), totale))
        valori.append({"TOTALEIMPONIBILE", totale});
    const QString metodo = Campo("MetodoPag");
    if (metodo == "contrassegno" || metodo == "cartaCredito")
        valori.append({"CODICEPAGAMENTO", metodo == "contrassegno" ? 1 : 2});
    valori.append({"RIFIDWEB", chiave_.toLongLong()});
    valori.append({"RIFNUMWEB", chiave_.toLongLong()});
    valori.append({"RIFDATAWEB", dataOrdine_});
    return valori;
}

bool LettorePortaleRicambi::Righe(const QString& id, const QString& fatturazione, const QString& agenteCliente, double& lordo)
{
    bool successo = true;
    int riga = 1;
    const QString sessione = Campo("IdSessione");
    for (const RigaCarrelloWeb& rigaPortale : form_.CarrelloWeb(sessione, sessione)) {
        auto c = [&rigaPortale](const char* nome) { return rigaPortale.Testo(nome); };
        const QString articolo = c("CodiceProdotto");
        QString descrizione, udm, codIva;
        form_.DatiArticoloWeb("SELECT DESCRIZIONE1,CODIVA,UDM FROM ANAMAG WHERE CODICE=:CODICE", articolo, {}, {}, descrizione,
            udm, codIva);
        QString agente = form_.Documenti()->RicavaAgenteZona(articolo, {}, fatturazione);
        if (agente.isEmpty())
            agente = agenteCliente;

        form_.ControllaRigaWeb(riga, c("Quantita"), {c("PrezzoScontato"), c("PrezzoListino")});
        Query& q = form_.QueryAux1;
        double quantita = 0, disponibile = 0;
        const bool conQuantita = TOrdineWebForm::NumeroWeb(c("Quantita"), quantita);
        q.SetSQL(QStringList {"INSERT INTO " + form_.TabRighe + " (CODICEDOCUMENTO,NRIGA,",
            "CODICEARTICOLO,ESTENSIONECODICE,DESCRIZIONE,UDM,", "QUANTITAINCIFRE,SCONTO,SCONTO2,",
            "SCONTO3,IMPORTO,PREZZOUNITARIO,CODIVA,QDISPCREAZ,PERCPROVVIGIONE,AGENTE,NOTE)",
            "VALUES(:CODICEDOCUMENTO,:NRIGA,:CODICEARTICOLO,NULL,:DESCRIZIONE,:UDM,:QUANTITA,:SCONTO,NULL,",
            "NULL,:IMPORTO,:PREZZOUNITARIO,:CODIVA,:QDISPCREAZ,0,:AGENTE,NULL)"});
        q.ParamByName("CODICEDOCUMENTO").SetString(id);
        q.ParamByName("NRIGA").SetInteger(riga);
        q.ParamByName("CODICEARTICOLO").SetValue(TestoPortale(articolo));
        q.ParamByName("DESCRIZIONE").SetValue(TestoPortale(descrizione));
        q.ParamByName("UDM").SetValue(TestoPortale(udm));
        q.ParamByName("QUANTITA").SetValue(conQuantita ? QVariant(quantita) : QVariant());
        double sconto = 0;
        q.ParamByName("SCONTO").SetValue(TOrdineWebForm::NumeroWeb(c("Sconto"), sconto) ? QVariant(sconto) : QVariant());
        q.ParamByName("IMPORTO").SetValue(NettoPortale(c("PrezzoScontato"), quantita));
        q.ParamByName("PREZZOUNITARIO").SetValue(NettoPortale(c("PrezzoListino")));
        q.ParamByName("CODIVA").SetString(codIva);
        q.ParamByName("QDISPCREAZ").SetValue(TOrdineWebForm::NumeroWeb(c("Disp"), disponibile) ? QVariant(disponibile) : QVariant());
        q.ParamByName("AGENTE").SetValue(agente.isEmpty() ? QVariant() : QVariant(agente));
        // Every line is tried, as the portal's cart is read whole; one that
        // fails still fails the order.
        successo = form_.ScriviWeb(q) && successo;
        double prezzo = 0;
        if (TOrdineWebForm::NumeroWeb(c("PrezzoScontato"), prezzo))
            lordo += quantita * prezzo;
        ++riga;
    }
    return successo;
}

} // namespace

int TOrdineWebForm::ottieniOrdineDravolino4Commerce(char* buffer, int, const QString& kind, const FiltroOrdineSingolo* filter)
{
    return LettorePortaleRicambi(*this).Esegui(buffer, kind, filter);
}
