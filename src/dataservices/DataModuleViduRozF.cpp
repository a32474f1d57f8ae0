/*
 * Connects the company archive, holds row locks in it and reads single master records for the rest
 * of the class. All of it goes through the shared hub: the constructor fills in missing session
 * values first, because the archive name is one of them, then starts a transaction for each kind
 * of lock. The lock methods hand a statement to CheckLock, which restarts the matching transaction
 * and runs it, so a lock lasts until the next call on that transaction or the destructor. Records
 * and IDs are read on short transactions of their own, which leaves the locks untouched.
 */
#include "dataservices/DataModuleViduRozF.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"

namespace {

// A connection name that reaches a server ("host:path", "host/port:path")
// names no local file: the connection itself finds out whether it exists.
bool ViduRozArchivioPresente(const QString& archivio)
{
    // At least two characters must stand before the colon, so a drive letter does not pass for a
    // server: "srv/3050:/dati/a.fdb" matches, while "C:\dati\a.fdb" does not and has to exist as a
    // file.
    static const QRegularExpression server(QStringLiteral("^[^/\\\\:]{2,}(/[0-9]+)?:"));
    return QFileInfo(archivio).isFile() || server.match(archivio).hasMatch();
}

// The lock statement of one row of a table keyed by an integer column.
QStringList ViduRozBloccoRiga(const QString& tabella, const QString& colonna)
{
    // Setting the column to itself changes no value, yet it makes the row belong to the
    // transaction until that ends, so an update from elsewhere conflicts. For SCADCLI it reads
    // "UPDATE SCADCLI SET CODICEINTERNO=CODICEINTERNO WHERE CODICEINTERNO=:CHIAVE". The parameter
    // must keep the name CHIAVE, because CheckLock binds it by that name.
    return {"UPDATE " + tabella + " SET", colonna + "=" + colonna, "WHERE", "  " + colonna + "=:CHIAVE"};
}

// Every live instalment of the table that the editing session copied.
QStringList ViduRozBloccoSessione(const QString& tabella)
{
    // Here CHIAVE is the session code, not a row's own key. One statement covers the whole
    // session, so if a single row is held elsewhere the update fails as a whole and none of the
    // rows is locked.
    return {"UPDATE " + tabella + " A SET", "A.CODICEINTERNO=A.CODICEINTERNO", "WHERE", "  EXISTS(", "    SELECT",
        "       *", "    FROM", "      EDITASCA B", "    WHERE", "      B.CODICESESSIONE=:CHIAVE", "      AND",
        "      B.CODICEINTERNO=A.CODICEINTERNO", "  )"};
}

} // namespace

TDataModuleViduRozF::TDataModuleViduRozF(std::shared_ptr<TTabXForm> hub)
    : hub_(std::move(hub))
{
    const QString user = QString::number(hub_->GetNumUser());
    const QPair<QString, QString> parametri[] = {
        {"Archivio", "Archivio"}, {"BinDir", "Directory bin"}, {"TabTempDir", "Directory tabelle temporanee"}};
    for (const auto& [nome, parametro] : parametri) {
        const auto& righe = hub_->MemTabX();
        // Only the name is compared: a row already in the session is kept whatever its value, and
        // the user's parameter is loaded just for names that are absent.
        if (std::none_of(righe.begin(), righe.end(), [&](const MemTabXRow& riga) { return riga.Nome == nome; }))
            hub_->Inserisci("SFT", nome, {}, hub_->CaricaParametro(parametro), {}, {}, {}, {}, user);
    }

    // The hub is shared, so its database may already be connected; the archive is looked for only
    // when it is not.
    if (!hub_->IBDatabase1.Connected()) {
        if (ViduRozArchivioPresente(hub_->GetV("Archivio")))
            hub_->ConnettiDatabase1("Archivio");
        else
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere");
    }
    // Covers a missing archive as well as a connection that did not come about. Leaving here keeps
    // codiceProgetto_ and all of situazioni_ at 0, which is how callers can tell that the module
    // is unusable.
    if (!hub_->IBDatabase1.Connected())
        return;

    // The locks sit in separate transactions because a lock is released by ending its transaction:
    // with a single one, freeing a customer instalment would also free the supplier row or the
    // phrase being edited.
    for (Transaction* transazione : {&TransactionLockScadCli, &TransactionLockScadFor, &TransactionLockScadCliO,
             &TransactionLockScadForO, &TransactionLockIntScaC, &TransactionLockIntScaF, &TransactionLockEditaScaCli,
             &TransactionLockEditaScaFor, &TransactionLockFrasiSegnalazScad}) {
        if (transazione->Active())
            transazione->Rollback();
        transazione->SetDefaultDatabase(&hub_->IBDatabase1);
        // With nowait a row held by someone else raises an error at once, which CheckLock turns
        // into false; without it the update would wait for the other user to finish.
        transazione->SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        transazione->StartTransaction();
    }
    codiceProgetto_ = 520;
    // Entry k - 1 holds k, so Situazione(48) reads index 47 and returns 48.
    for (int k = 1; k <= 48; ++k)
        situazioni_[k - 1] = k;
}

