/*
 * Two dialogs that give the instalments of one EDITASCA session their CODICENSBANCA. TEdBancForm
 * lists the instalments with totals by bank and changes one row at a time from the keyboard,
 * reading both grids again after each change. TProponiNsBancForm counts the instalments without a
 * bank and, on confirmation, takes the bank from the customer or supplier record. Both work in the
 * hub's shared IBTransaction1: writes stay pending until an Ok handler commits, while cancelling
 * TEdBancForm or a failed proposal rolls them back.
 */
#include "duedates/bank/EdBanc.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/session/IntScadSQL.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

namespace {

void EdBancIcona(QDialog& dialogo, TTabXForm& hub, const char* titolo)
{
    dialogo.setWindowTitle(QString(titolo) + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    // Without the icon file the dialog keeps its default icon.
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        dialogo.setWindowIcon(QIcon(icona));
}

// Fills the grid from the statement: titles and widths by column, hidden
// columns with an empty title; columns named in `importi` formatted ",0.00".
void EdBancRiempi(QTableWidget& griglia, Query& query, const QStringList& colonne, const QStringList& titoli,
    const QList<int>& larghezze, const QStringList& importi)
{
    // Clearing drops cells and titles but keeps the dimensions, so the titles are set again and
    // the rows removed explicitly. Removing the rows also loses the current cell, which the caller
    // has to remember if it wants it back.
    griglia.clear();
    griglia.setColumnCount(int(colonne.size()));
    griglia.setHorizontalHeaderLabels(titoli);
    griglia.setRowCount(0);
    // Reads from the query's current position to its end; the caller opens the query before and
    // closes it after.
    for (int r = 0; !query.Eof(); query.Next(), ++r) {
        griglia.insertRow(r);
        for (int c = 0; c < colonne.size(); ++c) {
            const Field& campo = query.FieldByName(colonne[c]);
            QString testo = campo.AsString();
            // Only non-NULL amounts are formatted, so a missing amount is not turned into a 0.00
            // the data does not hold.
            if (importi.contains(colonne[c]) && !campo.IsNull())
                testo = FormatFloat(",0.00", campo.AsFloat());
            else if (campo.DataType() == FieldType::Date && !campo.IsNull())
                testo = campo.AsDate().toString("dd/MM/yyyy");
            auto* cella = new QTableWidgetItem(testo);
            if (importi.contains(colonne[c]))
                cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            griglia.setItem(r, c, cella);
        }
    }
    for (int c = 0; c < colonne.size(); ++c) {
        // A width of 0 hides the column but its cells are still filled, so their values can be
        // read from the grid.
        griglia.setColumnHidden(c, larghezze[c] == 0);
        if (larghezze[c] > 0)
            griglia.setColumnWidth(c, larghezze[c]);
    }
}

QString EdBancMessaggio(const std::exception& errore)
{
    // A DbError is asked for its own Message(); for other exceptions what() is read as UTF-8.
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

} // namespace

// Builds the widgets, binds the quick keys to banks and loads the grids last, when the widgets
// that AggiornaAnteprima uses exist. The data module and its hub are kept by reference and must
// outlive the dialog.
TEdBancForm::TEdBancForm(QWidget* owner, unsigned char tipo, int sessione, TDataModuleViduRozF& modulo)
    : QDialog(owner)
    , modulo_(modulo)
    , hub_(modulo.Hub())
    , tipo_(tipo)
    , sessione_(sessione)
{
    setObjectName("EdBancForm");
    EdBancIcona(*this, hub_, "Edita banche - Utente: ");
    GridAntScadenze = new QTableWidget(this);
    GridAntScadenze->setObjectName("GridAntScadenze");
    GridAntScadenze->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Key events go to the grid while it has the focus, so the dialog has to filter them there.
    GridAntScadenze->installEventFilter(this);
    GridAntBanche = new QTableWidget(this);
    GridAntBanche->setObjectName("GridAntBanche");
    GridAntBanche->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CheckScadenzeGiaEmesse = new QCheckBox("Nascondi scadenze già emesse", this);
    CheckScadenzeGiaEmesse->setObjectName("CheckScadenzeGiaEmesse");
    LabelScadenza = new QLabel(this);
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonHelp = new QPushButton("?", this);
    ButtonHelp->setObjectName("ButtonHelp");

    auto* tasti = new QGridLayout;
    const char* nomiTasti[] = { "F1:", "F2:", "F3:", "F6:", "F7:" };
    // The limit of five matches the five quick keys, and ordering by CODICE decides which bank
    // gets which key. F4 and F5 are absent from the key list because GridAntScadenzeKeyUp gives
    // them other actions.
    Query banche(&hub_.IBDatabase1, &hub_.IBTransaction1);
    banche.SetSQL({ "SELECT FIRST 5", "  CODICE,", "  DESCRIZIONE", "FROM", "  BANCHE", "WHERE", "  NSBANCA=1", "  AND",
        "  EMISSIONERIBA=1", "ORDER BY", "  CODICE" });
    banche.Open();
    for (int n = 0; n < 5; ++n) {
        LabelTasti[n] = new QLabel(nomiTasti[n], this);
        // Character 1 of the caption is the digit, so "F6:" names the label "LabelF6".
        LabelTasti[n]->setObjectName(QString("LabelF%1").arg(nomiTasti[n][1]));
        auto* descrizione = new QLabel(this);
        tasti->addWidget(LabelTasti[n], n, 0);
        tasti->addWidget(descrizione, n, 1);
        // With fewer than five banks the remaining key labels are hidden.
        const bool banca = !banche.Eof();
        LabelTasti[n]->setVisible(banca);
        descrizione->setVisible(banca);
        if (banca) {
            // Filled in the order of the labels, so a key's position in the list is also the index
            // of its bank.
            BancheRapide << banche.FieldByName("CODICE").AsString();
            descrizione->setText(banche.FieldByName("DESCRIZIONE").AsString());
            banche.Next();
        }
    }
    banche.Close();

    auto* aiuto = new QLabel("F4 su Vs.Ban.: Mostra dett. banca\nF4 su Ns.Ban.: Ricerca banche\nF5 su Ns.Ban.: Ins. manuale", this);
    auto* sopra = new QHBoxLayout;
    sopra->addWidget(LabelScadenza, 1);
    sopra->addLayout(tasti);
    sopra->addWidget(aiuto);
    sopra->addWidget(ButtonHelp);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(CheckScadenzeGiaEmesse);
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sopra);
    layout->addWidget(new QLabel("Elenco scadenze:", this));
    layout->addWidget(GridAntScadenze, 3);
    layout->addWidget(new QLabel("Totali per banca:", this));
    layout->addWidget(GridAntBanche, 1);
    layout->addLayout(pulsanti);
    resize(1100, 640);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    connect(CheckScadenzeGiaEmesse, &QCheckBox::clicked, this, [this] { CheckScadenzeGiaEmesseClick(); });
    // Keeps the label above the grid in step with the selected row.
    connect(GridAntScadenze, &QTableWidget::currentCellChanged, this, [this] { MostraScadenza(); });
    AggiornaAnteprima();
}

// Filter shared by the list and the totals, so that both follow the same session and checkbox. The
// statement that uses it must name EDITASCA as A. COALESCE makes NULL count as 0: rows whose
// CODICEINTRAGGRUPP is NULL, zero or negative are kept, and with the box ticked only rows with
// EMESSARICHIESTAPAGAMENTO equal to 1 are dropped.
QStringList TEdBancForm::Condizioni() const
{
    QStringList sql { "WHERE", "  A.CODICESESSIONE=:SESSIONE", "  AND", "  COALESCE(A.CODICEINTRAGGRUPP,0)<=0" };
    if (CheckScadenzeGiaEmesse->isChecked())
        sql << "  AND" << "  COALESCE(A.EMESSARICHIESTAPAGAMENTO,0)<>1";
    return sql;
}

// Reads the list and the totals again from the shared transaction, so changes not yet committed
// show up, then puts the cursor back on the same position.
void TEdBancForm::AggiornaAnteprima()
{
    // Read before the fill, which empties the grid and loses the current cell.
    const int riga = GridAntScadenze->currentRow();
    const int colonna = GridAntScadenze->currentColumn();
    const bool clienti = tipo_ == ScadenzeClienti;
    Query query(&hub_.IBDatabase1, &hub_.IBTransaction1);
    // The left joins keep an instalment in the list even when its person, payment or payment type
    // is not found; those columns are then empty.
    query.SetSQL(QStringList { "SELECT", "  A.DATADOCUMENTO,", "  A.NUMERODOCUMENTO,", "  A.CODICEPERSONA,", "  B.RAGSOC,",
                     "  A.NUMERORATA,", "  A.CODICEBANCAAPPOGGIO,", "  A.CODICENSBANCA,", "  C.DESCRIZIONE AS PAGAMENTO,",
                     "  A.IMPORTORATA,", "  A.CODICEINTERNO,", "  D.DESCRIZIONE AS TIPO_PAGAMENTO,", "  A.DESCRIZIONEBANCA",
                     "FROM", "  EDITASCA A", clienti ? "  LEFT JOIN CLIENTI B ON" : "  LEFT JOIN FORNITO B ON",
                     "  A.CODICEPERSONA=B.CODICE", "  LEFT JOIN PAGAMENT C ON", "  A.CODICEPAGAMENTO=C.CODICE",
                     "  LEFT JOIN TIPIPAG D ON", "  A.TIPOPAGAMENTO=D.CODICE" }
        + Condizioni() + QStringList { "ORDER BY", "  A.NRIGA" });
    query.ParamByName("SESSIONE").SetInteger(sessione_);
    query.Open();
    // The order must match the titles and widths passed below. Campo and the key handler find
    // columns by these names, so a new column has to be added to all three lists at the same
    // place.
    colonne_ = QStringList { "DATADOCUMENTO", "NUMERODOCUMENTO", "CODICEPERSONA", "RAGSOC", "NUMERORATA",
        "CODICEBANCAAPPOGGIO", "CODICENSBANCA", "PAGAMENTO", "IMPORTORATA", "DESCRIZIONEBANCA", "TIPO_PAGAMENTO",
        "CODICEINTERNO" };
    {
        // Without the blocker, a current-cell change during the fill would call MostraScadenza on
        // a row whose cells do not all exist yet, and Campo dereferences the cell it looks up.
        const QSignalBlocker blocco(GridAntScadenze);
        EdBancRiempi(*GridAntScadenze, query, colonne_,
            { "Data Doc.", "Numero Doc.", clienti ? "Cod. Cli." : "Cod. For.", "Ragione Sociale", "Rata", "Vs. Banca",
                "Ns. Banca", "Pagamento", "Importo", "DESCRIZIONEBANCA", "TIPO_PAGAMENTO", "CODICEINTERNO" },
            { 80, 80, 80, 200, 35, 65, 65, 200, 120, 0, 0, 0 }, { "IMPORTORATA" });
    }
    query.Close();

    // The inner join leaves out instalments without a bank, so the totals can add up to less than
    // the list.
    query.SetSQL(QStringList { "SELECT", "  A.CODICENSBANCA,", "  B.DESCRIZIONE,", "  SUM(A.IMPORTORATA) TOT_IMPORTO", "FROM",
                     "  EDITASCA A", "  INNER JOIN BANCHE B ON", "  A.CODICENSBANCA=B.CODICE" }
        + Condizioni()
        + QStringList { "GROUP BY", "  A.CODICENSBANCA,", "  B.DESCRIZIONE", "ORDER BY", "  A.CODICENSBANCA,", "  B.DESCRIZIONE" });
    query.ParamByName("SESSIONE").SetInteger(sessione_);
    query.Open();
    EdBancRiempi(*GridAntBanche, query, { "CODICENSBANCA", "DESCRIZIONE", "TOT_IMPORTO" },
        { "Ns. Banca", "Descrizione", "Tot. Importo" }, { 65, 300, 150 }, { "TOT_IMPORTO" });
    query.Close();

    // The position is kept by number, not by instalment. If the cursor was on index 9 and the
    // filter leaves 4 rows, it moves to index 3; on the first load the -1 becomes 0.
    if (GridAntScadenze->rowCount() > 0)
        GridAntScadenze->setCurrentCell(
            std::clamp(riga, 0, GridAntScadenze->rowCount() - 1), colonna >= 0 ? colonna : 0);
    // Needed for an empty grid, where no cell becomes current and the label would keep the old
    // text.
    MostraScadenza();
}

// Gives the text of a column in the current row as the grid shows it, so dates and amounts come
// formatted. Without a current row, or with a name not in colonne_, it gives an empty text. Hidden
// columns work too, which is how CODICEINTERNO reaches the update.
QString TEdBancForm::Campo(const char* colonna) const
{
    const int riga = GridAntScadenze->currentRow();
    const int indice = int(colonne_.indexOf(colonna));
    if (riga < 0 || indice < 0)
        return {};
    return GridAntScadenze->item(riga, indice)->text();
}

void TEdBancForm::MostraScadenza()
{
    LabelScadenza->setText(GridAntScadenze->currentRow() < 0
            ? QString()
            : Campo("RAGSOC") + "\n" + Campo("PAGAMENTO") + "\n" + Campo("TIPO_PAGAMENTO"));
}

// Sets the bank of one instalment of this session, or clears it when `banca` is empty. The change
// stays pending in the shared transaction until Ok or cancel. An error is shown here and not
// passed on, and the grids are reloaded in either case.
void TEdBancForm::AssegnaBanca(const QString& scadenza, const QString& banca)
{
    try {
        Query query(&hub_.IBDatabase1, &hub_.IBTransaction1);
        query.SetSQL({ "UPDATE EDITASCA SET", banca.isEmpty() ? "  CODICENSBANCA=NULL" : "  CODICENSBANCA=:BANCA", "WHERE",
            "  CODICESESSIONE=:SESSIONE", "  AND", "  CODICEINTERNO=:CODICE" });
        // The BANCA parameter is in the statement only when there is a code to set.
        if (!banca.isEmpty())
            query.ParamByName("BANCA").SetInteger(banca.toInt());
        query.ParamByName("SESSIONE").SetInteger(sessione_);
        query.ParamByName("CODICE").SetInt64(scadenza.toLongLong());
        query.ExecQuery();
        // Set only after the statement succeeded; ButtonOkClick refuses to commit while it is
        // false.
        Modificato = true;
    } catch (const std::exception& errore) {
        qWarning("Bank assignment failed: %s", errore.what());
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante la modifica");
    }
    AggiornaAnteprima();
}

// Takes F1 to F7 when they are released on the instalment grid and stops them there, including
// those that end up doing nothing. Other events go on to QDialog.
bool TEdBancForm::eventFilter(QObject* oggetto, QEvent* evento)
{
    if (oggetto == GridAntScadenze && evento->type() == QEvent::KeyRelease) {
        const int tasto = static_cast<QKeyEvent*>(evento)->key();
        if (tasto >= Qt::Key_F1 && tasto <= Qt::Key_F7) {
            GridAntScadenzeKeyUp(tasto);
            return true;
        }
    }
    return QDialog::eventFilter(oggetto, evento);
}

void TEdBancForm::GridAntScadenzeKeyUp(int tasto)
{
    if (GridAntScadenze->rowCount() == 0 || GridAntScadenze->currentRow() < 0)
        return;
    // The update finds the row by this code and not by its position in the grid.
    const QString scadenza = Campo("CODICEINTERNO");
    // Same order as the key labels: F6 is at index 3 and so stands for the fourth bank. F4 and F5
    // give -1 and go on to the code below.
    const int rapido = QList<int> { Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F6, Qt::Key_F7 }.indexOf(tasto);
    if (rapido >= 0) {
        // A quick key with no bank behind it does nothing.
        if (rapido < BancheRapide.size())
            AssegnaBanca(scadenza, BancheRapide[rapido]);
        return;
    }
    // Without a current column this is an empty text, and neither F4 case matches.
    const QString colonna = colonne_.value(GridAntScadenze->currentColumn());
    if (tasto == Qt::Key_F4 && colonna == "CODICEBANCAAPPOGGIO") {
        Dialogs().ShowMessage(MessageKind::Information, Campo("DESCRIZIONEBANCA"));
    } else if (tasto == Qt::Key_F4 && colonna == "CODICENSBANCA") {
        QString risposta;
        modulo_.RicercaBanca(Campo("CODICENSBANCA"), risposta);
        // An empty answer from the search leaves the instalment as it was; only F5 can clear a
        // bank.
        if (!risposta.isEmpty())
            AssegnaBanca(scadenza, risposta);
    } else if (tasto == Qt::Key_F5) {
        // F5 works from any column and starts from the present code.
        QString valore = Campo("CODICENSBANCA");
        // Repeats until the input can be used. Cancelling leaves the row unchanged; an empty text
        // ends the loop and clears the bank; a text such as "12a" or a code that DecodificaBanca
        // does not find gives a warning and asks again.
        for (;;) {
            if (!Dialogs().InputQuery("Modifica ns. banca", "Inserisci il codice", valore))
                return;
            if (valore.isEmpty())
                break;
            bool numero = false;
            const int codice = valore.toInt(&numero);
            if (!numero) {
                Dialogs().ShowMessage(MessageKind::Warning, "Inserire un codice valido");
                continue;
            }
            TBanca banca;
            if (!modulo_.DecodificaBanca(codice, banca)) {
                Dialogs().ShowMessage(MessageKind::Warning, "Il codice inserito non corrisponde a nessuna banca");
                continue;
            }
            break;
        }
        AssegnaBanca(scadenza, valore);
    }
}

void TEdBancForm::ButtonOkClick()
{
    // With nothing changed there is nothing to commit, and the dialog stays open.
    if (!Modificato) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna modifica da salvare");
        return;
    }
    // Commits all the work pending in the shared transaction, and the retaining form leaves it
    // active for the other queries that use it.
    hub_.IBTransaction1.CommitRetaining();
    accept();
}

