/*
 * Gives out new customer and supplier codes, links a record to its bank, reads settings and takes
 * tagged values from the clipboard. A new code comes from the highest stored one plus one, checked
 * against the table where text order and number order can differ. Code reads, the bank lookup and
 * the bank update run on three separate transactions, so restarting the update's transaction
 * leaves the other two alone. The "Nuovo" dialog is handed this module and returns the chosen code
 * through it.
 */
#include "dataservices/DataModuleCliForF.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <stdexcept>

#include "dataservices/NuovoCliForForm.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"
#include "session/RUDIVEvediro.h"

TDataModuleCliForF::TDataModuleCliForF(std::shared_ptr<TTabXForm> hub)
    : hub_(std::move(hub))
{
    AvviaTransazioneNoWait(Transazione2, hub_->IBDatabase1);
    QueryAux1.SetDatabase(&hub_->IBDatabase1);
    QueryAux1.SetTransaction(&hub_->IBTransaction1);
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&Transazione2);
    AvviaTransazioneLetture(letturaCodici_, hub_->IBDatabase1);
    queryCodici_.SetDatabase(&hub_->IBDatabase1);
    queryCodici_.SetTransaction(&letturaCodici_);
}

// ---------------------------------------------------------------- new codes

void TDataModuleCliForF::NuovoCodiceClienteTipo(int range, QString& codice)
{
    // The table name goes into the SQL and the suffix into the setting names, as in
    // "InizioRangeClienti1", so the two must belong together.
    codice = NuovoCodice("CLIENTI", "Clienti", range);
}

void TDataModuleCliForF::NuovoCodiceFornitoreTipo(int range, QString& codice)
{
    codice = NuovoCodice("FORNITO", "Fornitori", range);
}

// The highest committed code of the range plus one. Codes are compared as
// text, so a longer code can be the highest; the result is never cut to the
// width (a cut code would be one already in use) and codes already taken are
// stepped over, because text order can put a shorter code above them.
QString TDataModuleCliForF::NuovoCodice(const QString& tabella, const QString& suffisso, int range)
{
    if (range < 0 || range > 3)
        return {};
    QString valore;
    ValoreTabX("CaratteriRiempimento" + suffisso, false, valore);
    // A missing or non-numeric width counts as 4.
    const int larghezza = StrToIntDef(valore, 4);
    ValoreTabX("ModoRapidoCarRiempiCliFor", false, valore);
    // When set, only codes of exactly the configured width take part in the search for the
    // maximum, so a longer code cannot push the numbering up.
    const bool soloLarghezza = StrToIntDef(valore, 0) > 0;

    // Without a range the bounds follow the width: for 4 they are "0001" and "9999".
    QString basso = RiempiASinistra("1", larghezza, '0');
    QString alto = RiempiASinistra("9", larghezza, '9');
    qint64 fine = -1; // last number of a configured range
    if (range > 0) {
        QString inizio;
        ValoreTabX(QString("InizioRange%1%2").arg(suffisso).arg(range), false, inizio);
        ValoreTabX(QString("FineRange%1%2").arg(suffisso).arg(range), false, valore);
        bool ok = false;
        inizio.trimmed().toLongLong(&ok);
        // An empty start fails the conversion as well, so a range that was not configured stops
        // here.
        if (!ok)
            throw EAvviso(QString("\"%1\" non è un numero valido per l'inizio del Range %2").arg(inizio).arg(range));
        // Bounds are padded like the codes because the comparison is on text: at width 4 a start
        // of 500 becomes "0500".
        basso = RiempiASinistra(inizio.trimmed(), larghezza, '0');
        alto = RiempiASinistra(valore.trimmed(), larghezza, '0');
        fine = alto.toLongLong(&ok);
        if (!ok)
            throw EAvviso(QString("\"%1\" non è un numero valido per la fine del Range %2").arg(valore).arg(range));
    }

    // Codes only grow, so the highest one is at or above the last code given,
    // unless that code's record was never kept: then the whole range is read.
    const QString chiave = tabella + QString::number(range);
    const QString ultimo = ultimoCodice_.value(chiave);
    QString massimo;
    // The shortcut applies only when the last code lies above the lower bound as text; otherwise
    // it would not narrow the read.
    if (!ultimo.isEmpty() && ultimo > basso)
        massimo = CodiceMassimo(tabella, ultimo, alto, soloLarghezza, larghezza);
    if (massimo.isEmpty())
        massimo = CodiceMassimo(tabella, basso, alto, soloLarghezza, larghezza);
    // With no code stored in the range, its first number is the candidate.
    qint64 numero = basso.toLongLong();
    if (!massimo.isEmpty()) {
        bool ok = false;
        const qint64 ultimoNumero = massimo.trimmed().toLongLong(&ok);
        // A maximum that is not a number, such as "12A4", restarts the count at 0; "0000" is not
        // above it as text, so the candidates are then looked up one by one.
        numero = (ok ? ultimoNumero : -1) + 1;
    }

    QString codice = RiempiASinistra(QString::number(numero), larghezza, '0');
    // A code the maximum's own condition takes in, above that maximum, is
    // free: only one outside it (longer, or past the range's last text) can
    // be a code text order put elsewhere, and is looked up.
    const bool sopraIlMassimo = codice > massimo && codice >= basso && codice <= alto
        && (!soloLarghezza || codice.size() == larghezza);
    // At width 4 and without a range, a maximum of "9999" gives "10000", which sorts below it, so
    // it is looked up and the count goes on to 10001 if it is taken. With a range, the loop ends
    // once the number passes the range's end.
    while (!sopraIlMassimo && CodiceInUso(tabella, codice) && (fine < 0 || numero <= fine))
        codice = RiempiASinistra(QString::number(++numero), larghezza, '0');
    // In a range from 1000 to 1999 whose highest code is "1999", the candidate 2000 ends here.
    if (fine >= 0 && numero > fine)
        throw EAvviso(QString("Il Range %1 è esaurito: nessun codice libero fino a %2").arg(range).arg(alto));
    // Reached only when a code is returned, so an exhausted range leaves the remembered code as it
    // was.
    ultimoCodice_.insert(chiave, codice);
    return codice;
}

