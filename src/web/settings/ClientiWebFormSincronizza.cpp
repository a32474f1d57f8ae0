/*
 * Copies the web shop's users into CLIENTIWEB and turns one of them into an ERP customer with a
 * ledger account. Synchronisation goes from the button through EseguiConnessioneMySQL into
 * RiceviWeb, which reads ADOQuerySource row by row, writes through QueryAux1 and keeps the whole
 * run or none of it. Creation needs the shop connection and a selected web customer; it inserts
 * the CLIENTI row, writes the link and then assigns the account, in the database or in the desktop
 * tables according to a setting. QueryAux1 is shared by these steps, so each closes it and sets
 * its own SQL first.
 */
#include "web/settings/ClientiWebForm.h"

#include <QApplication>
#include <QLabel>

#include "dataservices/DataModuleCliForF.h"
#include "platform/data/DesktopTable.h"
#include "platform/format/WallClock.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/settings/ImpoInternetForm.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// One shop text as CLIENTIWEB keeps it: apostrophes as the acute accent,
// empty as NULL.
QVariant TestoWeb(const QString& testo)
{
    return testo.isEmpty() ? QVariant() : QVariant(ApiceInAccento(testo));
}

// A text cut to the column's width.
QVariant TagliatoWeb(const QString& testo, int larghezza)
{
    // The cut comes before the accent replacement, so the width counts the shop's own characters:
    // with a width of 2, "Milano" becomes "Mi".
    return TestoWeb(testo.left(larghezza));
}

// A text stored only when it fits the column: a cut phone or VAT number
// would be a wrong one.
QVariant InteroOVuotoWeb(const QString& testo, int larghezza)
{
    // With the VAT width of 11, "IT12345678901" has 13 characters and becomes NULL, while the bare
    // 11 digits are stored.
    return testo.size() <= larghezza ? TestoWeb(testo) : QVariant();
}

// The shop's customer values as the ERP's customer rows keep them.
QVariant TestoCliente(const QString& testo)
{
    // The e-mail address is raised to upper case like the other values, and an empty value becomes
    // NULL, not an empty string.
    return testo.isEmpty() ? QVariant() : QVariant(ApiceInAccento(testo.toUpper()));
}

// The order is a contract with the value list in RiceviWeb, which is matched to these names by
// position. A column added, removed or moved here needs the same change there, or values land in
// the wrong columns.
const char* const ColonneClientiWeb[] = {"CODICE", "NOME", "COGNOME", "RAGSOC", "INDIRIZZO", "CAP", "CITTA", "PROVINCIA",
    "NAZIONE", "TELEFONO1", "EMAIL", "FAX", "PI", "CF", "CLASSIFICAZIONE1", "CODICECONTABILE", "CODICEAGENTECONTABILE",
    "SDI", "PEC", "NCIVICO", "DATAAGGIORNAMENTO"};

} // namespace

// The repaint calls draw the label at once, because the synchronisation occupies this handler and
// a normal paint event would wait until it ends. ButtonAggiornaClick runs even when no connection
// was made.
void TClientiWebForm::ButtonRiceviWebClick()
{
    LabelElab->setText("Sincronizzazione in corso ...");
    LabelElab->repaint();
    if (EseguiConnessioneMySQL())
        RiceviWeb(true);
    LabelElab->clear();
    LabelElab->repaint();
    ButtonAggiornaClick();
}

