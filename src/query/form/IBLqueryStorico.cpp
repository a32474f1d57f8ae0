// The query form's history archive: definitions and layouts kept in STOINT
// and STOASP, compared and saved on leaving, and the chained queries that
// live there too.
#include <QLabel>
#include <QScopedValueRollback>

#include "platform/data/Catalogue.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "query/form/IBLquery.h"
#include "query/form/ModelloDefinizione.h"
#include "session/SemaforiSituazioni.h"
#include "ui_IBLquery.h"

namespace {

// Keeps query definitions and grid layouts in the history database, each under a pair of codes,
// and walks along chains of queries stored in the same tables. Loading fills definizione_ and
// derives the state flags from its row kinds; leaving compares memory with the archive and asks
// before writing. Marker rows link a chain, their Condizione holding the neighbour's identifier.
// The first query is kept under CodiceStorico1 and CodiceStorico2, the later ones under group 2000
// and IdentificatoreCatena. A step forward stores the current answer as a table before the chain
// position, identifier and definition move on.
const QString TabStoInt = QStringLiteral("STOINT");
const QString TabStoAsp = QStringLiteral("STOASP");
// Codice1 of the chained queries, which Codice2 then tells apart. NumeroQuerySuccessiva spells the
// same 2000 inside its SQL text, so the two must change together.
constexpr int GruppoCatena = 2000;

// A statement on the history database, committed with its own transaction.
void EseguiSuStorico(Database* storico, const QStringList& sql, int codice1, double codice2)
{
    Transaction scrittura(storico);
    scrittura.SetParams({"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    Query statement(storico, &scrittura);
    statement.SetSQL(sql);
    // Both parameters are set whatever the statement is, so the text passed in has to name
    // :CODICE1 and :CODICE2.
    statement.ParamByName("CODICE1").SetInteger(codice1);
    statement.ParamByName("CODICE2").SetFloat(codice2);
    statement.ExecQuery();
    scrittura.Commit();
}

// Identifiers are written as whole numbers without separators, 0 included,
// so that they read back as they were.
QString TestoIdentificatore(double identificatore)
{
    // Going through an integer avoids the exponent form: as a double, 1234567 would be written
    // 1.23457e+06 and read back as a different query.
    return QString::number(qint64(identificatore));
}

} // namespace

// ---- history archive

void TIBLQueryForm::CreaTabStoInt()
{
    // A query is the set of rows that share Codice1 and Codice2. The primary key adds Numero, so a
    // row number can occur once per query.
    EseguiDDLStorico({"CREATE TABLE " + TabStoInt + " (", "Codice1 INTEGER Not Null,", "Codice2 Float Not Null,",
        "Numero INTEGER Not Null,", "Nome VarChar(27),", "Mostra INTEGER,", "Condizione VarChar(255),",
        "CONSTRAINT \"" + TabStoInt + "_CHIAVEPRIMARIA\" PRIMARY KEY (Codice1,Codice2,Numero))"});
}

void TIBLQueryForm::CreaTabStoAsp()
{
    // One row per field of a layout, with NCampo unique within its pair of codes.
    // SalvaAspettoSuStorico cuts field names to the 27 characters NomeCampo holds.
    EseguiDDLStorico({"CREATE TABLE " + TabStoAsp + " (", "Codice1 INTEGER Not Null,", "Codice2 Float Not Null,",
        "NCampo INTEGER Not Null,", "NomeCampo VarChar(27),", "Dim INTEGER,", "Vis INTEGER,", "Pos INTEGER,",
        "Raggruppa INTEGER,", "CONSTRAINT \"" + TabStoAsp + "_CHIAVEPRIMARIA\" PRIMARY KEY (Codice1,Codice2,NCampo))"});
}

void TIBLQueryForm::EseguiDDLStorico(const QStringList& sql)
{
    // The table definition gets a transaction of its own and is committed at once, so later
    // transactions can use the table. With nowait a lock conflict is reported immediately instead
    // of blocking the form.
    Transaction ddl(storico_);
    ddl.SetParams({"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    Query statement(storico_, &ddl);
    statement.SetSQL(sql);
    statement.ExecQuery();
    ddl.Commit();
}

void TIBLQueryForm::CheckArchiviStorico()
{
    // Both tables must be there: whoever prepares the database makes them.
    Transaction lettura(storico_);
    lettura.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    CheckedTableName(TabStoInt, *storico_, lettura);
    CheckedTableName(TabStoAsp, *storico_, lettura);
    lettura.Commit();
    // Cleared before loading because RecuperaInterrogazionedaStorico only raises these two flags.
    // Without this a definition with no markers would keep the old ones.
    F11Abilitato = F12Abilitato = false;
    RecuperaInterrogazionedaStorico(CodiceStorico1, CodiceStorico2);
    motore_->InizializzaRaggruppa(TabStoAsp, CodiceStorico1, CodiceStorico2);
}

// Replaces definizione_ with the stored rows and works out the state flags from them. When nothing
// is stored under the codes it returns at once, leaving the current list and flags as they were.
// F11Abilitato and F12Abilitato are never lowered here, so callers that change query clear them
// first.
void TIBLQueryForm::RecuperaInterrogazionedaStorico(int codice1, double codice2)
{
    DefinizioneQuery righe = motore_->RigheStoriche(codice1, codice2);
    if (righe.empty())
        return;
    const QScopedValueRollback interna(modificaInterna_, true);
    Bloccata = Affiancata = Successiva = false;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaQuery& riga = righe[i];
        if (i == 0 && riga.Mostra == TipoRiga::MarcaQueryCollegata && riga.Nome == NomeMarcaPrecedente)
            F11Abilitato = true;
        // Affiancata needs a row after the block row that is neither another block row nor a chain
        // marker. Field, block, field sets both Bloccata and Affiancata; field, block, next-query
        // marker sets Bloccata alone.
        if (riga.Mostra == TipoRiga::RigaBlocco)
            Bloccata = true;
        else if (Bloccata && riga.Mostra != TipoRiga::MarcaQueryCollegata)
            Affiancata = true;
        if (riga.Mostra == TipoRiga::MarcaQueryCollegata) {
            Successiva = true;
            if (riga.Nome == NomeMarcaSuccessiva)
                F12Abilitato = true;
        }
    }
    // The list is kept in Numero order, which ControllaInterrogazioneSalvata relies on when it
    // compares row by row. The stable sort leaves rows with equal numbers in the order they were
    // read.
    std::stable_sort(righe.begin(), righe.end(), [](const RigaQuery& a, const RigaQuery& b) { return a.Numero < b.Numero; });
    definizione_ = std::move(righe);
    RiportaDefinizione();
    ui->DBGrid1->setCurrentIndex(modelloDefinizione_->index(0, ModelloDefinizione::ColonnaCondizione));
    MostraF11F12();
}

void TIBLQueryForm::MostraF11F12()
{
    labelF11_->setVisible(F11Abilitato);
    labelF12_->setVisible(F12Abilitato);
}

void TIBLQueryForm::SalvaInterrogazioneSuStorico(int codice1, double codice2)
{
    // The engine takes the two codes in the opposite order from this method: codice2 first, then
    // codice1.
    motore_->SalvaQuerySuStorico(definizione_, TabStoInt, codice2, codice1);
}

// Replaces the whole stored layout: the old rows are deleted and those of aspetto_ inserted in one
// transaction, so others see either the old layout or the new one. Without the delete, a second
// save would collide with the primary key. An empty aspetto_ just removes the stored layout.
void TIBLQueryForm::SalvaAspettoSuStorico(int codice1, double codice2)
{
    Transaction scrittura(storico_);
    scrittura.SetParams({"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    Query cancella(storico_, &scrittura);
    cancella.SetSQL({"DELETE FROM " + QuotedIdentifier(TabStoAsp), "WHERE (Codice1=:CODICE1)AND", "(Codice2=:CODICE2)"});
    cancella.ParamByName("CODICE1").SetInteger(codice1);
    cancella.ParamByName("CODICE2").SetFloat(codice2);
    cancella.ExecQuery();
    Query inserisci(storico_, &scrittura);
    inserisci.SetSQL({"INSERT INTO " + QuotedIdentifier(TabStoAsp) + " (CODICE1,CODICE2,NCAMPO,NOMECAMPO,DIM,VIS,POS,RAGGRUPPA)",
        "VALUES(:CODICE1,:CODICE2,:NCAMPO,:NOMECAMPO,:DIM,:VIS,:POS,:RAGGRUPPA)"});
    for (const RigaAspetto& riga : aspetto_) {
        inserisci.ParamByName("CODICE1").SetInteger(codice1);
        inserisci.ParamByName("CODICE2").SetFloat(codice2);
        inserisci.ParamByName("NCAMPO").SetInteger(riga.NCampo);
        // Cut to the width of the NomeCampo column. ControllaAspettoSalvato makes the same cut,
        // and the two lengths must stay equal.
        inserisci.ParamByName("NOMECAMPO").SetString(riga.NomeCampo.left(27));
        inserisci.ParamByName("DIM").SetInteger(riga.Dim);
        inserisci.ParamByName("VIS").SetInteger(riga.Vis);
        inserisci.ParamByName("POS").SetInteger(riga.Pos);
        inserisci.ParamByName("RAGGRUPPA").SetInteger(riga.Raggruppa);
        inserisci.ExecQuery();
    }
    scrittura.Commit();
}

// True means that the definition differs from the archive and is worth saving. A query never
// stored counts as different. Rows are compared by position, so the same rows in another order are
// a difference too.
bool TIBLQueryForm::ControllaInterrogazioneSalvata(int codice1, double codice2)
{
    const DefinizioneQuery salvate = motore_->RigheStoriche(codice1, codice2);
    if (salvate.empty() || salvate.size() != definizione_.size())
        return true;
    for (size_t i = 0; i < salvate.size(); ++i)
        if (salvate[i].Numero != definizione_[i].Numero || salvate[i].Nome != definizione_[i].Nome
            || salvate[i].Mostra != definizione_[i].Mostra || salvate[i].Condizione != definizione_[i].Condizione)
            return true;
    return false;
}

// Same meaning as ControllaInterrogazioneSalvata, for the layout: true when nothing is stored,
// when the row counts differ or when a field differs. The rows are read by NCAMPO and matched by
// position, so aspetto_ has to be in that order.
bool TIBLQueryForm::ControllaAspettoSalvato(int codice1, double codice2)
{
    Transaction lettura(storico_);
    lettura.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query stoasp(storico_, &lettura);
    stoasp.SetSQL({"SELECT * FROM " + QuotedIdentifier(TabStoAsp), "WHERE (Codice1=:CODICE1)AND", "(Codice2=:CODICE2)", "ORDER BY NCAMPO"});
    stoasp.ParamByName("CODICE1").SetInteger(codice1);
    stoasp.ParamByName("CODICE2").SetFloat(codice2);
    std::vector<RigaAspetto> salvato;
    for (stoasp.Open(); !stoasp.Eof(); stoasp.Next())
        salvato.push_back({stoasp.FieldByName("NCAMPO").AsInteger(), stoasp.FieldByName("NOMECAMPO").AsString(),
            stoasp.FieldByName("DIM").AsInteger(), stoasp.FieldByName("VIS").AsInteger(), stoasp.FieldByName("POS").AsInteger(),
            stoasp.FieldByName("RAGGRUPPA").AsInteger()});
    stoasp.Close();
    lettura.Commit();
    if (salvato.empty() || salvato.size() != aspetto_.size())
        return true;
    for (size_t i = 0; i < salvato.size(); ++i) {
        const RigaAspetto& a = salvato[i];
        const RigaAspetto& b = aspetto_[i];
        // The name in memory is cut before comparing, since the archive holds 27 characters at
        // most. Otherwise a name of 30 characters would look changed right after being saved.
        if (a.NCampo != b.NCampo || a.NomeCampo != b.NomeCampo.left(27) || a.Dim != b.Dim || a.Vis != b.Vis || a.Pos != b.Pos
            || a.Raggruppa != b.Raggruppa)
            return true;
    }
    return false;
}

void TIBLQueryForm::EliminaInterrogazioneDaStorico(int codice1, double codice2)
{
    EseguiSuStorico(storico_, {"DELETE FROM " + QuotedIdentifier(TabStoInt), "WHERE (Codice1=:CODICE1)AND", "(Codice2=:CODICE2)"},
        codice1, codice2);
}

void TIBLQueryForm::EliminaAspettoDaStorico(int codice1, double codice2)
{
    EseguiSuStorico(storico_, {"DELETE FROM " + QuotedIdentifier(TabStoAsp), "WHERE (Codice1=:CODICE1)AND", "(Codice2=:CODICE2)"},
        codice1, codice2);
}

// Returns true when leaving can go on. False comes from a failed run or validation, and also from
// a successful step back out of a chained query, because the form then carries on with the
// previous one. Answering Annulla to a question skips the save but does not stop the leaving.
bool TIBLQueryForm::LasciaStorico()
{
    const int codice1 = NumeroCatena != 0 ? GruppoCatena : CodiceStorico1;
    const double codice2 = NumeroCatena != 0 ? IdentificatoreCatena : CodiceStorico2;
    if (!SoloVisualizzazione) {
        PostaModifica();
        if (ControllaInterrogazioneSalvata(codice1, codice2)) {
            const bool conSuccessive = std::any_of(definizione_.rbegin(), definizione_.rend(), [](const RigaQuery& r) {
                return r.Mostra == TipoRiga::MarcaQueryCollegata && r.Nome == NomeMarcaSuccessiva;
            });
            // The answers are compared with 0, the place of OK in this list, so the order of the
            // labels matters.
            const QStringList okAnnulla{QStringLiteral("OK"), QStringLiteral("Annulla")};
            if (conSuccessive) {
                if (Dialogs().Question(QStringLiteral("La query è stata modificata; Effettuo il controllo di validazione delle query successive ?"),
                        okAnnulla) == 0) {
                    if (!EseguiPerCatena())
                        return false;
                    if (Dialogs().Question(QStringLiteral("Aggiornare lo storico interrogazioni?"), okAnnulla) == 0)
                        SalvaInterrogazioneSuStorico(codice1, codice2);
                    int successiva = 0;
                    // Validation works on the answer that EseguiPerCatena has just produced, so
                    // the run has to come first. It takes place whether or not the user agreed to
                    // update the archive.
                    if (!motore_->ValidazioneNuovaRisposta(codice1, QString(), motore_->Risposta(), successiva, codice2))
                        return false;
                } else if (Dialogs().Question(QStringLiteral("La query è stata modificata; Effettuo il salvataggio senza il "
                                                             "controllo validazione delle query successive ?"),
                               okAnnulla) == 0) {
                    SalvaInterrogazioneSuStorico(codice1, codice2);
                }
            } else if (Dialogs().Question(QStringLiteral("Aggiornare lo storico interrogazioni?"), okAnnulla) == 0) {
                SalvaInterrogazioneSuStorico(codice1, codice2);
            }
        }
    } else {
        SalvaAspetto();
        if (ControllaAspettoSalvato(CodiceStorico1, CodiceStorico2)
            && Dialogs().Question(QStringLiteral("Aggiornare lo storico aspetto?"), {QStringLiteral("OK"), QStringLiteral("Annulla")}) == 0)
            SalvaAspettoSuStorico(CodiceStorico1, CodiceStorico2);
    }
    if (NumeroCatena != 0) {
        // No second question here: the comparison and the prompts for this query were dealt with
        // above.
        PassaAQueryPrecedente(false);
        return false;
    }
    return true;
}

// ---- chained queries

void TIBLQueryForm::ComandoCatena(const QString& comando)
{
    if (comando == QLatin1String("PassaPrecedente")) {
        PassaAQueryPrecedente(true);
    } else if (comando == QLatin1String("PassaSuccessiva")) {
        if (OccupaSemaforoQuerySucc())
            PassaAQuerySuccessiva();
    } else if (Dialogs().Question(QStringLiteral("Elimino la query successiva?"), {QStringLiteral("OK"), QStringLiteral("Annulla")}) == 0) {
        EliminaUltimaQuerySuccessiva();
    }
}

// Returns true if this form already holds the semaphore or can take it now. The object is created
// on first use and kept in semaforo_ only once its tables have been verified, so a failed check is
// tried again at the next request.
bool TIBLQueryForm::OccupaSemaforoQuerySucc()
{
    if (!semaforo_) {
        auto semaforo = std::make_unique<TSemaforiSituazioni>(dati_, qint16(utente_));
        QString messaggio;
        if (!semaforo->VerificaTabelleSemafori(messaggio)) {
            Dialogs().ShowMessage(MessageKind::Error, messaggio);
            return false;
        }
        semaforo_ = std::move(semaforo);
    }
    if (semaforo_->Occupata())
        return true;
    // The user number is padded to four digits: user 7 takes QUERY_SUCC_0007. Two sessions of the
    // same user therefore compete for the same name.
    const QString situazione = QStringLiteral("QUERY_SUCC_%1").arg(utente_, 4, 10, QChar(u'0'));
    if (semaforo_->OccupaSituazione(situazione, situazione))
        return true;
    Dialogs().ShowMessage(MessageKind::Warning,
        QStringLiteral("ATTENZIONE: SI STA PROVANDO AD OPERARE CON LE QUERY SUCCESSIVE CON LO STESSO UTENTE SUGLI STESSI ARCHIVI.") + u'\r'
            + QStringLiteral("QUESTA OPERATIVITA' NON E' AMMESSA E PROVOCA UN BLOCCO DI TUTTE LE SESSIONI COINVOLTE.") + u'\r'
            + QStringLiteral("SI PREGA DI CHIUDERE TUTTE LE ISTANZE DEL GESTIONALE APERTE CON L'UTENTE CORRENTE E POI DOPO AVERLE "
                             "RIAPERTE DI OPERARE CON UNA SOLA DI ESSE CON LE QUERY SUCCESSIVE."));
    return false;
}

void TIBLQueryForm::LiberaSemaforoQuerySucc()
{
    if (semaforo_ && semaforo_->Occupata())
        semaforo_->LiberaSituazione();
}

double TIBLQueryForm::NumeroQuerySuccessiva()
{
    Transaction lettura(storico_);
    lettura.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query massimo(storico_, &lettura);
    massimo.SetSQL({"SELECT MAX(Codice2) FROM " + QuotedIdentifier(TabStoInt), "WHERE Codice1=2000"});
    massimo.Open();
    // MAX over no rows still gives one row, holding null, so the first chained query gets 1. With
    // 7 as the highest stored identifier the result is 8.
    const double numero = massimo.Fields(0).IsNull() ? 1 : massimo.Fields(0).AsFloat() + 1;
    massimo.Close();
    lettura.Commit();
    return numero;
}

bool TIBLQueryForm::EseguiPerCatena()
{
    PostaModifica();
    motore_->ModoCopia = false;
    // The run is attempted only if the test of the linked queries passes. On either failure the
    // answer form is not set up and callers stop before moving the chain.
    if (!(motore_->TestQueryCollegate(QString())
            && motore_->EseguiInterrogazione(NumeroCatena, nomeTabella_, *risposta_, Affiancata)))
        return false;
    SettaFormRisposta();
    return true;
}

void TIBLQueryForm::MemorizzaRispostaCatena()
{
    // The table name comes from the current NumeroCatena, so this must run before PosizioneCatena
    // moves on.
    motore_->CreaTabellaRisposta(TIBFQuerForm::NomeTabellaCatena(utente_, NumeroCatena), motore_->Risposta(),
        TestoSenzaOrdinamento(motore_->UltimoSQL()), true);
    // The next query reads that table: an answer's snapshot is older.
    RiavviaLettura();
}

// Cuts the statement at the first line containing ORDER BY, dropping that line and all after it.
// Of the lines SELECT, FROM, ORDER BY, the first two remain. The search starts at the second line,
// so the first is always kept.
TestoSQL TIBLQueryForm::TestoSenzaOrdinamento(const TestoSQL& sql)
{
    TestoSQL testo = sql;
    for (qsizetype i = 1; i < testo.Righe.size(); ++i)
        if (testo.Righe[i].contains(QLatin1String("ORDER BY"))) {
            testo.Righe = testo.Righe.mid(0, i);
            break;
        }
    return testo;
}

void TIBLQueryForm::RiavviaLettura()
{
    // The model lets go of the data set before it is closed, so the grid is not left reading from
    // a closed source.
    modelloRisposta_->SetSource(nullptr);
    risposta_->Close();
    motore_->NuovaLettura();
}

// Form and engine each keep the chain position. Changing it through here keeps the two equal.
void TIBLQueryForm::PosizioneCatena(int numero)
{
    NumeroCatena = numero;
    motore_->ImpostaLivelloCatena(numero);
}

void TIBLQueryForm::AzzeraStatoCatena()
{
    Bloccata = Affiancata = Successiva = false;
    F11Abilitato = F12Abilitato = false;
}

// Follows the next-query marker if the definition has one, otherwise creates a new query on the
// fields of the current answer. Each failed run or validation returns before the position changes,
// so the form stays on the current query.
void TIBLQueryForm::PassaAQuerySuccessiva()
{
    const QScopedValueRollback interna(modificaInterna_, true);
    RiavviaLettura();
    // Starting from the first query, the user's answer tables for positions 0 to 30 are removed,
    // so the new walk does not meet those of an earlier one.
    if (NumeroCatena == 0)
        for (int posizione = 0; posizione <= 30; ++posizione)
            motore_->EliminaTabellaRisposta(TIBFQuerForm::NomeTabellaCatena(utente_, posizione));
    PostaModifica();
    const auto marca = std::find_if(definizione_.rbegin(), definizione_.rend(), [](const RigaQuery& r) {
        return r.Mostra == TipoRiga::MarcaQueryCollegata && r.Nome == NomeMarcaSuccessiva;
    });
    const int codice1 = NumeroCatena > 0 ? GruppoCatena : CodiceStorico1;
    const double codice2 = NumeroCatena > 0 ? IdentificatoreCatena : CodiceStorico2;
    if (marca != definizione_.rend()) {
        const double successiva = marca->Condizione.toDouble();
        if (!EseguiPerCatena())
            return;
        int numeroSuccessiva = 0;
        if (!motore_->ValidazioneNuovaRisposta(codice1, QString(), motore_->Risposta(), numeroSuccessiva, codice2))
            return;
        if (!EseguiPerCatena())
            return;
        MemorizzaRispostaCatena();
        // Identifier, flags and position change only after the answer has been stored. The flags
        // are cleared because loading the next definition raises F11 and F12 but does not lower
        // them.
        IdentificatoreCatena = successiva;
        AzzeraStatoCatena();
        PosizioneCatena(NumeroCatena + 1);
        RecuperaInterrogazionedaStorico(GruppoCatena, IdentificatoreCatena);
    } else {
        const double nuovo = NumeroQuerySuccessiva();
        // The forward marker is added to the current query and saved before the run, so the link
        // to the new identifier is already in the archive if the run fails.
        definizione_.push_back({TIBFQuerForm::GeneraNumero(definizione_), NomeMarcaSuccessiva, TipoRiga::MarcaQueryCollegata,
            TestoIdentificatore(nuovo)});
        SalvaInterrogazioneSuStorico(codice1, codice2);
        if (!EseguiPerCatena())
            return;
        MemorizzaRispostaCatena();
        // Row 1 points back to the current query, and the fields of the answer follow from number
        // 2. An answer with three fields gives rows 1 to 4.
        DefinizioneQuery seguente{{1, NomeMarcaPrecedente, TipoRiga::MarcaQueryCollegata, TestoIdentificatore(codice2)}};
        DataSet& risposta = motore_->Risposta();
        for (int i = 0; i < risposta.FieldCount(); ++i)
            seguente.push_back({i + 2, risposta.Fields(i).FieldName, TipoRiga::CampoMostrato, {}});
        definizione_ = std::move(seguente);
        PosizioneCatena(NumeroCatena + 1);
        IdentificatoreCatena = nuovo;
        AzzeraStatoCatena();
        SalvaInterrogazioneSuStorico(GruppoCatena, IdentificatoreCatena);
        RecuperaInterrogazionedaStorico(GruppoCatena, IdentificatoreCatena);
    }
    ButtonRitornaQueryClick();
}

// Goes back to the query named by the marker in the first row. With chiedi set, a changed
// definition is offered for saving first; this must happen before loading, which replaces
// definizione_.
void TIBLQueryForm::PassaAQueryPrecedente(bool chiedi)
{
    PostaModifica();
    if (chiedi && ControllaInterrogazioneSalvata(GruppoCatena, IdentificatoreCatena)
        && Dialogs().Question(QStringLiteral("Aggiornare lo storico interrogazioni?"), {QStringLiteral("OK"), QStringLiteral("Annulla")}) == 0)
        SalvaInterrogazioneSuStorico(GruppoCatena, IdentificatoreCatena);
    RiavviaLettura();
    if (definizione_.empty() || definizione_.front().Mostra != TipoRiga::MarcaQueryCollegata)
        return;
    IdentificatoreCatena = definizione_.front().Condizione.toDouble();
    PosizioneCatena(NumeroCatena - 1);
    AzzeraStatoCatena();
    // From position 1 the chain returns to 0, and the definition is read under CodiceStorico1;
    // from position 2 it goes to 1 and stays in group 2000.
    RecuperaInterrogazionedaStorico(NumeroCatena < 1 ? CodiceStorico1 : GruppoCatena, IdentificatoreCatena);
    LiberaSemaforoQuerySucc();
    ButtonRitornaQueryClick();
}

// Deletes the current chained query with its layout, loads the one before it and removes the link
// there. A marker in the last row means that another query follows, so the deletion is refused: it
// would break the chain in the middle.
void TIBLQueryForm::EliminaUltimaQuerySuccessiva()
{
    if (!definizione_.empty() && definizione_.back().Mostra == TipoRiga::MarcaQueryCollegata) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Attenzione: Si può eliminare soltanto l'ultima query successiva!"));
        return;
    }
    // Read before the deletion and reload, because the reload replaces the definition holding the
    // back marker.
    const double precedente = definizione_.empty() ? 0 : definizione_.front().Condizione.toDouble();
    EliminaInterrogazioneDaStorico(GruppoCatena, IdentificatoreCatena);
    EliminaAspettoDaStorico(GruppoCatena, IdentificatoreCatena);
    PosizioneCatena(NumeroCatena - 1);
    IdentificatoreCatena = precedente;
    AzzeraStatoCatena();
    RecuperaInterrogazionedaStorico(NumeroCatena < 1 ? CodiceStorico1 : GruppoCatena, IdentificatoreCatena);
    // The previous query still ends with the marker of the query just deleted. It is dropped here,
    // and the save at the end takes it out of the archive too.
    if (!definizione_.empty() && definizione_.back().Mostra == TipoRiga::MarcaQueryCollegata)
        definizione_.pop_back();
    if (NumeroCatena != 0) {
        F12Abilitato = false;
    } else {
        Successiva = false;
        F11Abilitato = F12Abilitato = false;
        LiberaSemaforoQuerySucc();
    }
    MostraF11F12();
    RiportaDefinizione();
    SalvaInterrogazioneSuStorico(NumeroCatena < 1 ? CodiceStorico1 : GruppoCatena, IdentificatoreCatena);
}

void TIBLQueryForm::Precedente1Click()
{
    if (ui->Pagine->currentWidget() != ui->PaginaCampi)
        return;
    // Steps back only from a chained query with the F11 label showing; in the other cases the
    // command closes the form.
    if (Successiva && NumeroCatena != 0 && labelF11_->isVisible())
        PassaAQueryPrecedente(true);
    else
        ButtonChiudiClick();
}

void TIBLQueryForm::Successiva1Click()
{
    if (ui->Pagine->currentWidget() != ui->PaginaCampi)
        return;
    // A marker in either direction counts, so even the last query of a chain needs the semaphore,
    // although it is then simply run because no F12 label shows.
    const bool catena = std::any_of(definizione_.begin(), definizione_.end(),
        [](const RigaQuery& r) { return r.Mostra == TipoRiga::MarcaQueryCollegata; });
    if (catena && !OccupaSemaforoQuerySucc())
        return;
    if (catena && labelF12_->isVisible())
        PassaAQuerySuccessiva();
    else
        ButtonEseguiInterrogazioneClick();
}