QString TDataModuleCliForF::CodiceMassimo(const QString& tabella, const QString& basso, const QString& alto,
    bool soloLarghezza, int larghezza)
{
    queryCodici_.Close();
    // The underscore is a wildcard in LIKE, so it is escaped to leave out just the codes that
    // contain one; unescaped, the pattern would leave out every code that is not empty.
    queryCodici_.SetSQL(QStringList {
        "SELECT MAX(CODICE) FROM " + tabella,
        "WHERE (CODICE >= :BASSO)",
        "AND (CODICE <= :ALTO)",
        "AND (CODICE NOT LIKE '%\\_%' ESCAPE '\\')" });
    // The parameter exists only when this line is added, so its value below is set under the same
    // condition.
    if (soloLarghezza)
        queryCodici_.SQL() << "AND (CHAR_LENGTH(CODICE) = :LARGHEZZA)";
    queryCodici_.ParamByName("BASSO").SetString(basso);
    queryCodici_.ParamByName("ALTO").SetString(alto);
    if (soloLarghezza)
        queryCodici_.ParamByName("LARGHEZZA").SetInteger(larghezza);
    queryCodici_.Open();
    // MAX over no rows still returns one row, holding NULL; it becomes the empty string that
    // NuovoCodice tests for.
    const QString massimo = queryCodici_.Eof() || queryCodici_.Fields(0).IsNull() ? QString() : queryCodici_.Fields(0).AsString();
    queryCodici_.Close();
    return massimo;
}

bool TDataModuleCliForF::CodiceClienteGiaInUso(const QString& codice)
{
    return CodiceInUso("CLIENTI", codice);
}

bool TDataModuleCliForF::CodiceFornitoreGiaInUso(const QString& codice)
{
    return CodiceInUso("FORNITO", codice);
}

bool TDataModuleCliForF::CodiceInUso(const QString& tabella, const QString& codice)
{
    queryCodici_.Close();
    queryCodici_.SetSQL("SELECT * FROM " + tabella + " WHERE CODICE = :CODICE");
    queryCodici_.ParamByName("CODICE").SetString(codice);
    queryCodici_.Open();
    const bool inUso = !queryCodici_.Eof();
    queryCodici_.Close();
    return inUso;
}

// ---------------------------------------------------------------- TABX

void TDataModuleCliForF::LeggiImpostazioniUnaVolta()
{
    // A second call keeps the settings already read instead of starting afresh.
    if (!impostazioni_)
        impostazioni_.emplace();
}

void TDataModuleCliForF::ValoreTabX(const QString& nome, bool perUtente, QString& valore)
{
    valore = impostazioni_ ? impostazioni_->Valore(*hub_, nome, perUtente) : hub_->ValoreTabX(nome, perUtente);
}

bool TDataModuleCliForF::SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente)
{
    // The remembered value is dropped on a write, or later reads through ValoreTabX could still
    // return the old one.
    if (impostazioni_)
        impostazioni_->Dimentica(nome, perUtente);
    return hub_->SettaValoreTabX(nome, valore, perUtente);
}

// ---------------------------------------------------------------- bank link

