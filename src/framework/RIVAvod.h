#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/data/DataSetModel.h"
#include "platform/data/QueryDataSet.h"

class Database;
class QAction;
class QKeyEvent;
class QDialog;
class QMenu;
class TableDataSet;
class TRIVAvod;
class TRRIVAvodForm;
class TPRIVAvodForm;
class GrigliaStampabile;

// Where the grid's search dialog stood and which options it had.
struct TPosizioneRicerca {
    QPoint Posizione;
    int TipoRicerca = 0;  // 0 ">=", 1 "LIKE %%", 2 "LIKE %"
    bool Upper = true;
    int Ordinamento = 1;  // 0 "No", 1 "Cresc.", 2 "Decres."
};

// Entry points of the grid's neighbours, registered by the modules that
// provide them: the query tool opened by F8, and the search, layout and
// print dialogs. An item whose entry point nobody registered says so.
struct TRIVAvodServizi {
    // Opens the query tool on the table (a table data set, open) through a
    // connection of its own; user 0 for the tool without a user.
    using QueryTool = std::function<void(TableDataSet& table, Database& database, const QString& binDir,
        const QString& workDir, const QString& iniSection, bool option, const QString& iniFile, int user)>;
    QueryTool ApriQueryToolUtente;

    std::function<void(TRIVAvod&)> RicercaCampoCorrente; // F5
    std::function<void(TRIVAvod&)> AnnullaRicerca;       // F6
    std::function<void(TRIVAvod&)> EseguiRicerca;        // tick of the search timer
    std::function<void(TRIVAvod&)> PersonalizzaGriglia;
    std::function<void(TRIVAvod&)> StampaGriglia;
};
TRIVAvodServizi& ServiziGriglia();
// The grid's own print ("Stampa"), part of every grid's services.
void RegistraStampaGriglia(TRIVAvodServizi& servizi);
// The grid as its print job sees it.
std::unique_ptr<GrigliaStampabile> GrigliaDaStampare(TRIVAvod& griglia);

// The list grid of every list form: shows the rows of one bound data set,
// keeps a per-user layout of its columns in the company database, sorts by
// a double click on the column titles (with Ctrl on several columns) and
// offers search, query tool, column halving, personalisation and print in
// its popup menu.
//
// A form binds it as follows: CodiceProgetto, Situazione, Utente and
// NomeTabella first, then SetSorgenteDati (which reads the user's grid
// settings), then TabellaPiccola, BinDir, SezioneIni; its query's
// before-open handler rebuilds the SQL, copies it into SQLIniziale and calls
// CaricaAspettoGriglia; before the query closes and when the form closes it
// calls SalvaAspettoGriglia.
class TRIVAvod : public QTableView {
    Q_OBJECT

public:
    // The form's own popup menu, when it has one, gets the grid's items
    // after a separator; handlers the form connected to its aboutToShow
    // before creating the grid run before the grid updates its items.
    explicit TRIVAvod(QWidget* owner = nullptr, QMenu* formPopup = nullptr);
    ~TRIVAvod() override;

    // --- Published properties
    QStringList SQLIniziale;
    bool TabellaPiccola = false;
    QString TabellaAspettoGriglia;
    Database* DatabaseImpostazioni = nullptr;
    int Situazione() const;                  // the absolute value of the stored code
    void SetSituazione(int code) { situazione_ = code; }
    int SituazioneMemorizzata() const { return situazione_; } // negative under DisabilitaMemPosGriglie
    int Utente = 0;
    int TipoTabella = 0;                     // 0 query, 1 table, 2 in-memory
    int CodiceProgetto = 0;
    QString TabellaPosizioneFinestre;
    QString TabellaAspettoGriglie;
    int ColoreRecordSelezionato() const { return coloreRecordSelezionato_; }
    QString CampiIndicizzati;
    DataSet* SorgenteDati() const { return sorgente_; }
    void SetSorgenteDati(DataSet* dataSet);
    bool OrderBy = true;
    std::function<void(TRIVAvod&)> OnInizioRicerca;
    std::function<void(TRIVAvod&)> OnFineRicerca;
    TableDataSet* TabellaAppoggio = nullptr;
    QStringList CampiPersonalizzati;
    QStringList CampiPersonalizzatiDecodifica;

    // The form's default layout of a list opened on all the columns of its
    // tables: the fields the form is for, first and in this order, with a
    // title a person reads (a width of 0 keeps the field's own); the other
    // fields follow as the query gives them. A layout the user saved is laid
    // over it.
    struct ColonnaPredefinita {
        QString Campo;
        QString Titolo;
        int Larghezza = 0;
    };
    std::vector<ColonnaPredefinita> AspettoPredefinito;