// The list is emptied first, so a caller can reuse it. For example "2024-03-05 14:30:00" split on
// a blank gives the date and the time, and the date split on '-' gives "2024", "03" and "05". The
// inPezzo flag tells a quoted empty piece from no piece at all.
void TClientiWebForm::Split(QChar delimitatore, const QString& testo, QStringList& lista)
{
    // The delimited-text rule: the delimiter and blanks separate, double
    // quotes hold a piece together ("" inside quotes is one quote).
    lista.clear();
    QString pezzo;
    bool virgolette = false, inPezzo = false;
    for (int i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (virgolette) {
            // A doubled quote is consumed as a pair; without the extra step of i the second one
            // would close the quoted part.
            if (c == '"' && i + 1 < testo.size() && testo[i + 1] == '"') {
                pezzo += '"';
                ++i;
            } else if (c == '"') {
                virgolette = false;
            } else {
                pezzo += c;
            }
        } else if (c == '"') {
            virgolette = inPezzo = true;
        } else if (c == delimitatore || c == ' ') {
            // The delimiter closes a piece even when it is empty, so "a--b" on '-' gives "a", ""
            // and "b". A blank that is not the delimiter closes only a piece already begun, so
            // runs of blanks add nothing.
            if (inPezzo || c == delimitatore)
                lista << pezzo;
            pezzo.clear();
            inPezzo = false;
        } else {
            pezzo += c;
            inPezzo = true;
        }
    }
    // The last piece has no delimiter after it and is added here. A text that ends with the
    // delimiter has one more, empty piece: "a-" gives "a" and "".
    if (inPezzo || !pezzo.isEmpty() || (!testo.isEmpty() && testo.back() == delimitatore))
        lista << pezzo;
}

