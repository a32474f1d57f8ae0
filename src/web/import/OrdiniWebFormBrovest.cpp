/*
 * Reads sent orders from a web shop's database and writes them as order or takings documents, with
 * one company database transaction per order. ottieniOrdineBrovestCommerce chooses the orders
 * through ApriOrdiniBrovest and loops over them. For each, ImportaOrdineBrovest finds the
 * customer, writes the rows, then the header, and may move rows to further lines. These steps
 * communicate through ordine_, which is reset per order and gathers total, notes, header ids and
 * outcome, so their order matters. Users, customers, prices and carts are cached across orders. A
 * failed order is undone by AnnullaOrdineBrovest.
 */
#include "web/import/OrdiniWebForm.h"

#include <QDateTime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "documents/core/DataModuleDocF.h"
#include "host/CallFrame.h"
#include "platform/format/Formats.h"
#include "platform/format/WallClock.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "web/import/FiltroOrdineSingolo.h"

namespace {

// Copy with a 1-based start; nothing for a count below 1.
QString BrovestCopia(const QString& testo, int inizio, int quanti)
{
    if (quanti < 1)
        return {};
    // Both ends are forgiving: a start below 1 counts as 1, and a count running past the end takes
    // what is there. For "abcdef", start 3 and count 2 give mid(2, 2), which is "cd".
    return testo.mid(std::max(inizio, 1) - 1, quanti);
}

// Removes the first '<' wherever it stands and no other, so "a<b<c" becomes "ab<c"; text without
// one comes back as it was.
QString BrovestSenzaPrimoMinore(QString testo)
{
    const qsizetype i = testo.indexOf('<');
    if (i >= 0)
        testo.remove(i, 1);
    return testo;
}

// The customer's note in the order mail, by shop kind; none when the mail
// has no note part.
std::optional<QString> BrovestNotaDaMail(int modo, const QString& mail)
{
    const int n = int(mail.size());
    switch (modo) {
    case 1:
    case 6:
    case 9: {
        // p is used as a 1-based position, with 0 for not found. The copy starts after the six
        // characters of "Note: " and leaves off the last 26 characters of the mail: with n 100 and
        // p 50 it takes 19 characters, from 56 to 74.
        const int p = TOrdineWebForm::LastPos("Note: ", mail);
        if (p == 0)
            return std::nullopt;
        QString nota = ApiceInAccento(BrovestCopia(mail, p + 6, n - p - 31));
        // The double break must be replaced first: it then gives one line break, while replacing
        // "<br/>" earlier would turn it into two.
        for (const char* accapo : {"<br/><br/>", "<br />", "<br/>", "<br>"})
            nota.replace(accapo, "\r\n");
        return BrovestSenzaPrimoMinore(nota).trimmed();
    }
    case 0: {
        if (!mail.contains("Note:"))
            return std::nullopt;
        // Adding 1 turns Qt's 0-based index into the 1-based start BrovestCopia expects. The ten
        // characters of "Note:<br/>" are skipped, and the count leaves off the last 42 characters
        // of the mail.
        const int p = int(mail.indexOf("Note:<br/>")) + 1;
        return BrovestSenzaPrimoMinore(ApiceInAccento(BrovestCopia(mail, p + 10, n - p - 51)).replace("<br />", "\r\n"));
    }
    case 4: {
        if (mail.isEmpty() || !mail.contains("Note:"))
            return std::nullopt;
        // The same cut with a longer label: fourteen characters are skipped and the last 35 of the
        // mail are left off.
        const int p = int(mail.indexOf("Note:</b><br/>")) + 1;
        const QString nota =
            BrovestSenzaPrimoMinore(ApiceInAccento(BrovestCopia(mail, p + 14, n - p - 48)).replace("<br />", "\r\n"));
        // Only this kind turns an empty note into no note; the other kinds can return an empty
        // string, so callers have to treat both alike.
        return nota.isEmpty() ? std::nullopt : std::optional<QString>(nota);
    }
    default:
        return std::nullopt;
    }
}

// A column the shop's table does not have reads as empty text, so the same import code can serve
// tables with different columns.
QString BrovestTesto(OdbcQuery& query, const QString& nome)
{
    OdbcField* campo = query.FindField(nome);
    return campo ? campo->AsString() : QString();
}

// The column that numbers an order in this kind of shop. It is used to select and sort the shop's
// orders and its value is stored in RIFNUMWEB, so a change here would break the match with orders
// already imported.
QString BrovestColonnaChiave(int modo)
{
    return (modo == 0 || modo == 1 || modo == 4 || modo == 9) ? "NumeroOrdine" : "IdSessione";
}

// Text that is not a number becomes an invalid QVariant, which keeps "no value" apart from a real
// zero.
QVariant BrovestNumeroONull(const QString& testo)
{
    double valore = 0;
    return TOrdineWebForm::NumeroWeb(testo, valore) ? QVariant(valore) : QVariant();
}

// The whole part of a shop number (empty and text count as 0).
int BrovestIntero(const QString& testo)
{
    // The comma becomes a decimal point and the fraction is cut, not rounded: "12,5" gives 12 and
    // "0,9" gives 0.
    return int(QString(testo).replace(',', '.').trimmed().toDouble());
}

// Discounts, amount and unit price of a shop row by the kind whose rows the
// shop kind writes, and what the row adds to the order's taxable total.
// Kind 9 leaves them empty.
struct BrovestValoriRiga {
    // An invalid QVariant means the shop gave no usable value, which is not the same as 0; totale
    // is a plain number because it is always added up.
    QVariant sconto, sconto2, sconto3, importo, unitario;
    double totale = 0;
};

// Works on one cart row without touching ordine_; the caller adds totale to the order. Kinds 0 and
// 4 start from the net price, kinds 1 and 6 from the list price less the discount.
BrovestValoriRiga BrovestValori(const RigaCarrelloWeb& riga, int modo, double q)
{
    auto testo = [&riga](const char* nome) { return riga.Testo(nome); };
    BrovestValoriRiga valori;
    double prezzoNetto = 0, prezzoListino = 0, sconto = 0;
    const bool conNetto = TOrdineWebForm::NumeroWeb(testo("PrezzoNetto"), prezzoNetto);
    const bool conListino = TOrdineWebForm::NumeroWeb(testo("PrezzoListino"), prezzoListino);
    if (modo == 0 || modo == 4) {
        // The presence of the column decides, not its content: an empty Sconto1 is still preferred
        // to Sconto.
        const QString scontoRiga = riga.Ha("Sconto1") ? testo("Sconto1") : testo("Sconto");
        const bool colonnaSconto2 = riga.Ha("Sconto2");
        valori.sconto = BrovestNumeroONull(scontoRiga);
        if (colonnaSconto2)
            valori.sconto2 = BrovestNumeroONull(testo("Sconto2"));
        if (riga.Ha("Sconto3"))
            valori.sconto3 = BrovestNumeroONull(testo("Sconto3"));
        // The net price is multiplied as it is, with no discount taken off again: net 8 for 3
        // pieces gives 24.
        if (conNetto)
            valori.importo = prezzoNetto * q;
        valori.totale = prezzoNetto * q;
        const QString scontoBase = testo("Sconto");
        // Without a discount the unit price is the net price. With a discount, an ExtraSconto and
        // no Sconto2 column, the price before Sconto is worked back from the net one: net 90 and
        // Sconto 10 give 90 * 100 / 90 = 100. In the remaining cases the list price is used, or
        // nothing when it is not a number.
        if (BrovestIntero(scontoRiga) == 0)
            valori.unitario = BrovestNumeroONull(testo("PrezzoNetto"));
        else if (!colonnaSconto2 && BrovestIntero(testo("ExtraSconto")) != 0)
            valori.unitario = (TOrdineWebForm::NumeroWeb(scontoBase, sconto) && BrovestIntero(scontoBase) != 0)
                ? QVariant(prezzoNetto * 100 / (100 - sconto))
                : BrovestNumeroONull(testo("PrezzoNetto"));
        else
            valori.unitario = conListino ? QVariant(prezzoListino) : QVariant();
    } else if (modo == 1 || modo == 6) {
        const bool conSconto = TOrdineWebForm::NumeroWeb(testo("Sconto"), sconto);
        valori.sconto = conSconto ? QVariant(sconto) : QVariant();
        // List price 50, discount 10 and quantity 3 give (50 - 5) * 3 = 135 as amount, while the
        // unit price stays 50 because the discount is written beside it. Without a list price only
        // the discount is filled and the row adds 0.
        if (conListino) {
            valori.totale = (conSconto ? prezzoListino - prezzoListino / 100 * sconto : prezzoListino) * q;
            valori.importo = valori.totale;
            valori.unitario = prezzoListino;
        }
    }
    return valori;
}

// A prefix for LIKE with its wildcards taken literally.
QString BrovestPrefissoLike(QString prefisso)
{
    // The backslash has to be doubled first, or the ones added for % and _ would be doubled too.
    // "AB_1" becomes "AB\_1%", which relies on the ESCAPE clause in DividiOrdineBrovest.
    prefisso.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
    return prefisso + "%";
}

// Ends with WHERE so that TrovaClienteBrovest can append the column to search; the results are
// read by name.
const char* const BrovestCampiCliente =
    "SELECT CODICE,RAGSOC,INDIRIZZO,CAP,CITTA,PROVINCIA,NAZIONE,AGENTE,CODIVAABITUALE,INTESTATARIOFATTURA,TIPOPREZZO FROM CLIENTI WHERE ";

} // namespace