    // --- Public fields
    QString NomeTabella;
    QString BinDir;
    QString SezioneIni;
    QString FileIni;
    QString DirectoryLavoro;
    bool AbilitaRicerca = true;
    bool AbilitaOrdinamento = true;
    bool OrdinaPerChiavePrimaria = true;
    bool ModificaAspettoInCorso = false;

    // --- The user's grid settings (colours as stored: red in the lowest byte)
    int ColoreCampiIndic = 0;
    int ColoreCampoOrd = 0;
    bool AbilitaTimerRic = false;
    bool AbilitaRicF5Sempre = false;
    bool DisabilitaMemPosGriglie = false;

    // --- Search state, kept for the search dialog
    QString CampoRicerca;       // upper case
    QString EspressioneRicerca;
    QString UltimaCondizione;   // added again at every re-opening by the form
    QPointer<QDialog> RicercaForm;
    QTimer TimerRicerca;

    // --- Sort state
    struct ColonnaOrdinamento {
        QString Campo;        // upper case
        QString Espressione;
        int Colonna = -1;
        int Direzione = 1;    // 1 ascending, 2 descending
    };
    int ModoOrdinamento = 0;  // 0 not yet known, 1 single column, 2 several columns
    ColonnaOrdinamento Ordinamento;              // single column
    std::vector<ColonnaOrdinamento> Ordinamenti; // several columns, in sort order

    // --- Operations
    void Loaded();
    Database* DatabaseGriglia() const;
    void AggiornaMenuGriglia();
    void DimezzaLarghezzaColonna();
    void ApriQuery();
    QString TabellaDaSQLIniziale() const;
    void DataSetAfterOpen(DataSet& dataSet);
    void DataSetBeforeOpen(DataSet& dataSet);

    // Layout in the company database.
    void SalvaAspettoGriglia();
    void CaricaAspettoGriglia();
    void SalvaPosizioneRicerca(const TPosizioneRicerca& posizione);
    // False when nothing is stored (the dialog is then centred).
    bool CaricaPosizioneRicerca(TPosizioneRicerca& posizione);
    void LeggiImpostazioniGriglia();
    // Deletes the user's stored layout and shows the form's own columns again.
    void AzzeraAspettoGriglia();
    // Users other than the grid's who have a layout of this list.
    QList<int> UtentiConAspetto();
    // Replaces the user's layout with the other user's; false (after an
    // error box) when that failed, the user's layout then stays as it was.
    bool CopiaAspettoDa(int utente);

    // Search (F5, F6): on a query source one condition line whose values are
    // bound parameters, on table and in-memory sources a record filter.
    void RicercaCampoCorrente();
    void TestoRicercaCambiato();
    void AggiornaRicerca();
    // False when it refused what was typed, in words, the list left as it was.
    bool EseguiRicerca();
    // Enter, Esc and the apostrophe in the dialog's boxes; true when consumed.
    bool TastoRicerca(QObject* box, QKeyEvent* event);
    void RicercaTuttiCampi();
    void GenericaClick();
    void AnnullaRicerca();
    bool FiltraRecord(DataSet& dataSet, const QVariantList& record);
    bool SQLInizialeHaWhere() const;
    QString ConnettoreCondizione();
    // Values of the parameters of the search lines, bound at every opening.
    std::map<QString, QVariant> ValoriRicerca;
    TRRIVAvodForm* DialogoRicerca() const;

    // "Personalizza Griglia": the user edits titles, visibility and colours.
    void PersonalizzaGriglia();
    // "Aspetto Base" and "Acq. aspetto da" of the personalisation dialog.
    void RipristinaAspettoBase(TPRIVAvodForm& form);
    void AcquisisciAspettoDa(TPRIVAvodForm& form);

    // Sorting.
    bool CtrlPremuto() const;
    void CambiaModoOrdinamento();
    // A double click on the title of the column (with Ctrl held or not).
    void DblClickTitolo(int column, bool ctrl);
    // The SQL expression that sorts or searches on a field.
    QString EspressioneCampo(const QString& fieldName) const;
    // Reopens a query source on the row whose field `campo` (a unique key
    // of NomeTabella) holds `valore`, in the grid's order: only the rows
    // around it are read, the others as the user scrolls. False when the
    // list does not hold the row (the source is then open from the top).
    // Nothing when it cannot (no query source, no primary key, a search
    // dialog open): the source is then left as it was.
    std::optional<bool> ApriSuRiga(const QString& campo, const QVariant& valore);