// Builds the shop query for the kind of shop, then either counts its rows or stores them one at a
// time. A failed row does not leave the loop, so the returned number covers the rows read, not the
// rows kept.
int TClientiWebForm::RiceviWeb(bool scrivi)
{
    bool riuscito = true;
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT MAX(DATAAGGIORNAMENTO) AS AGGIORNAMENTO FROM CLIENTIWEB");
    QueryAux1.Open();
    // On an empty table the maximum is NULL and this moment is invalid; the Joomla query then has
    // no date condition and reads the full list of users.
    const QDateTime ultimo = QueryAux1.FieldByName("AGGIORNAMENTO").AsDateTime();
    QueryAux1.Close();

    ADOQuerySource.Close();
    ADOQuerySource.ClearParams();
    // Both queries give their columns the same names, so the storing loop does not need to know
    // the shop kind. Here the acquisitoContab flag selects the rows, and the date of the last run
    // plays no part.
    if (NegozioProprio()) {
        ADOQuerySource.SetSQL(
            "SELECT id user_id, nome cb_nome, cognome cb_cognome, ragioneSociale cb_ragionesociale, indirizzo cb_indirizzo, "
            "cap cb_cap, citta cb_citta, provincia cb_provincia, nazione cb_nazione, email email,"
            " telefono cb_telefono, fax cb_fax, PIVA cb_partitaiva, CF cb_cf, classificazione1 cb_classificazione1, "
            "codiceContabile cb_codicecontabile, codiceAgenteContabile cb_codiceagentecontabile,IFNULL(updated_at,'') AS lastupdatedate"
            ", sdi, pec, ncivico "
            " FROM users "
            " WHERE acquisitoContab=0 AND status>=0");
    } else {
        QString sql = "SELECT user_id, cb_nome, cb_cognome, cb_ragionesociale, cb_indirizzo, cb_cap, cb_citta, cb_provincia, "
                      "cb_nazione,u.email,"
                      " cb_telefono, cb_fax, cb_partitaiva, cb_cf, cb_classificazione1, cb_codicecontabile, "
                      "cb_codiceagentecontabile,IFNULL(lastupdatedate,'') AS lastupdatedate"
                      ", '' AS sdi, '' AS pec, '' ncivico "
                      " FROM jos_comprofiler INNER JOIN jos_users u ON u.id=user_id";
        if (ultimo.isValid()) {
            sql += " WHERE lastupdatedate>:ULTIMO";
            ADOQuerySource.SetParam("ULTIMO", ultimo.toString("yyyy-MM-dd HH:mm:ss"));
        }
        ADOQuerySource.SetSQL(sql);
    }
    ADOQuerySource.Open();
    // The shop's rows are read once, forward: counted as they are stored.
    int righe = 0;
    // Counting alone leaves CLIENTIWEB untouched and returns before any parameter is prepared.
    if (!scrivi) {
        for (; !ADOQuerySource.Eof(); ADOQuerySource.Next())
            ++righe;
        ADOQuerySource.Close();
        return righe;
    }

    QStringList colonne, parametri;
    for (const char* colonna : ColonneClientiWeb) {
        colonne << colonna;
        parametri << QString(":") + colonna;
    }
    // The shop's user id decides between update and insert, so a second run refreshes the row
    // instead of duplicating it. An update also overwrites CODICECONTABILE with the shop's value,
    // which is why a link has to be present on both sides.
    QueryAux1.SetSQL("UPDATE OR INSERT INTO CLIENTIWEB(" + colonne.join(", ") + ") VALUES(" + parametri.join(", ")
        + ") matching (CODICE)");
    for (; !ADOQuerySource.Eof(); ADOQuerySource.Next(), ++righe) {
        // After the first failure the remaining rows are only counted: their writes would be
        // rolled back anyway, and the user gets one error message instead of one for each row.
        if (!riuscito)
            continue;
        const auto campo = [this](const char* nome) { return ADOQuerySource.FieldByName(nome).AsString(); };
        const QVariantList valori {
            ADOQuerySource.FieldByName("user_id").AsInt64(),
            TagliatoWeb(campo("cb_nome"), 255),
            TagliatoWeb(campo("cb_cognome"), 255),
            TagliatoWeb(campo("cb_ragionesociale"), 64),
            TagliatoWeb(campo("cb_indirizzo"), 64),
            TagliatoWeb(campo("cb_cap"), 10),
            TagliatoWeb(campo("cb_citta"), 64),
            TagliatoWeb(campo("cb_provincia"), 2),
            TagliatoWeb(campo("cb_nazione"), 32),
            InteroOVuotoWeb(campo("cb_telefono"), 20),
            TagliatoWeb(campo("email"), 50),
            InteroOVuotoWeb(campo("cb_fax"), 20),
            InteroOVuotoWeb(campo("cb_partitaiva"), 11),
            InteroOVuotoWeb(campo("cb_cf"), 16),
            TagliatoWeb(campo("cb_classificazione1"), 255),
            TagliatoWeb(campo("cb_codicecontabile"), 10),
            TestoWeb(campo("cb_codiceagentecontabile")),
            TagliatoWeb(campo("sdi"), 7),
            TagliatoWeb(campo("pec"), 255),
            TagliatoWeb(campo("ncivico"), 8),
            QVariant(),
        };
        // DATAAGGIORNAMENTO is set to NULL here with the rest, so a row without a usable date does
        // not keep the one bound for the row before it.
        for (int i = 0; i < valori.size(); ++i)
            QueryAux1.ParamByName(ColonneClientiWeb[i]).SetValue(valori[i]);
        // The shop's "yyyy-mm-dd hh:mm:ss"; its zero date means none.
        const QString aggiornamento = campo("lastupdatedate");
        // Rows without a date stay NULL, and MAX ignores NULL, so they do not move the starting
        // point of the next run.
        if (!aggiornamento.isEmpty() && aggiornamento != "0000-00-00 00:00:00") {
            QStringList dataOra, data;
            Split(' ', aggiornamento, dataOra);
            Split('-', dataOra.value(0), data);
            // A missing piece reads as an empty text and converts to 0, which gives an invalid
            // date instead of an access past the list. When the result is not valid, the field's
            // own date conversion is used.
            const QDateTime momento = WallClock(QDate(data.value(0).toInt(), data.value(1).toInt(), data.value(2).toInt()),
                QTime::fromString(dataOra.value(1), "HH:mm:ss"));
            QueryAux1.ParamByName("DATAAGGIORNAMENTO").SetDateTime(
                momento.isValid() ? momento : ADOQuerySource.FieldByName("lastupdatedate").AsDateTime());
        }
        try {
            QueryAux1.ExecQuery();
        } catch (const std::exception&) {
            TOrdineWebForm::SalvaSqlWeb("errore.sql", QueryAux1);
            riuscito = false;
            Dialogs().ShowMessage(MessageKind::Error,
                "Errore durante la sincronizzazione con il server Web. Consultare errore.sql per ulteriori dettagli!");
        }
    }
    ADOQuerySource.Close();
    // One failed row undoes the earlier ones too. The stored maximum date then stays as it was, so
    // the next run asks the shop for the same changes again.
    if (riuscito) {
        hub_->IBTransaction1.CommitRetaining();
        Dialogs().ShowMessage(MessageKind::Warning, "Sincronizzazione terminata con successo!");
    } else {
        hub_->IBTransaction1.RollbackRetaining();
    }
    return righe;
}

