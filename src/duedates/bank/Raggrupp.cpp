/*
 * Shows instalments of EDITASCA in a grid, lets the user choose rows and passes the chosen
 * groupings to the data module's RaggruppaScadenze. The base dialog holds the grid and Selezione,
 * a list of internal codes as text; the row colours are derived from that list by Ridisegna.
 * TRaggruppForm works on one principal instalment and its compatible ones, TRaggTuttoForm works
 * out the groups of a whole session and shows the head of each. In both, CaricaAnteprima must run
 * before Ok, because it stores the session and type that ButtonOkClick uses. Ok checks that the
 * signed sum is at least one cent before it asks the module to group.
 */
#include "duedates/bank/Raggrupp.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "dataservices/DataModuleViduRozF.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/ComunicazioneForm.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// The order is shared with the header labels in the constructor and with the texts in
// AggiungiRiga, so a new column has to be put at the same place in all three. RgColonne stays last
// because it serves as the number of columns.
enum RaggColonna { RgDataDocumento, RgNumeroDocumento, RgLineaDocumento, RgTipoDoc, RgDataScadenza, RgImportoRata,
    RgImportoDocumento, RgNumeroRata, RgTotaleRate, RgCodiceInterno, RgColonne };

// The last entry ends with a comma, so a statement using this list must add at least one more
// expression. Type and amount are left to the two dialogs, which obtain them differently.
const QStringList RaggColonneAnteprima { "  DATADOCUMENTO,", "  NUMERODOCUMENTO,", "  LINEADOCUMENTO,", "  DATASCADENZA,",
    "  IMPORTODOCUMENTO,", "  NUMERORATA,", "  TOTALERATE,", "  CODICEINTERNO," };

} // namespace

