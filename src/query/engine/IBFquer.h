#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "platform/data/DataSet.h"
#include "platform/db/Transaction.h"
#include "query/engine/DefinizioneQuery.h"

class Database;
class DesktopTable;
class MemoryDataSet;
class QPlainTextEdit;
class QPushButton;
class QueryDataSet;
class TableDataSet;

// The statement of a query definition: its lines, and the values the tool
// itself puts into it (search texts), bound by name.
struct TestoSQL {
    QStringList Righe;
    std::map<QString, QVariant> Valori;

    // The statement with the values written in, as a person would type it.
    QString TestoConValori() const;
};

// One column of an answer's layout: the field (from 0), its display width
// in characters, visibility, column position and answer-column code.
struct AspettoColonna {
    int NCampo = 0;
    QString NomeCampo;
    int Dim = 0;
    int Vis = 1;
    int Pos = 0;
    int Raggruppa = 0;
};

// The query engine of the query tool: turns the tool's definition into one
// SELECT on the company database, runs it into the answer and adds the
// columns of the pseudo-functions. Its only face is the dialog that shows
// the statement for the clipboard.
//
// The user's conditions and formulas run as written; what the engine keeps
// safe around them: every table and field name it writes is checked against
// the catalogue and quoted, search texts are bound, the answer runs in a
// read-only transaction of its own, and a condition may read any table but
// holds nothing that writes (see ControlloCondizioni.h).
class TIBFQuerForm : public QDialog {
    Q_OBJECT

public:
    // `baseLavoro`: base folder of the desktop work tables, the work folder
    // when empty. Tables folder, company and program folder are kept for
    // the tool's other parts.
    TIBFQuerForm(QWidget* owner, int utente, Database* dati, Database* storico, DefinizioneQuery* definizione,
        TableDataSet* tabella, const QString& cartellaTabelle, const QString& cartellaLavoro, int livelloCatena,
        const QString& ditta, const QString& binDir, const QString& baseLavoro = {});
    ~TIBFQuerForm() override;

    // The position in a chain of the query the definition is (0: the base
    // query on the main table; from 1 on the query reads the answer table of
    // the position before).
    void ImpostaLivelloCatena(int livello) { livelloCatena_ = livello; }

    // A new definition: one shown row per field of the table, in its order.
    static void RiempiTabIntTmp(DefinizioneQuery& definizione, const DataSet& tabella);

    // Runs the definition into `risposta` (single statement or union
    // blocks); false, after the message, when it could not be run. In copy
    // mode only fills the clipboard text.
    bool EseguiInterrogazione(int livelloCatena, const QString& nomeTabella, QueryDataSet& risposta, bool unione);
    // Builds and runs the statement of the rows numbered primo to ultimo.
    bool Interroga(int primo, int ultimo, QueryDataSet& risposta);
    // The statement of the rows numbered primo to ultimo; throws
    // std::runtime_error for a name or condition it refuses (with the
    // user's message, or empty for the general one).
    TestoSQL SQLBlocco(int primo, int ultimo);
    // The statement of the last run, as run.
    const TestoSQL& UltimoSQL() const { return ultimo_; }

    // The answer to show: the statement's rows, or after a pseudo-function
    // the rows of its work table.
    DataSet& Risposta();

    // VCL field type code of a definition name (0 when unknown).
    int DeterminaTipoCampo(const QString& nome);

    static QString EstraiCalc(const QString& condizione);
    static QString EstraiExtract(const QString& condizione);
    static bool TestGroupBy(const QString& testo);
    static QString IncrementaIdentificatore(const QString& alias);

    void ButtonOkClick();
    // Leaves the statement as built.
    void ModificaAliasTabellaPrincipale(QueryDataSet&) { }