// Checks come first and nothing is inserted until the range is stored, the shop is reachable and a
// web customer is selected. The customer is committed on its own, before the link and the account,
// so trouble in those later steps does not remove it.
void TClientiWebForm::ButtonNuovoClienteClick()
{
    // With no button chosen the index is -1, and the first range is used instead.
    const int range = std::max(0, RadioGroupNuovoCliente->ItemIndex());
    if (!moduloCliFor_->SettaValoreTabX("RANGECLIENTIWEB", QString::number(range), true)) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il settaggio del parametro interno \"RANGECLIENTIWEB\"");
        return;
    }
    // The connection is opened before the insert because AggiornaCodiceContabile must write the
    // new code into the shop as well.
    if (!EseguiConnessioneMySQL())
        return;
    if (ValoreCorrente("CODICE").isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: nessun cliente web selezionato");
        return;
    }
    QString codice;
    moduloCliFor_->NuovoCodiceClienteTipo(range, codice);
    codice = codice.toUpper();

    // Private customers may have no company name; "Rossi" and "Mario" then give "Rossi Mario",
    // later raised to upper case.
    QString ragioneSociale = ValoreCorrente("RAGSOC");
    if (ragioneSociale.isEmpty())
        ragioneSociale = ValoreCorrente("COGNOME") + " " + ValoreCorrente("NOME");
    const QVariant nome = TestoCliente(ragioneSociale);
    // Each entry pairs a CLIENTI parameter with its value, since several names differ from the web
    // columns: the agent comes from CODICEAGENTECONTABILE and the notes from CLASSIFICAZIONE1. A
    // column added here must be added to the INSERT too.
    const struct {
        const char* colonna;
        QVariant valore;
    } valori[] = {
        {"CODICE", codice},
        {"RAGSOC", nome},
        {"INDIRIZZO", TestoCliente(ValoreCorrente("INDIRIZZO"))},
        {"CAP", TestoCliente(ValoreCorrente("CAP"))},
        {"CITTA", TestoCliente(ValoreCorrente("CITTA"))},
        {"PROVINCIA", TestoCliente(ValoreCorrente("PROVINCIA"))},
        {"NAZIONE", TestoCliente(ValoreCorrente("NAZIONE"))},
        {"TELEFONO1", TestoCliente(ValoreCorrente("TELEFONO1"))},
        {"EMAIL", TestoCliente(ValoreCorrente("EMAIL"))},
        {"FAX", TestoCliente(ValoreCorrente("FAX"))},
        {"PI", TestoCliente(ValoreCorrente("PI"))},
        {"CF", TestoCliente(ValoreCorrente("CF"))},
        {"AGENTE", TestoCliente(ValoreCorrente("CODICEAGENTECONTABILE"))},
        {"PEC_PERFATTURAELETTRONICA", TestoCliente(ValoreCorrente("PEC"))},
        {"SDI_PERFATTURAELETTRONICA", TestoCliente(ValoreCorrente("SDI"))},
        {"NUMEROCIVICO", TestoCliente(ValoreCorrente("NCIVICO"))},
        {"NOTE", TestoCliente(ValoreCorrente("CLASSIFICAZIONE1"))},
    };
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"INSERT INTO CLIENTI(CODICE,RAGSOC,INDIRIZZO,CAP,CITTA,",
        "PROVINCIA,NAZIONE,TELEFONO1,EMAIL,FAX,PI,CF,AGENTE,PEC_PERFATTURAELETTRONICA,SDI_PERFATTURAELETTRONICA,NUMEROCIVICO,NOTE)",
        "VALUES(", ":CODICE,", ":RAGSOC, :INDIRIZZO, :CAP, :CITTA, :PROVINCIA, :NAZIONE, :TELEFONO1, :EMAIL, :FAX, :PI, :CF,",
        ":AGENTE, :PEC_PERFATTURAELETTRONICA, :SDI_PERFATTURAELETTRONICA, :NUMEROCIVICO, :NOTE)"});
    for (const auto& valore : valori)
        QueryAux1.ParamByName(valore.colonna).SetValue(valore.valore);
    try {
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception&) {
        TOrdineWebForm::SalvaSqlWeb("Errore.sql", QueryAux1);
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore durante la creazione del nuovo cliente. Consultare errore.sql per ulteriori dettagli!");
        // No customer, no account: an account made now would belong to nobody.
        ButtonAggiornaClick();
        return;
    }
    // The link has its own messages; the customer stands whatever they say,
    // so it gets its account.
    AggiornaCodiceContabile(codice);
    // The setting decides where the chart of accounts lives: in the database's PCONTI table or in
    // the desktop table of the same name.
    if (hub_->ValoreTabX("ModoContabScad", false) == "1")
        AssegnaContoFB(codice, nome.toString());
    else
        AssegnaConto(codice, nome.toString());
}

