// Small look-ups of the document forms and the web import: customised
// procedures, letter-of-intent wording, installed printers, warehouses of
// lines, agents, discounts and charges.

#include "documents/core/DataModuleDocF.h"

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/sys/RawPrint.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// One value of the first row, or the fallback when there is no row or the
// key is no integer.
double ricercheImporto(Database& database, Transaction& transazione, const QStringList& sql, const QString& codice)
{
    qint64 chiave = 0;
    // A key that is no integer, an empty one included, gives 0 without asking the database.
    if (!ChiaveIntera(codice, chiave))
        return 0;
    Query query(&database, &transazione);
    query.SetSQL(sql);
    // Each statement passed in must therefore name its key :CODICE. The value is taken by
    // position, from the first column, so its name is free.
    query.ParamByName("CODICE").SetInt64(chiave);
    query.Open();
    return query.Eof() ? 0 : query.Fields(0).AsFloat();
}

} // namespace

// Tells whether a customised external procedure is enabled for a context, and which library,
// function and label it has. When it is not, the three output texts keep what the caller had in
// them.
bool TDataModuleDocF::ProceduraEsternaPersonalizzata(const QString& contesto, const QString& qualificatore,
    QString& libreria, QString& funzione, QString& etichetta)
{
    // Context and qualifier joined end the name of each setting: "DDT" and "1" read
    // ChiamateEsterneAbilitaDDT1, ChiamateEsterneDLL1 with DDT before the 1, and so on.
    const QString suffisso = contesto + qualificatore;
    if (ValoreTabX("ChiamateEsterneAbilita" + suffisso, false) != "1")
        return false;
    libreria = ValoreTabX("ChiamateEsterneDLL" + suffisso, false);
    funzione = ValoreTabX("ChiamateEsterneFunzione" + suffisso, false);
    etichetta = ValoreTabX("ChiamateEsterneEtichetta" + suffisso, false);
    return true;
}

// Fills the configured wording with the customer's letter-of-intent data and the agency protocol
// passed in. An unknown customer gives an empty text.
QString TDataModuleDocF::ComponiDicituraLettEs(const QString& cliente, const QString& protocolloAgenzia,
    const QString& dataProtocolloAgenzia)
{
    // QueryAux2 is a member that LeggiMagazzinoLinea uses too, so whatever it still has open is
    // closed before the new statement.
    QueryAux2.Close();
    QueryAux2.SetSQL(QStringList{"SELECT NUMPROTLETTESIVA,DATALETTESIVA,NUMPROTINTLETTESIVA,DATAREGLETTESIVA", "FROM CLIENTI",
        "WHERE CODICE=:CODICE"});
    QueryAux2.ParamByName("CODICE").SetString(cliente);
    QueryAux2.Open();
    if (QueryAux2.Eof())
        return {};
    QString testo = hub_->ValoreMTabX("TestoEsenzione", false);
    // Each replacement acts on every occurrence and on the text as the previous ones left it, so a
    // value already inserted is searched for the markers that follow. The markers are
    // case-sensitive.
    testo.replace("VSDATA", QueryAux2.FieldByName("DATALETTESIVA").AsString());
    testo.replace("NSDATA", QueryAux2.FieldByName("DATAREGLETTESIVA").AsString());
    testo.replace("VSNR", QueryAux2.FieldByName("NUMPROTLETTESIVA").AsString());
    testo.replace("NSNR", QueryAux2.FieldByName("NUMPROTINTLETTESIVA").AsString());
    testo.replace("NRPROTAGEN", protocolloAgenzia);
    testo.replace("DATAPROTAGEN", dataProtocolloAgenzia);
    return testo;
}

