// The journal form's ledger page and search page.

#include "SiblingAbi.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "accounting/journal/FramePartitaRicerche.h"
#include "accounting/journal/IncCliPagFor.h"
#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaForm.h"
#include "accounting/journal/PartitarioGen.h"
#include "accounting/journal/StPart.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/MostraPartitario.h"
#include "framework/FormatoCampi.h"
#include "framework/RIVAvod.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// The grid and the sort order prepared in CaricaPartitario are both addressed by this number, so
// the two uses have to go on sharing it.
constexpr int SituazioneGrigliaPartitario = 20;

// A DbError carries its own text in Message(). Other exceptions are read from what() as UTF-8,
// which matches the toStdString() used for the exception thrown in CaricaPartitario, so accented
// letters and the degree sign survive the trip.
QString PartitarioMessaggio(const std::exception& errore)
{
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

// An empty or unreadable period date is no bound.
QDate PartitarioData(const QLineEdit* edit)
{
    QDate data;
    if (edit->text().trimmed().isEmpty() || !TryStrToDate(edit->text(), data))
        return {};
    return data;
}

// The picture is itself 14 characters long, so an amount with nine whole digits fills the width
// exactly and shorter ones are pushed to the right. The alignment is visible only in a fixed-pitch
// font, which is why the total fields are given one.
QString PartitarioImporto(double valore)
{
    return AllineaADestra(FormatFloat("###,###,##0.00", valore), 14);
}

} // namespace