// A line counts only when all five settings are filled in. A half-configured one is left out of
// the search for the last web number and gets no rows moved to it.
bool TOrdineWebForm::LineaOrdiniWeb::Configurata() const
{
    return !colonnaCliente.isEmpty() && !prefissoArticolo.isEmpty() && !fornitore.isEmpty() && !linea.isEmpty()
        && !tipo.isEmpty();
}

// Returns the length of the id list copied into buffer, or 0 when a single order has an unusable
// key or is already imported. An order can fail in two ways: with successo false it is undone and
// the loop goes on, while an exception undoes it and ends the run.
int TOrdineWebForm::ottieniOrdineBrovestCommerce(char* buffer, int, const QString& kind, const FiltroOrdineSingolo* filter)
{
    // Set before anything else because the key column, the shop's user tables, the note format and
    // the price rules all depend on it.
    modo_ = StrToInt(documenti_->ValoreTabX("WEBMODOORDINI", true));
    const bool ordini = kind == "ordini";
    // The letter goes inside the setting names, so B reads WEBOLMENALINEABRICCLI and so on. The
    // struct is filled by position, so these reads must keep the order of its fields.
    auto linea = [this](const QString& l) {
        return LineaOrdiniWeb {documenti_->ValoreTabX("WEBOLMENALINEA" + l + "RICCLI", true),
            documenti_->ValoreTabX("WEBOLMENALINEA" + l + "PREFART", true),
            documenti_->ValoreTabX("WEBOLMENALINEA" + l + "FORNART", true),
            documenti_->ValoreTabX("WEBLINEA" + l + "ORDINI", true), documenti_->ValoreTabX("WEBTIPO" + l + "ORDINI", true)};
    };
    const LineaOrdiniWeb lineaB = linea("B");
    const LineaOrdiniWeb lineaC = linea("C");
    // The host's order key is a number: anything else names no order.
    if (filter) {
        bool numero = false;
        filter->Chiave.trimmed().toLongLong(&numero);
        if (!numero)
            return 0;
    }

    LettoreWeb = QStringLiteral("negozio proprio");
    risultato_.clear();
    // "-1" stands for no header on that line yet, and the result leaves such entries out.
    ultimaB_ = ultimaC_ = "-1";
    NuovaLetturaWeb();
    QString ultimaTestata;
    // The first header kept, each order's line headers, then the last
    // header and the last of each line.
    const auto risultato = [&] {
        // If order 10 is split with line B header 11 and order 12 follows unsplit, risultato_
        // holds "10;11" and the text becomes "10;11;12;11". After order 10 alone it is
        // "10;11;10;11", as the first header is also the last.
        QString testo = risultato_;
        if (!ultimaTestata.isEmpty())
            testo += ";" + ultimaTestata;
        if (ultimaB_ != "-1")
            testo += ";" + ultimaB_;
        if (ultimaC_ != "-1")
            testo += ";" + ultimaC_;
        return testo;
    };
    ApriRegistroWeb();
    if (!ApriOrdiniBrovest(filter, lineaB, lineaC))
        return 0;
    // A stop request is looked at between orders, so this loop does not leave an order half done
    // because of it.
    for (; !ADOQuerySource.Eof() && !FermataRichiesta(); ADOQuerySource.Next()) {
        // Starts each order from a fresh state; otherwise notes, totals and header ids of the
        // previous one would pass into this one.
        ordine_ = OrdineBrovest {};
        auto testo = [this](const QString& nome) { return BrovestTesto(ADOQuerySource, nome); };
        ordine_.idSessione = testo("IdSessione");
        ordine_.chiave = testo(BrovestColonnaChiave(modo_));
        ordine_.utente = testo("IdUtente");
        ordine_.testoMail = testo("TestoMail");
        ordine_.agenteOrdine = testo("Agente");
        ordine_.omaggio = testo("Omaggio");
        ordine_.voucher = testo("voucher");
        ordine_.inizio = ADOQuerySource.FieldByName("DataOraInizioOrdine").AsDateTime();
        InizioOrdineWeb(ordine_.chiave, ordine_.inizio);
        // The start time is stored in RIFDATAWEB and takes part in the search for earlier imports,
        // so an order without one cannot be identified. The throw comes before an id is taken and
        // outside the try block below, and ends the run.
        if (!ordine_.inizio.isValid())
            throw std::runtime_error(QString("Data ordine web non valida: ordine %1").arg(ordine_.chiave).toStdString());

        // The header is committed with its rows at the end of the order, so
        // that an order is either wholly in the company database or not at
        // all; it is written whole after its rows, under the id kept for it.
        documenti_->LeggiUnaVoltaPerOrdine();
        // The id is taken before the rows are written because each row carries it, although its
        // header does not exist yet.
        const QString id = ordini ? documenti_->NuovoIdOrdC() : documenti_->NuovoIdCorrisp();
        ordine_.idTestata = id;
        ScrittureOrdineWeb scritture(*this);
        try {
            ImportaOrdineBrovest(filter != nullptr, ordini, lineaB, lineaC);
        } catch (const std::exception& errore) {
            // Whatever stops the run, the order in progress leaves nothing
            // behind and is logged by its number.
            try {
                // An error during the undo is swallowed so that the one that caused it is still
                // logged and thrown on.
                AnnullaOrdineBrovest();
            } catch (const std::exception&) {
            }
            OrdineWebNonImportato(QString::fromUtf8(errore.what()));
            throw;
        }
        // Registration is tried only for an order that has succeeded so far, and its failure leads
        // to the same undo as any other.
        if (ordine_.successo && !RegistraOrdineWeb())
            ordine_.successo = false;
        if (!ordine_.successo) {
            AnnullaOrdineBrovest();
            // An order found already imported is there: nothing was lost.
            if (!ordine_.duplicato)
                OrdineWebNonImportato(ordine_.note.trimmed());
            continue;
        }
        // Reached only by orders that succeeded and were registered; the rejected ones leave the
        // scope of scritture without this call.
        scritture.Conferma();
        OrdineWebConfermato();
        // The result names only headers that stay: those of orders kept.
        if (ultimaTestata.isEmpty())
            risultato_ = id;
        ultimaTestata = id;
        for (const QString& linea : ordine_.testateLinee)
            risultato_ += ";" + linea;
        if (ordine_.testataB != "-1")
            ultimaB_ = ordine_.testataB;
        if (ordine_.testataC != "-1")
            ultimaC_ = ordine_.testataC;
        // Handed over after each order kept, because an exception in a later order would skip the
        // copy into buffer below.
        SegnaRisultatoWeb(risultato());
    }
    const int lunghezza = CopiaRisultato(buffer, risultato());
    ADOQuerySource.Close();
    ADOQuerySourceR.Close();
    ADOQuerySourceJoomla.Close();
    return lunghezza;
}