// The rollbacks belong in the destructor's body: hub_ is declared after the transactions, so it is
// destroyed before them, and the database they work on lives in the hub.
TDataModuleViduRozF::~TDataModuleViduRozF()
{
    // Rolled back, not committed: a lock is an update of a row to itself,
    // and nothing of it should reach the database.
    for (Transaction* transazione : {&TransactionLockScadCli, &TransactionLockScadFor, &TransactionLockScadCliO,
             &TransactionLockScadForO, &TransactionLockIntScaC, &TransactionLockIntScaF, &TransactionLockEditaScaCli,
             &TransactionLockEditaScaFor, &TransactionLockFrasiSegnalazScad}) {
        // Each transaction has its own try, so that one failure does not keep the others from
        // being released. An exception leaving a destructor would also end the program.
        try {
            if (transazione->Active())
                transazione->Rollback();
        } catch (const std::exception& error) {
            qWarning("Releasing a due-date lock failed: %s", error.what());
        }
    }
}

// ---------------------------------------------------------------- row locks

bool TDataModuleViduRozF::CheckLock(Transaction& transazione, const QStringList& statement, const QString& key, bool lock)
{
    // Restarting comes before any test, so the earlier row is given up even when the new key turns
    // out to be invalid. After locking "12" and then "15" on one transaction, only 15 is held. The
    // fresh start also gives the update a current view of the row; with an old snapshot, a change
    // committed since then would count as a conflict.
    transazione.Restart();
    if (!lock)
        return true;
    // Every key of these tables is a whole number: it is bound as one, and
    // anything else locks nothing.
    bool numero = false;
    // " 42 " becomes 42; an empty key, "12a" or a number beyond 64 bits leaves numero false.
    const qint64 valore = key.trimmed().toLongLong(&numero);
    if (!numero)
        return false;
    try {
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL(statement);
        query.ParamByName("CHIAVE").SetInt64(valore);
        query.ExecQuery();
        return true;
    } catch (const std::exception& error) {
        // Any database error ends here, not just a row held by another user; the caller sees the
        // same false, and only the log tells the cases apart.
        qWarning("Due-date lock failed: %s", error.what());
        return false;
    }
}

bool TDataModuleViduRozF::CheckLockScadCli(const QString& key, bool lock)
{
    return CheckLock(TransactionLockScadCli, ViduRozBloccoRiga("SCADCLI", "CODICEINTERNO"), key, lock);
}

bool TDataModuleViduRozF::CheckLockScadFor(const QString& key, bool lock)
{
    return CheckLock(TransactionLockScadFor, ViduRozBloccoRiga("SCADFOR", "CODICEINTERNO"), key, lock);
}

