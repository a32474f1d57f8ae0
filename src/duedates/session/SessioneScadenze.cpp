#include "duedates/session/SessioneScadenze.h"

#include <cstdio>
#include <stdexcept>

#include "dataservices/DataModuleViduRozF.h"
#include "framework/BloccoRiga.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "session/BloccoInAttesa.h"
#include "session/TabXForm.h"

namespace {

// The columns of a live instalment that a session carries, in the order of
// EDITASCA; the two customer-only ones are marked.
const struct {
    const char* nome;
    bool soloClienti;
} colonneScadenza[] = {
    { "DATADOCUMENTO", false }, { "NUMERODOCUMENTO", false }, { "LINEADOCUMENTO", false }, { "NUMERORATA", false },
    { "IDDOCUMENTO", false }, { "CODICEPERSONA", false }, { "TOTALERATE", false }, { "DATASCADENZA", false },
    { "CODICEPAGAMENTO", false }, { "TIPOPAGAMENTO", false }, { "IMPORTORATA", false }, { "IMPORTODOCUMENTO", false },
    { "CODICEBANCAAPPOGGIO", false }, { "DESCRIZIONEBANCA", false }, { "CODICEBANCAABI", false },
    { "CODICESPORTELLOCAB", false }, { "NCONTOCORRENTE", false }, { "NOTE", false },
    { "EMESSARICHIESTAPAGAMENTO", false }, { "PAGATO", false }, { "CODICENSBANCA", false },
    { "CONTABILIZZATO", false }, { "RIEMISSIONE", false }, { "TIPODOC", false }, { "RAGGRUPPATO", false },
    { "CODICEINTRAGGRUPP", false }, { "CIN", false }, { "CODICEIBAN", false },
    { "CODICEPERSONAALTERNATIVO", true }, { "CONTABILIZZATO_INS", false }, { "CONTABILIZZATO_PAGINS", false },
    { "ID_CONTABILIZZATO", false }, { "ID_CONTABILIZZATO_INS", false }, { "ID_CONTABILIZZATO_PAGINS", false },
    { "ID_GIRO_EFFETTO_A_BANCA", true },
};

// What the write-back changes on an instalment that exists: never its
// document, its subject or RIEMISSIONE.
const char* const colonneAggiornate[] = { "TOTALERATE", "DATASCADENZA", "CODICEPAGAMENTO", "TIPOPAGAMENTO",
    "IMPORTORATA", "IMPORTODOCUMENTO", "CODICEBANCAAPPOGGIO", "DESCRIZIONEBANCA", "CODICEBANCAABI",
    "CODICESPORTELLOCAB", "NCONTOCORRENTE", "NOTE", "EMESSARICHIESTAPAGAMENTO", "PAGATO", "CODICENSBANCA",
    "CONTABILIZZATO", "CONTABILIZZATO_INS", "CONTABILIZZATO_PAGINS", "ID_CONTABILIZZATO", "ID_CONTABILIZZATO_INS",
    "ID_CONTABILIZZATO_PAGINS", "TIPODOC", "RAGGRUPPATO", "CODICEINTRAGGRUPP", "CIN", "CODICEIBAN",
    "CODICEPERSONAALTERNATIVO", "ID_GIRO_EFFETTO_A_BANCA" };

// What a row created in the session (a group row) is inserted with.
const char* const colonneInserite[] = { "DATADOCUMENTO", "NUMERODOCUMENTO", "LINEADOCUMENTO", "NUMERORATA",
    "IDDOCUMENTO", "CODICEPERSONA", "TOTALERATE", "DATASCADENZA", "CODICEINTERNO", "CODICEPAGAMENTO",
    "TIPOPAGAMENTO", "IMPORTORATA", "IMPORTODOCUMENTO", "CODICEBANCAAPPOGGIO", "DESCRIZIONEBANCA", "CODICEBANCAABI",
    "CODICESPORTELLOCAB", "NCONTOCORRENTE", "NOTE", "EMESSARICHIESTAPAGAMENTO", "PAGATO", "CODICENSBANCA",
    "CONTABILIZZATO", "CONTABILIZZATO_INS", "CONTABILIZZATO_PAGINS", "ID_CONTABILIZZATO", "ID_CONTABILIZZATO_INS",
    "ID_CONTABILIZZATO_PAGINS", "TIPODOC", "RAGGRUPPATO", "CODICEINTRAGGRUPP", "CIN", "CODICEIBAN",
    "CODICEPERSONAALTERNATIVO", "ID_GIRO_EFFETTO_A_BANCA" };

bool SoloClienti(const QString& colonna)
{
    return colonna == "CODICEPERSONAALTERNATIVO" || colonna == "ID_GIRO_EFFETTO_A_BANCA";
}

// The list as statement lines: each name with the prefix, a comma after
// all but the last.
QStringList ElencoColonne(const QStringList& colonne, const QString& prefisso)
{
    QStringList righe;
    for (int n = 0; n < colonne.size(); ++n)
        righe << "  " + prefisso + colonne[n] + (n + 1 < colonne.size() ? "," : "");
    return righe;
}

// The situation a session holds while it lasts: the prefix and its code.
const QString PrefissoSituazione = QStringLiteral("EDITASCA_");

// Only a cleaner trying a brand-new session's row can be holding it, and
// for one delete.
constexpr int attesaPresidioMs = 30000;

// Deletes the session's rows and its situation row in `transazione`, which
// holds that row; how many rows of the session there were.
int EliminaSessione(Database& database, Transaction& transazione, const QString& codice)
{
    Query query(&database, &transazione);
    query.SetSQL(QStringList { "DELETE FROM EDITASCA", "WHERE", "  CODICESESSIONE=:CODICESESSIONE" });
    query.ParamByName("CODICESESSIONE").SetInt64(codice.toLongLong());
    query.ExecQuery();
    const int righe = int(query.RowsAffected());
    query.SetSQL(QStringList { "DELETE FROM SEMAFORI_SITUAZIONI", "WHERE", "  NOMESITUAZIONE=:NOMESITUAZIONE" });
    query.ParamByName("NOMESITUAZIONE").SetString(PrefissoSituazione + codice);
    query.ExecQuery();
    return righe;
}

} // namespace