// Leaves ADOQuerySource open on the orders to import and returns false only for a single order
// that is already there. A single order that is not found still returns true: the query is empty,
// so the loop does nothing. Without a filter it opens either the one next order of stress mode or
// the window of recent orders.
bool TOrdineWebForm::ApriOrdiniBrovest(const FiltroOrdineSingolo* filter, const LineaOrdiniWeb& lineaB, const LineaOrdiniWeb& lineaC)
{
    const QString chiave = BrovestColonnaChiave(modo_);
    QList<QPair<QString, QString>> linee {{Linea, TipoDoc}};
    for (const LineaOrdiniWeb* altra : {&lineaB, &lineaC})
        if (altra->Configurata())
            linee.append({altra->linea, altra->tipo});
    // Orders with rows in the cart. Asked as a set, the cart is read once for
    // all orders even when it has no index on the session.
    const QString conRighe = "SELECT * FROM ordini O WHERE O.IdSessione IN (SELECT S.IdSessione FROM stoinscar S) AND ";
    ADOQuerySource.Close();
    ADOQuerySource.ClearParams();
    if (filter) {
        // Key and start time must both match. The last imported number and the day window play no
        // part, so an old order can still be asked for by itself.
        ADOQuerySource.SetSQL(conRighe + "STATUS='INVIATO' AND " + chiave + "=:CHIAVE AND DataOraInizioOrdine=:INIZIO ORDER BY " + chiave);
        ADOQuerySource.SetParam("CHIAVE", filter->Chiave.trimmed().toLongLong());
        ADOQuerySource.SetParam("INIZIO", filter->Inizio);
        ADOQuerySource.Open();
        if (ADOQuerySource.Eof()) {
            OrdineSingoloNonTrovato(*filter);
            return true;
        }
        // A second header for one web order would be a second delivery.
        if (OrdineWebGiaImportato(filter->Chiave.trimmed(), filter->Inizio,
                {{Linea, TipoDoc}, {lineaB.linea, lineaB.tipo}, {lineaC.linea, lineaC.tipo}}, filter->Reimporta,
                filter->StessoOrdine)) {
            ADOQuerySource.Close();
            return false;
        }
        return true;
    }

    // The highest web number found for the main line and the configured further lines; it
    // separates new orders from those to check for recovery.
    const qint64 massimo = UltimoNumeroWeb(linee);

    // Stress mode takes the one order next above the highest number, whatever its status or age,
    // and returns before the carts are read in bulk.
    if (TOrdineWebForm::BooleanoWeb("WEBSTRESSORDINI", documenti_->ValoreTabX("WEBSTRESSORDINI", true), false)) {
        ADOQuerySource.SetSQL(conRighe + chiave + ">:MASSIMO ORDER BY " + chiave + " LIMIT 1");
        ADOQuerySource.SetParam("MASSIMO", massimo);
        ADOQuerySource.Open();
        return true;
    }
    // GiorniAssenza is a number of days: 30 puts the limit thirty days before now.
    const QDateTime limite = WallClockNow().addDays(-StrToInt(GiorniAssenza));
    // The highest web number alone would move past an order that failed, or
    // past the older orders when a single order was imported first: the
    // window's orders up to it that no header carries are taken again.
    ADOQuerySourceR.Close();
    ADOQuerySourceR.ClearParams();
    // A single arg call fills each %1 with the key column, so the column selected, compared and
    // sorted on is the same one.
    ADOQuerySourceR.SetSQL(QString("SELECT %1, DataOraInizioOrdine FROM ordini O WHERE O.IdSessione IN (SELECT S.IdSessione FROM stoinscar S)"
                                   " AND O.Status='INVIATO' AND %1<=:MASSIMO AND DataOraInizioOrdine>:LIMITE ORDER BY %1")
                               .arg(chiave));
    ADOQuerySourceR.SetParam("MASSIMO", massimo);
    ADOQuerySourceR.SetParam("LIMITE", limite);
    ADOQuerySourceR.Open();
    const QList<qint64> recuperi = OrdiniWebDaRecuperare(ADOQuerySourceR, linee);
    FallitiFuoriFinestraWeb(limite);

    // The same condition text selects the orders here and their cart rows in LeggiCarrelliWeb. It
    // therefore has to work in both queries, with ordini under the alias O and the same
    // parameters.
    const QString condizioni = "O.Status='INVIATO' AND " + CondizioneChiaveWeb(chiave, recuperi, ADOQuerySource)
        + " AND DataOraInizioOrdine>:LIMITE";
    ADOQuerySource.SetSQL(conRighe + condizioni + " ORDER BY " + chiave + " ASC");
    ADOQuerySource.SetParam("MASSIMO", massimo);
    ADOQuerySource.SetParam("LIMITE", limite);
    ADOQuerySource.Open();

    // Must come after the parameters are set on ADOQuerySource, since they are copied from it for
    // the nested SELECT.
    LeggiCarrelliWeb("SELECT O.IdSessione FROM ordini O WHERE " + condizioni, ADOQuerySource);
    return true;
}

// Reads the rows of all selected orders in one query and sorts them into carrelli_ by session,
// which spares a query per order. The parameters come from lettura because the orders' condition
// is nested in this statement with its placeholders.
void TOrdineWebForm::LeggiCarrelliWeb(const QString& ordini, const OdbcQuery& lettura)
{
    // Within an order the rows come as the shop's table gives them, as to a
    // read of that order alone.
    ADOQuerySourceR.Close();
    ADOQuerySourceR.CopyParams(lettura);
    ADOQuerySourceR.SetSQL("SELECT S.* FROM stoinscar S WHERE S.Status=1 AND S.IdSessione IN (" + ordini + ")");
    ADOQuerySourceR.Open();
    for (RigaCarrelloWeb& riga : RigheWeb(ADOQuerySourceR)) {
        // The session has to be read before the row is moved into the list.
        const QString sessione = riga.Testo("IdSessione");
        carrelli_[sessione].append(std::move(riga));
    }
    ADOQuerySourceR.Close();
}

// Takes the session twice: as text to find it in carrelli_ and as a value for the query parameter.
// The reference returned points into carrelli_, which must not change while the caller goes
// through the rows.
const QList<RigaCarrelloWeb>& TOrdineWebForm::CarrelloWeb(const QString& sessione, const QVariant& chiave)
{
    auto carrello = carrelli_.constFind(sessione);
    if (carrello != carrelli_.cend())
        return *carrello;
    // A single order, the stress mode's one, an order without rows to take
    // or one the shop changed after the run's read: read by itself.
    ADOQuerySourceR.Close();
    ADOQuerySourceR.ClearParams();
    ADOQuerySourceR.SetSQL("SELECT * FROM stoinscar WHERE Status=1 AND IdSessione=:IDSESSIONE");
    ADOQuerySourceR.SetParam("IDSESSIONE", chiave);
    ADOQuerySourceR.Open();
    QList<RigaCarrelloWeb> righe = RigheWeb(ADOQuerySourceR);
    ADOQuerySourceR.Close();
    // An empty cart is stored as well, so the same session is not asked for again while the entry
    // stays.
    return *carrelli_.insert(sessione, std::move(righe));
}

// The steps depend on each other: the customer gives price type and agent to the rows, the rows
// give total and notes to the header, and a split needs both header and rows in place. Failures
// reach the caller through ordine_.successo or as exceptions.
void TOrdineWebForm::ImportaOrdineBrovest(bool filtro, bool ordini, const LineaOrdiniWeb& lineaB, const LineaOrdiniWeb& lineaC)
{
    const QString codiceWeb = CodiceContabileWeb();
    CercaClienteBrovest(codiceWeb);
    ProceduraPrezziBrovest();
    RigheOrdineBrovest();
    if (ordine_.successo)
        ScriviTestataBrovest(ordini);
    // Looked for once the header is written: another import of the order had
    // to number the same line first, so its header is committed by now and
    // counted, while this one, pending on the main transaction, is out of
    // sight of the check's committed reads. An order found there is undone
    // whole, as it would have been had it been found before its rows.
    if (ordine_.successo && !filtro
        && verificaPresenzaWeb(ordine_.chiave, FormatDateTime("dd/mm/yyyy hh:nn:ss", ordine_.inizio), Linea, TipoDoc,
               lineaB.linea, lineaB.tipo, lineaC.linea, lineaC.tipo, TabTestata)
            > 0) {
        ordine_.successo = false;
        ordine_.duplicato = true;
    }
    // The other lines are order lines: the daily takings stay whole.
    if (ordini && modo_ == 1) {
        // Line B goes first and its rows are deleted from the original, so line C chooses among
        // what is left. If B took them all, C finds none and creates no header.
        if (ordine_.successo && lineaB.Configurata())
            DividiOrdineBrovest(lineaB, ordine_.testataB);
        if (ordine_.successo && lineaC.Configurata())
            DividiOrdineBrovest(lineaC, ordine_.testataC);
    }
}