void TDataModuleCliForF::AgganciaBancaDaAbiECab(const QString& codice, const QString& abi, const QString& cab,
    const QString& tabella)
{
    // The table name becomes part of the UPDATE text and cannot be a bound parameter, so just
    // these two names are accepted.
    if (tabella != "CLIENTI" && tabella != "FORNITO")
        throw std::invalid_argument("AgganciaBancaDaAbiECab: table " + tabella.toStdString());
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {
        "SELECT CODICE,DESCRIZIONE FROM BANCHE",
        "WHERE (CODICEBANCAABI = :ABI) AND (CODICESPORTELLOCAB = :CAB)" });
    QueryAux1.ParamByName("ABI").SetString(abi);
    QueryAux1.ParamByName("CAB").SetString(cab);
    QueryAux1.Open();
    // With no bank for this pair of codes, the record keeps the bank it had and the caller is not
    // told. If several match, the first row is used.
    if (QueryAux1.Eof()) {
        QueryAux1.Close();
        return;
    }
    const QString banca = QueryAux1.FieldByName("CODICE").AsString();
    const QString descrizione = QueryAux1.FieldByName("DESCRIZIONE").AsString();
    QueryAux1.Close();

    // A fresh snapshot: a record committed since the last restart (the one
    // the caller has just saved) must be found by the update.
    Transazione2.Restart();
    QueryAux2.Close();
    QueryAux2.SetSQL(QStringList {
        "UPDATE " + tabella + " SET",
        "CODICEBANCA = :CODICEBANCA,",
        "DESCRIZIONEBANCA = :DESCRIZIONEBANCA",
        " WHERE CODICE = :CODICE" });
    auto& codiceBanca = QueryAux2.ParamByName("CODICEBANCA");
    // An empty value is stored as NULL rather than as an empty string.
    banca.isEmpty() ? codiceBanca.SetNull() : codiceBanca.SetString(banca);
    auto& descrizioneBanca = QueryAux2.ParamByName("DESCRIZIONEBANCA");
    descrizione.isEmpty() ? descrizioneBanca.SetNull() : descrizioneBanca.SetString(ApiceInAccento(descrizione));
    QueryAux2.ParamByName("CODICE").SetString(codice);
    try {
        QueryAux2.ExecQuery();
        // Commits the update while keeping Transazione2 active for further use.
        Transazione2.CommitRetaining();
    } catch (const std::exception&) {
        // Support reads the statement with the values it was given.
        QFile file("DMCliForF.sql");
        // The file is created in the current directory and overwritten at each failure, so it
        // holds the latest one only.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            QTextStream out(&file);
            out << QueryAux2.Text() << '\n';
            for (const char* name : { "CODICEBANCA", "DESCRIZIONEBANCA", "CODICE" }) {
                const auto& param = QueryAux2.ParamByName(name);
                out << "-- :" << name << " = " << (param.IsNull() ? QString("NULL") : "'" + param.Value().toString() + "'") << '\n';
            }
        }
        Transazione2.Restart();
        // The error ends in this message and is not thrown on, so the caller continues as after a
        // successful link.
        Dialogs().ShowMessage(MessageKind::Error,
            QString("Errore nell'associazione della banca per il %1 %2, verifica il file DMCliForF.sql")
                .arg(tabella == "CLIENTI" ? "cliente" : "fornitore", codice));
    }
}

// ---------------------------------------------------------------- clipboard

QString ValoreTag(const QString& text, const QString& tag)
{
    const QString apertura = "<" + tag + ">";
    const int inizio = text.indexOf(apertura);
    const int fine = text.indexOf("</" + tag + ">");
    // Both searches start at the beginning of the text, so a closing tag found before the end of
    // the opening one gives an empty result.
    if (inizio < 0 || fine < 0 || fine < inizio + apertura.size())
        return {};
    // For "<A>xy</A>" and tag "A" the opening is 3 long and the closing starts at 5, so 2
    // characters are taken from position 3: "xy".
    return text.mid(inizio + apertura.size(), fine - inizio - apertura.size());
}

void TDataModuleCliForF::CopiaValoreDaClipboard(const QString& tag, QString& valore)
{
    // The old value is overwritten even when the clipboard lacks the tag; it is then empty.
    valore = ValoreTag(QGuiApplication::clipboard()->text(), tag);
}

// ---------------------------------------------------------------- dialog

void TDataModuleCliForF::ChiediNuovoCodice(QChar tipo, bool offriDaPI, bool& daPI, QString& codice)
{
    // Cleared before the dialog opens, so a cancelled dialog cannot leave the caller's earlier
    // code in place.
    codice.clear();
    TNuovoCliForForm form(nullptr, *this, tipo);
    if (offriDaPI)
        form.MostraNuovoDaPI();
    if (Dialogs().ExecModal(form) == QDialog::Accepted) {
        codice = form.CodiceScelto;
        // Written only on acceptance, so after a cancel daPI keeps the value the caller gave it.
        daPI = form.NuovoDaPISelezionato();
    }
}

void TDataModuleCliForF::ChiediNuovoCodiceCliente(QString& codice)
{
    // Receives an answer this variant does not pass on, as the choice is not offered here.
    bool daPI = false;
    ChiediNuovoCodice('C', false, daPI, codice);
}

void TDataModuleCliForF::ChiediNuovoCodiceClienteDaPI(bool offriDaPI, bool& daPI, QString& codice)
{
    ChiediNuovoCodice('C', offriDaPI, daPI, codice);
}

void TDataModuleCliForF::ChiediNuovoCodiceFornitore(QString& codice)
{
    bool daPI = false;
    ChiediNuovoCodice('F', false, daPI, codice);
}

void TDataModuleCliForF::ChiediNuovoCodiceFornitoreDaPI(bool offriDaPI, bool& daPI, QString& codice)
{
    ChiediNuovoCodice('F', offriDaPI, daPI, codice);
}