TSessioneScadenze::TSessioneScadenze(TTabXForm& hub, TDataModuleViduRozF& modulo, unsigned char tipo, bool storico)
    : hub_(hub)
    , modulo_(modulo)
    , tipo_(tipo)
    , storico_(storico)
{
}

TSessioneScadenze::~TSessioneScadenze()
{
    RilasciaPresidio();
}

void TSessioneScadenze::NuovoCodice()
{
    RilasciaPresidio();
    Codice = hub_.ValoreGeneratore("CODICESESSIONEEDITASCACOUNTER");
    Presidia();
}

void TSessioneScadenze::Presidia()
{
    // Without its hold, another user's opening of the form would take the
    // session for one a killed program left and delete its rows.
    auto presidio = std::make_unique<TBloccoInAttesa>(hub_.IBDatabase1);
    QString motivo = "situazione " + PrefissoSituazione + Codice + " occupata";
    try {
        if (presidio->BloccaSituazione(PrefissoSituazione + Codice, qint16(hub_.GetNumUser()), attesaPresidioMs)
            == TBloccoInAttesa::Esito::Preso) {
            presidio_ = std::move(presidio);
            return;
        }
    } catch (const std::exception& errore) {
        motivo = QString::fromUtf8(errore.what());
    }
    throw std::runtime_error(
        QString("sessione di editazione scadenze %1 non riservata: %2").arg(Codice, motivo).toStdString());
}

void TSessioneScadenze::RilasciaPresidio()
{
    if (!presidio_)
        return;
    const std::unique_ptr<TBloccoInAttesa> presidio = std::move(presidio_);
    try {
        EliminaSessione(hub_.IBDatabase1, presidio->Transazione(), Codice);
        presidio->Conferma();
    } catch (const std::exception& errore) {
        // Rolled back, the row is free: the next opening of the form clears.
        std::fprintf(stderr, "DivirAve: righe della sessione di editazione scadenze %s non eliminate: %s\n",
            qUtf8Printable(Codice), errore.what());
    }
}