// Each shop user is looked up once, and a user not found is remembered too. The note is added
// outside the cache, so each order of such a user carries it; the order itself goes on.
QString TOrdineWebForm::CodiceContabileWeb()
{
    auto utente = utentiWeb_.find(ordine_.utente);
    if (utente == utentiWeb_.end())
        utente = utentiWeb_.insert(ordine_.utente, LeggiUtenteWeb());
    if (!utente->codificato)
        ordine_.note += " - Errore interno: Inserito da utente: " + ordine_.utente
            + " che non è codificato in comunity buider, codificarlo";
    return utente->codice;
}

// Counts the user first, so that a missing user can be told from one without an accounting code.
// The count uses a left join and the read an inner one: a user without a profile row is therefore
// found, but with an empty code.
TOrdineWebForm::UtenteWeb TOrdineWebForm::LeggiUtenteWeb()
{
    QString conta, leggi;
    if (modo_ == 4) {
        conta = "SELECT count(*) FROM j3_users u left join j3_comprofiler c on u.id=c.user_id where u.username=:UTENTE";
        leggi = "SELECT cb_codicecontabile FROM j3_users u,j3_comprofiler c where u.id=c.user_id AND u.username=:UTENTE";
    } else if (modo_ == 1 || modo_ == 9) {
        // This shop keeps the code in the users table itself; the alias gives it the same column
        // name as the other queries, so one read below serves all kinds.
        conta = "SELECT count(*) FROM users u where u.username=:UTENTE";
        leggi = "SELECT codiceContabile cb_codicecontabile FROM users u where u.username=:UTENTE";
    } else {
        conta = "SELECT count(*) FROM jos_users u left join jos_comprofiler c on u.id=c.user_id where u.username=:UTENTE";
        leggi = "SELECT cb_codicecontabile FROM jos_users u,jos_comprofiler c where u.id=c.user_id AND u.username=:UTENTE";
    }
    ADOQuerySourceJoomla.Close();
    ADOQuerySourceJoomla.ClearParams();
    ADOQuerySourceJoomla.SetSQL(conta);
    ADOQuerySourceJoomla.SetParam("UTENTE", ordine_.utente);
    ADOQuerySourceJoomla.Open();
    const int utenti = ADOQuerySourceJoomla.Fields(0).AsInteger();
    ADOQuerySourceJoomla.Close();
    if (utenti == 0)
        return {};
    // UTENTE is not set again: the parameters were cleared only before the count and still apply
    // to this query.
    ADOQuerySourceJoomla.SetSQL(leggi);
    ADOQuerySourceJoomla.Open();
    QString codice = ADOQuerySourceJoomla.Eof() ? QString() : ADOQuerySourceJoomla.FieldByName("cb_codicecontabile").AsString();
    ADOQuerySourceJoomla.Close();
    // For these two kinds the user name stands in for a missing code and is then searched as a
    // customer code. For the others the code stays empty and the search goes by RAGSOC.
    if (codice.isEmpty() && (modo_ == 0 || modo_ == 4))
        codice = ordine_.utente;
    return {true, codice};
}

// Takes the first customer that matches and fills trovato only then. colonna becomes part of the
// SQL text, so callers must pass a fixed column name; the value travels as a parameter.
bool TOrdineWebForm::TrovaClienteBrovest(const QString& colonna, const QString& valore, ClienteBrovest& trovato)
{
    QueryAux1.Close();
    QueryAux1.SetSQL(BrovestCampiCliente + colonna + "=:VALORE");
    QueryAux1.ParamByName("VALORE").SetString(valore);
    // The comma expression opens the query only if the value fits its parameter; one that does not
    // fit counts as not found instead of causing a database error.
    const bool esiste = ValoriEntranoWeb(QueryAux1) && (QueryAux1.Open(), !QueryAux1.Eof());
    if (esiste) {
        trovato.cliente = QueryAux1.FieldByName("CODICE").AsString();
        trovato.agente = QueryAux1.FieldByName("AGENTE").AsString();
        trovato.codIvaAbituale = QueryAux1.FieldByName("CODIVAABITUALE").AsString();
        trovato.intestatario = QueryAux1.FieldByName("INTESTATARIOFATTURA").AsString();
        trovato.tipoPrezzo = QueryAux1.FieldByName("TIPOPREZZO").AsString();
    }
    QueryAux1.Close();
    return esiste;
}

// Copies the customer into ordine_ for each order, reading the database once per pair of code and
// user. The QChar(1) between the two keeps "12" with "3" apart from "1" with "23".
void TOrdineWebForm::CercaClienteBrovest(const QString& codiceWeb)
{
    const QString chiave = codiceWeb + QChar(1) + ordine_.utente;
    auto cliente = clientiBrovest_.constFind(chiave);
    if (cliente == clientiBrovest_.cend())
        cliente = clientiBrovest_.insert(chiave, LeggiClienteBrovest(codiceWeb));
    ordine_.cliente = cliente->cliente;
    ordine_.agente = cliente->agente;
    ordine_.codIvaAbituale = cliente->codIvaAbituale;
    ordine_.intestatario = cliente->intestatario;
    ordine_.tipoPrezzo = cliente->tipoPrezzo;
    ordine_.provvigioneAgente = cliente->provvigioneAgente;
    ordine_.note += cliente->nota;
}

// Tries the code as given, then in normalised form, and falls back to customer 00000 with a note,
// so an unknown customer does not stop the order. The invoice holder, if there is one, then has a
// say on VAT code and agent.
TOrdineWebForm::ClienteBrovest TOrdineWebForm::LeggiClienteBrovest(const QString& codiceWeb)
{
    // With WEBCARATTERICODICECLIENTE on, a longer code keeps its last six characters: "1234567"
    // becomes "234567".
    auto seiCaratteri = [this](const QString& codice) {
        const bool ultimi6 = TOrdineWebForm::BooleanoWeb("WEBCARATTERICODICECLIENTE",
            documenti_->ValoreTabX("WEBCARATTERICODICECLIENTE", true), true);
        return ultimi6 && codice.size() > 6 ? codice.right(6) : codice;
    };
    ClienteBrovest c;
    QString codice = codiceWeb;
    bool trovato = false;
    if (codice.isEmpty()) {
        codice = ordine_.utente;
        trovato = TrovaClienteBrovest("RAGSOC", codice, c);
    } else {
        codice = seiCaratteri(codice);
        trovato = TrovaClienteBrovest("CODICE", codice, c);
    }
    if (!trovato) {
        if (codice.isEmpty()) {
            codice = NormalizzaCodiceContabile(ordine_.utente);
            trovato = TrovaClienteBrovest("RAGSOC", codice, c);
        } else {
            // codice now holds the value of the first try, so its normalised form is looked up
            // here as CODICE and, if that fails too, appears in the note.
            codice = NormalizzaCodiceContabile(seiCaratteri(codice));
            trovato = TrovaClienteBrovest("CODICE", codice, c);
        }
    }

    if (trovato && !c.agente.isEmpty()) {
        QueryAux1.SetSQL("SELECT PROVVIGIONE FROM AGENTI WHERE CODICE=:CODICE");
        QueryAux1.ParamByName("CODICE").SetString(c.agente);
        QueryAux1.Open();
        if (!QueryAux1.Eof())
            c.provvigioneAgente = QueryAux1.FieldByName("PROVVIGIONE").AsFloat();
        QueryAux1.Close();
    }
    if (!trovato) {
        // Clearing everything also empties the invoice holder, so the last block is skipped and
        // the fallback customer keeps no agent or VAT code.
        c = ClienteBrovest {};
        c.nota = " - Errore interno: Inserito da utente: " + ordine_.utente
            + " che è codificato in comunity buider ma non in velmora, codificarlo con codice: " + codice;
        c.cliente = "00000";
    }

    if (!c.intestatario.isEmpty()) {
        QueryAux1.SetSQL(QStringList {"SELECT CODICEPAGAMENTO,CODICEBANCA,DESCRIZIONEBANCA,CODIVAABITUALE,",
            "CODICEBANCAABI,CODICESPORTELLOCAB,AGENTE,", "VETTOREABITUALE,PORTO", "FROM CLIENTI", "WHERE CODICE=:CODICE"});
        QueryAux1.ParamByName("CODICE").SetString(c.intestatario);
        QueryAux1.Open();
        if (!QueryAux1.Eof()) {
            // The holder's VAT code replaces the customer's even when it is empty, while the
            // holder's agent only fills a gap. The commission rate read above stays that of the
            // customer's own agent.
            c.codIvaAbituale = QueryAux1.FieldByName("CODIVAABITUALE").AsString();
            if (c.agente.isEmpty())
                c.agente = QueryAux1.FieldByName("AGENTE").AsString();
        }
        QueryAux1.Close();
    }
    return c;
}