    // Columns as the user sees them, from the left.
    DataSetModel& Modello() { return model_; }
    int ColumnCount() const { return model_.ColumnCount(); }
    QString ColumnFieldName(int column) const { return model_.ColumnFieldName(column); }
    QString ColumnTitle(int column) const { return model_.ColumnAt(column).Title; }
    void SetColumnTitle(int column, const QString& title) { model_.SetColumnTitle(column, title); }
    int ColumnColor(int column) const;   // as stored: 0 the grid's own
    void SetColumnColor(int column, int color);
    int TitleColor(int column) const;    // -1 for the default title colour
    void MoveColumn(int from, int to);
    int SelectedIndex() const;
    // The column of the current cell: the one the user last moved to while
    // it is shown, else the left-most shown column. Whoever moves the grid
    // to a record chooses the row; the column is always this one, so a
    // hidden or far-off key column never takes the cell.
    int ColonnaCorrente() const;
    // Widths also of hidden columns (which the view reports as 0 wide).
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    bool ColumnVisible(int column) const { return !isColumnHidden(column); }
    void SetColumnVisible(int column, bool visible);

    QMenu* PopupMenu() const { return popup_; }
    QAction* VoceStampa() const { return stampa_; }

    // Colour values as the settings store them.
    static QColor ColoreDaCodice(int code);
    static int CodiceDaColore(const QColor& color);
    static constexpr int ColoreSecondaColonna = 11842803; // B4B4F3
    static constexpr int ColoreAltreColonne = 7841023;    // 77A4FF

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum { SorgenteQuery = 0, SorgenteTabella = 1, SorgenteMemoria = 2 };
    // The menu item run by a key pressed on the grid, if any.
    QAction* AzioneDelTasto(const QKeyEvent* event) const;
    void RestituisciGestori();
    void Servizio(const std::function<void(TRIVAvod&)>& entry);
    void ColonneIniziali();
    void ColoraTitoli(bool ripristina);
    bool CampoIndicizzato(const QString& fieldName) const;
    bool CampoOrdinabile(const QString& fieldName) const;
    void RicaricaPerOrdinamento(int column);
    void OrdinaMemoriaOTabella();
    void LeggiOrdinamentoSalvato();
    QStringList RigheOrderBy();
    std::vector<QueryDataSet::Ancora::Chiave> ChiaviOrdine();
    std::vector<QueryDataSet::Ancora::Chiave> ChiaviOrdineTotale();
    QStringList ChiavePrimaria();
    void AncoraSuRiga(QueryDataSet& query, const QStringList& selezione, std::vector<QueryDataSet::Ancora::Chiave> chiavi);
    // The rows before the first one read, once the view shows the top (or
    // at a key on the first row read).
    void LeggiRighePrecedenti(bool dalTasto = false);
    // Ctrl+Home and Ctrl+End on a list read only in part: its own first or
    // last row, with only the page at that end read. False when the list
    // cannot open at its last row (the key then moves among the rows read).
    void InizioLista();
    bool FineLista();
    // The row the next opening of a query source starts at.
    struct RigaRichiesta {
        QString Espressione;
        QVariant Valore;
        bool Ultima = false; // the list's last row
    };
    std::optional<bool> ApriSuRigaRichiesta(const RigaRichiesta& riga);
    std::optional<RigaRichiesta> rigaRichiesta_;
    void RicaricaDati();
    int ColonnaDelCampo(const QString& fieldName) const;
    int CodiceOrdinamento(const QString& fieldName) const;
    // Brings the current cell back to ColonnaCorrente after the columns moved
    // or hid.
    void RiportaInColonnaCorrente();
    QString campoScelto_; // upper case; empty until the user moves to a column

    DataSetModel model_;
    QPointer<DataSet> sorgente_;
    DataSet::Handler afterOpenPrecedente_;
    DataSet::Handler beforeOpenPrecedente_;
    int situazione_ = 0;
    int coloreRecordSelezionato_ = 0;
    QMenu* popup_ = nullptr;
    QMenu* popupForm_ = nullptr;
    QAction* stampa_ = nullptr;
    QAction* query_ = nullptr;
    QAction* ricerca_ = nullptr;
    std::vector<QAction*> vociConSorgenteAperta_;
    bool ctrlUltimoDoppioClick_ = false;
    QPoint ultimoClick_;
    std::map<QString, int> larghezzeNascoste_; // by field name
    // Widths and visibility across a reset of the rows.
    std::vector<std::pair<int, bool>> colonnePrimaDelReset_;
    // Search.
    enum class TipoCampo { Testo, Numero, Data, Blob };
    TipoCampo TipoCampoRicerca() const;
    QStringList RigheOrdineRicerca(const QString& expression, bool upper);
    void RicercaSuTabellaOMemoria();
    void LegaValoriRicerca(QueryDataSet& query);
    // Opens the list of a search with its first page read.
    void ApriRicerca(QueryDataSet& query);
    void RipristinaSQLIniziale();
    void FineRicerca();
    QString connettore_ = QStringLiteral("WHERE");
    QString filtroTesto_;
    bool filtroUpper_ = true;
    int filtroTipo_ = 0;
    QString didascaliaRicerca_;
};
