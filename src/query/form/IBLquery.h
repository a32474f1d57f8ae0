#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <memory>
#include <vector>

#include "platform/data/DataSet.h"
#include "query/engine/DefinizioneQuery.h"
#include "query/engine/IBFquer.h"

class Database;
class DataSet;
class DataSetModel;
class MemoryDataSet;
class ModelloDefinizione;
class QueryDataSet;
class TableDataSet;
class TGenTabStForm;
class TIBFQuerForm;
class QLabel;
class TSemaforiSituazioni;
class TTabXForm;
class TTitStForm;
class Transaction;
struct InsiemeStampa;
namespace Ui { class TIBLQueryForm; }

// ---- entries of the query tool (the list grid's F8)

// Opens the tool modally on the caller's open table, through a connection,
// transaction and table of its own copied from the caller's, and frees them
// when the tool closes. Folders empty: read from the INI file ("Directory di
// lavoro", "Directory bin", default "C:\WINDOWS"). User 0: parameters in the
// INI file; otherwise in the user database through a private session hub.
void ApriQueryTool(TableDataSet& tabella, Database& database, const QString& binDir, const QString& dirLavoro,
    const QString& sezioneIni, bool esegui, const QString& fileIni, int utente, const QString& nomeExportDefault);
void ApriQueryToolUtente(TableDataSet& tabella, Database& database, const QString& binDir, const QString& dirLavoro,
    const QString& sezioneIni, bool esegui, const QString& fileIni, int utente);
void ApriQueryToolSenzaUtente(TableDataSet& tabella, Database& database, const QString& binDir,
    const QString& dirLavoro, const QString& sezioneIni, bool esegui, const QString& fileIni);

// Gives the list grids their query tool (at library start).
void RegistraQueryTool();

// The query tool's form: the field list of the definition and, after a run,
// the answer.
class TIBLQueryForm : public QDialog {
    Q_OBJECT

public:
    // Queries run on `dati`, the history tables live in `storico`.
    TIBLQueryForm(QWidget* owner, TableDataSet* tabella, const QString& binDir, const QString& dirLavoro,
        const QString& sezione, Database* storico, Database* dati, int utente);
    TIBLQueryForm(QWidget* owner, TableDataSet* tabella, const QString& binDir, const QString& dirLavoro,
        const QString& sezione, Database* database, int utente)
        : TIBLQueryForm(owner, tabella, binDir, dirLavoro, sezione, database, database, utente)
    {
    }
    ~TIBLQueryForm() override;

    // Set after construction.
    bool EseguiSubito = false;
    QString FileIni;
    QString NomeExportDefault;

    // The tool's parameter store: the user's parameters through the private
    // hub, else the INI file of the program under the form's section.
    void SalvaParametro(const QString& nome, const QString& valore);
    QString CaricaParametro(const QString& nome);

    void SettaggioControlli();
    void FormActivate();
    void ButtonEseguiInterrogazioneClick();
    void ButtonRitornaQueryClick();
    void ButtonChiudiClick();
    void ButtonGraficoClick();
    // Shows the engine's answer in the answer view.
    void SettaFormRisposta();

    // ---- the field list (definition editing)

    // The stored query holds a lock row: the commands that change the
    // definition's shape do nothing.
    bool Bloccata = false;
    void DBGrid1KeyUp(int key);
    void DBGrid1DblClick();
    void SelezionaRigaInt();
    void ButtonSelezionaTuttoClick();
    void ButtonDeselezionaTuttoClick();
    void MettiParentesi();
    void InserisciNomeCampo();
    void InserisciRange();
    void InserisciValore();
    void InserisciFormule();
    void RaggruppaMesi();
    void EditorCondizione();
    void ButtonAggiungiTClick();
    void ButtonEliminaTClick();
    void Inseriscisommaconraggruppamentocorrente1Click();
    void ButtonCountClick();
    void ButtonSumClick();

    // ---- advanced commands

    // The definition carries side-by-side queries (UNION blocks after its
    // lock row).
    bool Affiancata = false;
    // Chained queries: the definition holds chain markers; the position in
    // the chain (0: the base query; changed by the chain's steps) and the
    // identifier of the current one.
    bool Successiva = false;
    int NumeroCatena = 0;
    double IdentificatoreCatena = 0;
    void ButtonElabAvanzateClick();
    void AggiungiUnioneQuery();
    void EliminaUltimaQueryAffiancata();