// Closes the messages of a failed split with the order's web number and start time; the leading
// space lets it follow any text directly.
QString TOrdineWebForm::CodaMessaggioBrovest() const
{
    return " proveniente da riferimento numero web: " + ordine_.chiave + " del: "
        + FormatDateTime("mm/dd/yyyy hh:nn:ss", ordine_.inizio) + " causa informazioni mancanti";
}

// Does not throw: a failed statement marks the order and adds its message, and the statements
// after it still run. Correctness rests on the caller's undo, which removes the whole order once
// successo is false.
bool TOrdineWebForm::EseguiOFallisciBrovest(Query& query, const QString& messaggio)
{
    if (ScriviWeb(query))
        return true;
    ordine_.successo = false;
    ordine_.note += messaggio;
    return false;
}

// Shared by the main header and those split off from it, so both carry the same customer and web
// reference. Total and notes are left to the callers because they differ.
QList<QPair<QString, QVariant>> TOrdineWebForm::ValoriTestataBrovest() const
{
    QList<QPair<QString, QVariant>> valori {{"CODICECLIENTE", ordine_.cliente}};
    if (!ordine_.intestatario.isEmpty())
        valori.append({"CODICEINTESTATARIOFATT", ordine_.intestatario});
    if (!ordine_.agente.isEmpty())
        valori.append({"AGENTE", ordine_.agente});
    // RIFIDWEB takes the session and RIFNUMWEB the order key; in shops keyed by session both hold
    // the same number.
    valori.append({"RIFIDWEB", BrovestNumeroONull(ordine_.idSessione)});
    valori.append({"RIFNUMWEB", BrovestNumeroONull(ordine_.chiave)});
    valori.append({"RIFDATAWEB", ordine_.inizio});
    if (!ordine_.agenteOrdine.isEmpty()) {
        // Only the first 50 characters of the shop's agent are stored.
        valori.append({"INFO3", ordine_.agenteOrdine.left(50)});
        valori.append({"TIPORICHIESTA", QStringLiteral("ORD_DA_AGENTE")});
    }
    return valori;
}

// Picks the price procedure for this order. The promotion setting wins even where
// TROVAPREZZICONSCONTIAGE does not exist, which is why ProvvigioneRigaBrovest checks
// esisteProceduraAge again before using the name.
void TOrdineWebForm::ProceduraPrezziBrovest()
{
    // Procedures are the database's structure, not data a run sees change.
    if (!proceduraAge_)
        proceduraAge_ = EsisteProcedura("TROVAPREZZICONSCONTIAGE", hub_->IBDatabase1, hub_->IBTransaction1);
    ordine_.esisteProceduraAge = *proceduraAge_;
    if (documenti_->ValoreTabX("DocAbilitaFascePromoVeloci", false) == "1")
        ordine_.procedura = "TROVAPREZZICONSCONTIAGEPV";
    else
        ordine_.procedura = ordine_.esisteProceduraAge ? "TROVAPREZZICONSCONTIAGE" : "TROVAPREZZICONSCONTI";
}

// Returns the commission for a row and, as a side effect, stores the promotion it finds in
// ordine_, where RigheOrdineBrovest picks it up for the gift row. Without a price type the agent's
// rate is returned and no procedure is called.
double TOrdineWebForm::ProvvigioneRigaBrovest(const QString& articolo, const QString& estensione, const QString& quantita,
    const QString& agenteZona)
{
    if (ordine_.tipoPrezzo.isEmpty())
        return ordine_.provvigioneAgente;
    const bool age = ordine_.esisteProceduraAge;
    const bool perCliente = age && ordine_.procedura == "TROVAPREZZICONSCONTIAGEPV";
    const QString procedura = !age ? "TROVAPREZZICONSCONTI" : perCliente ? "TROVAPREZZICONSCONTIAGEPV" : "TROVAPREZZICONSCONTIAGE";
    // The promotion procedure takes the customer code as first argument, the other two the price
    // type.
    const QString primo = perCliente ? ordine_.cliente : ordine_.tipoPrezzo;
    // The agent of the zone goes before the customer's, and "-1" is passed when there is neither.
    // The procedure without agent has no such argument, so the key keeps an empty text.
    const QString agente = !age ? QString() : !agenteZona.isEmpty() ? agenteZona : !ordine_.agente.isEmpty() ? ordine_.agente : QStringLiteral("-1");
    // The key joins the procedure and all its arguments, so an equal key means an equal call. The
    // date goes in without the time, as the procedure receives it.
    const QString chiave = QStringList {procedura, primo, articolo, estensione, quantita, ordine_.inizio.date().toString(Qt::ISODate), agente}
                               .join(QChar(1));
    auto prezzo = prezziBrovest_.constFind(chiave);
    if (prezzo == prezziBrovest_.cend())
        prezzo = prezziBrovest_.insert(chiave, LeggiPrezzoBrovest(procedura, age, primo, articolo, estensione, quantita, agente));
    // letto is false when an argument did not fit its parameter and the procedure was not called.
    if (!prezzo->letto)
        return ordine_.provvigioneAgente;
    // The promotion columns are taken in this order up to the first one the
    // procedure does not return.
    const std::function<void(const QVariant&)> promozione[] = {
        [this](const QVariant& v) { ordine_.omaCodice = v.toString(); },
        [this](const QVariant& v) { ordine_.omaEstensione = v.toString(); },
        [this](const QVariant& v) { ordine_.omaMultipli = v.toInt(); },
        [this](const QVariant& v) { ordine_.omaSoglia = v.toInt(); },
        [this](const QVariant& v) { ordine_.omaQuantita = v.toInt(); },
    };
    // LeggiPrezzoBrovest stores at most five values in the order of these setters, so the index
    // stays inside the array; a column added there needs a setter here.
    for (qsizetype i = 0; i < prezzo->promozione.size(); ++i)
        promozione[i](prezzo->promozione[i]);
    // NULL and anything below 0.01 count as no commission: 0.005 gives the agent's rate, 3.5 is
    // used as it is.
    return (!prezzo->numero || prezzo->provvigione < 0.01) ? ordine_.provvigioneAgente : prezzo->provvigione;
}

