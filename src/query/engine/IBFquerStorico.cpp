// Stored queries of the query engine: the answer tables of linked and
// chained queries, the stored layouts and the saving of a definition.

#include <QRegularExpression>
#include <algorithm>

#include "platform/data/Catalogue.h"
#include "platform/data/DesktopTable.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/IBFquer.h"

namespace {

// STOINT holds the lines of the queries, keyed by CODICE1 and CODICE2 and ordered by NUMERO.
// STOQUER holds the table and path a query runs on, keyed by CODICE.
const QString TabellaStoInt = QStringLiteral("STOINT");
const QString TabellaStoQuer = QStringLiteral("STOQUER");

} // namespace

// Gives the column type with which CreaTabellaRisposta declares an answer field. It has to accept
// what the same statement later inserts, so BCD values keep four decimals and a field of unknown
// type is stored as text of up to 255 characters.
QString TIBFQuerForm::TipoColonnaRisposta(const DataField& campo)
{
    switch (campo.DataType) {
    // The lower bound matters for a field that reports size 0, since VARCHAR(0) is not a valid
    // declaration.
    case FieldType::String: return QStringLiteral("VARCHAR(%1)").arg(std::clamp(campo.Size, 1, 8191));
    case FieldType::Smallint: return QStringLiteral("SMALLINT");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Largeint: return QStringLiteral("BIGINT");
    case FieldType::Float: return QStringLiteral("DOUBLE PRECISION");
    case FieldType::BCD: return QStringLiteral("NUMERIC(18,4)");
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Time: return QStringLiteral("TIME");
    case FieldType::DateTime: return QStringLiteral("TIMESTAMP");
    case FieldType::Memo: return QStringLiteral("BLOB SUB_TYPE TEXT");
    case FieldType::Blob: return QStringLiteral("BLOB");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("VARCHAR(255)");
}

namespace {

// A statement that changes the database, committed at once.
void EseguiScrittura(Database* database, const QStringList& righe, const std::map<QString, QVariant>& valori = {})
{
    // The write runs in its own transaction, apart from lettura_. With nowait a lock conflict
    // raises an error at once instead of blocking the program.
    Transaction scrittura(database);
    scrittura.SetParams({"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    Query statement(database, &scrittura);
    statement.SetSQL(righe);
    for (const auto& [nome, valore] : valori)
        statement.ParamByName(nome).SetValue(valore);
    statement.ExecQuery();
    scrittura.Commit();
}

// The declared length of each text column of the table, by column name.
std::map<QString, int> LunghezzeTesti(const QString& tabella, Database* database, Transaction& transazione)
{
    // Firebird pads names in its system tables with blanks, hence the TRIM: without it a lookup
    // such as "NOME" would miss. Columns that are not text have a null character length and are
    // left out of the map.
    Query colonne(database, &transazione);
    colonne.SetSQL({"SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF",
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE",
        "WHERE RF.RDB$RELATION_NAME = :TABELLA AND F.RDB$CHARACTER_LENGTH IS NOT NULL"});
    colonne.ParamByName("TABELLA").SetString(tabella);
    std::map<QString, int> lunghezze;
    for (colonne.Open(); !colonne.Eof(); colonne.Next())
        lunghezze[colonne.Fields(0).AsString()] = colonne.Fields(1).AsInteger();
    colonne.Close();
    return lunghezze;
}

// A linked query shows as a table header with this fixed name and a condition that starts with
// four digits: "0012" qualifies, "12" does not.
bool TestataQueryCollegata(const RigaQuery& riga)
{
    static const QRegularExpression codice(QStringLiteral("^[0-9]{4}"));
    return TestataTabella(riga.Mostra) && riga.Nome == QLatin1String("XXXXXXXX.XXX") && codice.match(riga.Condizione).hasMatch();
}

} // namespace

// Limits what this code may create or drop to answer tables: "0012" and "TMP_RSUCC0007_0001" pass,
// while an ordinary table name does not. EliminaTabellaRisposta and CreaTabellaRisposta both test
// it before they build a statement.
bool TIBFQuerForm::NomeTabellaRisposta(const QString& nome)
{
    static const QRegularExpression ammesso(QStringLiteral("^([0-9]{4}|TMP_RSUCC[0-9]{4}_[0-9]{4})$"));
    return ammesso.match(nome).hasMatch();
}

// Pads both numbers to four digits, so user 7 at level 1 gives TMP_RSUCC0007_0001. A number above
// 9999 makes the name longer than NomeTabellaRisposta accepts, and CreaTabellaRisposta then
// throws.
QString TIBFQuerForm::NomeTabellaCatena(int utente, int livello)
{
    return QStringLiteral("TMP_RSUCC%1_%2").arg(utente, 4, 10, QChar(u'0')).arg(livello, 4, 10, QChar(u'0'));
}

bool TIBFQuerForm::TabellaEsiste(const QString& nome)
{
    // Read apart from the answer's snapshot, which may be older than the table.
    Transaction catalogo(dati_);
    // Read committed lets this check see a table that another transaction has just committed;
    // rec_version reads the last committed version of a row instead of failing on a pending
    // change.
    catalogo.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query esiste(dati_, &catalogo);
    esiste.SetSQL("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME");
    esiste.ParamByName("NOME").SetString(nome);
    esiste.Open();
    const bool trovata = !esiste.Eof();
    esiste.Close();
    catalogo.Commit();
    return trovata;
}

// Ends the shared read transaction, so that what is read next through lettura_ comes from a new
// snapshot and not from the old one.
void TIBFQuerForm::NuovaLettura()
{
    if (lettura_.Active())
        lettura_.Commit();
}

// Does nothing for a name outside the allowed pattern or a table that does not exist. A failed
// DROP, for instance on a table still in use, is only logged, so the caller goes on; an error in
// the existence check itself still reaches the caller.
void TIBFQuerForm::EliminaTabellaRisposta(const QString& nome)
{
    if (!NomeTabellaRisposta(nome) || !TabellaEsiste(nome))
        return;
    try {
        EseguiScrittura(dati_, {"DROP TABLE " + QuotedIdentifier(nome)});
    } catch (const DbError& errore) {
        qWarning("Tabella %s non eliminata: %s", qPrintable(nome), errore.what());
    }
}

// Stores an answer as a table. The dataset supplies only the column names and types; the rows come
// from running the statement again inside the INSERT. That INSERT names no columns, so the
// statement must return them in the number and order of the dataset's fields.
void TIBFQuerForm::CreaTabellaRisposta(const QString& nome, DataSet& risposta, const TestoSQL& sql, bool sostituisci)
{
    if (!NomeTabellaRisposta(nome))
        throw DbError(QStringLiteral("Tabella non ammessa per una risposta: %1").arg(nome), 0, {});
    // When sostituisci is false an existing table is left alone and the CREATE below fails, so
    // such a caller has to check first, as TestQueryCollegate does.
    if (sostituisci && TabellaEsiste(nome))
        EseguiScrittura(dati_, {"DROP TABLE " + QuotedIdentifier(nome)});
    QStringList colonne;
    for (int i = 0; i < risposta.FieldCount(); ++i)
        colonne << QuotedIdentifier(risposta.Fields(i).FieldName) + ' ' + TipoColonnaRisposta(risposta.Fields(i));
    // Creation and filling are separate calls because EseguiScrittura commits each one, and
    // Firebird lets a new table be used only once its creation is committed.
    EseguiScrittura(dati_, {"CREATE TABLE " + QuotedIdentifier(nome) + " (", colonne.join(QStringLiteral(",\n")), ")"});
    QStringList inserimento{"INSERT INTO " + QuotedIdentifier(nome)};
    inserimento << sql.Righe;
    EseguiScrittura(dati_, inserimento, sql.Valori);
}

// Makes sure that the linked queries named in the definition have their answer stored in a table
// called after their four-digit code, running the query when the table is not there. A definition
// without linked headers gives true and touches nothing.
bool TIBFQuerForm::TestQueryCollegate(const QString& cartellaTabelle)
{
    bool risultato = true;
    const DefinizioneQuery righe = *definizione_;
    for (const RigaQuery& testata : righe) {
        if (!TestataQueryCollegata(testata))
            continue;
        const QString codice = testata.Condizione.left(4);
        const int numero = codice.toInt();
        // Assumed failed until the table is found or made, so a code of four zeros or one without
        // a STOQUER row leaves it false when the loop moves on.
        risultato = false;
        if (numero == 0) // four zeros name no stored query
            continue;
        try {
            Query stoquer(storico_, &lettura_);
            stoquer.SetSQL({"SELECT * FROM " + QuotedIdentifier(CheckedTableName(TabellaStoQuer, *storico_, lettura_)),
                "WHERE CODICE=:CODICE"});
            stoquer.ParamByName("CODICE").SetInteger(numero);
            stoquer.Open();
            if (stoquer.Eof())
                continue;
            const QString tabella = stoquer.FieldByName("TABELLA").AsString().trimmed();
            QString percorso = stoquer.FieldByName("PERCORSO").AsString();
            // A path without a colon has no drive and counts as relative. The folder is put in
            // front with no separator added: "C:/AZI/" and "DATI/" give "C:/AZI/DATI/".
            if (!percorso.contains(u':'))
                percorso.prepend(cartellaTabelle);
            stoquer.Close();
            // A table that is already there is used as it stands; the query is not run again to
            // refresh it.
            if (TabellaEsiste(codice)) {
                risultato = true;
                continue;
            }
            // OttieniUltimaRisposta clears and refills the definition of its engine. The private
            // one keeps the lines the user is working on out of its reach.
            DefinizioneQuery privata;
            TIBFQuerForm motore(nullptr, utente_, dati_, storico_, &privata, nullptr, percorso, cartellaLavoro_, 0, ditta_,
                binDir_, baseLavoro_);
            // Declared after the engine and therefore destroyed before it, also when an exception
            // leaves this block.
            QueryDataSet risposta;
            risultato = motore.OttieniUltimaRisposta(risposta, tabella, numero);
            if (risultato)
                CreaTabellaRisposta(codice, motore.Risposta(), motore.UltimoSQL(), false);
            risposta.Close();
        } catch (const std::exception& errore) {
            // An exception ends the work on this header only; the loop still goes on to the next
            // one.
            qWarning("Query tool: %s", errore.what());
            risultato = false;
        }
    }
    if (!risultato)
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Errore di esecuzione query collegate"));
    return risultato;
}

// Runs a stored query and the chain of queries that follow it. At each level it loads the lines
// from STOINT, runs them and saves the answer as this user's table for that level, where the next
// level can read it. It stops at the first query without a successor marker and leaves that answer
// open in risposta.
bool TIBFQuerForm::OttieniUltimaRisposta(QueryDataSet& risposta, const QString& tabella, double numero)
{
    int livello = 0;
    double daCaricare = numero;
    bool riuscito = false;
    for (;;) {
        bool unione = false;
        bool successiva = false;
        // A fresh snapshot sees the table the level before made.
        risposta.Close();
        if (lettura_.Active())
            lettura_.Commit();
        {
            Query stoint(storico_, &lettura_);
            stoint.SetSQL({"SELECT * FROM " + QuotedIdentifier(CheckedTableName(TabellaStoInt, *storico_, lettura_)),
                "WHERE (Codice1=:CODICE1)AND(Codice2=:CODICE2)", "ORDER BY NUMERO"});
            // The first query of the chain is stored under group 0 and its successors under group
            // 2000, the same group that ModificaStoQuerySucc writes.
            stoint.ParamByName("CODICE1").SetInteger(livello == 0 ? 0 : 2000);
            stoint.ParamByName("CODICE2").SetFloat(daCaricare);
            definizione_->clear();
            bool dopoBlocco = false;
            for (stoint.Open(); !stoint.Eof(); stoint.Next()) {
                RigaQuery riga{stoint.FieldByName("NUMERO").AsInteger(), stoint.FieldByName("NOME").AsString(),
                    stoint.FieldByName("MOSTRA").AsInteger(), stoint.FieldByName("CONDIZIONE").AsString()};
                // Tested before dopoBlocco is updated, so the first block line does not count
                // itself. Field, block, marker leaves unione false; field, block, field sets it.
                if (dopoBlocco && riga.Mostra != TipoRiga::MarcaQueryCollegata)
                    unione = true;
                dopoBlocco = dopoBlocco || riga.Mostra == TipoRiga::RigaBlocco;
                if (riga.Mostra == TipoRiga::MarcaQueryCollegata && riga.Nome == NomeMarcaSuccessiva) {
                    successiva = true;
                    // The marker's condition holds the number of the next query. If several
                    // markers occur, the last one read decides, which matches the backward search
                    // in ValidazioneNuovaRisposta.
                    daCaricare = riga.Condizione.toDouble();
                }
                definizione_->push_back(riga);
            }
            stoint.Close();
        }
        riuscito = EseguiInterrogazione(livello, tabella, risposta, unione);
        if (!riuscito) {
            Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Errore in esecuzione della query collegata"));
            return false;
        }
        // Replaces the table, since an earlier run by the same user leaves one with the same name.
        // For user 7 the first level is TMP_RSUCC0007_0000.
        CreaTabellaRisposta(NomeTabellaCatena(utente_, livello), Risposta(), UltimoSQL(), true);
        if (!successiva)
            return riuscito;
        ++livello;
    }
}

// Clears the codes first, so a column without a stored row, or a stored row whose column number
// falls outside the array, leaves no code from the query shown before.
void TIBFQuerForm::InizializzaRaggruppa(const QString& tabellaAspetto, int gruppo, double numero)
{
    Raggruppa.fill(0);
    Query aspetto(storico_, &lettura_);
    aspetto.SetSQL({"SELECT * FROM " + QuotedIdentifier(CheckedTableName(tabellaAspetto, *storico_, lettura_)),
        "WHERE (Codice1=:CODICE1)AND(Codice2=:CODICE2)"});
    aspetto.ParamByName("CODICE1").SetInteger(gruppo);
    aspetto.ParamByName("CODICE2").SetFloat(numero);
    for (aspetto.Open(); !aspetto.Eof(); aspetto.Next()) {
        const int colonna = aspetto.FieldByName("NCAMPO").AsInteger();
        if (colonna >= 0 && colonna < int(Raggruppa.size()))
            Raggruppa[size_t(colonna)] = aspetto.FieldByName("RAGGRUPPA").AsInteger();
    }
    aspetto.Close();
}

// A stored layout fits when it names exactly the answer's columns, in whatever order but with the
// same capitals. A layout of A and B fits an answer of B and A, but not one of A, B and C. No
// stored rows means no layout.
bool TIBFQuerForm::EsisteAspettoCompatibile(int gruppo, const QString& tabellaAspetto, const DataSet& risposta, double numero)
{
    Query aspetto(storico_, &lettura_);
    aspetto.SetSQL({"SELECT * FROM " + QuotedIdentifier(CheckedTableName(tabellaAspetto, *storico_, lettura_)),
        "WHERE (Codice1=:CODICE1)AND", "(Codice2=:CODICE2)", "ORDER BY CODICE1,CODICE2,NCampo"});
    aspetto.ParamByName("CODICE1").SetInteger(gruppo);
    aspetto.ParamByName("CODICE2").SetFloat(numero);
    QStringList nomi;
    for (aspetto.Open(); !aspetto.Eof(); aspetto.Next())
        nomi << aspetto.FieldByName("NOMECAMPO").AsString();
    aspetto.Close();
    if (nomi.isEmpty())
        return false;
    QStringList colonne;
    for (int i = 0; i < risposta.FieldCount(); ++i)
        colonne << risposta.Fields(i).FieldName;
    for (const QString& nome : nomi)
        if (!colonne.contains(nome))
            return false;
    // The loop above finds layout columns that the answer has lost; this one finds answer columns
    // the layout does not know. Either alone would let one kind of difference through.
    for (const QString& colonna : colonne)
        if (!nomi.contains(colonna))
            return false;
    return true;
}

// Loads the stored layout for the current answer: first the codes, then the sort they ask for,
// then the rows of the columns still present. Group 1000 returns an empty layout before Raggruppa
// is touched.
std::vector<AspettoColonna> TIBFQuerForm::RecuperaAspettodaStorico(int gruppo, const QString& tabellaAspetto, double numero)
{
    if (gruppo == 1000)
        return {};
    InizializzaRaggruppa(tabellaAspetto, gruppo, numero);
    DataSet& risposta = Risposta();
    const int campi = std::min(risposta.FieldCount(), int(Raggruppa.size()));
    // From 100 upwards a code has something in its first three digits, which are the descending
    // flag and the sort position. Smaller codes carry no sorting.
    if (std::any_of(Raggruppa.begin(), Raggruppa.begin() + campi, [](int codice) { return codice >= 100; })) {
        std::array<int, 31> posti{};
        bool decrescente = false;
        for (int colonna = 0; colonna < campi; ++colonna) {
            // With codes 200 and 10100 for the first two columns, the first has position 2 and the
            // second position 1, so the sort list is 2, 1. The second code is above 9999, and one
            // such code turns the whole sort descending.
            const int posizione = EstraiPosizioneOrdinamento(Raggruppa[size_t(colonna)]);
            decrescente = decrescente || Raggruppa[size_t(colonna)] > 9999;
            if (posizione >= 1 && posizione <= 31)
                posti[size_t(posizione - 1)] = colonna + 1;
        }
        // Slots hold column numbers counted from 1, so 0 marks an unused position. Skipping those
        // closes gaps: positions 1 and 4 sort like 1 and 2.
        std::vector<int> colonne;
        for (int posto : posti)
            if (posto > 0)
                colonne.push_back(posto);
        OrdinaRisposta(colonne, decrescente);
    }
    Query aspetto(storico_, &lettura_);
    aspetto.SetSQL({"SELECT * FROM " + QuotedIdentifier(CheckedTableName(tabellaAspetto, *storico_, lettura_)),
        "WHERE (Codice1=:CODICE1)AND", "(Codice2=:CODICE2)", "ORDER BY NCampo"});
    aspetto.ParamByName("CODICE1").SetInteger(gruppo);
    aspetto.ParamByName("CODICE2").SetFloat(numero);
    std::vector<AspettoColonna> righe;
    // Asked for again after the sort instead of reusing the earlier reference, so that fields are
    // looked up in the answer that is current now.
    DataSet& aperta = Risposta();
    for (aspetto.Open(); !aspetto.Eof() && int(righe.size()) < aperta.FieldCount(); aspetto.Next()) {
        const QString nome = aspetto.FieldByName("NOMECAMPO").AsString();
        const int campo = aperta.FieldIndex(nome);
        // A stored column that the answer no longer has is passed over; the remaining ones keep
        // their stored order.
        if (campo < 0)
            continue;
        // The code is looked up by the field's index in the answer, not by the row's place in the
        // layout. Indexes above 255 all use entry 255.
        righe.push_back({campo, nome, aspetto.FieldByName("DIM").AsInteger(), aspetto.FieldByName("VIS").AsInteger(),
            aspetto.FieldByName("POS").AsInteger(), Raggruppa[size_t(std::min(campo, 255))]});
    }
    aspetto.Close();
    return righe;
}

// Replaces the stored lines of one query. Deletion and insertion share a transaction that is
// committed after the last insert, so a failure halfway does not commit a query with lines
// missing. An empty definition just removes the old lines.
void TIBFQuerForm::SalvaQuerySuStorico(const DefinizioneQuery& definizione, const QString& tabella, double numero, int gruppo)
{
    const QString verificata = CheckedTableName(tabella, *storico_, lettura_);
    const QString nome = QuotedIdentifier(verificata);
    // A name or condition longer than the history table holds is stored as
    // much of it as fits (the next comparison then finds the query changed).
    std::map<QString, int> lunghezze = LunghezzeTesti(verificata, storico_, lettura_);
    // A length of -1 stands for no known limit: QString::left returns the whole text for a
    // negative count.
    const int lunghezzaNome = lunghezze.count("NOME") ? lunghezze["NOME"] : -1;
    const int lunghezzaCondizione = lunghezze.count("CONDIZIONE") ? lunghezze["CONDIZIONE"] : -1;
    Transaction scrittura(storico_);
    scrittura.SetParams({"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    Query cancella(storico_, &scrittura);
    cancella.SetSQL({"DELETE FROM " + nome, "WHERE (Codice1=:CODICE1)AND", "(Codice2=:CODICE2)"});
    cancella.ParamByName("CODICE1").SetInteger(gruppo);
    cancella.ParamByName("CODICE2").SetFloat(numero);
    cancella.ExecQuery();
    Query inserisci(storico_, &scrittura);
    inserisci.SetSQL({"INSERT INTO " + nome + " (CODICE1,CODICE2,NUMERO,NOME,MOSTRA,CONDIZIONE) VALUES(",
        ":CODICE1,", ":CODICE2,", ":NUMERO,", ":NOME,", ":MOSTRA,", ":CONDIZIONE)"});
    for (const RigaQuery& riga : definizione) {
        inserisci.ParamByName("CODICE1").SetInteger(gruppo);
        inserisci.ParamByName("CODICE2").SetFloat(numero);
        inserisci.ParamByName("NUMERO").SetInteger(riga.Numero);
        inserisci.ParamByName("NOME").SetString(riga.Nome.left(lunghezzaNome));
        inserisci.ParamByName("MOSTRA").SetInteger(riga.Mostra);
        inserisci.ParamByName("CONDIZIONE").SetString(riga.Condizione.left(lunghezzaCondizione));
        inserisci.ExecQuery();
    }
    scrittura.Commit();
}

// Returns the stored lines of one query in NUMERO order, or an empty list when nothing is stored.
DefinizioneQuery TIBFQuerForm::RigheStoriche(int gruppo, double numero)
{
    // Read apart from the answer's snapshot: what was saved a moment ago counts.
    Transaction storico(storico_);
    storico.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query stoint(storico_, &storico);
    stoint.SetSQL({"SELECT * FROM " + QuotedIdentifier(CheckedTableName(TabellaStoInt, *storico_, storico)) + " WHERE 1=1",
        "AND CODICE1=:CODICE1 AND CODICE2=:CODICE2", "ORDER BY NUMERO"});
    stoint.ParamByName("CODICE1").SetInteger(gruppo);
    stoint.ParamByName("CODICE2").SetFloat(numero);
    DefinizioneQuery righe;
    for (stoint.Open(); !stoint.Eof(); stoint.Next())
        righe.push_back({stoint.FieldByName("NUMERO").AsInteger(), stoint.FieldByName("NOME").AsString(),
            stoint.FieldByName("MOSTRA").AsInteger(), stoint.FieldByName("CONDIZIONE").AsString()});
    stoint.Close();
    storico.Commit();
    return righe;
}

// Counts on from the last line, not from the highest number, so the list must be in ascending
// order: 1, 2, 5 gives 6.
int TIBFQuerForm::GeneraNumero(const DefinizioneQuery& lista)
{
    return lista.empty() ? 1 : lista.back().Numero + 1;
}

// The first line with exactly this name counts. An unknown name gives 0, which
// ModificaStoQuerySucc uses for columns new to the query; RecuperaCondizione likewise gives an
// empty text.
int TIBFQuerForm::RecuperaMostraDaStorico(const QString& nome, const DefinizioneQuery& lista)
{
    const auto riga = std::find_if(lista.begin(), lista.end(), [&](const RigaQuery& r) { return r.Nome == nome; });
    return riga == lista.end() ? 0 : riga->Mostra;
}

QString TIBFQuerForm::RecuperaCondizione(const QString& nome, const DefinizioneQuery& lista)
{
    const auto riga = std::find_if(lista.begin(), lista.end(), [&](const RigaQuery& r) { return r.Nome == nome; });
    return riga == lista.end() ? QString() : riga->Condizione;
}

// Compares the definition with its stored lines and, if they differ, saves it and adapts the query
// that follows in the chain. It returns false when the change would break that query, after
// putting the stored lines back. An unchanged definition returns before numeroSuccessiva is set,
// so the caller's value stays.
bool TIBFQuerForm::ValidazioneNuovaRisposta(int gruppo, const QString& cartellaTabelle, DataSet& risposta,
    int& numeroSuccessiva, double numero)
{
    const DefinizioneQuery salvate = RigheStoriche(gruppo, numero);
    // The size test must come first, because the loop below uses one index for both lists.
    bool cambiata = salvate.empty() || salvate.size() != definizione_->size();
    for (size_t i = 0; !cambiata && i < salvate.size(); ++i) {
        const RigaQuery& a = salvate[i];
        const RigaQuery& b = (*definizione_)[i];
        cambiata = a.Numero != b.Numero || a.Nome != b.Nome || a.Mostra != b.Mostra || a.Condizione != b.Condizione;
    }
    if (!cambiata)
        return true;

    numeroSuccessiva = 0;
    for (auto riga = definizione_->rbegin(); riga != definizione_->rend(); ++riga) {
        if (riga->Mostra == TipoRiga::MarcaQueryCollegata && riga->Nome == NomeMarcaSuccessiva) {
            numeroSuccessiva = riga->Condizione.toInt();
            break;
        }
    }
    bool mancante = false;
    bool bloccante = false;
    bool nuove = false;
    if (numeroSuccessiva != 0) {
        QStringList colonne;
        for (int i = 0; i < risposta.FieldCount(); ++i)
            colonne << risposta.Fields(i).FieldName;
        const DefinizioneQuery successiva = RigheStoriche(2000, numeroSuccessiva);
        for (const RigaQuery& riga : successiva) {
            // Only the field lines ahead of the first table header are compared with the answer's
            // columns.
            if (TestataTabella(riga.Mostra))
                break;
            if (!RigaCampo(riga.Mostra) || riga.Mostra > TipoRiga::CampoMostrato || colonne.contains(riga.Nome))
                continue;
            mancante = true;
            // A lost column blocks the change if the next query shows it or mentions its name in a
            // condition that starts with a bracket, such as "(IMPORTO*2 AS DOPPIO)" when IMPORTO
            // is gone.
            bloccante = riga.Mostra == TipoRiga::CampoMostrato
                || std::any_of(successiva.begin(), successiva.end(), [&](const RigaQuery& r) {
                       return r.Condizione.startsWith(u'(') && r.Condizione.contains(riga.Nome);
                   });
            break;
        }
        // Looks the other way: an answer column for which the next query has no line at all.
        for (const QString& colonna : colonne)
            nuove = nuove || std::none_of(successiva.begin(), successiva.end(), [&](const RigaQuery& r) { return r.Nome == colonna; });
    }
    // Nothing in a following query has to change here, so the user only decides about saving.
    // Declining also returns true and leaves the history as it was.
    if (numeroSuccessiva == 0 || (!mancante && !nuove)) {
        if (Dialogs().Question(QStringLiteral("Aggiornare lo storico interrogazioni?"), {QStringLiteral("OK"), QStringLiteral("Annulla")}) == 0)
            SalvaQuerySuStorico(*definizione_, TabellaStoInt, numero, gruppo);
        return true;
    }
    if (bloccante) {
        Dialogs().ShowMessage(MessageKind::Warning,
            QStringLiteral("Attenzione: non è possibile eseguire le modifiche apportate;Ripristino la query iniziale cancellando tali cambiamenti?"));
        *definizione_ = salvate;
        return false;
    }
    // The following query is rewritten first. If that throws, this definition is not saved either
    // and the next comparison still finds it changed.
    ModificaStoQuerySucc(risposta, cartellaTabelle, numeroSuccessiva);
    SalvaQuerySuStorico(*definizione_, TabellaStoInt, numero, gruppo);
    return true;
}

// Rebuilds the stored lines of the following query around the new answer columns. Columns it
// already knew keep their display setting and condition, columns no longer in the answer lose
// their line, and the table part is carried over.
void TIBFQuerForm::ModificaStoQuerySucc(DataSet& risposta, const QString&, int numeroSuccessiva)
{
    // Rebuilt on the database's own history, which every other operation
    // reads: a desktop copy would never be seen again.
    const DefinizioneQuery salvate = RigheStoriche(2000, numeroSuccessiva);
    DefinizioneQuery nuova;
    // Takes the line by value, so renumbering it does not alter salvate. Numbers run 1, 2, 3 in
    // the order of the calls, which is why the 0 passed for the columns below does not matter.
    auto copia = [&](RigaQuery riga) {
        riga.Numero = GeneraNumero(nuova);
        nuova.push_back(riga);
    };
    if (!salvate.empty() && salvate.front().Mostra == TipoRiga::MarcaQueryCollegata)
        copia(salvate.front());
    for (int i = 0; i < risposta.FieldCount(); ++i) {
        const QString& nome = risposta.Fields(i).FieldName;
        copia({0, nome, RecuperaMostraDaStorico(nome, salvate), RecuperaCondizione(nome, salvate)});
    }
    // When there is no table header this is end(), and the loop after it copies nothing.
    const auto testata = std::find_if(salvate.begin(), salvate.end(), [](const RigaQuery& r) { return TestataTabella(r.Mostra); });
    for (auto riga = testata; riga != salvate.end(); ++riga)
        if (riga->Mostra != TipoRiga::MarcaQueryCollegata && riga->Mostra != TipoRiga::RigaBlocco)
            copia(*riga);
    const auto ultimoCampo = std::find_if(salvate.rbegin(), salvate.rend(), [](const RigaQuery& r) {
        return r.Mostra == TipoRiga::CampoNascosto || r.Mostra == TipoRiga::CampoMostrato;
    });
    // base() of a reverse iterator points one past the line it found, so copying starts with the
    // line after the last field.
    if (ultimoCampo != salvate.rend())
        for (auto riga = ultimoCampo.base(); riga != salvate.end(); ++riga)
            copia(*riga);
    SalvaQuerySuStorico(nuova, TabellaStoInt, numeroSuccessiva, 2000);
}

// Pads single digits to two: 3 gives R03.DB and 12 gives R12.DB.
QString TIBFQuerForm::NomeTabellaR(int numero)
{
    return (numero <= 9 ? QStringLiteral("R0") : QStringLiteral("R")) + QString::number(numero) + QStringLiteral(".DB");
}

// Checks that tables R02 onwards have the same fields as R01, in number, order, name and type;
// widths are not compared. With fewer than two tables there is nothing to compare and no file is
// opened.
bool TIBFQuerForm::AppendiTabelleCompatibili(int numero, const QString& cartella)
{
    if (numero < 2)
        return true;
    const QList<DesktopField> primi = DesktopTable(PercorsoInCartella(cartella, NomeTabellaR(1)), false).Fields();
    for (int i = 2; i <= numero; ++i) {
        const QList<DesktopField> campi = DesktopTable(PercorsoInCartella(cartella, NomeTabellaR(i)), false).Fields();
        if (campi.size() != primi.size())
            return false;
        for (qsizetype k = 0; k < campi.size(); ++k)
            if (campi[k].Name != primi[k].Name || campi[k].Type != primi[k].Type)
                return false;
    }
    return true;
}

// Joins the numbered tables into one. The first table gives the destination its structure, and
// later rows are matched by field name, so the check in AppendiTabelleCompatibili belongs before
// this call. With numero 0 no destination is created.
void TIBFQuerForm::AppendiTabelle(int numero, const QString& destinazione, const QString& cartella)
{
    for (int i = 1; i <= numero; ++i) {
        DesktopTable sorgente(PercorsoInCartella(cartella, NomeTabellaR(i)), false);
        const QList<DesktopField> campi = sorgente.Fields();
        if (i == 1)
            DesktopTable::Create(destinazione, campi);
        DesktopTable arrivo(destinazione, true);
        for (int record = 0; record < sorgente.RecordCount(); ++record) {
            QMap<QString, QVariant> valori;
            for (const DesktopField& campo : campi)
                valori[campo.Name] = sorgente.Value(record, campo.Name);
            arrivo.Append(valori);
        }
    }
}

// Names and types must match in order; a different width is left to the user, who is asked once
// for each such field. Folder and table name are joined as they are, so the folder has to end with
// its separator.
bool TIBFQuerForm::ConfrontaTracciati(const QString& tabella1, const QString& cartella1, const QString& tabella2,
    const QString& cartella2)
{
    const QList<DesktopField> campi1 = DesktopTable(cartella1 + tabella1, false).Fields();
    const QList<DesktopField> campi2 = DesktopTable(cartella2 + tabella2, false).Fields();
    if (campi1.size() != campi2.size())
        return false;
    for (qsizetype k = 0; k < campi1.size(); ++k) {
        if (campi1[k].Name != campi2[k].Name || campi1[k].Type != campi2[k].Type)
            return false;
        // Question returns the index of the chosen button, so anything but 0, the OK button, ends
        // the comparison as a mismatch.
        if (campi1[k].Width != campi2[k].Width
            && Dialogs().Question("Attenzione: il campo: " + campi1[k].Name + " compare con lunghezze differenti; proseguo?",
                   {QStringLiteral("OK"), QStringLiteral("Annulla")}) != 0)
            return false;
    }
    return true;
}