// Creates the ledger page's widgets, top to bottom: account line, grid, footer. Nothing is
// connected here, because CollegaPartitari does that and dereferences the pointers stored by this
// method, so this one has to run first.
void TPartitaForm::CostruisciPartitari(QWidget* pagina)
{
    // The page must already have a QVBoxLayout installed. The static_cast does not check it, and a
    // page with another layout, or none, would fail at the first use.
    auto* layout = static_cast<QVBoxLayout*>(pagina->layout());
    auto* testata = new QHBoxLayout;
    testata->addWidget(new QLabel("Partitario:", pagina));
    Pagina1_Partitari_LabelConto = new QLabel(pagina);
    Pagina1_Partitari_LabelConto->setObjectName("Pagina1_Partitari_LabelConto");
    testata->addWidget(Pagina1_Partitari_LabelConto, 1);
    auto pulsante = [pagina](const char* nome, const char* testo) {
        auto* button = new QPushButton(QString::fromUtf8(testo), pagina);
        button->setObjectName(nome);
        return button;
    };
    Pagina1_Partitari_ButtonRicalcola = pulsante("Pagina1_Partitari_ButtonRicalcola", "Ricalcola");
    Pagina1_Partitari_ButtonTornaAReg = pulsante("Pagina1_Partitari_ButtonTornaAReg", "Torna a reg.");
    testata->addWidget(Pagina1_Partitari_ButtonRicalcola);
    testata->addWidget(Pagina1_Partitari_ButtonTornaAReg);
    layout->addLayout(testata);

    GridPartitario = new TRIVAvod(pagina);
    GridPartitario->setObjectName("GridPartitario");
    layout->addWidget(GridPartitario, 1);

    // The style hint makes Qt look for another typewriter face when no family called Monospace is
    // installed. With a proportional font the padding blanks would no longer line up the decimals.
    QFont fisso(QStringLiteral("Monospace"));
    fisso.setStyleHint(QFont::TypeWriter);
    auto importo = [&](const char* nome) {
        auto* edit = new QLineEdit(pagina);
        edit->setObjectName(nome);
        edit->setReadOnly(true);
        edit->setFont(fisso);
        // The 14 characters of an amount right-aligned, and the frame.
        edit->setMinimumWidth(QFontMetrics(fisso).horizontalAdvance(QString(15, QLatin1Char('0'))) + 8);
        return edit;
    };
    Pagina1_Partitari_EditDataInizio = new TEditData(pagina);
    Pagina1_Partitari_EditDataInizio->setObjectName("Pagina1_Partitari_EditDataInizio");
    Pagina1_Partitari_EditDataFine = new TEditData(pagina);
    Pagina1_Partitari_EditDataFine->setObjectName("Pagina1_Partitari_EditDataFine");
    Pagina1_Partitari_CheckTotInizioAnno = new QCheckBox("Riporta tot. da inizio anno", pagina);
    Pagina1_Partitari_CheckTotInizioAnno->setObjectName("Pagina1_Partitari_CheckTotInizioAnno");
    Pagina1_Partitari_LabelTotMov = new QLabel(pagina);
    Pagina1_Partitari_LabelTotMov->setObjectName("Pagina1_Partitari_LabelTotMov");
    Pagina1_Partitari_EditTotDare = importo("Pagina1_Partitari_EditTotDare");
    Pagina1_Partitari_EditTotAvere = importo("Pagina1_Partitari_EditTotAvere");
    Pagina1_Partitari_EditSaldoDare = importo("Pagina1_Partitari_EditSaldoDare");
    Pagina1_Partitari_EditSaldoAvere = importo("Pagina1_Partitari_EditSaldoAvere");
    Pagina1_Partitari_ButtonStampa = pulsante("Pagina1_Partitari_ButtonStampa", "Stampa");
    // Row 0 holds the headings, row 1 the fields, row 2 the check box and the count of movements.
    // The balance heading spans columns 4 and 5 because the balance is written into one of two
    // fields, chosen in SettaModalitaPagina1.
    auto* piede = new QGridLayout;
    piede->addWidget(new QLabel("Data inizio", pagina), 0, 0);
    piede->addWidget(Pagina1_Partitari_EditDataInizio, 1, 0);
    piede->addWidget(new QLabel("Data fine", pagina), 0, 1);
    piede->addWidget(Pagina1_Partitari_EditDataFine, 1, 1);
    piede->addWidget(Pagina1_Partitari_CheckTotInizioAnno, 2, 0, 1, 2);
    piede->addWidget(Pagina1_Partitari_LabelTotMov, 2, 2);
    piede->addWidget(new QLabel("Tot. Dare", pagina), 0, 2);
    piede->addWidget(Pagina1_Partitari_EditTotDare, 1, 2);
    piede->addWidget(new QLabel("Tot. Avere", pagina), 0, 3);
    piede->addWidget(Pagina1_Partitari_EditTotAvere, 1, 3);
    piede->addWidget(new QLabel("Saldo", pagina), 0, 4, 1, 2);
    piede->addWidget(Pagina1_Partitari_EditSaldoDare, 1, 4);
    piede->addWidget(Pagina1_Partitari_EditSaldoAvere, 1, 5);
    piede->addWidget(Pagina1_Partitari_ButtonStampa, 1, 6);
    layout->addLayout(piede);
    // Single shot, because a row change should lead to one search: PartitarioRigaCambiata restarts
    // the timer with each new registration, and it fires 400 ms after the last of them.
    Pagina1_Partitari_Timer = new QTimer(this);
    Pagina1_Partitari_Timer->setObjectName("Pagina1_Partitari_Timer");
    Pagina1_Partitari_Timer->setInterval(400);
    Pagina1_Partitari_Timer->setSingleShot(true);
}