namespace {

// The 11-character ledger account of a customer: mastro and conto of the
// prefix, then the code as a 6-character sub-account.
QString ContoCliente(const QString& mastro, const QString& codice)
{
    // With prefix "15001" and sub-account "000042" the account is "15001000042". Callers take it
    // apart at fixed positions, 2, 3 and 6 characters, so the prefix must fill its five places.
    QString sottoConto = codice;
    ZeriInTestaCodice(sottoConto, 6, 6);
    if (sottoConto.size() < 6)
        CompletaCodiceConUnderscore(sottoConto, 6);
    return mastro.left(5) + sottoConto;
}

QString DescrizioneConto(const QString& nome)
{
    QString riga;
    EstraiRigaTesto(nome, riga, 0, 32);
    return riga;
}

const char ErroreAssegnazioneConto[] = "Errore interno durante l'assegnazione del conto al cliente ";
const char MancaMastro[] = "Attenzione: manca la parametrizzazione del mastro di default nelle impostazioni ditta";

// Gives the customer its ledger account and commits; false after the error
// message when the customer row did not take it.
bool ScriviContoCliente(Query& query, TTabXForm& hub, const QString& codice, const QString& conto)
{
    try {
        query.Close();
        query.SetSQL(QStringList {"UPDATE CLIENTI SET", "CONTO=:CONTO", "WHERE CODICE=:CODICE"});
        query.ParamByName("CONTO").SetString(conto);
        query.ParamByName("CODICE").SetString(codice);
        query.ExecQuery();
        hub.IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, ErroreAssegnazioneConto + codice);
        return false;
    }
}

} // namespace