// The agent is the last argument and exists only for the procedures with age, so the closing
// bracket of the call is added in one of two places.
TOrdineWebForm::PrezzoBrovest TOrdineWebForm::LeggiPrezzoBrovest(const QString& procedura, bool age, const QString& primo,
    const QString& articolo, const QString& estensione, const QString& quantita, const QString& agente)
{
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"SELECT p.* FROM " + procedura + "(:PRIMO, :ARTICOLO,", ":ESTENSIONE,",
        age ? ":QUANTITA, :DATA," : ":QUANTITA, :DATA) p"});
    if (age)
        QueryAux1.SQL() << ":AGENTE) p";
    TracciaBloccanteWeb(QueryAux1);
    QueryAux1.ParamByName("PRIMO").SetString(primo);
    QueryAux1.ParamByName("ARTICOLO").SetString(articolo);
    // An empty extension is passed to the procedure as "0".
    QueryAux1.ParamByName("ESTENSIONE").SetString(estensione.isEmpty() ? QStringLiteral("0") : estensione);
    QueryAux1.ParamByName("QUANTITA").SetValue(BrovestNumeroONull(quantita));
    QueryAux1.ParamByName("DATA").SetDate(ordine_.inizio.date());
    if (age)
        QueryAux1.ParamByName("AGENTE").SetString(agente);
    PrezzoBrovest prezzo;
    // An article code longer than the price rules' is in none of them.
    if (!ValoriEntranoWeb(QueryAux1))
        return prezzo;
    // Set before opening, so a call that returns no row still counts as read: the caller then uses
    // the agent's rate and gets no promotion.
    prezzo.letto = true;
    QueryAux1.Open();
    if (!QueryAux1.Eof()) {
        Field& campo = QueryAux1.FieldByName("PROVVIGIONE");
        prezzo.numero = !campo.IsNull();
        prezzo.provvigione = campo.AsFloat();
        for (const char* nome : {"OMA_CODICE", "OMA_ESTENSIONE", "OMA_MULTIPLI", "OMA_SOGLIA", "OMA_QUANTITA"}) {
            Field* colonna = QueryAux1.FindField(nome);
            // Stopping at the first missing column keeps each value at the position its setter
            // expects; skipping it would shift the ones after it.
            if (!colonna)
                break;
            prezzo.promozione << colonna->Value();
        }
    }
    QueryAux1.Close();
    return prezzo;
}

// Turns one cart row into up to three document rows: the ordinary one, one for the stock part and
// one for a promotional gift. The order's total and notes grow along the way, which is why the
// header has to wait.
void TOrdineWebForm::RigheOrdineBrovest()
{
    const bool promozioni = documenti_->ValoreTabX("DocAbilitaFascePromoVeloci", false) == "1";
    // A number is used up even if the ordinary row is not written, so the numbers can have gaps.
    int riga = 1;
    // agenteZona and provvigione live outside the loop because OmaggioEVoucherBrovest uses the
    // values of the last cart row.
    QString agenteZona, descrizione, udm, codIva;
    double provvigione = 0;
    for (const RigaCarrelloWeb& rigaWeb : CarrelloWeb(ordine_.idSessione, ordine_.idSessione.toLongLong())) {
        auto testo = [&rigaWeb](const char* nome) { return rigaWeb.Testo(nome); };
        const QString estensione = rigaWeb.Ha("PrecodiceProdotto") ? testo("PrecodiceProdotto") : testo("precod");
        const QString articolo = testo("CodiceProdotto");
        ordine_.articoloRiga = articolo;
        ordine_.notaRiga = testo("ProductNote");
        ordine_.prezzoStock = testo("StockPrezzo");
        ordine_.dispRiga = BrovestNumeroONull(testo("Disp"));

        const QString quantitaWeb = testo("Quantita");
        const QString stockUtile = testo("StockQUtile");
        QString quantita = quantitaWeb;
        // Ordered 10 with 4 in stock leaves 6 for the ordinary row and 4 for the stock row below.
        // Ordered 3 with 4 in stock gives "0" here, so no ordinary row is written and the stock
        // row takes 3.
        if (modo_ == 1 && !stockUtile.isEmpty()) {
            const int ordinata = BrovestIntero(quantitaWeb);
            const int stock = BrovestIntero(stockUtile);
            quantita = ordinata > stock ? QString::number(ordinata - stock) : QStringLiteral("0");
        }
        double q = 0;
        NumeroWeb(quantita, q);
        ControllaRigaWeb(riga, quantitaWeb, {testo("PrezzoNetto"), testo("PrezzoListino"), testo("StockPrezzo")});

        // Such a row is not looked up in ANAMAG and goes without a description.
        if (modo_ == 9 && testo("Provenienza").isEmpty()) {
            descrizione.clear();
        } else {
            DatiArticoloWeb(estensione.isEmpty() ? "SELECT DESCRIZIONE1,CODIVA,UDM FROM ANAMAG WHERE CODICE=:CODICE"
                                                 : "SELECT DESCRIZIONE1,CODIVA,UDM FROM ANAMAG WHERE CODICE=:CODICE\nAND ESTENSIONE=:ESTENSIONE",
                articolo, estensione, ordine_.codIvaAbituale, descrizione, udm, codIva);
        }
        // Must be found before the commission, which depends on the zone's agent.
        agenteZona = documenti_->RicavaAgenteZona(articolo, estensione, ordine_.cliente);
        provvigione = ProvvigioneRigaBrovest(articolo, estensione, quantita, agenteZona);

        const BrovestValoriRiga valori = BrovestValori(rigaWeb, ModoRigheWeb(), q);
        // A row skipped below for quantity 0 does no harm here, since its amount was multiplied by
        // that quantity.
        ordine_.totale += valori.totale;

        if (!quantita.isEmpty() && quantita != "0") {
            const RigaWeb valoriRiga {.articolo = TestoONullWeb(ApiceInAccento(articolo)),
                .estensione = TestoONullWeb(ApiceInAccento(estensione)),
                .descrizione = TestoONullWeb(ApiceInAccento(descrizione)),
                .udm = TestoONullWeb(udm),
                .quantita = q,
                .sconto = valori.sconto,
                .sconto2 = valori.sconto2,
                .sconto3 = valori.sconto3,
                .importo = valori.importo,
                .unitario = valori.unitario,
                .codIva = TestoONullWeb(codIva),
                .disponibilita = ordine_.dispRiga,
                .provvigione = provvigione,
                .agente = TestoONullWeb(!agenteZona.isEmpty() ? agenteZona : ordine_.agente),
                .nota = NotaRigaWeb()};
            if (!ScriviRigaWeb(valoriRiga, ordine_.idTestata, riga, true, "errore.sql"))
                ordine_.note += " - Errore interno: Impossibile inserire i dati della riga del documento con testata: " + ordine_.idTestata;
        }
        if ((modo_ == 1 || modo_ == 6 || modo_ == 9) && !ordine_.notaRiga.isEmpty())
            ordine_.note += " - " + ApiceInAccento(ordine_.notaRiga);

        if (modo_ == 1 && !stockUtile.isEmpty() && BrovestIntero(stockUtile) > 0) {
            ++riga;
            // The smaller of the two quantities, so the stock row never exceeds what was ordered;
            // together with the ordinary row it makes up the quantity in the cart.
            const int stock = std::min(BrovestIntero(quantitaWeb), BrovestIntero(stockUtile));
            ordine_.totale += AggiungiRigaStock(QString::number(stock), ordine_.codIvaAbituale, ordine_.cliente,
                ordine_.tipoPrezzo, ordine_.agente, ordine_.provvigioneAgente, ordine_.idTestata, riga);
            ordine_.stock = true;
        }
        if (promozioni) {
            // The number is taken in advance and given back when the call returns a negative
            // value, which stands for no gift row; 0 or more is added to the total.
            ++riga;
            const double omaggio = AggiungiRigaOmaggio(BrovestIntero(quantita), articolo, estensione, ordine_.omaCodice,
                ordine_.omaEstensione, ordine_.omaMultipli, ordine_.omaSoglia, ordine_.omaQuantita, ordine_.codIvaAbituale,
                ordine_.cliente, ordine_.tipoPrezzo, ordine_.agente, agenteZona, provvigione, ordine_.provvigioneAgente,
                ordine_.idTestata, riga, 0);
            if (omaggio >= 0)
                ordine_.totale += omaggio;
            else
                --riga;
        }
        ++riga;
    }
    OmaggioEVoucherBrovest(riga, agenteZona, provvigione);
}