// Finds the warehouse of a line, shared by the two methods below. A line name that is given is
// used as it is, and table and ID are ignored; otherwise the line is read from the document's
// header. False means that no line could be determined, and leaves both outputs untouched.
bool TDataModuleDocF::LeggiMagazzinoLinea(const QString& linea, const QString& tabella, const QString& id,
    QString& magazzino, bool& collegato)
{
    QString nome = linea;
    if (nome.isEmpty()) {
        // The table name is the caller's: only document header tables may stand here.
        static const QStringList tabelleDocumenti{"DDT", "DDTCAR", "FATTURE", "FATTURECAR", "ORDF", "ORDC", "CORRISP"};
        // A table outside the list raises a warning exception instead of returning false, because
        // its name is about to be joined to the SQL text.
        if (!tabelleDocumenti.contains(tabella))
            throw EAvviso("Tabella documenti non ammessa: " + tabella);
        qint64 chiave = 0;
        if (!ChiaveIntera(id, chiave))
            return false;
        QueryAux2.Close();
        QueryAux2.SetSQL("SELECT LINEA FROM " + tabella + " WHERE ID=:ID");
        QueryAux2.ParamByName("ID").SetInt64(chiave);
        QueryAux2.Open();
        if (!QueryAux2.Eof())
            nome = QueryAux2.FieldByName("LINEA").AsString();
        QueryAux2.Close();
    }
    // Reached with an empty name when the document does not exist or has no line.
    if (nome.isEmpty())
        return false;
    QueryAux2.Close();
    QueryAux2.SetSQL("SELECT MAGAZZINOCOLLEGATO FROM LINEE WHERE NOME=:NOME");
    QueryAux2.ParamByName("NOME").SetString(nome);
    QueryAux2.Open();
    // An unknown line and a line without a linked warehouse are treated alike: collegato becomes
    // false and the current warehouse is given.
    magazzino = QueryAux2.Eof() ? QString() : QueryAux2.FieldByName("MAGAZZINOCOLLEGATO").AsString();
    collegato = !magazzino.isEmpty();
    if (!collegato)
        magazzino = mag_->MagazzinoCorrente;
    return true;
}

// Gives the warehouse alone: the caller cannot tell a linked one from the current one, which
// MagazzinoLineaLabel spells out.
QString TDataModuleDocF::MagazzinoLinea(const QString& linea, const QString& tabella, const QString& id)
{
    QString magazzino;
    bool collegato = false;
    return LeggiMagazzinoLinea(linea, tabella, id, magazzino, collegato) ? magazzino : QString();
}

QString TDataModuleDocF::MagazzinoLineaLabel(const QString& linea, const QString& tabella, const QString& id)
{
    QString magazzino;
    bool collegato = false;
    if (!LeggiMagazzinoLinea(linea, tabella, id, magazzino, collegato))
        return {};
    return "MAGAZZINO: " + magazzino + " " + (collegato ? "(COLLEGATO ALLA LINEA)" : "(MAGAZZINO CORRENTE)");
}