// Ties the widgets to the ledger query and to the handlers. It is meant to run once per form,
// since a second run would connect each button twice and so run its handler twice per click.
void TPartitaForm::CollegaPartitari()
{
    // Snapshot isolation keeps the ledger rows consistent for as long as the query stays open, and
    // nowait reports a lock conflict at once instead of blocking the form.
    transazionePartitario_.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Pagina1_Partitari_EditDataInizio->setText(hub_->ValoreTabX("DataInizioPartitarioDefault", false));
    QueryPartitario.SetDatabase(&hub_->IBDatabase1);
    QueryPartitario.SetTransaction(&transazionePartitario_);
    GridPartitario->CodiceProgetto = DataModuleContab->CodiceProgetto();
    GridPartitario->SetSituazione(SituazioneGrigliaPartitario);
    GridPartitario->Utente = hub_->GetNumUser();
    GridPartitario->NomeTabella = "PARTITARI";
    // Dates and registration numbers as narrow as their values: the
    // progressive balance stays in view beside the amounts.
    GridPartitario->AspettoPredefinito = {{"DATAREGISTRAZIONE", "Data reg.", LarghezzaCifre(12)},
        {"NREGISTRAZIONE", "N. reg.", LarghezzaCifre(7)},
        {"CAUSALE", "Causale"}, {"DESCRIZIONEOPERAZIONE", "Descrizione"}, {"DARE", "Dare"}, {"AVERE", "Avere"},
        {"SALDOPROG", "Saldo progr."}, {"CONTROPARTITA", "Contropartita"}, {"DESCRIZIONESUPPLEMENTARE", "Descr. suppl."},
        {"NUMERODOCUMENTO", "N. doc."}, {"DATADOCUMENTO", "Data doc."}, {"NPROTOCOLLO", "Protocollo"}};
    GridPartitario->TabellaPiccola = true;
    GridPartitario->BinDir = hub_->GetV("BinDir");
    GridPartitario->SezioneIni = hub_->GetDitta();
    GridPartitario->AbilitaRicerca = true;
    // Tag is 1 while the grid runs its own search. The two query hooks below test it, so that a
    // reopening caused by the search keeps its statement and transaction and does not store the
    // layout.
    GridPartitario->OnInizioRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 1); };
    GridPartitario->OnFineRicerca = [](TRIVAvod& grid) { grid.setProperty("Tag", 0); };
    // The statement is rebuilt at each ordinary opening because the session code belongs to the
    // latest calculation. mostraPartitario_ must therefore exist before the query is opened, which
    // CaricaPartitario sees to.
    QueryPartitario.BeforeOpen = [this](DataSet&) {
        if (GridPartitario->property("Tag").toInt() == 1)
            return;
        // A snapshot shows the database as it was when the transaction began. One left over from
        // before a recalculation would not see the rows committed since, so it is dropped and a
        // new one started.
        if (transazionePartitario_.Active())
            transazionePartitario_.Rollback();
        transazionePartitario_.StartTransaction();
        // Passing the session code through a 64-bit integer means that just a number can enter the
        // statement text. A code that is not numeric would become 0.
        const QStringList sql {"SELECT", "  *", "FROM", "  PARTITARI", "WHERE",
            "  CODICESESSIONE=" + QString::number(mostraPartitario_->CodiceSessione().toLongLong())};
        QueryPartitario.SetSQL(sql);
        GridPartitario->SQLIniziale = sql;
        GridPartitario->CaricaAspettoGriglia();
    };
    // The counterpart of the layout loading in BeforeOpen. Close is also called on a query that is
    // not open, hence the Active test, and a layout still being edited is not stored half done.
    QueryPartitario.BeforeClose = [this](DataSet& dataSet) {
        if (GridPartitario->property("Tag").toInt() == 0 && dataSet.Active() && !GridPartitario->ModificaAspettoInCorso)
            GridPartitario->SalvaAspettoGriglia();
    };
    GridPartitario->SetSorgenteDati(&QueryPartitario);
    auto* importi = new FormatoCampi(GridPartitario);
    for (const char* campo : {"DARE", "AVERE", "SALDOPROG"})
        importi->Imposta(campo, ",0.00");
    GridPartitario->setItemDelegate(importi);
    // Qt gives a view a new selection model when its model is set, so this connection has to come
    // after SetSorgenteDati. Made earlier, it would listen to a selection model no longer in use.
    connect(GridPartitario->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& corrente) {
            // The dataset is moved to the grid's row before the handler runs, because
            // PartitarioRigaCambiata reads the registration code from the dataset's current record
            // and not from the grid.
            if (corrente.isValid() && QueryPartitario.MoveTo(corrente.row()))
                PartitarioRigaCambiata();
        });
    // Selecting the first row raises the row change above, so the first registration is looked up
    // without a click. An empty ledger has no row to select.
    connect(&QueryPartitario, &DataSet::Opened, this, [this] {
        if (!QueryPartitario.IsEmpty())
            GridPartitario->selectRow(0);
    });
    connect(Pagina1_Partitari_Timer, &QTimer::timeout, this, [this] { RunHandler([this] { Pagina1_Partitari_TimerTimer(); }); });

    const auto gestore = [this](QPushButton* button, void (TPartitaForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(Pagina1_Partitari_ButtonTornaAReg, &TPartitaForm::Pagina1_Partitari_ButtonTornaARegClick);
    gestore(Pagina1_Partitari_ButtonRicalcola, &TPartitaForm::Pagina1_Partitari_ButtonRicalcolaClick);
    gestore(Pagina1_Partitari_ButtonStampa, &TPartitaForm::Pagina1_Partitari_ButtonStampaClick);
    gestore(FramePartitaEdit1_1->ButtonMovimenti1_Partitario, &TPartitaForm::FramePartitaEdit1_1ButtonMovimenti1_PartitarioClick);
    gestore(FramePartitaEdit1_1->ButtonMovimenti1_PartitarioGen,
        &TPartitaForm::FramePartitaEdit1_1ButtonMovimenti1_PartitarioGenClick);
    gestore(FramePartitaEdit1_1->ButtonVisualizzaDoc, &TPartitaForm::FramePartitaEdit1_1ButtonVisualizzaDocClick);
    gestore(FramePartitaRicerche1->ButtonAttivaSel, &TPartitaForm::FramePartitaRicerche1ButtonAttivaSelClick);
    gestore(FramePartitaRicerche1->ButtonAnnullaSel, &TPartitaForm::FramePartitaRicerche1ButtonAnnullaSelClick);
    gestore(FramePartitaRicerche1->ButtonRitorna, &TPartitaForm::FramePartitaRicerche1ButtonRitornaClick);
    gestore(FramePartitaRicerche1->ButtonChiudi, &TPartitaForm::FramePartitaRicerche1ButtonChiudiClick);
    // Connected apart from the others because gestore takes handlers without arguments, while
    // SettaPagina needs the page number.
    connect(FramePartitaEdit1_1->ButtonRicerche, &QPushButton::clicked, this, [this] { RunHandler([this] { SettaPagina(1); }); });
}

// Calculates the ledger of one account with the dates and the option now on the page, then shows
// it through SettaModalitaPagina1. When it returns false the user has already been told why, and
// the page stays in the mode it was in.
bool TPartitaForm::CaricaPartitario(const QString& conto)
{
    // A date left blank on the page stays a null QDate and is passed on as no bound. Text that is
    // present but unreadable stops the calculation instead of being taken for a blank.
    QDate inizio, fine;
    const QString testoInizio = Pagina1_Partitari_EditDataInizio->text().trimmed();
    const QString testoFine = Pagina1_Partitari_EditDataFine->text().trimmed();
    if (!testoInizio.isEmpty() && !TryStrToDate(testoInizio, inizio)) {
        Dialogs().ShowMessage(MessageKind::Error, "La data inizio nel filtro partitario non è corretta");
        return false;
    }
    if (!testoFine.isEmpty() && !TryStrToDate(testoFine, fine)) {
        Dialogs().ShowMessage(MessageKind::Error, "La data fine nel filtro partitario non è corretta");
        return false;
    }
    // One object is created at first use and kept. Besides calculating, it remembers the options,
    // totals and session of the last run, which the recalculation, the print and the query's
    // BeforeOpen hook read later.
    if (!mostraPartitario_)
        mostraPartitario_ = std::make_unique<TMostraPartitario>(this, *DataModuleContab);
    mostraPartitario_->DataInizio = inizio;
    mostraPartitario_->DataFine = fine;
    mostraPartitario_->TotaliIniziali = Pagina1_Partitari_CheckTotInizioAnno->isChecked();
    try {
        // A plain false is turned into an exception so that it ends in the same message box as a
        // database error, with the session number in the text.
        if (!mostraPartitario_->Esegui(conto))
            throw std::runtime_error(("Errore generico durante la composizione della sessione partitario n° "
                + mostraPartitario_->CodiceSessione()).toStdString());
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Impossibile procedere:\r" + PartitarioMessaggio(errore));
        return false;
    }
    // A failure here is a warning and not a stop: the rows are already calculated, and the user
    // can still put them in order by sorting on NRIGA.
    try {
        mostraPartitario_->ImpostaOrdinamentoGriglia(SituazioneGrigliaPartitario, transazionePartitario_);
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Warning, "Errore durante l'ordinamento del partitario:\r" + PartitarioMessaggio(errore)
                + "\r\r" + "Ordinare manualmente per la colonna NRIGA");
    }
    if (mostraPartitario_->OttieniPartitario().NumeroRighe <= 0) {
        Dialogs().ShowMessage(MessageKind::Warning, "Non è stato individuato nessun movimento da mostrare nel partitario");
        return false;
    }
    SettaModalitaPagina1(1);
    return true;
}