bool TDataModuleViduRozF::CheckLockScadCliO(const QString& key, bool lock)
{
    return CheckLock(TransactionLockScadCliO, ViduRozBloccoRiga("SCADCLIO", "CODICEINTERNO"), key, lock);
}

bool TDataModuleViduRozF::CheckLockScadForO(const QString& key, bool lock)
{
    return CheckLock(TransactionLockScadForO, ViduRozBloccoRiga("SCADFORO", "CODICEINTERNO"), key, lock);
}

bool TDataModuleViduRozF::CheckLockIntScaC(const QString& key, bool lock)
{
    return CheckLock(TransactionLockIntScaC, ViduRozBloccoRiga("INTSCAC", "ID"), key, lock);
}

bool TDataModuleViduRozF::CheckLockIntScaF(const QString& key, bool lock)
{
    return CheckLock(TransactionLockIntScaF, ViduRozBloccoRiga("INTSCAF", "ID"), key, lock);
}

// Locking history row 3 here releases profile row 7 taken earlier through CheckLockIntScaC,
// because CheckLock restarts the transaction they share.
bool TDataModuleViduRozF::CheckLockStoScaC(const QString& key, bool lock)
{
    return CheckLock(TransactionLockIntScaC, ViduRozBloccoRiga("STOSCACLIT", "ID"), key, lock);
}

bool TDataModuleViduRozF::CheckLockStoScaF(const QString& key, bool lock)
{
    return CheckLock(TransactionLockIntScaF, ViduRozBloccoRiga("STOSCAFORT", "ID"), key, lock);
}

bool TDataModuleViduRozF::CheckLockFrasiSegnalazScad(const QString& key, bool lock)
{
    return CheckLock(TransactionLockFrasiSegnalazScad, ViduRozBloccoRiga("FRASISEGNALAZSCAD", "ID"), key, lock);
}

// The key is a session code. This transaction is not the one of CheckLockScadCli, and the two
// conflict like those of two users: a row still held there makes this call return false.
bool TDataModuleViduRozF::CheckLockEditaScaCli(const QString& key, bool lock)
{
    return CheckLock(TransactionLockEditaScaCli, ViduRozBloccoSessione("SCADCLI"), key, lock);
}

bool TDataModuleViduRozF::CheckLockEditaScaFor(const QString& key, bool lock)
{
    return CheckLock(TransactionLockEditaScaFor, ViduRozBloccoSessione("SCADFOR"), key, lock);
}

// ---------------------------------------------------------------- records