// Adds the order's gift and voucher after the cart rows, continuing the caller's row numbers
// through riga.
void TOrdineWebForm::OmaggioEVoucherBrovest(int& riga, const QString& agenteZona, double provvigione)
{
    auto sconto = [&](double valore) {
        return AggiungiRigaOmaggio(2, "SC", {}, "SC", {}, 1, 1, 1, ordine_.codIvaAbituale, ordine_.cliente, "-2",
            ordine_.agente, agenteZona, provvigione, ordine_.provvigioneAgente, ordine_.idTestata, riga, valore);
    };
    // The amount a code gives in its table, 0 when the code is not there.
    auto importo = [&](const QString& sql, const QString& codice) {
        QueryAux1.Close();
        QueryAux1.SetSQL(sql);
        QueryAux1.ParamByName("CODICE").SetString(codice);
        QueryAux1.Open();
        // A code that is not in its table gives 0 and does not stop the order.
        const double valore = QueryAux1.Eof() ? 0 : QueryAux1.Fields(0).AsFloat();
        QueryAux1.Close();
        return valore;
    };
    if (!ordine_.omaggio.isEmpty()) {
        AggiungiRigaTesto("OMAGGIO:", ordine_.idTestata, riga);
        ++riga;
        const double valore = importo("SELECT PREZZOVENDITA FROM ANAMAG WHERE CODICE=:CODICE", ordine_.omaggio);
        AggiungiRigaOmaggio(2, ordine_.omaggio, {}, ordine_.omaggio, {}, 1, 1, 1, ordine_.codIvaAbituale, ordine_.cliente,
            "-2", ordine_.agente, agenteZona, provvigione, ordine_.provvigioneAgente, ordine_.idTestata, riga, valore);
        ++riga;
        // Offsets the gift: at a price of 15 the rows carry 15 and -15, so ordine_.totale is left
        // alone.
        sconto(-valore);
        ++riga;
    }
    // Unlike the gift, the voucher does lower the order's total. The IS NULL condition in the
    // update keeps the date of first use on a voucher already marked.
    if (!ordine_.voucher.isEmpty()) {
        const double valore = importo("SELECT VALORE FROM VOUCHER WHERE CODICEVOUCHER=:CODICE", ordine_.voucher);
        sconto(-valore);
        ordine_.totale -= valore;
        // Marked used with the rest of the order: an order undone later
        // leaves the voucher unused.
        QueryAux1.SetSQL("UPDATE VOUCHER SET DATAIMPIEGO='NOW' WHERE CODICEVOUCHER=:CODICE AND DATAIMPIEGO IS NULL");
        QueryAux1.ParamByName("CODICE").SetString(ordine_.voucher);
        QueryAux1.ExecQuery();
    }
}

// Runs after the rows because only then are total and notes complete. It reports failure through
// successo, which also keeps the duplicate check and the split from running.
void TOrdineWebForm::ScriviTestataBrovest(bool ordini)
{
    QList<QPair<QString, QVariant>> valori = ValoriTestataBrovest();
    valori.append({"TOTALEIMPONIBILE", ordine_.totale});
    // An order without notes has none: NULL, as on every other reader.
    const QString note = NoteTestataBrovest();
    if (!note.isEmpty())
        valori.append({"NOTE", ApiceInAccento(note)});
    if (!ScriviTestataWeb(ordini, ordine_.idTestata, std::move(valori))) {
        // The documents module has shown its error; the order is logged
        // with it and taken again by the next run.
        ordine_.successo = false;
        ordine_.note += " - testata non creata";
    }
}

// Puts the customer's note from the mail first and the messages gathered during the import after
// it; warnings for kind 4 go in front and the shop's own notes at the end. Must run after
// RigheOrdineBrovest, which supplies row notes and the stock flag.
QString TOrdineWebForm::NoteTestataBrovest()
{
    QString note = BrovestNotaDaMail(modo_, ordine_.testoMail).value_or(QString()) + ordine_.note;

    if (modo_ == 4) {
        note = note.isEmpty() ? "ATTENZIONE: Ordine Appena ricevuto!" : "ATTENZIONE: Ordine Appena ricevuto! - " + note;
        if (documenti_->ValoreTabX("SegnalaOrdiniAperti", false) == "1") {
            // Looks for rows still to be delivered: ordered 10 less 2 cancelled makes 8, so 5
            // delivered is open and 8 is not. The present order cannot be found by its own header,
            // which is written only after these notes are ready.
            Query aperti(QueryAux1.GetDatabase(), QueryAux1.GetTransaction());
            aperti.SetSQL(QStringList {
                "SELECT M.RIFNUMDOC,M.RIFDATADOC,M.RIFIDDOC,M.RIFLINEADOC, (SELECT MIN(COALESCE(MO.BACKORD,0)) FROM MOVORD MO WHERE MO.RIFIDDOC=M.RIFIDDOC AND MO.RIFLINEADOC=M.RIFLINEADOC) AS BACKORD",
                "FROM ORDC O LEFT JOIN MOVORD M ON", "(O.ID=M.RIFIDDOC) RIGHT JOIN TIPIDOC T ON T.LINEA=O.LINEA AND T.TIPODOCUMENTO=O.TIPODOCUMENTO",
                "AND M.CAUSALE=T.CAUMAG", "WHERE (COALESCE(M.QUANTITAEVASA,0)<", "COALESCE(M.QUANTITAORDINATA,0)-",
                "COALESCE(M.QUANTITAANNULLATA,0))", "AND(O.CODICECLIENTE=:CLIENTE)",
                "GROUP BY M.RIFIDDOC,M.RIFDATADOC,M.RIFLINEADOC,M.RIFNUMDOC"});
            aperti.ParamByName("CLIENTE").SetString(ordine_.cliente);
            aperti.Open();
            if (!aperti.Eof())
                note = "ATTENZIONE: ESISTONO ALTRI ORDINI APERTI DEL CLIENTE - " + note;
            aperti.Close();
        }
    }
    if (modo_ == 1 || modo_ == 6 || modo_ == 9) {
        ADOQuerySourceR.Close();
        ADOQuerySourceR.ClearParams();
        ADOQuerySourceR.SetSQL("SELECT Nota FROM stonoteordini WHERE IdSessione=:IDSESSIONE");
        ADOQuerySourceR.SetParam("IDSESSIONE", ordine_.idSessione.toLongLong());
        ADOQuerySourceR.Open();
        for (; !ADOQuerySourceR.Eof(); ADOQuerySourceR.Next()) {
            const QString nota = ADOQuerySourceR.FieldByName("Nota").AsString();
            // Compared with the whole text built so far, so a shop note equal to the one from the
            // mail is not repeated; spaces at the ends do not count as a difference.
            if (nota.trimmed() != note.trimmed())
                note += " " + nota;
        }
        ADOQuerySourceR.Close();
        if (modo_ == 1 && ordine_.stock)
            note += " <IMPEGNATO STOCK>";
    }

    return note;
}