// Mode 0 shows the registrations, any other value the ledger. The ledger branch reads
// mostraPartitario_, so it may be entered only after a calculation.
void TPartitaForm::SettaModalitaPagina1(int flag)
{
    // Set before the query opens: opening selects the first row, and PartitarioRigaCambiata starts
    // its timer only if it already finds mode 1 here.
    modalitaPagina1_ = flag;
    if (flag == 0) {
        Pagina1_NotebookGrid->setCurrentIndex(0);
        // Stopping the timer cancels a search still waiting, which would otherwise replace the
        // registration list after the ledger has been left. The query is closed before its
        // transaction is rolled back, so that BeforeClose still finds it active and stores the
        // grid layout.
        Pagina1_Partitari_Timer->stop();
        QueryPartitario.Close();
        if (transazionePartitario_.Active())
            transazionePartitario_.Rollback();
        FramePartitaEdit1_1->ButtonRicerche->show();
        FramePartitaEdit1_1->Navigatore = nullptr;
        ButtonAnnullaSelez->setEnabled(true);
        return;
    }
    // A recalculation arrives here with the query still open. Closing it first stores the layout
    // and lets BeforeOpen run again with the new session code and a new transaction.
    QueryPartitario.Close();
    QueryPartitario.Open();
    const TPartitario partitario = mostraPartitario_->OttieniPartitario();
    // DecodificaConto takes the code by reference and may change it, so it works on a copy. The
    // label shows the account as the calculation holds it.
    QString codice = partitario.Conto, descrizione;
    DataModuleContab->DecodificaConto(codice, descrizione);
    Pagina1_Partitari_LabelConto->setText(partitario.Conto + " " + descrizione);
    Pagina1_Partitari_LabelTotMov->setText(FormatFloat("###,###,##0", partitario.NumeroRighe) + " mov.");
    const double dare = partitario.TotaleDare, avere = partitario.TotaleAvere;
    Pagina1_Partitari_EditTotDare->setText(PartitarioImporto(dare));
    Pagina1_Partitari_EditTotAvere->setText(PartitarioImporto(avere));
    // Both fields are blanked first and stay so when the totals agree. The tolerance is relative:
    // with totals around 1,000,000 it is about 0.000001, so a cent of difference is shown and
    // rounding residue is not. If one total is zero the tolerance is zero too, and the other total
    // is shown in full.
    Pagina1_Partitari_EditSaldoDare->clear();
    Pagina1_Partitari_EditSaldoAvere->clear();
    // Equal as the totals' own precision allows.
    if (std::abs(dare - avere) > 1e-12 * std::min(std::abs(dare), std::abs(avere))) {
        const bool colonnaPropria = hub_->ValoreTabX("ColonnaRiportoSaldo", false) == "1";
        // With the setting at "1" the balance goes in the column of the larger total: 500 Dare and
        // 300 Avere put 200 under Dare. With another value the same 200 goes under Avere, the
        // column it would balance.
        QLineEdit* saldo = (dare > avere) == colonnaPropria ? Pagina1_Partitari_EditSaldoDare : Pagina1_Partitari_EditSaldoAvere;
        saldo->setText(PartitarioImporto(std::abs(dare - avere)));
    }
    Pagina1_NotebookGrid->setCurrentIndex(1);
    // These three switches are undone one by one in the mode 0 branch. A control changed here
    // needs its opposite there, or it keeps the ledger's state after the return.
    FramePartitaEdit1_1->ButtonRicerche->hide();
    FramePartitaEdit1_1->Navigatore = &QueryPartitario;
    ButtonAnnullaSelez->setEnabled(false);
}