namespace {

// Reads the one row of a master table with the given key on a transaction
// of its own; calls fill with it when there is one.
template <typename Fill>
bool ViduRozLeggiRiga(Database& database, const QString& tabella, const QVariant& codice, Fill fill)
{
    // The key is a QVariant so that the same reader serves text codes (CLIENTI, FORNITO) and
    // integer codes (BANCHE, PAGAMENT). The table name is joined into the text, since SQL takes no
    // parameter in that place.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(database, 0);
    Query query(&database, transazione.get());
    query.SetSQL({"SELECT", "  *", "FROM", "  " + tabella, "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetValue(codice);
    query.Open();
    // Found or not is noted while the query is open, and fill must copy what it needs, because the
    // row is gone after Close.
    const bool trovato = !query.Eof();
    if (trovato)
        fill(query);
    query.Close();
    // Nothing was written, so the rollback merely ends the read.
    transazione->Rollback();
    return trovato;
}

QString ViduRozTesto(Query& query, const char* colonna)
{
    return query.FieldByName(colonna).AsString();
}

int ViduRozIntero(Query& query, const char* colonna)
{
    return query.FieldByName(colonna).AsInteger();
}

// The fields customers and suppliers have in common.
template <typename Persona>
void ViduRozPersona(Query& query, Persona& persona)
{
    // Columns and members are matched by name: a field added here must exist in TCliente and
    // TFornitore as well as in both CLIENTI and FORNITO.
    persona.CODICE = ViduRozTesto(query, "CODICE");
    persona.RAGSOC = ViduRozTesto(query, "RAGSOC");
    persona.PI = ViduRozTesto(query, "PI");
    persona.CF = ViduRozTesto(query, "CF");
    persona.INDIRIZZO = ViduRozTesto(query, "INDIRIZZO");
    persona.CITTA = ViduRozTesto(query, "CITTA");
    persona.CODICEBANCA = ViduRozIntero(query, "CODICEBANCA");
    persona.DESCRIZIONEBANCA = ViduRozTesto(query, "DESCRIZIONEBANCA");
    persona.CODICEBANCAABI = ViduRozTesto(query, "CODICEBANCAABI");
    persona.CODICESPORTELLOCAB = ViduRozTesto(query, "CODICESPORTELLOCAB");
    persona.CODICEIBAN = ViduRozTesto(query, "CODICEIBAN");
    persona.CODICEPAGAMENTO = ViduRozIntero(query, "CODICEPAGAMENTO");
    persona.CIN = ViduRozTesto(query, "CIN");
    persona.NCONTOCORRENTE = ViduRozTesto(query, "NCONTOCORRENTE");
    persona.NSBANCA = ViduRozIntero(query, "NSBANCA");
}

} // namespace

// The reset comes before every exit, so a false result leaves a blank record and not the previous
// customer's data.
bool TDataModuleViduRozF::DecodificaCliente(const QString& codice, TCliente& cliente)
{
    ResetCliente(cliente);
    if (codice.isEmpty())
        return false;
    return ViduRozLeggiRiga(hub_->IBDatabase1, "CLIENTI", codice, [&](Query& query) {
        ViduRozPersona(query, cliente);
        cliente.INFO10 = ViduRozTesto(query, "INFO10");
    });
}

bool TDataModuleViduRozF::DecodificaFornitore(const QString& codice, TFornitore& fornitore)
{
    ResetFornitore(fornitore);
    if (codice.isEmpty())
        return false;
    return ViduRozLeggiRiga(
        hub_->IBDatabase1, "FORNITO", codice, [&](Query& query) { ViduRozPersona(query, fornitore); });
}

// Code 0 means no bank and is answered without a query, so CheckRiBa reports it just like a code
// that does not exist.
bool TDataModuleViduRozF::DecodificaBanca(int32_t codice, TBanca& banca)
{
    ResetBanca(banca);
    if (codice == 0)
        return false;
    return ViduRozLeggiRiga(hub_->IBDatabase1, "BANCHE", codice, [&](Query& query) {
        banca.CODICE = ViduRozIntero(query, "CODICE");
        banca.DESCRIZIONE = ViduRozTesto(query, "DESCRIZIONE");
        banca.CODICEBANCAABI = ViduRozTesto(query, "CODICEBANCAABI");
        banca.CODICESPORTELLOCAB = ViduRozTesto(query, "CODICESPORTELLOCAB");
        banca.AGENZIA = ViduRozTesto(query, "AGENZIA");
        banca.CODICECIN = ViduRozTesto(query, "CODICECIN");
        banca.NSNUMCONTOCORRENTE = ViduRozTesto(query, "NSNUMCONTOCORRENTE");
    });
}

// CalcolaDecorrenzaPagamento and CalcolaScadenze both start from this record; on false the first
// returns a null date and the second throws.
bool TDataModuleViduRozF::DecodificaPagamento(int32_t codice, TPagamento& pagamento)
{
    ResetPagamento(pagamento);
    if (codice == 0)
        return false;
    return ViduRozLeggiRiga(hub_->IBDatabase1, "PAGAMENT", codice, [&](Query& query) {
        pagamento.CODICE = ViduRozIntero(query, "CODICE");
        pagamento.DESCRIZIONE = ViduRozTesto(query, "DESCRIZIONE");
        pagamento.TIPOPAGAMENTO = uint16_t(ViduRozIntero(query, "TIPOPAGAMENTO"));
        pagamento.DECORRENZA = int16_t(ViduRozIntero(query, "DECORRENZA"));
        pagamento.GIORNODECORRENZA = int16_t(ViduRozIntero(query, "GIORNODECORRENZA"));
        // Only a stored 1 sets a flag; any other number reads as false.
        pagamento.RICHIEDENCONTOCORRENTE = ViduRozIntero(query, "RICHIEDENCONTOCORRENTE") == 1;
        pagamento.VALOREMINIMORATA = query.FieldByName("VALOREMINIMORATA").AsFloat();
        pagamento.NUMERORATE = ViduRozIntero(query, "NUMERORATE");
        // Month, type and day with the same final digit form one exclusion rule, and month 0
        // switches it off. With month 8, type 1 and day 10, CalcolaScadenze moves a due date of 31
        // August to 10 September.
        pagamento.MESEESCLUSO1 = ViduRozIntero(query, "MESEESCLUSO1");
        pagamento.MESEESCLUSO2 = ViduRozIntero(query, "MESEESCLUSO2");
        pagamento.MESEESCLUSO3 = ViduRozIntero(query, "MESEESCLUSO3");
        pagamento.TIPOESCLUSIONE1 = ViduRozIntero(query, "TIPOESCLUSIONE1");
        pagamento.TIPOESCLUSIONE2 = ViduRozIntero(query, "TIPOESCLUSIONE2");
        pagamento.TIPOESCLUSIONE3 = ViduRozIntero(query, "TIPOESCLUSIONE3");
        pagamento.GIORNOPOSTICIPO1 = ViduRozIntero(query, "GIORNOPOSTICIPO1");
        pagamento.GIORNOPOSTICIPO2 = ViduRozIntero(query, "GIORNOPOSTICIPO2");
        pagamento.GIORNOPOSTICIPO3 = ViduRozIntero(query, "GIORNOPOSTICIPO3");
        // CalcolaScadenze counts multiples of 30 as months: 60 puts the first instalment two
        // months after the start date, while 45 puts it 45 days after.
        pagamento.DIFFGGRATA1DADECORR = ViduRozIntero(query, "DIFFGGRATA1DADECORR");
        pagamento.INTERVALLOMESITRARATE = ViduRozIntero(query, "INTERVALLOMESITRARATE");
        pagamento.IVASUPRIMARATA = ViduRozIntero(query, "IVASUPRIMARATA") == 1;
        pagamento.PRIMARATASOLOIVA = ViduRozIntero(query, "PRIMARATASOLOIVA") == 1;
        pagamento.CONDIZIONIPAGAMENTO = ViduRozTesto(query, "CONDIZIONIPAGAMENTO");
        pagamento.MODALITAPAGAMENTO = ViduRozTesto(query, "MODALITAPAGAMENTO");
    });
}

// The four title lookups differ only in the table they pass. The title is bound as a parameter, so
// an apostrophe in it cannot break the statement.
int32_t TDataModuleViduRozF::IDPerTitolo(const char* tabella, const QString& titolo)
{
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  ID", "FROM", QStringLiteral("  ") + tabella, "WHERE", "  TITOLO=:TITOLO"});
    query.ParamByName("TITOLO").SetString(titolo);
    query.Open();
    const int32_t id = query.Eof() ? 0 : query.FieldByName("ID").AsInteger();
    query.Close();
    transazione->Rollback();
    return id;
}

int32_t TDataModuleViduRozF::IDIntScaC(const QString& titolo)
{
    return IDPerTitolo("INTSCAC", titolo);
}

int32_t TDataModuleViduRozF::IDIntScaF(const QString& titolo)
{
    return IDPerTitolo("INTSCAF", titolo);
}

int32_t TDataModuleViduRozF::IDStoScaCliT(const QString& titolo)
{
    return IDPerTitolo("STOSCACLIT", titolo);
}

int32_t TDataModuleViduRozF::IDStoScaForT(const QString& titolo)
{
    return IDPerTitolo("STOSCAFORT", titolo);
}