// Looks for a printer by its whole device text, ignoring case: name "Ufficio", driver
// "winspool.drv" and port "LPT1:" match "Ufficio,winspool,LPT1:". The same printer on another port
// does not match.
bool TDataModuleDocF::VerificaEsistenzaStampante(const QString& dispositivo)
{
    for (const InstalledPrinter& stampante : InstalledPrinters()) {
        // The driver as far as its first ".", as the device texts have it.
        const QString driver = stampante.driver.section('.', 0, 0);
        if (dispositivo.compare(stampante.name + "," + driver + "," + stampante.port, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TDataModuleDocF::AperturaMagazzino(const QString& magazzino)
{
    qint64 chiave = 0;
    if (!ChiaveIntera(magazzino, chiave))
        return "0";
    // As it stands now: an opening added since the session's snapshot began
    // is the one whose progressives count.
    PrivateTransaction attuale(&hub_->IBDatabase1, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    // The transaction is handed over so that the search reads through it and not through the
    // session's own. It lives until the result is returned.
    return Mag().UltimaApertura(chiave, *attuale);
}

// Finds the agent in three steps: the customer's zone, the code of the article's class, then the
// agent set for that pair. A step that finds nothing ends the search with an empty text.
QString TDataModuleDocF::RicavaAgenteZona(const QString& articolo, const QString& estensione, const QString& cliente)
{
    // Most customers have no zone (every one a web import creates): then the
    // article's class cannot matter and is not read.
    const QString codiceZona = ZonaCliente(cliente);
    if (codiceZona.isEmpty())
        return {};
    // The setting chooses which classification counts, the first when it is empty: "2" uses table
    // CLASSIFICAZIONE2 and the ANAMAG column of the same name.
    QString n = ValoreTabX("ClassificazionePerZonaAgente", false);
    if (n.isEmpty())
        n = "1";
    // The setting completes a table and a column name: a plain identifier only.
    const QString classificazione = IdentificatoreValido("CLASSIFICAZIONE" + n);
    QueryAux1.Close();
    // The article holds the class by description, while CLASSZONAAGE is searched by code, hence
    // the join. A description missing from the class table gives a NULL code, and so no agent.
    QueryAux1.SetSQL(QStringList{"SELECT B.CODICE", "FROM ANAMAG A LEFT JOIN " + classificazione + " B ON",
        "(A." + classificazione + "=B.DESCRIZIONE)", "WHERE (A.CODICE=:CODICE)",
        estensione.isEmpty() ? "AND(A.ESTENSIONE IS NULL)" : "AND(A.ESTENSIONE=:ESTENSIONE)"});
    QueryAux1.ParamByName("CODICE").SetString(articolo);
    if (!estensione.isEmpty())
        QueryAux1.ParamByName("ESTENSIONE").SetString(estensione);
    QueryAux1.Open();
    const QString codiceClassificazione = QueryAux1.Eof() ? QString() : QueryAux1.Fields(0).AsString();
    if (codiceClassificazione.isEmpty())
        return {};
    QueryAux1.SetSQL(QStringList{"SELECT AGENTE", "FROM CLASSZONAAGE", "WHERE (CLASSIFICAZIONE=:CLASSIFICAZIONE)",
        "AND (ZONA=:ZONA)"});
    QueryAux1.ParamByName("CLASSIFICAZIONE").SetString(codiceClassificazione);
    QueryAux1.ParamByName("ZONA").SetString(codiceZona);
    QueryAux1.Open();
    return QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("AGENTE").AsString();
}

// Bank charges of a payment: instalments times the charge for each, so 3 at 2.50 make 7.50. A NULL
// in either column counts as 0.
double TDataModuleDocF::CalcolaSpeseBancarie(const QString& pagamento)
{
    return ricercheImporto(hub_->IBDatabase1, hub_->IBTransaction1,
        {"SELECT COALESCE(NUMERORATE,0)*COALESCE(SPESEBANCARIE,0) AS TOT_SPESE", "FROM PAGAMENT", "WHERE CODICE=:CODICE"},
        pagamento);
}

double TDataModuleDocF::DecodificaScontoPagamento(const QString& pagamento)
{
    return ricercheImporto(hub_->IBDatabase1, hub_->IBTransaction1,
        {"SELECT PERCSCONTOSULPAGAMENTO FROM PAGAMENT", "WHERE CODICE=:CODICE"}, pagamento);
}

// Gives the customer's discount as the setting ScontiDaClienteFattura allows. With 0, also the
// value for an unreadable setting, escludi suppresses it; with 1 it is always 0; with other values
// it applies even when escludi is true.
double TDataModuleDocF::DecodificaScontoCliente(const QString& cliente, bool escludi)
{
    if (cliente.isEmpty())
        return 0;
    const int criterio = StrToIntDef(hub_->ValoreTabX("ScontiDaClienteFattura", false), 0);
    if ((criterio == 0 && escludi) || criterio == 1)
        return 0;
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL(QStringList{"SELECT PERCSCONTO FROM CLIENTI", "WHERE CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(cliente);
    query.Open();
    return query.Eof() ? 0 : query.FieldByName("PERCSCONTO").AsFloat();
}

// Combines the two discounts in sequence, not by sum: the customer's applies to what the payment's
// leaves. With 10 and 5 the result is 10 + 5 * 90 / 100 = 14.5.
double TDataModuleDocF::CalcolaScontoPagamentoCliente(const QString& pagamento, const QString& cliente, bool escludi)
{
    const double p = DecodificaScontoPagamento(pagamento);
    const double c = DecodificaScontoCliente(cliente, escludi);
    // A payment discount up to 0.01 counts as none, and the customer's is returned unchanged.
    return p <= 0.01 ? c : p + c * (100 - p) / 100;
}

// An agent that is unknown, or whose code is no integer, gives 0, which the caller cannot tell
// from a commission of 0.
double TDataModuleDocF::PercProvvigioneBaseAgente(const QString& agente)
{
    return ricercheImporto(hub_->IBDatabase1, hub_->IBTransaction1, {"SELECT PROVVIGIONE FROM AGENTI", "WHERE CODICE=:CODICE"},
        agente);
}