void TPartitaForm::PartitarioRigaCambiata()
{
    const QString codice = QueryPartitario.FieldText("CODICEINTERNOREG");
    // Several ledger rows can belong to one registration. Moving between them keeps the
    // registration already looked up, or the search still waiting for it.
    if (codice == codiceInternoPartitario_)
        return;
    codiceInternoPartitario_ = codice;
    Pagina1_Partitari_Timer->stop();
    if (modalitaPagina1_ == 1) {
        // The registration is closed at once, not when the timer fires, so the details of the
        // previous row do not stand beside the new one in the meantime. Handlers that test
        // QueryPNota.Active() find nothing selected during the wait.
        QueryPNota.Close();
        // Starting a timer just stopped begins a full interval again. Running down ten rows 100 ms
        // apart gives a single search, for the tenth.
        Pagina1_Partitari_Timer->start();
    }
}

void TPartitaForm::Pagina1_Partitari_TimerTimer()
{
    Pagina1_Partitari_Timer->stop();
    if (!codiceInternoPartitario_.isEmpty())
        ImpostaRicercaRegistrazioneSingola(codiceInternoPartitario_);
}

void TPartitaForm::Pagina1_Partitari_ButtonTornaARegClick()
{
    // The code is read while the ledger query is still open, because SettaModalitaPagina1(0)
    // closes it. The page goes back to the registrations even when there was no row to look up.
    if (QueryPartitario.Active()) {
        if (!QueryPartitario.IsEmpty())
            ImpostaRicercaRegistrazioneSingola(QueryPartitario.FieldText("CODICEINTERNOREG"));
        else
            Dialogs().ShowMessage(MessageKind::Warning, "Nessuna riga partitario selezionata");
    }
    SettaModalitaPagina1(0);
}