// Creates the PCONTI row if the account is not there yet and then writes the account into the
// customer. A missing prefix or an overlong account stops it before anything is written.
bool TClientiWebForm::AssegnaContoFB(const QString& codice, const QString& nome)
{
    const QString mastro = hub_->ValoreTabX("Mastro1Cli", false);
    if (mastro.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, MancaMastro);
        return false;
    }
    const QString conto = ContoCliente(mastro, codice);
    // Five characters of prefix leave room for six of code, so a seven-character code would give
    // 12 and is refused.
    if (conto.size() > 11) {
        // A code too long for a sub-account: no account can be made of it.
        Dialogs().ShowMessage(MessageKind::Error, ErroreAssegnazioneConto + codice);
        return false;
    }
    int totale = 0;
    {
        // The count runs in a transaction of its own, closed before the insert starts. The query
        // is declared after the transaction and is therefore destroyed before it.
        Transaction lettura;
        AvviaTransazioneLetture(lettura, hub_->IBDatabase1);
        Query conteggio(&hub_->IBDatabase1, &lettura);
        conteggio.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
        conteggio.ParamByName("CODICE").SetString(conto);
        conteggio.Open();
        totale = conteggio.FieldByName("TOT").AsInteger();
        conteggio.Close();
        lettura.Commit();
    }

    bool riuscito = true;
    if (totale == 0) {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList {"INSERT INTO PCONTI(", "CODICE,", "MASTRO,", "CONTO,", "SOTTOCONTO,", "DESCRIZIONE,",
            "NATURA,", "TIPO,", "DATAULTIMOAGGIORNAMENTO,", "PROGRDARE,", "PROGRAVERE,", "TOTALEAPDARE,", "TOTALEAPAVERE,",
            "SALDOAPERTURADARE,", "SALDOAPERTURAAVERE", ")", "VALUES(", ":CODICE,", ":MASTRO,", ":CONTO,", ":SOTTOCONTO,",
            ":DESCRIZIONE,", "'PA',", "3,", "CURRENT_DATE,", "0,", "0,", "0,", "0,", "0,", "0", ")"});
        QueryAux1.ParamByName("CODICE").SetString(conto);
        // The account is split by position: "15001000042" gives "15", "001" and "000042".
        QueryAux1.ParamByName("MASTRO").SetString(conto.mid(0, 2));
        QueryAux1.ParamByName("CONTO").SetString(conto.mid(2, 3));
        QueryAux1.ParamByName("SOTTOCONTO").SetString(conto.mid(5, 6));
        const QString descrizione = ApiceInAccento(DescrizioneConto(nome).left(30));
        QueryAux1.ParamByName("DESCRIZIONE").SetValue(descrizione.isEmpty() ? QVariant() : QVariant(descrizione));
        try {
            QueryAux1.ExecQuery();
        } catch (const std::exception&) {
            Dialogs().ShowMessage(MessageKind::Error, ErroreAssegnazioneConto + codice);
            riuscito = false;
        }
    }
    // The commit inside this call also makes the new PCONTI row permanent, so no separate commit
    // follows the insert.
    if (!ScriviContoCliente(QueryAux1, *hub_, codice, conto))
        riuscito = false;
    // After a successful commit there is nothing left to undo; after a failure this drops what is
    // still pending, so it does not slip into the next commit.
    hub_->IBTransaction1.RollbackRetaining();
    return riuscito;
}

// Does the work of AssegnaContoFB on the desktop tables: the prefix comes from DITTE and the
// account goes to PCONTI.DB. Only the customer's own row is written in the database.
bool TClientiWebForm::AssegnaConto(const QString& codice, const QString& nome)
{
    const QString lavoro = hub_->GetV("LavoroDir");
    QString mastro;
    try {
        const DesktopTable ditte(PercorsoInCartella(lavoro, "INITAB/DITTE/DITTE.DB"), false);
        // Find gives a negative position when no row matches; a missing firm is then treated like
        // a missing prefix and ends in the same warning.
        const int ditta = ditte.Find("CodiceDitta", "1");
        mastro = ditta < 0 ? QString() : ditte.Value(ditta, "MastroClienti1").toString().trimmed();
    } catch (const std::exception&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore durante la connessione all'archivio delle impostazioni ditta");
        return false;
    }
    if (mastro.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, MancaMastro);
        return false;
    }
    const QString conto = ContoCliente(mastro, codice);
    {
        DesktopTable conti(PercorsoInCartella(lavoro, "PCONTI/PCONTI.DB"), true);
        // An account already present is left as it is, with its description and totals, and is
        // only linked to the customer. The block closes the table before the database is written.
        if (conti.Find("Codice", conto) < 0) {
            conti.Append({{"Codice", conto}, {"Mastro", conto.mid(0, 2)}, {"Conto", conto.mid(2, 3)}, {"Tipo", 3},
                {"Descrizione", DescrizioneConto(nome)}, {"SottoConto", conto.mid(5, 6)}, {"Natura", "PA"},
                {"DataUltimoAggiornamento", QDate::currentDate()}, {"ProgrDare", 0.0}, {"ProgrAvere", 0.0},
                {"TotaleAPDare", 0.0}, {"TotaleAPAvere", 0.0}, {"SaldoAperturaDare", 0.0}, {"SaldoAperturaAvere", 0.0}});
        }
    }
    return ScriviContoCliente(QueryAux1, *hub_, codice, conto);
}