void TSessioneScadenze::EliminaSessioniAbbandonate(TTabXForm& hub)
{
    Database& database = hub.IBDatabase1;
    QVariantList situazioni;
    try {
        Transaction lettura(&database);
        lettura.SetParams({ "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_read" });
        Query query(&database, &lettura);
        query.SetSQL(QStringList { "SELECT", "  NOMESITUAZIONE", "FROM", "  SEMAFORI_SITUAZIONI", "WHERE",
            "  NOMESITUAZIONE STARTING WITH :PREFISSO" });
        query.ParamByName("PREFISSO").SetString(PrefissoSituazione);
        for (query.Open(); !query.Eof(); query.Next())
            situazioni << query.Fields(0).Value().toString().trimmed();
        query.Close();
        lettura.Commit();
    } catch (const DbError& errore) {
        // A database that never held a situation holds no session either.
        if (errore.SqlCode() != -204)
            std::fprintf(stderr, "DivirAve: sessioni di editazione scadenze interrotte non cercate: %s\n",
                qUtf8Printable(errore.Message()));
        return;
    }
    // The session's row in SEMAFORI_SITUAZIONI is held while it lasts.
    LiberaRigheAbbandonate(
        database, "SEMAFORI_SITUAZIONI", "NOMESITUAZIONE", situazioni,
        [&](Transaction& transazione, const QVariant& situazione) {
            const QString codice = situazione.toString().mid(PrefissoSituazione.size());
            const int righe = EliminaSessione(database, transazione, codice);
            if (righe > 0)
                std::fprintf(stderr,
                    "DivirAve: eliminate %d righe di EDITASCA della sessione di editazione scadenze interrotta %s\n",
                    righe, qUtf8Printable(codice));
        },
        [&](const QVariant& situazione, const QString& motivo) {
            std::fprintf(stderr,
                "DivirAve: righe di EDITASCA della sessione di editazione scadenze interrotta %s non eliminate: %s\n",
                qUtf8Printable(situazione.toString().mid(PrefissoSituazione.size())), qUtf8Printable(motivo));
        });
}

QString TSessioneScadenze::TabellaScadenze() const
{
    return tipo_ == ScadenzeClienti ? "SCADCLI" : "SCADFOR";
}

QString TSessioneScadenze::TabellaStorico() const
{
    return tipo_ == ScadenzeClienti ? "STOSCACLIR" : "STOSCAFORR";
}

QStringList TSessioneScadenze::ColonneSessione() const
{
    QStringList colonne { "CODICESESSIONE", "CODICEINTERNO", "NRIGA" };
    for (const auto& colonna : colonneScadenza)
        if (tipo_ == ScadenzeClienti || !colonna.soloClienti)
            colonne << colonna.nome;
    return colonne;
}

Transaction& TSessioneScadenze::TransazioneBlocco() const
{
    return tipo_ == ScadenzeClienti ? modulo_.TransactionLockEditaScaCli : modulo_.TransactionLockEditaScaFor;
}

void TSessioneScadenze::Azzera()
{
    PrivateTransaction transazione(&hub_.IBDatabase1);
    Query query(&hub_.IBDatabase1, &*transazione);
    query.SQL() << "DELETE FROM EDITASCA" << "WHERE" << "  CODICESESSIONE=:CODICESESSIONE";
    query.ParamByName("CODICESESSIONE").SetInt64(Codice.toLongLong());
    query.ExecQuery();
    transazione->Commit();
}

void TSessioneScadenze::Inizializza(const TTestoSQL& interrogazione, int situazioneGriglia)
{
    {
        // One statement for the whole selection. The rows are numbered as
        // the derived table delivers them, in the profile's order.
        const QStringList colonne = ColonneSessione();
        QStringList lette = colonne.mid(3);
        PrivateTransaction transazione(&hub_.IBDatabase1);
        Query query(&hub_.IBDatabase1, &*transazione);
        query.SQL() << "INSERT INTO EDITASCA(" << ElencoColonne(colonne, {}) << ")" << "SELECT"
                    << "  CAST(:CODICESESSIONE AS INTEGER)," << "  A.CODICEINTERNO," << "  N.NRIGA,"
                    << ElencoColonne(lette, "A.") << "FROM" << "  (" << "  SELECT"
                    << (storico_ ? "    NRIGA AS CHIAVE," : "    CODICEINTERNO AS CHIAVE,")
                    << "    ROW_NUMBER() OVER () AS NRIGA" << "  FROM" << "    (" << interrogazione.Righe << "    )"
                    << "  ) N";
        // Only the keys go through the profile's sort; the rows are read
        // whole afterwards. A snapshot's rows are found by their own number.
        if (storico_)
            query.SQL() << "  JOIN " + TabellaStorico() + " A ON" << "  A.CODICETESTATA=:CODICETESTATA" << "  AND"
                        << "  A.NRIGA=N.CHIAVE";
        else
            query.SQL() << "  JOIN " + TabellaScadenze() + " A ON" << "  A.CODICEINTERNO=N.CHIAVE";
        interrogazione.Lega(query);
        query.ParamByName("CODICESESSIONE").SetInt64(Codice.toLongLong());
        query.ExecQuery();
        transazione->Commit();
    }

    // The session grid opens sorted by the copy's numbering.
    try {
        Query query(&hub_.IBDatabase1, &hub_.IBTransaction1);
        const QStringList chiave { "WHERE", "  CODICEPROGETTO=:CODICEPROGETTO", "  AND",
            "  CODICESITUAZIONE=:CODICESITUAZIONE", "  AND", "  CODICEUTENTE=:CODICEUTENTE" };
        const auto esegui = [&](const QStringList& righe) {
            query.SetSQL(righe);
            query.ParamByName("CODICEPROGETTO").SetInteger(modulo_.CodiceProgetto());
            query.ParamByName("CODICESITUAZIONE").SetInteger(situazioneGriglia);
            query.ParamByName("CODICEUTENTE").SetInteger(hub_.GetNumUser());
            query.ExecQuery();
        };
        esegui(QStringList { "UPDATE STOASP1 SET", "ORDINAMENTO=NULL" } + chiave);
        esegui(QStringList { "UPDATE STOASP1 SET", "ORDINAMENTO=10" } + chiave
            + QStringList { "  AND", "  NOMECAMPO='NRIGA'" });
        hub_.IBTransaction1.CommitRetaining();
    } catch (...) {
        hub_.IBTransaction1.RollbackRetaining();
        throw;
    }
}