    // ---- history archive (STOINT, STOASP) and chained queries

    // Made by whoever prepares the database, never by the tool itself.
    void CreaTabStoInt();
    void CreaTabStoAsp();
    // Loads the stored query of the form's codes (at the first activation in
    // history mode).
    void CheckArchiviStorico();
    void RecuperaInterrogazionedaStorico(int codice1, double codice2);
    void SalvaInterrogazioneSuStorico(int codice1, double codice2);
    void SalvaAspettoSuStorico(int codice1, double codice2);
    // True when the stored rows differ from the current ones.
    bool ControllaInterrogazioneSalvata(int codice1, double codice2);
    bool ControllaAspettoSalvato(int codice1, double codice2);
    void EliminaInterrogazioneDaStorico(int codice1, double codice2);
    void EliminaAspettoDaStorico(int codice1, double codice2);
    bool F11Abilitato = false;
    bool F12Abilitato = false;
    void MostraF11F12();
    // One session per user on the chain ("QUERY_SUCC_" + user number).
    bool OccupaSemaforoQuerySucc();
    void LiberaSemaforoQuerySucc();
    // A new chained query's identifier: the largest stored one plus one.
    double NumeroQuerySuccessiva();
    void PassaAQuerySuccessiva();
    void PassaAQueryPrecedente(bool chiedi);
    void EliminaUltimaQuerySuccessiva();
    void Precedente1Click();
    void Successiva1Click();

    // ---- the answer

    // One row of the answer layout: the field, its display width in
    // characters, visibility, column position and answer-column code.
    using RigaAspetto = AspettoColonna;
    // History mode and the codes of the stored query (set by the history
    // commands): a run applies the stored layout that fits its answer.
    bool ModoStorico = false;
    int CodiceStorico1 = 0;
    double CodiceStorico2 = 0;
    // View-only mode: the answer view with only a close button.
    bool SoloVisualizzazione = false;
    void VRVisualizza();
    // Applies the stored layout of (gruppo, numero) when it fits the answer.
    bool ApplicaAspettoStorico(int gruppo, double numero);
    void DBGrid2KeyUp(int key);
    void ButtonSommaClick();
    void ButtonOrdinaClick();
    void SalvaAspetto();
    // Widths, visibility, positions and titles of the layout set.
    void ApplicaAspetto();
    void MostraUnRecord();
    void ButtonNumeroRecordClick();
    void CopiaSqlnelclipboard1Click();
    void PopupMostraClick(int campo);
    static QString MostraBoolean(int valore);
    // The text of an answer cell of a float or decimal field shown with
    // two decimals (kind 1) or none (kind 2); false for every other cell,
    // which shows its value as it stands.
    static bool TestoNumeroRisposta(FieldType tipo, int visualizzazione, const QVariant& valore, QString& testo);
    // The most lines a long text of the data set needs in the print, cut at
    // its field's display width (the record view's: at its longest value),
    // never narrower than the field's label; 0 without long texts.
    int DeterminaNumeroMassimoRighe(DataSet& dati);
    // Display width of an answer field as the answer opens.
    static int DimensioneIniziale(const DataField& campo);

    // ---- the export of the answer

    void ButtonEsportaClick();
    void EsportaNuovo();
    // The earlier text export, when the new one failed.
    void EsportaVecchio();
    // A new table of the company database from the answer; true when made.
    bool CreaCopiaTabellaExportFDB(const QString& nome);
    void CreaCopiaTabellaExport(const QString& tipo, const QString& nome, const QString& cartella);
    // The answer as a workbook converted by the office suite; false when
    // the user declined at the row limit. Throws with the converter's text.
    bool EsportaXLSLibreOffice(bool xlsx, const QString& fileOutput, const QString& programma, bool rigaIntervallo);

    std::vector<RigaAspetto>& TabAspRTmp() { return aspetto_; }
    MemoryDataSet& TabRecTmp() { return *vistaRecord_; }
    bool VistaRecordAttiva() const { return vistaRecordAttiva_; }
    // The generated print project matches the answer as shown.
    bool FileLSTGenerato = false;
    // Longest value of the record view (for the print).
    int LunghezzaMassimaValore = 100;

    // ---- the print