void TEdBancForm::ButtonCancelClick()
{
    reject();
}

// Qt also comes here for Escape and for closing the window, so the rollback belongs here and not
// in the Cancel button's handler. It undoes everything pending in the shared transaction since its
// last commit or rollback, not only the changes made in this dialog.
void TEdBancForm::reject()
{
    hub_.IBTransaction1.RollbackRetaining();
    QDialog::reject();
}

void TEdBancForm::ButtonHelpClick()
{
    // The keys and the two flags named here repeat the key list and the WHERE of the bank query in
    // the constructor; a change there has to be made here too.
    Dialogs().ShowMessage(MessageKind::Information,
        "Funzionamento utilità F1, F2, F3, F6, F7 per inserimento rapido Ns. banca\n\n"
        "La procedura associa in automatico a F1, F2, F3, F6, F7 le prime cinque banche in ordine di ID che risultano "
        "con i flag settati:\n- Ns banca\n- Emissione Riba");
}

// ---------------------------------------------------------------- TProponiNsBancForm

TProponiNsBancForm::TProponiNsBancForm(QWidget* owner, unsigned char tipo, int sessione, TDataModuleViduRozF& modulo)
    : QDialog(owner)
    , hub_(modulo.Hub())
    , tipo_(tipo)
    , sessione_(sessione)
{
    // The constructor does the whole analysis: it counts, writes the summary and decides which
    // buttons appear. It changes no data; that is left to ButtonOkClick.
    setObjectName("ProponiNsBancForm");
    EdBancIcona(*this, hub_, "Proponi Ns. Banca - Utente: ");
    MemoRiepilogo = new QPlainTextEdit(this);
    MemoRiepilogo->setTabChangesFocus(true);
    MemoRiepilogo->setObjectName("MemoRiepilogo");
    MemoRiepilogo->setReadOnly(true);
    MemoRiepilogo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonChiudi = new QPushButton("&Chiudi", this);
    ButtonChiudi->setObjectName("ButtonChiudi");
    // The dialog starts as a plain report with only the close button. Ok and Cancel replace it
    // further down when there is something to assign.
    ButtonOk->hide();
    ButtonCancel->hide();
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    pulsanti->addWidget(ButtonChiudi);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoRiepilogo, 1);
    layout->addLayout(pulsanti);
    resize(560, 420);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ButtonChiudiClick(); });

    const bool clienti = tipo_ == ScadenzeClienti;
    const QString soggetti = clienti ? "Clienti" : "Fornitori";
    const QString anagrafica = clienti ? "  LEFT JOIN CLIENTI T ON" : "  LEFT JOIN FORNITO T ON";
    Query query(&hub_.IBDatabase1, &hub_.IBTransaction1);
    // Runs a statement that returns a single number. It must contain the SESSIONE parameter, and
    // the query is closed again so that the next count can reuse it.
    const auto conta = [&](const QStringList& sql) {
        query.SetSQL(sql);
        query.ParamByName("SESSIONE").SetInteger(sessione_);
        query.Open();
        const int valore = query.Fields(0).AsInteger();
        query.Close();
        return valore;
    };
    const auto numero = [](int valore) { return FormatFloat("###,##0", valore); };
    // Common end of the statements about instalments without a bank; further conditions are added
    // after it with AND. The left join keeps instalments whose person is not in the table, with
    // the T columns NULL.
    const QStringList senzaBanca { "FROM", "  EDITASCA A", anagrafica, "  A.CODICEPERSONA=T.CODICE", "WHERE",
        "  A.CODICESESSIONE=:SESSIONE", "  AND", "  A.CODICENSBANCA IS NULL" };
    QStringList righe;
    const int scadenze = conta({ "SELECT", "  COUNT(*)", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE" });
    righe << "Scadenze sessione interrogazione: " + numero(scadenze);
    // Stays 0 on each path that finds nothing to assign, and the closing message depends on that.
    int conBanca = 0;
    if (scadenze > 0) {
        const int senza = conta(QStringList { "SELECT", "  COUNT(*)" } + senzaBanca);
        righe << "Scadenze senza Codice Ns. Banca: " + numero(senza);
        if (senza > 0) {
            // Counts the codes on the instalments, while the next two counts use T.CODICE and so
            // see only persons found in the table. With 10 codes, of which 6 have a bank, 3 have
            // none and 1 is unknown, the lines read 10, 6 and 3.
            righe << soggetti + " coinvolti: " + numero(conta(QStringList { "SELECT", "  COUNT(DISTINCT A.CODICEPERSONA)" } + senzaBanca));
            conBanca = conta(QStringList { "SELECT", "  COUNT(DISTINCT T.CODICE)" } + senzaBanca
                + QStringList { "  AND", "  T.NSBANCA IS NOT NULL" });
            righe << soggetti + " con Codice Ns. Banca: " + numero(conBanca);
            // The test on T.CODICE is needed because a person not found also has a NULL NSBANCA
            // after the left join.
            const int senzaSoggetti = conta(QStringList { "SELECT", "  COUNT(DISTINCT T.CODICE)" } + senzaBanca
                + QStringList { "  AND", "  T.CODICE IS NOT NULL", "  AND", "  T.NSBANCA IS NULL" });
            righe << soggetti + " senza Codice Ns. Banca: " + numero(senzaSoggetti);
            if (senzaSoggetti > 0) {
                // Lists each person without a bank, with the number of instalments that will stay
                // unassigned for that reason.
                query.SetSQL(QStringList { "SELECT", "  T.CODICE,", "  T.RAGSOC,", "  COUNT(*) AS SCADENZE" } + senzaBanca
                    + QStringList { "  AND", "  T.CODICE IS NOT NULL", "  AND", "  T.NSBANCA IS NULL", "GROUP BY",
                          "  T.CODICE,", "  T.RAGSOC", "ORDER BY", "  T.CODICE" });
                query.ParamByName("SESSIONE").SetInteger(sessione_);
                for (query.Open(); !query.Eof(); query.Next())
                    righe << "- " + query.FieldByName("CODICE").AsString() + " " + query.FieldByName("RAGSOC").AsString()
                            + " (" + numero(query.FieldByName("SCADENZE").AsInteger()) + " scad.)";
                query.Close();
            }
            // One person with a bank is enough to offer the assignment, even when others in the
            // summary have none.
            if (conBanca > 0) {
                righe << "" << "Procedere con l'assegnazione Codice Ns. Banca?"
                      << QString("(Verranno aggiornate solo le scadenze collegate a %1 con Codice Ns Banca valorizzato)")
                             .arg(clienti ? "clienti" : "fornitori");
                ButtonOk->show();
                ButtonCancel->show();
                ButtonChiudi->hide();
            }
        }
    }
    // Covers an empty session, a session where no instalment lacks a bank, and one where none of
    // the persons concerned has a bank.
    if (conBanca == 0)
        righe << "" << "Nessuna assegnazione proposta";
    MemoRiepilogo->setPlainText(righe.join('\n'));
}

// Reads the banks to assign, writes them person by person, and commits only when all updates went
// through. The dialog closes only after that commit.
void TProponiNsBancForm::ButtonOkClick()
{
    const bool clienti = tipo_ == ScadenzeClienti;
    Query lettura(&hub_.IBDatabase1, &hub_.IBTransaction1);
    // Reads the data again instead of relying on the counts in the summary. The inner join and the
    // test on B.NSBANCA drop persons who are unknown or have no bank, and the grouping gives one
    // row for a person with several instalments.
    lettura.SetSQL({ "SELECT", "  A.CODICEPERSONA,", "  B.NSBANCA", "FROM", "  EDITASCA A",
        clienti ? "  INNER JOIN CLIENTI B ON" : "  INNER JOIN FORNITO B ON", "  A.CODICEPERSONA=B.CODICE", "WHERE",
        "  A.CODICESESSIONE=:SESSIONE", "  AND", "  A.CODICENSBANCA IS NULL", "  AND", "  B.NSBANCA IS NOT NULL",
        "GROUP BY", "  A.CODICEPERSONA,", "  B.NSBANCA" });
    lettura.ParamByName("SESSIONE").SetInteger(sessione_);
    // The result is collected first, so that the reading query is closed before the updates change
    // the same table.
    QList<QPair<QString, int>> soggetti;
    for (lettura.Open(); !lettura.Eof(); lettura.Next())
        soggetti.append({ lettura.FieldByName("CODICEPERSONA").AsString(), lettura.FieldByName("NSBANCA").AsInteger() });
    lettura.Close();
    Query aggiorna(&hub_.IBDatabase1, &hub_.IBTransaction1);
    aggiorna.SetSQL({ "UPDATE EDITASCA SET", "CODICENSBANCA=:CODICENSBANCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
        "  CODICEPERSONA=:CODICEPERSONA" });
    try {
        // The statement text is set once and run for each person with new parameter values.
        for (const auto& [persona, banca] : soggetti) {
            aggiorna.ParamByName("CODICENSBANCA").SetInteger(banca);
            aggiorna.ParamByName("SESSIONE").SetInteger(sessione_);
            aggiorna.ParamByName("CODICEPERSONA").SetString(persona);
            aggiorna.ExecQuery();
        }
    } catch (const std::exception& errore) {
        // Half an assignment must not wait on the main transaction for
        // whoever commits next.
        hub_.IBTransaction1.RollbackRetaining();
        // Shown after the rollback, so no pending change waits for the user to close the message.
        // The dialog stays open afterwards.
        Dialogs().ShowMessage(MessageKind::Error, "Assegnazione fallita:\n" + EdBancMessaggio(errore));
        return;
    }
    hub_.IBTransaction1.CommitRetaining();
    accept();
}