bool TSessioneScadenze::BloccaScadenze(bool blocca)
{
    return tipo_ == ScadenzeClienti ? modulo_.CheckLockEditaScaCli(Codice, blocca)
                                    : modulo_.CheckLockEditaScaFor(Codice, blocca);
}

QStringList TSessioneScadenze::ColonneAggiornate() const
{
    QStringList aggiornate;
    for (const char* colonna : colonneAggiornate)
        if (tipo_ == ScadenzeClienti || !SoloClienti(colonna))
            aggiornate << colonna;
    return aggiornate;
}

bool TSessioneScadenze::CopiaAllineata()
{
    // In the lock's transaction: it began just before the rows were taken,
    // so it sees every change made to them before.
    QStringList sql { "SELECT", "  COUNT(*) AS TOT", "FROM", "  EDITASCA B", "WHERE", "  B.CODICESESSIONE=:CODICESESSIONE",
        "  AND", "  B.NRIGA IS NOT NULL", "  AND", "  NOT EXISTS(", "    SELECT", "      *", "    FROM",
        "      " + TabellaScadenze() + " A", "    WHERE", "      A.CODICEINTERNO=B.CODICEINTERNO" };
    for (const QString& colonna : ColonneAggiornate())
        sql << "      AND" << "      A." + colonna + " IS NOT DISTINCT FROM B." + colonna;
    sql << "  )";
    Query query(&hub_.IBDatabase1, &TransazioneBlocco());
    query.SetSQL(sql);
    query.ParamByName("CODICESESSIONE").SetInt64(Codice.toLongLong());
    query.Open();
    return query.FieldByName("TOT").AsInteger() == 0;
}

void TSessioneScadenze::Salva()
{
    const QStringList aggiornate = ColonneAggiornate();
    QStringList inserite;
    for (const char* colonna : colonneInserite)
        if (tipo_ == ScadenzeClienti || !SoloClienti(colonna))
            inserite << colonna;

    QStringList sql { "MERGE INTO " + TabellaScadenze() + " A", "USING", "  (", "  SELECT", "    *", "  FROM",
        "    EDITASCA", "  WHERE", "    CODICESESSIONE=:CODICESESSIONE", "  ) B", "ON", "  A.CODICEINTERNO=B.CODICEINTERNO",
        "WHEN MATCHED THEN UPDATE SET" };
    for (int n = 0; n < aggiornate.size(); ++n)
        sql << "  A." + aggiornate[n] + "=B." + aggiornate[n] + (n + 1 < aggiornate.size() ? "," : "");
    // Only the rows the session created are new: a copied row whose live
    // instalment is gone (rewritten by the editor of its document) is not
    // brought back as a second copy of it.
    sql << "WHEN NOT MATCHED AND B.NRIGA IS NULL THEN INSERT(" << ElencoColonne(inserite, {}) << "  )" << "  VALUES("
        << ElencoColonne(inserite, "B.") << "  )";

    // The lock's transaction starts again, so that it sees every change the
    // session committed, and the write itself takes the live rows back at
    // once (no wait): nobody can change them between the lock and the write.
    Transaction& transazione = TransazioneBlocco();
    transazione.Restart();
    Query query(&hub_.IBDatabase1, &transazione);
    query.SetSQL(sql);
    query.ParamByName("CODICESESSIONE").SetInt64(Codice.toLongLong());
    try {
        query.ExecQuery();
    } catch (const DbError& errore) {
        if (errore.IsLockConflict())
            throw std::runtime_error(
                "Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte di un altro utente");
        throw;
    }
    transazione.Commit();
}