void TPartitaForm::Pagina1_Partitari_ButtonRicalcolaClick()
{
    // The account is that of the last calculation, while dates and option are read again from the
    // page by CaricaPartitario. Before a first calculation there is no account, and the button
    // does nothing.
    if (mostraPartitario_)
        CaricaPartitario(mostraPartitario_->OttieniPartitario().Conto);
}

void TPartitaForm::FramePartitaEdit1_1ButtonMovimenti1_PartitarioClick()
{
    TPartitaEdit1Frame& vista = *FramePartitaEdit1_1;
    // The second grid is used only while it has the keyboard focus; in every other case the
    // account comes from the first.
    const bool seconda = vista.GridMovimenti2->hasFocus();
    QueryDataSet& righe = seconda ? vista.QueryMovimenti2 : vista.QueryMovimenti1;
    QTableView* griglia = seconda ? vista.GridMovimenti2 : vista.GridMovimenti1;
    if (!righe.Active() || righe.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun movimento selezionato");
        return;
    }
    // Without a current cell the first row is taken. It exists, because an empty query was turned
    // away above.
    const int riga = griglia->currentIndex().isValid() ? griglia->currentIndex().row() : 0;
    const QString conto = righe.Value(riga, righe.FieldIndex("CONTO")).toString();
    if (conto.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Il movimento selezionato non ha il conto");
        return;
    }
    CaricaPartitario(conto);
}