    // ---- pseudo-functions (SOMMAPROG, INTEROKRV, SUMNOGROUP)
    bool EseguiSommaProg(QueryDataSet& risposta, const DefinizioneQuery& righe);
    void EseguiIntero(const DefinizioneQuery& righe);
    static QString EstraiNomeCampoSommaProg(const QString& espressione);
    // The field to add, and the order list (empty without a comma).
    static std::pair<QString, QString> EstraiNomeCampoDaSommare(const QString& espressione);
    static QString EstraiNomeCampoDaCalcolareIntero(const QString& espressione);
    static QString EliminaSpazzi(const QString& testo);
    // The expression with its first SUMNOGROUP(...) replaced by the sum over
    // the rows of the block (numbered inizio to fine); empty, after the
    // message, when that cannot be computed.
    QString TrasformaSUMNOGROUP(const QString& tabellaPrincipale, int inizio, int fine, const QString& espressione);

    // ---- answer-column codes: five digits per column (0 to 255): sort
    // direction, sort position (two digits), total printed, display kind.
    std::array<int, 256> Raggruppa{};
    static int EstraiPosizioneOrdinamento(int codice);
    int TipoRaggruppamento(int colonna) const;
    void AggTipoRaggruppamento(int colonna, const QString& testo);
    bool ControlloSuTotali(int colonna) const;

    // Sorts the answer on its columns (numbered from 1) in key order, every
    // one in the same direction, through the ORDER BY tail of its statement
    // (an answer of a work table is sorted in place); no columns removes the
    // order the tool applied. False, after the message, when the answer
    // could not be reopened.
    bool OrdinaRisposta(const std::vector<int>& colonne, bool decrescente);
    // The statement lines without the tail from the last "ORDER BY" on.
    static void RimuoviOrdinamento(QStringList& righe);

    // ---- stored queries: linked and chained queries, stored layouts

    // Every linked-query header of the definition gets its answer table
    // (made once, from the stored query, when missing); false, after the
    // message, when the last one could not be made.
    bool TestQueryCollegate(const QString& cartellaTabelle);
    // Runs the stored query `numero` and the chain that follows it on the
    // main table; each level's answer is kept as the user's chained-answer
    // table, the last one stays in `risposta`. Works on this engine's
    // definition list.
    bool OttieniUltimaRisposta(QueryDataSet& risposta, const QString& tabella, double numero);
    void InizializzaRaggruppa(const QString& tabellaAspetto, int gruppo, double numero);
    // A stored layout whose columns are exactly the answer's.
    bool EsisteAspettoCompatibile(int gruppo, const QString& tabellaAspetto, const DataSet& risposta, double numero);
    // Loads the stored codes, sorts the answer as they say and returns the
    // stored layout by answer field (nothing for group 1000).
    std::vector<AspettoColonna> RecuperaAspettodaStorico(int gruppo, const QString& tabellaAspetto, double numero);
    // Checks the edited definition against its stored rows and the stored
    // successive query against the new answer: saves it (asking, when
    // nothing depends on it), rebuilds the successive query, or restores
    // the stored definition after the message (false).
    bool ValidazioneNuovaRisposta(int gruppo, const QString& cartellaTabelle, DataSet& risposta, int& numeroSuccessiva,
        double numero);
    // The successive query `numeroSuccessiva` rebuilt on the columns of the
    // new answer, keeping the kinds and conditions of the fields it had.
    void ModificaStoQuerySucc(DataSet& risposta, const QString& cartellaTabelle, int numeroSuccessiva);
    static int GeneraNumero(const DefinizioneQuery& lista);
    static int RecuperaMostraDaStorico(const QString& nome, const DefinizioneQuery& lista);
    static QString RecuperaCondizione(const QString& nome, const DefinizioneQuery& lista);
    // Replaces the stored rows of (gruppo, numero) by the definition.
    void SalvaQuerySuStorico(const DefinizioneQuery& definizione, const QString& tabella, double numero, int gruppo);
    // The answer tables the tool makes: a linked query's ("0001") and a
    // user's chain level's ("TMP_RSUCC0007_0000"); nothing else is created
    // or dropped.
    static bool NomeTabellaRisposta(const QString& nome);
    // The column type of an answer field in a table made from the answer.
    static QString TipoColonnaRisposta(const DataField& campo);