TAnteprimaRaggruppamento::TAnteprimaRaggruppamento(
    QWidget* owner, TDataModuleViduRozF& modulo, const char* titolo, const char* seleziona, const char* deseleziona)
    : QDialog(owner)
    , modulo_(modulo)
{
    TTabXForm& hub = modulo.Hub();
    setWindowTitle(QString(titolo) + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
    GridAnteprima = new QTableWidget(0, RgColonne, this);
    GridAnteprima->setObjectName("GridAnteprima");
    GridAnteprima->setHorizontalHeaderLabels({ "Data Doc.", "N. Doc.", "Linea", "Tipo", "Data Scad.", "Importo Rata",
        "Importo Doc.", "N° Rata", "Tot. Rate", "CodiceInterno" });
    // The hidden column carries the internal code that ties a grid row to its instalment;
    // CodiceRiga reads it from there.
    GridAnteprima->setColumnHidden(RgCodiceInterno, true);
    GridAnteprima->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own selection is switched off because Ridisegna paints the chosen rows from Selezione.
    // The current cell still follows clicks and arrow keys, and CambiaSelezione relies on it.
    GridAnteprima->setSelectionMode(QAbstractItemView::NoSelection);
    // Both objects need the filter: key presses reach the grid, while double clicks are delivered
    // to its viewport.
    GridAnteprima->installEventFilter(this);
    GridAnteprima->viewport()->installEventFilter(this);
    ButtonSeleziona = new QPushButton(seleziona, this);
    ButtonSeleziona->setObjectName("ButtonSeleziona");
    ButtonDeseleziona = new QPushButton(deseleziona, this);
    ButtonDeseleziona->setObjectName("ButtonDeseleziona");
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    aiuto_ = new QLabel(this);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(ButtonSeleziona);
    pulsanti->addWidget(ButtonDeseleziona);
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(aiuto_);
    layout->addWidget(GridAnteprima, 1);
    layout->addLayout(pulsanti);
    resize(820, 420);
    connect(ButtonSeleziona, &QPushButton::clicked, this, [this] { ButtonSelezionaClick(); });
    connect(ButtonDeseleziona, &QPushButton::clicked, this, [this] { ButtonDeselezionaClick(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

bool TAnteprimaRaggruppamento::eventFilter(QObject* oggetto, QEvent* evento)
{
    // A double click stands for F3.
    if ((evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_F3)
        || (evento->type() == QEvent::MouseButtonDblClick && oggetto == GridAnteprima->viewport())) {
        // The first press of a double click has already made the clicked row current, so the
        // toggle acts on that row. Returning true keeps the event from being handled again by the
        // grid.
        CambiaSelezione();
        return true;
    }
    return QDialog::eventFilter(oggetto, evento);
}

qint64 TAnteprimaRaggruppamento::CodiceRiga(int riga) const
{
    // Reads the integer stored by AggiungiRiga and not the cell's text. The row must exist and be
    // filled, since the item is used without a null test.
    return GridAnteprima->item(riga, RgCodiceInterno)->data(Qt::UserRole).toLongLong();
}

void TAnteprimaRaggruppamento::CambiaSelezione()
{
    const int riga = GridAnteprima->currentRow();
    if (riga < 0)
        return;
    const QString codice = QString::number(CodiceRiga(riga));
    // removeOne returns false when the code is not in the list, and then it is appended. With 12,
    // 15 chosen, toggling 12 leaves 15, and toggling it again gives 15, 12: a row chosen anew goes
    // to the end.
    if (!Selezione.removeOne(codice))
        Selezione << codice;
    Ridisegna();
}

void TAnteprimaRaggruppamento::ButtonSelezionaClick()
{
    // Clearing first avoids a second copy of codes already chosen, which a single toggle would not
    // remove, and puts the list in grid order.
    Selezione.clear();
    for (int riga = 0; riga < GridAnteprima->rowCount(); ++riga)
        Selezione << QString::number(CodiceRiga(riga));
    Ridisegna();
}

void TAnteprimaRaggruppamento::ButtonDeselezionaClick()
{
    Selezione.clear();
    Ridisegna();
}

// Repaints all the rows from Selezione, so it has to be called after a change to the list or to
// the rows. It expects an item in each cell, as AggiungiRiga leaves them.
void TAnteprimaRaggruppamento::Ridisegna()
{
    const QColor selezionata = QApplication::palette().color(QPalette::Highlight);
    const QColor normale = QApplication::palette().color(QPalette::Base);
    for (int riga = 0; riga < GridAnteprima->rowCount(); ++riga) {
        const bool scelta = Selezione.contains(QString::number(CodiceRiga(riga)));
        for (int colonna = 0; colonna < RgColonne; ++colonna) {
            GridAnteprima->item(riga, colonna)->setBackground(scelta ? selezionata : normale);
            GridAnteprima->item(riga, colonna)->setForeground(Qt::black);
        }
    }
}

// Rows and selection are emptied together: TRaggruppForm builds its members from Selezione alone,
// so codes left over from an earlier preview would be grouped without being visible.
void TAnteprimaRaggruppamento::SvuotaAnteprima()
{
    GridAnteprima->setRowCount(0);
    Selezione.clear();
}

// Reads the row on which the query stands and does not move it. Type and amount come as arguments
// because the statements of the two dialogs do not name them alike.
void TAnteprimaRaggruppamento::AggiungiRiga(Query& query, const QString& tipo, double importo)
{
    const int riga = GridAnteprima->rowCount();
    GridAnteprima->insertRow(riga);
    const auto data = [&](const char* colonna) { return query.FieldByName(colonna).AsDate().toString("dd/MM/yyyy"); };
    const QString testi[RgColonne] = { data("DATADOCUMENTO"), query.FieldByName("NUMERODOCUMENTO").AsString(),
        query.FieldByName("LINEADOCUMENTO").AsString(), tipo, data("DATASCADENZA"), FormatFloat(",0.00", importo),
        FormatFloat(",0.00", query.FieldByName("IMPORTODOCUMENTO").AsFloat()), query.FieldByName("NUMERORATA").AsString(),
        query.FieldByName("TOTALERATE").AsString(), query.FieldByName("CODICEINTERNO").AsString() };
    for (int colonna = 0; colonna < RgColonne; ++colonna) {
        auto* cella = new QTableWidgetItem(testi[colonna]);
        if (colonna == RgImportoRata || colonna == RgImportoDocumento)
            cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The signed amount, for the sum of the selection; the code as read,
        // never read back from a text.
        if (colonna == RgImportoRata)
            cella->setData(Qt::UserRole, importo);
        if (colonna == RgCodiceInterno)
            cella->setData(Qt::UserRole, query.FieldByName("CODICEINTERNO").AsInt64());
        // The table takes ownership of the item.
        GridAnteprima->setItem(riga, colonna, cella);
    }
}

// ---------------------------------------------------------------- TRaggruppForm

TRaggruppForm::TRaggruppForm(QWidget* owner, TDataModuleViduRozF& modulo)
    : TAnteprimaRaggruppamento(owner, modulo, "Raggruppa scadenze - Utente: ", "Selez. tutto", "Deselez. tutto")
{
    setObjectName("RaggruppForm");
    aiuto_->setWordWrap(true);
    aiuto_->setText("E' possibile raggrupare più scadenze di uno stesso cliente. Devono coincidere: Data scadenza - Banca "
                    "cliente - Ns. banca. Nella scadenza somma, vengono adottati pagamento e tipo pag. della 1° scad. Le "
                    "note credito vengono sommate in negativo. Se il risultato è positivo il tipo documento sarà una "
                    "fattura. Se il risultato è negativo il tipo documento sarà una nota credito. Il risultato viene "
                    "riportato in importo rata sempre con segno positivo. Le scadenze sommate devono essere non emesse, "
                    "non pagate, non contabilizzate.\nF3/Doppio click per selezionare/deselezionare");
}

// Loads the principal instalment together with the compatible ones and leaves them all unselected.
// Document type 1 is shown as N with its amount negated, any other type or null as F with the
// amount unchanged, so the amounts in the grid can simply be added up.
void TRaggruppForm::CaricaAnteprima(
    const QString& sessione, qint64 principale, unsigned char tipo, const ArrayOfInteger& compatibili)
{
    sessione_ = sessione;
    principale_ = principale;
    tipo_ = tipo;
    SvuotaAnteprima();
    QStringList sql = QStringList { "SELECT" } + RaggColonneAnteprima
        + QStringList { "  (", "    CASE COALESCE(TIPODOC,0)", "      WHEN 1 THEN 'N'", "      ELSE 'F'", "    END",
              "  ) AS TIPO,", "  (", "    CASE COALESCE(TIPODOC,0)", "      WHEN 1 THEN -IMPORTORATA",
              "      ELSE IMPORTORATA", "    END", "  ) AS IMPORTO", "FROM", "  EDITASCA", "WHERE",
              "  CODICESESSIONE=:SESSIONE", "  AND", "  (" };
    // Codes are the module's own integers.
    for (int32_t codice : compatibili)
        sql << "    CODICEINTERNO=" + QString::number(codice) << "    OR";
    // Each compatible code is followed by OR, and the principal closes the chain. With 7 and 9
    // compatible with 3, the condition is 7 OR 9 OR 3; with no compatible code it is just 3, still
    // a valid statement.
    sql << "    CODICEINTERNO=" + QString::number(principale) << "  )" << "ORDER BY" << "  DATADOCUMENTO,"
        << "  NUMERODOCUMENTO";
    // Declared before the query, so that the query is destroyed first and the transaction after
    // it.
    PrivateTransaction transazione(&modulo_.Hub().IBDatabase1);
    Query query(&modulo_.Hub().IBDatabase1, &*transazione);
    query.SetSQL(sql);
    query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    for (query.Open(); !query.Eof(); query.Next())
        AggiungiRiga(query, query.FieldByName("TIPO").AsString(), query.FieldByName("IMPORTO").AsFloat());
    Ridisegna();
    if (GridAnteprima->rowCount() > 0)
        GridAnteprima->setCurrentCell(0, 0);
}

void TRaggruppForm::ButtonOkClick()
{
    if (Selezione.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna scadenza selezionata");
        return;
    }
    if (Selezione.size() == 1) {
        Dialogs().ShowMessage(MessageKind::Warning, "Per il raggruppamento è necessario selezionare più di una scadenza");
        return;
    }
    // Adds the signed amounts kept in the user role, not the displayed texts. Two invoices of 100
    // and 50 with a credit note of 30 give 120; with a credit note of 150 the result is 0 and the
    // grouping is refused.
    long double somma = 0;
    for (int riga = 0; riga < GridAnteprima->rowCount(); ++riga)
        if (Selezione.contains(QString::number(CodiceRiga(riga))))
            somma += GridAnteprima->item(riga, RgImportoRata)->data(Qt::UserRole).toDouble();
    // Sums in binary leave traces below the cent.
    const double risultato = Arrotonda(somma, 2);
    if (risultato < 0.01) {
        Dialogs().ShowMessage(MessageKind::Warning, "Il raggruppamento deve produrre un importo maggiore di 0.\n"
                                                    "L'importo attualmente risultante è "
                + FormatFloat("###,###,##0.00", risultato));
        return;
    }
    ArrayOfInteger membri;
    for (const QString& codice : Selezione)
        membri.append(codice.toInt());
    // If the module throws, CodiceRaggruppamento keeps its previous value and the dialog stays
    // open with the selection intact, so the user can change it and try again.
    try {
        CodiceRaggruppamento
            = modulo_.RaggruppaScadenze(tipo_, int32_t(sessione_.toLongLong()), int32_t(principale_), membri);
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Impossibile effettuare il raggruppamento.\n" + QString::fromUtf8(errore.what()));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- TRaggTuttoForm

TRaggTuttoForm::TRaggTuttoForm(QWidget* owner, TDataModuleViduRozF& modulo)
    : TAnteprimaRaggruppamento(owner, modulo, "Raggruppa tutte scadenze - Utente: ", "Selez. Tutto", "Deselez. Tutto")
{
    setObjectName("RaggTuttoForm");
    // No help text is set here; hiding the empty label gives its room to the grid.
    aiuto_->hide();
}

// Forms groups in one pass by document date and number. A candidate not yet taken becomes a head
// if the module finds compatible instalments that are still free. If 1 is compatible with 3, head
// 1 takes 3, and 3 is skipped when its turn comes. Returns false when no group was found.
bool TRaggTuttoForm::CaricaAnteprima(const QString& sessione, unsigned char tipo)
{
    sessione_ = sessione;
    tipo_ = tipo;
    TComunicazioneForm avviso(this, "Calcolo anteprima in corso", true);
    avviso.show();
    // Lets the notice appear before the loop, which does not return to the event loop until it
    // ends.
    QApplication::processEvents();
    SvuotaAnteprima();
    raggruppamenti_.clear();

    // Heads are instalments not in a group, not marked as grouped and of document type 0 or null.
    // The text has no ORDER BY because it is first wrapped in a count, which gives the progress
    // bar its total, and then run again with the order added.
    const QStringList candidati = QStringList { "SELECT" } + RaggColonneAnteprima
        + QStringList { "  IMPORTORATA", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
              "  COALESCE(CODICEINTRAGGRUPP,0)=0", "  AND", "  COALESCE(TIPODOC,0)=0", "  AND",
              "  COALESCE(RAGGRUPPATO,0)<=0" };
    PrivateTransaction transazione(&modulo_.Hub().IBDatabase1);
    Query query(&modulo_.Hub().IBDatabase1, &*transazione);
    query.SetSQL(QStringList { "SELECT", "  COUNT(*) AS TOT", "FROM", "  (" } + candidati + QStringList { "  )" });
    query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    query.Open();
    const int totale = query.FieldByName("TOT").AsInteger();
    query.Close();

    query.SetSQL(candidati + QStringList { "ORDER BY", "  DATADOCUMENTO,", "  NUMERODOCUMENTO" });
    query.ParamByName("SESSIONE").SetInt64(sessione.toLongLong());
    QSet<int32_t> raggruppati;
    int fatti = 0;
    for (query.Open(); !query.Eof(); query.Next()) {
        // The counter advances before the rows that are skipped, so the bar follows the rows read.
        // The third of 8 rows gives 37.5, rounded to 38.
        avviso.BarraProgresso->setValue(totale > 0 ? int(std::lround(100.0 * ++fatti / totale)) : 0);
        const int32_t codice = query.FieldByName("CODICEINTERNO").AsInteger();
        if (raggruppati.contains(codice))
            continue;
        ArrayOfInteger compatibili;
        modulo_.TrovaScadenzeRaggruppabili(int32_t(sessione.toLongLong()), codice, compatibili);
        ArrayOfInteger membri;
        // Instalments taken by an earlier head are dropped, so that none ends up in two groups;
        // the result therefore depends on the reading order.
        for (int32_t membro : compatibili)
            if (!raggruppati.contains(membro))
                membri.append(membro);
        if (membri.isEmpty())
            continue;
        raggruppati.insert(codice);
        for (int32_t membro : membri)
            raggruppati.insert(membro);
        raggruppamenti_.push_back({ codice, membri });
        // The type is fixed because the candidates exclude credit notes. The amount is the head's
        // own and not the sum of the group, which is why ButtonOkClick has to query the sums.
        AggiungiRiga(query, "F", query.FieldByName("IMPORTORATA").AsFloat());
    }
    Ridisegna();
    if (GridAnteprima->rowCount() > 0)
        GridAnteprima->setCurrentCell(0, 0);
    return GridAnteprima->rowCount() > 0;
}

// Works in two passes: first the sums of all the selected groups are checked, then the groups are
// made. A group with an unsuitable sum thus stops the operation before the first one is written.
void TRaggTuttoForm::ButtonOkClick()
{
    if (Selezione.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna scadenza selezionata");
        return;
    }
    {
        // The block ends the notice, the query and the transaction of the check before the
        // confirmation is asked and the module starts grouping.
        TComunicazioneForm avviso(this, "Verifica importi in corso", true);
        avviso.show();
        PrivateTransaction transazione(&modulo_.Hub().IBDatabase1);
        Query query(&modulo_.Hub().IBDatabase1, &*transazione);
        int fatti = 0;
        for (const Raggruppamento& gruppo : raggruppamenti_) {
            avviso.BarraProgresso->setValue(int(std::lround(100.0 * ++fatti / raggruppamenti_.size())));
            if (!Selezione.contains(QString::number(gruppo.Principale)))
                continue;
            // Members can include credit notes, which count as negative. A head of 100 with a
            // member of 40 and a credit note of 200 gives -60, and the check stops there.
            QStringList sql { "SELECT", "  SUM(", "    CASE", "      WHEN COALESCE(TIPODOC,0)=1 THEN", "        -IMPORTORATA",
                "    ELSE", "      IMPORTORATA", "    END", "  ) AS IMPORTO_RISULTANTE", "FROM", "  EDITASCA", "WHERE",
                "  CODICESESSIONE=:SESSIONE", "  AND", "  (" };
            for (int32_t membro : gruppo.Membri)
                sql << "    CODICEINTERNO=" + QString::number(membro) << "    OR";
            sql << "    CODICEINTERNO=" + QString::number(gruppo.Principale) << "  )";
            query.SetSQL(sql);
            query.ParamByName("SESSIONE").SetInt64(sessione_.toLongLong());
            query.Open();
            const double importo = Arrotonda(query.FieldByName("IMPORTO_RISULTANTE").AsFloat(), 2);
            query.Close();
            if (importo < 0.01) {
                avviso.close();
                Dialogs().ShowMessage(MessageKind::Warning,
                    "Attenzione: il raggruppamento fatto a partire dalla scadenza con CodiceInterno "
                        + QString::number(gruppo.Principale) + " non produce un " + "importo maggiore di 0");
                // Leaves the dialog open with nothing grouped, so the user can deselect the group
                // named in the message.
                return;
            }
        }
    }
    if (!Dialogs().Confirm("Procedo a raggruppare le scadenze selezionate?"))
        return;
    TComunicazioneForm avviso(this, "Raggruppamento in corso", true);
    avviso.show();
    int fatti = 0;
    // Groups are made in the order of the preview, not in the order of selection. The bar counts
    // the unselected ones too, so it reaches 100 on the last group of the list.
    for (const Raggruppamento& gruppo : raggruppamenti_) {
        avviso.BarraProgresso->setValue(int(std::lround(100.0 * ++fatti / raggruppamenti_.size())));
        if (!Selezione.contains(QString::number(gruppo.Principale)))
            continue;
        try {
            modulo_.RaggruppaScadenze(tipo_, int32_t(sessione_.toLongLong()), gruppo.Principale, gruppo.Membri);
        } catch (const std::exception& errore) {
            avviso.close();
            Dialogs().ShowMessage(MessageKind::Error,
                "Errore durante il raggruppamento fatto a partire dalla scadenza con CodiceInterno "
                    + QString::number(gruppo.Principale) + ":" + QString::fromUtf8(errore.what())
                    + "\n\n(I precedenti raggruppamenti sono comunque validi)");
            // The remaining groups are not attempted, while those already made stay, as the
            // message tells the user.
            break;
        }
    }
    // Reached after an error too, since earlier groups may already have been made. An accepted
    // dialog therefore does not tell the caller that all the selected groups exist.
    accept();
}