void TPartitaForm::FramePartitaEdit1_1ButtonMovimenti1_PartitarioGenClick()
{
    TPartitarioGenForm scelta(this, DataModuleContab);
    if (Dialogs().ExecModal(scelta) != QDialog::Accepted)
        return;
    // CaricaPartitario reads its options from the page and takes just the account as a parameter.
    // The dialog's choices are therefore copied into the page first, where later recalculations
    // and prints find them too.
    Pagina1_Partitari_EditDataInizio->setText(scelta.EditDataInizio->text());
    Pagina1_Partitari_EditDataFine->setText(scelta.EditDataFine->text());
    Pagina1_Partitari_CheckTotInizioAnno->setChecked(scelta.CheckTotInizioAnno->isChecked());
    CaricaPartitario(scelta.Conto);
}

void TPartitaForm::Pagina1_Partitari_ButtonStampaClick()
{
    if (!mostraPartitario_)
        return;
    // Blank fields give null dates, and two null dates compare equal, so a ledger calculated
    // without bounds is not taken for a changed one.
    const QDate inizio = PartitarioData(Pagina1_Partitari_EditDataInizio);
    const QDate fine = PartitarioData(Pagina1_Partitari_EditDataFine);
    if (inizio != mostraPartitario_->DataInizio || fine != mostraPartitario_->DataFine
        || Pagina1_Partitari_CheckTotInizioAnno->isChecked() != mostraPartitario_->TotaliIniziali) {
        if (!Dialogs().Confirm("Sono cambiate le opzioni di visualizzazione: per avviare la stampa è necessario ricalcolare "
                               "il partitario.\rProcedere?"))
            return;
        // The recalculation updates the same object, so the account, totals, session and dates
        // handed to the print form below are the new ones. If it fails or finds no movement,
        // nothing is printed.
        if (!CaricaPartitario(mostraPartitario_->OttieniPartitario().Conto))
            return;
    }
    TStPartForm stampa(this, DataModuleContab, mostraPartitario_->OttieniPartitario(), mostraPartitario_->CodiceSessione());
    stampa.ImpostaDataInizio(mostraPartitario_->DataInizio);
    stampa.ImpostaDataFine(mostraPartitario_->DataFine);
    Dialogs().ExecModal(stampa);
}

// ---------------------------------------------------------------- document view

void TPartitaForm::FramePartitaEdit1_1ButtonVisualizzaDocClick()
{
    // The way to the document goes from the registration's VAT register to the register's type,
    // from there to the invoice table, then to the document's ID and finally to the viewer in the
    // sibling library. Each missing link ends with its own message.
    AggiornaVisualizzazione();
    if (!QueryPNota.Active() || QueryPNota.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna registrazione selezionata");
        return;
    }
    const QString registro = QueryPNota.FieldText("TIPOREGISTROIVA");
    if (registro.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "La registrazione non ha un registro IVA");
        return;
    }
    Query tipo(&hub_->IBDatabase1, &hub_->IBTransaction1);
    tipo.SetSQL(QStringList {"SELECT", "  TIPOIVA", "FROM", "  TIPOREG", "WHERE", "  CODICE=:CODICE"});
    tipo.ParamByName("CODICE").SetString(registro);
    tipo.Open();
    if (tipo.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Registro IVA non riconosciuto");
        return;
    }
    // Type "C" picks both the FATTURECAR table and the VisualizzaFatturaCarico function; other
    // types use FATTURE and VisualizzaFattura. The two choices must stay paired, since the ID is
    // meaningful only in the table it came from.
    const bool acquisto = tipo.FieldByName("TIPOIVA").AsString() == "C";
    tipo.Close();
    // The lock stays until the next one is asked for.
    CodiceCorrente = ChiaveCorrente();
    if (!PrendiBlocco(CodiceCorrente)) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: la registrazione selezionata è in uso da parte di un altro utente o è già stata eliminata");
        return;
    }
    Transaction privata(&hub_->IBDatabase1);
    Query documento(&hub_->IBDatabase1, &privata);
    documento.SetSQL(QStringList {"SELECT", "  ID,", "  LINEA", "FROM", acquisto ? "  FATTURECAR" : "  FATTURE", "WHERE",
        "  IDPNOTA=:CODICE"});
    documento.ParamByName("CODICE").SetInt64(CodiceCorrente.toLongLong());
    documento.Open();
    if (documento.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Documento non trovato");
        return;
    }
    const int id = documento.FieldByName("ID").AsInteger();
    // The viewer takes at most 8 characters and the terminating zero.
    const QByteArray linea = documento.FieldByName("LINEA").AsString().left(8).toLatin1().left(8);
    documento.Close();
    // Ended before the library is loaded, so no transaction of this method stays open while the
    // viewer is running.
    privata.Commit();
    SiblingLibrary nemra(QStringLiteral("Nemra"));
    if (!nemra.Loaded()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: file \"" + SiblingLibrary::FileNameFor("Nemra") + "\" mancante");
        return;
    }
    // The exported function is found by name and its signature cannot be checked here. Both names
    // are called through the same type: user number, document ID, zero-terminated line.
    const auto visualizza = nemra.Resolve<SiblingVisualizzaFattura>(acquisto ? "VisualizzaFatturaCarico" : "VisualizzaFattura");
    if (!visualizza) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: funzione di chiamata non trovata nel file \"" + SiblingLibrary::FileNameFor("Nemra") + "\"");
        return;
    }
    // The pointer reaches into linea and is valid only until this method returns.
    visualizza(hub_->GetNumUser(), id, linea.constData());
}