// Moves the rows that fit the line's article prefix and supplier to a new header, provided the
// customer has a value in the line's column. Rows are copied, then deleted, the rest is renumbered
// and the totals are recomputed. When no row fits it returns without creating a header. It works
// in the order's open transaction, so a failure is undone with everything else.
void TOrdineWebForm::DividiOrdineBrovest(const LineaOrdiniWeb& linea, QString& testataLinea)
{
    // The customer column comes from the settings: only a column CLIENTI has.
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='CLIENTI' AND TRIM(RDB$FIELD_NAME)=:COLONNA");
    // Upper case because Firebird stores unquoted names that way, and the quoted name in the next
    // query must match exactly.
    QueryAux1.ParamByName("COLONNA").SetString(linea.colonnaCliente.toUpper());
    QueryAux1.Open();
    const bool colonnaValida = !QueryAux1.Eof();
    QueryAux1.Close();
    // Thrown rather than noted: the name comes from the settings and not from the order, so the
    // run stops here.
    if (!colonnaValida)
        throw std::runtime_error(QString("Colonna clienti non valida: %1").arg(linea.colonnaCliente).toStdString());

    QueryAux1.SetSQL(QStringList {"SELECT R.* ", "FROM " + TabTestata + " T INNER JOIN " + TabRighe + " R ON(T.ID=R.CODICEDOCUMENTO)",
        "INNER JOIN ANAMAG A ON (R.CODICEARTICOLO=A.CODICE AND COALESCE(R.ESTENSIONECODICE,'')=COALESCE(A.ESTENSIONE,''))",
        "INNER JOIN CLIENTI C ON (T.CODICECLIENTE=C.CODICE)", "WHERE T.ID=:ID",
        "AND COALESCE(C.\"" + linea.colonnaCliente.toUpper() + "\",'')<>'' ", "AND A.CODICE LIKE :PREFISSO ESCAPE '\\' ",
        "AND A.FORNITORE=:FORNITORE", "ORDER BY R.NRIGA"});
    QueryAux1.ParamByName("ID").SetString(ordine_.idTestata);
    QueryAux1.ParamByName("PREFISSO").SetString(BrovestPrefissoLike(linea.prefissoArticolo));
    QueryAux1.ParamByName("FORNITORE").SetString(linea.fornitore);
    QueryAux1.Open();
    // The row keys are gathered and the query closed before any change, since the loop below
    // deletes from the table being read.
    std::vector<std::pair<QString, QString>> righe; // document, row number
    for (; !QueryAux1.Eof(); QueryAux1.Next()) {
        if (QueryAux1.FieldByName("CODICEARTICOLO").AsString().isEmpty())
            break;
        righe.emplace_back(QueryAux1.FieldByName("CODICEDOCUMENTO").AsString(), QueryAux1.FieldByName("NRIGA").AsString());
    }
    QueryAux1.Close();
    if (righe.empty())
        return;

    TDataModuleDocF::TestataCompleta testata {{}, ValoriTestataBrovest(), {}};
    // Only the customer's note goes to the new header; messages and warnings from the import stay
    // with the main one.
    if (const std::optional<QString> nota = BrovestNotaDaMail(modo_, ordine_.testoMail); nota && !nota->isEmpty())
        testata.valori.append({"NOTE", *nota});
    QString nuova;
    // successo may be overwritten here because the caller starts a split only while it is true.
    ordine_.successo = TestataWebCreata(documenti_->InserisciOrdC(nuova, linea.linea, QDate::currentDate(), linea.tipo, false, testata));
    // Without a real id nothing is recorded, so neither the run's result nor the undo names a
    // header that does not exist.
    if (ordine_.successo && nuova != "-1" && !nuova.isEmpty()) {
        ordine_.testateLinee << nuova;
        testataLinea = nuova;
    }
    if (!ordine_.successo)
        ordine_.note += " - Errore interno: testata della linea " + linea.linea + " non creata";

    int n = 1;
    for (const auto& [documento, numero] : righe) {
        QueryAux2.Close();
        // The CASTs give the two parameters a type, which Firebird cannot work out for a bare
        // parameter in a select list.
        QueryAux2.SetSQL(QStringList {
            "INSERT INTO RIGHEORDC (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, ESTENSIONECODICE, DESCRIZIONE, UDM, QUANTITAINCIFRE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA, QDISPCREAZ, NOTE, PERCPROVVIGIONE, AGENTE, SERIALE)",
            "SELECT CAST(:NUOVA AS INTEGER) AS CODICEDOCUMENTO, CAST(:N AS INTEGER) AS NRIGA, CODICEARTICOLO, ESTENSIONECODICE, DESCRIZIONE, UDM, QUANTITAINCIFRE, PREZZOUNITARIO, SCONTO, SCONTO2, SCONTO3, IMPORTO, CODIVA, QDISPCREAZ, NOTE, PERCPROVVIGIONE, AGENTE, SERIALE",
            "FROM RIGHEORDC WHERE CODICEDOCUMENTO=:DOCUMENTO AND NRIGA=:NRIGA"});
        QueryAux2.ParamByName("NUOVA").SetString(nuova);
        QueryAux2.ParamByName("N").SetInteger(n);
        QueryAux2.ParamByName("DOCUMENTO").SetString(documento);
        QueryAux2.ParamByName("NRIGA").SetString(numero);
        EseguiOFallisciBrovest(QueryAux2,
            " - Errore interno: Impossibile aggiornare i dati delle righe del documento: " + nuova + CodaMessaggioBrovest());
        ++n;
        QueryAux2.Close();
        // Has to follow the copy, which reads the very row deleted here.
        QueryAux2.SetSQL("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=:DOCUMENTO AND NRIGA=:NRIGA");
        QueryAux2.ParamByName("DOCUMENTO").SetString(documento);
        QueryAux2.ParamByName("NRIGA").SetString(numero);
        EseguiOFallisciBrovest(QueryAux2,
            " - Errore interno: Impossibile eliminare riga " + numero + " del documento: " + documento + CodaMessaggioBrovest());
    }

    // In ascending order each row moves down to a number already freed.
    QueryAux1.SetSQL(QStringList {"SELECT R.* ", "FROM " + TabTestata + " T INNER JOIN " + TabRighe + " R ON(T.ID=R.CODICEDOCUMENTO)",
        "WHERE T.ID=:ID", "ORDER BY R.NRIGA"});
    QueryAux1.ParamByName("ID").SetString(ordine_.idTestata);
    QueryAux1.Open();
    std::vector<std::pair<QString, QString>> rimaste;
    for (; !QueryAux1.Eof(); QueryAux1.Next())
        rimaste.emplace_back(QueryAux1.FieldByName("CODICEDOCUMENTO").AsString(), QueryAux1.FieldByName("NRIGA").AsString());
    QueryAux1.Close();
    // If rows 1, 3 and 5 are left they become 1, 2 and 3. k still at 1 after the loop means that
    // no row was left, and the emptied original header is deleted.
    int k = 1;
    for (const auto& [documento, numero] : rimaste) {
        QueryAux2.Close();
        QueryAux2.SetSQL("UPDATE " + TabRighe + " SET NRIGA=:K WHERE CODICEDOCUMENTO=:DOCUMENTO AND NRIGA=:NRIGA");
        QueryAux2.ParamByName("K").SetInteger(k);
        QueryAux2.ParamByName("DOCUMENTO").SetString(documento);
        QueryAux2.ParamByName("NRIGA").SetString(numero);
        EseguiOFallisciBrovest(QueryAux2,
            " - Errore interno: Impossibile aggiornare nriga " + numero + " del documento: " + documento + CodaMessaggioBrovest());
        ++k;
    }
    if (k == 1) {
        QueryAux1.SetSQL(QStringList {"DELETE FROM " + TabTestata + " T", "WHERE T.ID=:ID"});
        QueryAux1.ParamByName("ID").SetString(ordine_.idTestata);
        EseguiOFallisciBrovest(QueryAux1,
            " - Errore interno: Impossibile eliminare documento originale vuoto " + ordine_.idTestata + CodaMessaggioBrovest());
    }
    // Both totals are summed again from the rows actually stored. If the original header was
    // deleted, its update matches no row.
    for (const QString& x : {ordine_.idTestata, nuova}) {
        QueryAux2.Close();
        QueryAux2.SetSQL("UPDATE " + TabTestata + " SET TOTALEIMPONIBILE = (SELECT COALESCE(SUM(IMPORTO),0) FROM " + TabRighe
            + " WHERE CODICEDOCUMENTO=:X) WHERE ID=:X");
        QueryAux2.ParamByName("X").SetString(x);
        EseguiOFallisciBrovest(QueryAux2,
            " - Errore interno: Impossibile aggiornare TOTALEIMPONIBILE " + x + CodaMessaggioBrovest());
    }
}

// Called both for orders that end with successo false and for those stopped by an exception. It
// relies on the ids still held in ordine_, so it must run before the next order resets them.
void TOrdineWebForm::AnnullaOrdineBrovest()
{
    // The retaining forms end the pending work but keep the transaction open for the queries that
    // share it.
    hub_->IBTransaction1.RollbackRetaining();
    // Headers and rows are committed only at the end of their order; should
    // anything of the order have been committed all the same, it goes too,
    // and the clean-up is committed at once.
    {
        // The inner block makes ritiro end before the commit below.
        const RitiroOrdineWeb ritiro(hub_->IBDatabase1, hub_->IBTransaction1);
        // Rows are deleted before the headers they refer to.
        const QString tabelle[][2] = {{TabRighe, "CODICEDOCUMENTO"}, {TabTestata, "ID"}};
        for (const auto& [tabella, colonna] : tabelle) {
            QueryAux1.Close();
            QueryAux1.SetSQL("DELETE FROM " + tabella + " WHERE " + colonna + "=:ID OR " + colonna + "=:IDB OR " + colonna + "=:IDC");
            QueryAux1.ParamByName("ID").SetString(ordine_.idTestata);
            QueryAux1.ParamByName("IDB").SetString(ordine_.testataB);
            QueryAux1.ParamByName("IDC").SetString(ordine_.testataC);
            // A failed delete is saved to errore.sql and does not stop the other one or the
            // commit.
            try {
                QueryAux1.ExecQuery();
            } catch (const std::exception&) {
                SalvaSqlWeb("errore.sql", QueryAux1);
            }
        }
    }
    hub_->IBTransaction1.CommitRetaining();
}