    int TipoStampaCorrente = 0;
    bool NumeraPagineStampa = true;
    bool MemoEstesiStampa = false;
    QFont FontStampa;
    QColor ColoreFontStampa = Qt::black;
    QString TitoloStampaQuery, NoteStampaQuery;
    bool ConTotali = false;
    std::vector<double> SommeColonne;
    void ButtonStampaClick();
    // Bound to the print settings dialog's controls at every print.
    void ButtonEditReportClick();
    void ButtonFontStampaClick();
    void EditMemoEstesiClick();
    void CambiamentoOpzioni();
    // Write the report project for the answer as shown.
    void CreaFileLSTAvanzato(const QString& file);
    void CreaFileLSTStandard(const QString& file);
    // The answer (or the record view) laid out as text pages.
    std::unique_ptr<TGenTabStForm> CostruisciPagineTesto(bool memoEstesi);
    // The tool's INI file (the print settings live there).
    static QString FileIniStrumento();

    DefinizioneQuery& TabIntTmp() { return definizione_; }
    QueryDataSet& TabRispTmp() { return *risposta_; }
    TIBFQuerForm& Motore() { return *motore_; }
    TTabXForm* HubPrivato() const { return hub_.get(); }
    QString NomeTabella() const { return nomeTabella_; }
    QString Sezione() const { return sezione_; }
    QString DirLavoro() const { return dirLavoro_; }
    QString BinDir() const { return binDir_; }

    std::unique_ptr<Ui::TIBLQueryForm> ui;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void done(int result) override;

private:
    // The transaction the main table is read through.
    Transaction& TransazioneDati();
    void ComandoCatena(const QString& comando);
    void EseguiDDLStorico(const QStringList& sql);
    // Leaving in history mode: compares and saves as the user decides;
    // false when the form stays (a chained query goes back one step).
    bool LasciaStorico();
    // Runs the current query of the chain and shows its answer.
    bool EseguiPerCatena();
    // The answer of the current chain position as the user's table.
    void MemorizzaRispostaCatena();
    static TestoSQL TestoSenzaOrdinamento(const TestoSQL& sql);
    void AzzeraStatoCatena();
    void PosizioneCatena(int numero);
    // Closes the answer and ends its read transaction (a step along the
    // chain reads afresh, and may drop the tables the answer read).
    void RiavviaLettura();
    // The spreadsheet library's workbook (kinds "Excel", "ExcelX"); false
    // after the message when it failed.
    bool EsportaLibreriaFoglio(bool xlsx, const QString& cartella, const QString& nomeFile, const QString& modello,
        int risultato);
    // Opens the file in the spreadsheet program of the parameters.
    void ApriFoglioCalcolo(const QString& file);
    // An edit still open in the field list's cell goes into the definition.
    void PostaModifica();
    // The current row of the field list, null without one.
    RigaQuery* RigaCorrente();
    // Writes the current row's condition as the grid would (refused, and
    // nothing done, on a row that cannot be edited).
    bool ScriviCondizione(const QString& condizione);
    void ApriEditorCondizione();
    void RiportaDefinizione();
    bool RifiutaSeBloccata();
    void ConteggioOSomma(bool conteggio);
    // The answer grid's field at the current column, -1 when none.
    int CampoCorrenteRisposta() const;
    void AspettoBase();
    void AggiornaMenuRisposta();
    void MostraComandiRisposta(bool vistaRecord);
    // The set the print prints: the record view or the answer.
    DataSet& DatiDaStampare();
    InsiemeStampa InsiemeDaStampare();

    TableDataSet* tabella_;
    QString nomeTabella_, binDir_, dirLavoro_, sezione_;
    Database* storico_;
    Database* dati_;
    int utente_;
    DefinizioneQuery definizione_;
    std::unique_ptr<ModelloDefinizione> modelloDefinizione_;
    std::unique_ptr<QueryDataSet> risposta_;
    std::unique_ptr<DataSetModel> modelloRisposta_;
    std::unique_ptr<TIBFQuerForm> motore_;
    std::unique_ptr<TTabXForm> hub_;
    bool modificaInterna_ = false;
    bool esportazioneInCorso_ = false;
    bool attivazioneInCorso_ = false;
    std::vector<RigaAspetto> aspetto_;
    bool storicoCaricato_ = false;
    QLabel* labelF11_ = nullptr;
    QLabel* labelF12_ = nullptr;
    std::unique_ptr<TSemaforiSituazioni> semaforo_;
    std::unique_ptr<MemoryDataSet> vistaRecord_;
    bool vistaRecordAttiva_ = false;
    TTitStForm* dialogoStampa_ = nullptr; // while the print settings dialog is open
};