// ---------------------------------------------------------------- collection and payment

void TPartitaForm::IncassoPagamento(int tipo)
{
    // Type 1 proposes the supplier of the current registration, the others its customer.
    if (tipo == 0)
        AggiornaVisualizzazione();
    TIncCliPagForForm incasso(this, DataModuleContab, tipo);
    if (QueryPNota.Active() && !QueryPNota.IsEmpty()) {
        ChiaveCorrente(); // the list on the grid's row
        const QString soggetto = QueryPNota.FieldText(tipo == 1 ? "CODICEFORNITORE" : "CODICECLIENTE");
        if (!soggetto.isEmpty()) {
            incasso.EditSoggetto->setText(soggetto);
            // The click runs the analysis synchronously, before the dialog is shown, so it opens
            // with the subject already analysed. The subject has to be written first because the
            // analysis starts from it.
            incasso.ButtonAnalizzaScadenze->click();
        }
    }
    if (Dialogs().ExecModal(incasso) != QDialog::Accepted)
        return;
    ImpostaRicercaRegistrazioneSingola(incasso.CodiceRegistrazione);
    // Leaving the ledger also stops its timer, which could otherwise replace the registration just
    // written with that of the ledger row.
    if (modalitaPagina1_ == 1)
        SettaModalitaPagina1(0);
}

// ---------------------------------------------------------------- search page

void TPartitaForm::FramePartitaRicerche1ButtonAttivaSelClick()
{
    AttivaSelezione();
}

void TPartitaForm::FramePartitaRicerche1ButtonAnnullaSelClick()
{
    AnnullaSelezione();
}

void TPartitaForm::FramePartitaRicerche1ButtonRitornaClick()
{
    if (!QueryPNota.Active() || QueryPNota.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record trovato");
        return;
    }
    // The key is taken from the list before the page changes, so the registration picked in the
    // search stays the current one. ButtonChiudi, by contrast, cancels the selection before going
    // back.
    CodiceCorrente = ChiaveCorrente();
    SettaPagina(0);
}

void TPartitaForm::FramePartitaRicerche1ButtonChiudiClick()
{
    FramePartitaRicerche1ButtonAnnullaSelClick();
    SettaPagina(0);
}

void TPartitaForm::ImpostaRicercaRegistrazioneSingola(const QString& codice)
{
    // Old criteria and the grid's own search are cleared before the code is entered: left in place
    // they could exclude the wanted registration, and clearing them afterwards would wipe the code
    // as well. The user's previous search is lost in the process.
    FramePartitaRicerche1->AnnullaCriteriDiRicerca();
    GridPNota->AnnullaRicerca();
    FramePartitaRicerche1->EditCodiceInterno->setText(codice);
    FramePartitaRicerche1ButtonAttivaSelClick();
}