    // ---- desktop answer tables "R01.DB", "R02.DB", ... of a folder
    static QString NomeTabellaR(int numero);
    // R02 to R`numero` have the columns of R01 (also true below two tables).
    bool AppendiTabelleCompatibili(int numero, const QString& cartella);
    // R01 to R`numero` into the destination, which the first one replaces.
    void AppendiTabelle(int numero, const QString& destinazione, const QString& cartella);
    // The same columns, position by position; a width that differs asks
    // whether to go on.
    bool ConfrontaTracciati(const QString& tabella1, const QString& cartella1, const QString& tabella2, const QString& cartella2);
    void CuciTabelleConBuchi(const QString&) { }
    void CuciTabelleSenzaBuchi(const QString&) { }
    void CreaIndiceTabellaRisposta(const QString&) { }
    static QString NomeTabellaCatena(int utente, int livello);

    bool ModoCopia = false;
    bool OrdineApplicato = false;

    QPlainTextEdit* MemoPerClipboard = nullptr;
    QPushButton* ButtonOk = nullptr;

    // The columns of a table as the catalogue of the data database gives
    // them (read once a run); throws for a table that is not there.
    struct Colonne {
        QString Tabella; // as the catalogue stores it
        std::map<QString, FieldType> Tipi;
    };
    const Colonne& ColonneTabella(const QString& tabella);
    // The names of the data database's procedures, functions written in it
    // and packages (read once a run), which a condition may not call.
    const QStringList& RoutineDatabase();

    // Makes the table `nome` with the answer's columns and fills it with the
    // answer's statement; the table is dropped first when asked.
    void CreaTabellaRisposta(const QString& nome, DataSet& risposta, const TestoSQL& sql, bool sostituisci);
    // Ends the read transaction of the answers (close the answer first): the
    // next run reads a fresh snapshot, where a table made since is seen.
    void NuovaLettura();
    // Drops an answer table of the tool when it is there; a table another
    // session still reads stays (and is said so in the log).
    void EliminaTabellaRisposta(const QString& nome);
    // The stored rows of (gruppo, numero) in number order.
    DefinizioneQuery RigheStoriche(int gruppo, double numero);

private:
    bool TabellaEsiste(const QString& nome);
    void RiempiMemo(const TestoSQL& testo);
    bool ApriRisposta(QueryDataSet& risposta, const TestoSQL& testo);
    // A work table of a pseudo-function with the answer's columns and one
    // number column per name, filled with the answer's rows; returns it open
    // and its path.
    std::unique_ptr<DesktopTable> CreaTabellaLavoro(const QString& nome, const QStringList& colonne, QString& percorso);
    // The answer's rows become those of the work table.
    void RispostaDaTabellaLavoro(DesktopTable& tabella, const QStringList& colonne);

    int utente_;
    Database* dati_;
    Database* storico_;
    DefinizioneQuery* definizione_;
    TableDataSet* tabella_;
    QString cartellaTabelle_, cartellaLavoro_, ditta_, binDir_, baseLavoro_;
    int livelloCatena_;
    QString tabellaPrincipale_; // of the run: the main table, or a chain's answer table
    // The answer and the catalogue reads run here, read-only.
    Transaction lettura_;
    std::map<QString, std::unique_ptr<Colonne>> colonne_;
    std::optional<QStringList> routine_;
    TestoSQL ultimo_;
    QString messaggio_; // a refusal's own message for the current run
    QueryDataSet* risposta_ = nullptr;
    std::unique_ptr<MemoryDataSet> rispostaLavoro_;
    DataSet* rispostaCorrente_ = nullptr;
};
