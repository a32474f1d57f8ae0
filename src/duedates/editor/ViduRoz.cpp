/*
 * Edits the instalments of one document in a dialog. The rows live in righe_; the grid is only a
 * picture of them, and the fields below show the row at corrente_. Typing sets inModifica_, Posta
 * copies the fields back into the row, and MostraRiga does the reverse, so Posta has to run before
 * the current row changes. mostrando_ marks updates made by the code, which must not count as user
 * edits. Existing instalments are loaded on opening, otherwise they can be generated or added by
 * hand, and Ok checks the rows before calling Salva.
 */
#include "duedates/editor/ViduRoz.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

#include "dataservices/DataModuleViduRozF.h"
#include "framework/DecodificaRitardata.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/NumeroDigitato.h"
#include "session/TabXForm.h"
#include "ui_ViduRoz.h"

namespace {

constexpr int IntervalloBanca = 200;

// Amounts up to 0.009, negatives included, give an empty text: 0.005 shows nothing, 0.01 is shown.
QString TestoImporto(double valore)
{
    return valore > 0.009 ? FormatFloat("###,###,##0.00", valore) : QString();
}

// Codes and ids of zero or less mean "none" and show as an empty field. Intero turns that empty
// field back into 0, so a row survives being shown and posted.
QString TestoCodice(int32_t codice)
{
    return codice > 0 ? QString::number(codice) : QString();
}

// Text that cannot be read as an integer gives 0 rather than an error, the same value that stands
// for "no code".
int32_t Intero(const QString& testo)
{
    int valore = 0;
    return TryStrToInt(testo.trimmed(), valore) ? valore : 0;
}

// Just 1 counts as yes. For Pagato, which runs from 0 to 3, the states 2 and 3 therefore read "No"
// in the grid; the radio buttons tell them apart.
QString SiNo(int valore)
{
    return valore == 1 ? "Sì" : "No";
}

} // namespace

// The order matters: the module needs hub_, the signals must be connected before Testata writes
// the bank code, and Testata must fill the line field before the instalments are loaded by it.
TViduRozForm::TViduRozForm(QWidget* owner, const TViduRozInfo& info, std::shared_ptr<TTabXForm> hub)
    : QDialog(owner)
    , ui(std::make_unique<Ui::ViduRozForm>())
    , hub_(std::move(hub))
{
    ui->setupUi(this);
    GridScadenze = ui->GridScadenze;
    setWindowTitle("Scadenze pagamenti - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    const QString icona = ProgramFolder() + "Grafica/VIDUROZ.ICO";
    if (QFile::exists(icona))
        setWindowIcon(QIcon(icona));
    modulo_ = std::make_unique<TDataModuleViduRozF>(hub_);
    alternativo_ = hub_->ValoreTabX("AbilitaCodPersAlternativo", false) == "1";
    info_ = info;
    tipo_ = info.Tipo;

    // The order of these titles is repeated in the cells and the widths of AggiornaGriglia.
    const QStringList colonne {"Rata", "Scadenza", "Importo", "Ns. Banca", "Note", "Rich. Pag.", "Pagato", "Contab."};
    GridScadenze->setColumnCount(int(colonne.size()));
    GridScadenze->setHorizontalHeaderLabels(colonne);
    GridScadenze->horizontalHeader()->setStretchLastSection(true);
    GridScadenze->verticalHeader()->hide();
    AggiornaGriglia();
    GridScadenze->verticalHeader()->setDefaultSectionSize(20);
    // Handles moves made by the user in the grid. Moves made by VaiARiga are skipped, as it has
    // already set corrente_ and raised mostrando_.
    connect(GridScadenze, &QTableWidget::currentCellChanged, this, [this](int riga) {
        if (riga == corrente_ || mostrando_)
            return;
        RunHandler([this, riga] {
            // Posta still sees the old corrente_, so the typed values go to the row being left.
            // Setting corrente_ first would write them over the row just selected.
            Posta();
            corrente_ = riga;
            MostraRiga();
        });
    });

    // The ids follow the values of Pagato: 0 to pay, 1 paid, 2 unpaid, 3 unpaid and then paid.
    // Posta and MostraRiga map the same values by hand.
    auto* pagamento = new QButtonGroup(this);
    pagamento->addButton(ui->RadioDaPagare, 0);
    pagamento->addButton(ui->RadioPagato, 1);
    pagamento->addButton(ui->RadioInsoluto, 2);
    pagamento->addButton(ui->RadioInsolutoPagato, 3);

    // Any change typed into the row fields is an edit pending on the row.
    for (QLineEdit* edit : {ui->EditNRata, static_cast<QLineEdit*>(ui->EditDataScadenza), ui->EditImporto, ui->EditNsBanca2,
             ui->EditIDContabilizzato, ui->EditIDContabilizzatoIns, ui->EditIDContabilizzatoPagIns, ui->EditIDGiroEffetto})
        connect(edit, &QLineEdit::textEdited, this, &TViduRozForm::Modificata);
    // The format is the one MostraRiga uses and ColonnaImporto is the one Posta reads with; keep
    // the three in step.
    CampoNumerico(ui->EditImporto, [](double importo) { return FormatFloat("0.##", importo); }, ColonnaImporto);
    // Unlike textEdited, the signals of the memo, the checks and the radios also fire when code
    // sets them. Modificata relies on mostrando_ to ignore those.
    connect(ui->MemoNote, &QPlainTextEdit::textChanged, this, &TViduRozForm::Modificata);
    for (QAbstractButton* scelta : {static_cast<QAbstractButton*>(ui->CheckEmessaRichPagamento), static_cast<QAbstractButton*>(ui->CheckContabilizzato),
             static_cast<QAbstractButton*>(ui->CheckContabilizzatoIns), static_cast<QAbstractButton*>(ui->CheckContabilizzatoPagIns)})
        connect(scelta, &QAbstractButton::toggled, this, &TViduRozForm::Modificata);
    connect(pagamento, &QButtonGroup::idToggled, this, &TViduRozForm::Modificata);

    // Every button wired this way runs its member handler inside RunHandler, so a new button needs
    // only a line below and a handler without arguments.
    const auto pulsante = [this](QPushButton* button, void (TViduRozForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    pulsante(ui->ButtonOk, &TViduRozForm::ButtonOkClick);
    pulsante(ui->ButtonCancel, &TViduRozForm::ButtonCancelClick);
    pulsante(ui->ButtonGeneraScadenze, &TViduRozForm::ButtonGeneraScadenzeClick);
    pulsante(ui->ButtonNuovo, &TViduRozForm::ButtonNuovoClick);
    pulsante(ui->ButtonElimina, &TViduRozForm::ButtonEliminaClick);
    pulsante(ui->ButtonAzzeraTutto, &TViduRozForm::ButtonAzzeraTuttoClick);
    pulsante(ui->ButtonAnnulla, &TViduRozForm::ButtonAnnullaClick);
    pulsante(ui->ButtonMemorizza, &TViduRozForm::ButtonMemorizzaClick);
    pulsante(ui->ButtonNsBanca1, &TViduRozForm::ButtonNsBanca1Click);
    pulsante(ui->ButtonNsBanca2, &TViduRozForm::ButtonNsBanca2Click);
    // The buttons beside the fields just move the focus to them. The capture makes a copy by name
    // because a structured binding cannot be captured directly before C++20.
    for (const auto& [button, campo] : {std::pair<QPushButton*, QWidget*> {ui->ButtonNRata, ui->EditNRata},
             {ui->ButtonDataScadenza, ui->EditDataScadenza}, {ui->ButtonImporto, ui->EditImporto}, {ui->ButtonNote, ui->MemoNote}})
        connect(button, &QPushButton::clicked, campo, [campo = campo] { campo->setFocus(); });

    // The change handlers first: they stop the timer the decoder then starts.
    connect(ui->EditNsBanca1, &QLineEdit::textChanged, this, [this] { EditNsBanca1Change(); });
    connect(ui->EditNsBanca2, &QLineEdit::textChanged, this, [this] { EditNsBanca2Change(); });
    TimerNsBanca1 = new DecodificaRitardata(ui->EditNsBanca1, IntervalloBanca, [this] { TimerNsBanca1Timer(); });
    TimerNsBanca2 = new DecodificaRitardata(ui->EditNsBanca2, IntervalloBanca, [this] { TimerNsBanca2Timer(); });
    // Line edits offer no signal for losing focus as such, so eventFilter watches for it and runs
    // the exit checks.
    ui->EditNsBanca1->installEventFilter(this);
    ui->EditNsBanca2->installEventFilter(this);

    Testata();
    Ricerche();

    const QString data = info_.DataDocumento.toString("dd/MM/yyyy");
    // Read from the field, not from info_: Testata has put "NO LINEA" there when the line is
    // empty, and the search needs that text.
    const QString linea = ui->EditLineaDoc->text();
    ArrayOfScadenze scadenze;
    // Types 1 and 3 also pass the person's code, which the calls for 0 and 2 do not take.
    switch (tipo_) {
    case 0: modulo_->CaricaScadCliDocumento(data, info_.NumeroDocumento, linea, scadenze); break;
    case 1: modulo_->CaricaScadForDocumento(data, info_.NumeroDocumento, linea, info_.CodicePersona, scadenze); break;
    case 2: modulo_->CaricaScadCliODocumento(data, info_.NumeroDocumento, linea, scadenze); break;
    default: modulo_->CaricaScadForODocumento(data, info_.NumeroDocumento, linea, info_.CodicePersona, scadenze); break;
    }
    // With instalments found, the row fields open for editing. With none, they stay locked and the
    // heading's bank field is offered, ready for the automatic generation.
    if (!scadenze.isEmpty()) {
        CaricaScadenze(scadenze);
        AbilitaInserimento(true);
    } else {
        AbilitaInserimento(false);
    }
    // Only type 0 carries this id; CaricaScadenze and Posta force it to 0 for the others.
    if (tipo_ != 0) {
        ui->LabelGiroEffetto->hide();
        ui->EditIDGiroEffetto->hide();
    }
}

// Defined here because the unique_ptr members can only be destroyed where their types are
// complete, as the includes above make them.
TViduRozForm::~TViduRozForm() = default;

// Copies info_ into the heading fields. Descriptions that need a query are left to Ricerche.
void TViduRozForm::Testata()
{
    ui->EditDataDoc->setText(info_.DataDocumento.toString("dd/MM/yyyy"));
    ui->EditNumeroDoc->setText(info_.NumeroDocumento);
    ui->EditLineaDoc->setText(info_.LineaDocumento.isEmpty() ? "NO LINEA" : info_.LineaDocumento);
    ui->EditIDDoc->setText(TestoCodice(info_.IDDocumento));
    ui->ComboTipoDoc->addItems({"Fattura", "Nota cred."});
    // Anything but "NC" selects "Fattura", but with an empty type the box is hidden, so that
    // default is not seen.
    ui->ComboTipoDoc->setCurrentIndex(info_.TipoDocumento == "NC" ? 1 : 0);
    ui->LabelTipoDoc->setVisible(!info_.TipoDocumento.isEmpty());
    ui->ComboTipoDoc->setVisible(!info_.TipoDocumento.isEmpty());
    ui->ButtonPersona->setText(info_.TipoPersona == "F" ? "Fornitore" : "Cliente");
    ui->EditPersona->setText(info_.CodicePersona);
    ui->EditPagamento->setText(TestoCodice(info_.CodicePagamento));
    ui->EditTipoPagamento->setText(TestoCodice(info_.TipoPagamento));
    ui->EditBanca->setText(TestoCodice(info_.CodiceBanca));
    ui->EditDescrizioneBanca->setText(info_.DescrizioneBanca);
    ui->EditABI->setText(info_.ABI);
    ui->EditCAB->setText(info_.CAB);
    ui->EditContoCorrente->setText(info_.ContoCorrente);
    ui->EditTotaleImposta->setText(TestoImporto(info_.TotaleImposta));
    ui->EditTotaleDocumento->setText(TestoImporto(info_.TotaleDocumento));
    // The computed date is stored back in info_, not only shown, because GeneraScadenze passes
    // info_.DataDecorrenza on. A date given by the caller is kept.
    if (!info_.DataDecorrenza.isValid())
        info_.DataDecorrenza = modulo_->CalcolaDecorrenzaPagamento(info_.CodicePagamento, info_.DataDocumento);
    ui->EditDecorrenza->setText(info_.DataDecorrenza.isValid() ? info_.DataDecorrenza.toString("dd/MM/yyyy") : QString());
    // Setting the text fires textChanged, so the description is looked up just as if the code had
    // been typed.
    if (info_.CodiceNsBanca > 0)
        ui->EditNsBanca1->setText(QString::number(info_.CodiceNsBanca));
    // Hidden by default; Ricerche shows them again if the customer has an alternative code.
    ui->LabelCodPersAlternativo->hide();
    ui->EditCodPersAlternativo->hide();
}

// Fills in the person's data and the payment descriptions. A code that is missing or not found
// leaves its fields as they are.
void TViduRozForm::Ricerche()
{
    // One read-only, read-committed transaction serves all the lookups, and with nowait it does
    // not wait on locks held by others.
    PrivateTransaction transazione(&hub_->IBDatabase1, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query query(&hub_->IBDatabase1, &*transazione);
    if (!info_.CodicePersona.isEmpty()) {
        // Any type other than "F" is looked up among the customers, while INFO10 is asked for only
        // when the type is exactly "C".
        const bool cliente = info_.TipoPersona != "F";
        QStringList sql {"SELECT", "  RAGSOC,", "  CIN,", "  CODICEIBAN"};
        if (alternativo_ && info_.TipoPersona == "C")
            sql << "  ,INFO10";
        sql << "FROM" << (cliente ? "  CLIENTI" : "  FORNITO") << "WHERE" << "  CODICE=:CODICE";
        query.SetSQL(sql);
        query.ParamByName("CODICE").SetString(info_.CodicePersona);
        query.Open();
        if (!query.Eof()) {
            ui->EditRagSocPersona->setText(query.FieldByName("RAGSOC").AsString());
            ui->EditCIN->setText(query.FieldByName("CIN").AsString());
            ui->EditIBAN->setText(query.FieldByName("CODICEIBAN").AsString());
            // The first two tests repeat the condition that put INFO10 in the SELECT; without them
            // the field would be asked of a result that lacks it.
            if (alternativo_ && info_.TipoPersona == "C" && !query.FieldByName("INFO10").AsString().isEmpty()) {
                ui->EditCodPersAlternativo->setText(query.FieldByName("INFO10").AsString());
                ui->LabelCodPersAlternativo->show();
                ui->EditCodPersAlternativo->show();
            }
        }
        query.Close();
    }
    // Shared by the two code tables. The table name is joined into the SQL since a parameter
    // cannot stand for one, so pass only fixed names; the code itself is bound.
    const auto descrizione = [&](int32_t codice, const char* tabella, QLineEdit* edit) {
        if (codice <= 0)
            return;
        query.SetSQL(QStringList {"SELECT", "  DESCRIZIONE", "FROM", QString("  ") + tabella, "WHERE", "  CODICE=:CODICE"});
        query.ParamByName("CODICE").SetInteger(codice);
        query.Open();
        if (!query.Eof())
            edit->setText(query.FieldByName("DESCRIZIONE").AsString());
        query.Close();
    };
    descrizione(info_.CodicePagamento, "PAGAMENT", ui->EditDescrizionePagamento);
    descrizione(info_.TipoPagamento, "TIPIPAG", ui->EditDescrizioneTipoPagamento);
}

// ---------------------------------------------------------------- rows

void TViduRozForm::AbilitaInserimento(bool v)
{
    for (QWidget* campo : {static_cast<QWidget*>(ui->ButtonNsBanca1), static_cast<QWidget*>(ui->EditNsBanca1),
             static_cast<QWidget*>(ui->EditDescrNsBanca1)})
        campo->setVisible(!v);
    for (QWidget* campo : {static_cast<QWidget*>(ui->ButtonNsBanca2), static_cast<QWidget*>(ui->EditNsBanca2),
             static_cast<QWidget*>(ui->EditDescrNsBanca2)})
        campo->setVisible(v);
    for (QLineEdit* edit : {ui->EditNRata, static_cast<QLineEdit*>(ui->EditDataScadenza), ui->EditImporto,
             ui->EditIDContabilizzato, ui->EditIDContabilizzatoIns, ui->EditIDContabilizzatoPagIns, ui->EditIDGiroEffetto})
        edit->setReadOnly(!v);
    // Must follow the loop above, which has just set this field like the others: it stays
    // read-only for types other than 0 even while editing.
    ui->EditIDGiroEffetto->setReadOnly(!v || tipo_ != 0);
    ui->MemoNote->setReadOnly(!v);
    for (QWidget* scelta : {static_cast<QWidget*>(ui->CheckEmessaRichPagamento), static_cast<QWidget*>(ui->RadioPagamento),
             static_cast<QWidget*>(ui->CheckContabilizzato), static_cast<QWidget*>(ui->CheckContabilizzatoIns),
             static_cast<QWidget*>(ui->CheckContabilizzatoPagIns)})
        scelta->setEnabled(v);
}

// Adds the instalments after the rows already there; it does not clear them. The callers start
// from an empty list. The last row becomes the current one: three loaded rows leave corrente_ at
// 2.
void TViduRozForm::CaricaScadenze(const ArrayOfScadenze& scadenze)
{
    Posta();
    for (const TScadenza& s : scadenze) {
        Riga r;
        r.NRata = s.NUMERORATA;
        r.DataScadenza = s.DATASCADENZA;
        r.Importo = s.IMPORTORATA;
        r.CodiceNsBanca = s.CODICENSBANCA;
        r.Note = s.NOTE;
        r.EmessaRichPagamento = s.EMESSARICHIESTAPAGAMENTO ? 1 : 0;
        r.Pagato = s.PAGATO;
        r.Contabilizzato = s.CONTABILIZZATO ? 1 : 0;
        // Negative ids are brought to 0, the single value for "none" in a row.
        r.ID_Contabilizzato = std::max(s.ID_CONTABILIZZATO, 0);
        r.Contabilizzato_Ins = s.CONTABILIZZATO_INS ? 1 : 0;
        r.ID_Contabilizzato_Ins = std::max(s.ID_CONTABILIZZATO_INS, 0);
        r.Contabilizzato_PagIns = s.CONTABILIZZATO_PAGINS ? 1 : 0;
        r.ID_Contabilizzato_PagIns = std::max(s.ID_CONTABILIZZATO_PAGINS, 0);
        r.ID_Giro_Effetto_A_Banca = tipo_ == 0 ? std::max(s.ID_GIRO_EFFETTO_A_BANCA, 0) : 0;
        // Kept from the loaded record; no field shows it and Posta leaves it alone.
        r.CodiceInterno = s.CODICEINTERNO;
        righe_.append(r);
    }
    AggiornaGriglia();
    VaiARiga(righe_.isEmpty() ? -1 : int(righe_.size()) - 1);
}

// Makes a row current and shows it; -1 means no row and empties the fields. It does not post, and
// MostraRiga drops pending edits, so call Posta first.
void TViduRozForm::VaiARiga(int riga)
{
    // Set before moving the grid's cell, so the selection handler finds nothing to do.
    corrente_ = riga;
    mostrando_ = true;
    GridScadenze->setCurrentCell(riga, riga < 0 ? -1 : 0);
    mostrando_ = false;
    MostraRiga();
}

// Rebuilds every cell from righe_, so call it after any change there. It lowers mostrando_ at the
// end: the flag does not nest, so a caller must not count on it staying raised across this call.
void TViduRozForm::AggiornaGriglia()
{
    mostrando_ = true;
    GridScadenze->setRowCount(int(righe_.size()));
    for (int i = 0; i < righe_.size(); ++i) {
        const Riga& r = righe_[i];
        const QStringList celle {QString::number(r.NRata), r.DataScadenza.isValid() ? r.DataScadenza.toString("dd/MM/yyyy") : QString(),
            r.Importo.isNull() ? r.ImportoRifiutato : FormatFloat(",0.00", r.Importo.toDouble()), TestoCodice(r.CodiceNsBanca),
            QString(r.Note).replace('\n', ' '), SiNo(r.EmessaRichPagamento), SiNo(r.Pagato), SiNo(r.Contabilizzato)};
        for (int c = 0; c < celle.size(); ++c) {
            auto* cella = new QTableWidgetItem(celle[c]);
            if (c == 2)
                cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridScadenze->setItem(i, c, cella);
        }
    }
    // The columns' widths at least those of the original layout, wider
    // where this platform's font needs it to show dates and titles whole.
    const int larghezze[] {30, 70, 80, 60, 90, 60, 45, 50};
    GridScadenze->resizeColumnsToContents();
    for (int c = 0; c < GridScadenze->columnCount(); ++c)
        GridScadenze->setColumnWidth(c, std::max(GridScadenze->columnWidth(c), larghezze[c]));
    mostrando_ = false;
}

// Loads the fields from the current row, or empties them when corrente_ is outside the list.
// Whatever was typed and not posted is lost, which is how ButtonAnnullaClick undoes an edit.
void TViduRozForm::MostraRiga()
{
    mostrando_ = true;
    const bool c = corrente_ >= 0 && corrente_ < righe_.size();
    // The default row stands in when there is none, so the lines below need no separate branch for
    // clearing.
    const Riga r = c ? righe_[corrente_] : Riga {};
    ui->EditNRata->setText(c ? QString::number(r.NRata) : QString());
    ui->EditDataScadenza->SetData(r.DataScadenza);
    ui->EditImporto->setText(r.Importo.isNull() ? r.ImportoRifiutato : FormatFloat("0.##", r.Importo.toDouble()));
    ui->EditNsBanca2->setText(TestoCodice(r.CodiceNsBanca));
    // Setting the code has just cleared the description through EditNsBanca2Change, and the
    // decoder is told to complete here, while mostrando_ is still raised.
    TimerNsBanca2->Completa();
    ui->MemoNote->setPlainText(r.Note);
    ui->CheckEmessaRichPagamento->setChecked(r.EmessaRichPagamento == 1);
    // The group is exclusive, so it is the one call with true that clears the previous choice.
    ui->RadioDaPagare->setChecked(r.Pagato == 0);
    ui->RadioPagato->setChecked(r.Pagato == 1);
    ui->RadioInsoluto->setChecked(r.Pagato == 2);
    ui->RadioInsolutoPagato->setChecked(r.Pagato == 3);
    ui->CheckContabilizzato->setChecked(r.Contabilizzato == 1);
    ui->EditIDContabilizzato->setText(TestoCodice(r.ID_Contabilizzato));
    ui->CheckContabilizzatoIns->setChecked(r.Contabilizzato_Ins == 1);
    ui->EditIDContabilizzatoIns->setText(TestoCodice(r.ID_Contabilizzato_Ins));
    ui->CheckContabilizzatoPagIns->setChecked(r.Contabilizzato_PagIns == 1);
    ui->EditIDContabilizzatoPagIns->setText(TestoCodice(r.ID_Contabilizzato_PagIns));
    ui->EditIDGiroEffetto->setText(TestoCodice(r.ID_Giro_Effetto_A_Banca));
    mostrando_ = false;
    inModifica_ = false;
}

// The slot behind every row field. It counts a change only if the user made it and a row exists to
// receive it.
void TViduRozForm::Modificata()
{
    if (!mostrando_ && corrente_ >= 0)
        inModifica_ = true;
}

// Writes the fields into the current row in memory and refreshes the grid. Without a pending edit
// it does nothing, so handlers can call it freely before acting on righe_.
void TViduRozForm::Posta()
{
    if (!inModifica_ || corrente_ < 0 || corrente_ >= righe_.size())
        return;
    Riga& r = righe_[corrente_];
    r.NRata = Intero(ui->EditNRata->text());
    r.DataScadenza = ui->EditDataScadenza->Data();
    double importo = 0;
    // A text that cannot be read leaves Importo null and is kept in ImportoRifiutato. Posting thus
    // does not stop the user; ButtonOkClick refuses the row later.
    const bool letto = LeggiNumeroDigitato(ui->EditImporto->text(), importo, ColonnaImporto);
    r.Importo = letto ? QVariant(importo) : QVariant();
    r.ImportoRifiutato = letto ? QString() : ui->EditImporto->text().trimmed();
    r.CodiceNsBanca = Intero(ui->EditNsBanca2->text());
    r.Note = ui->MemoNote->toPlainText();
    r.EmessaRichPagamento = ui->CheckEmessaRichPagamento->isChecked() ? 1 : 0;
    r.Pagato = ui->RadioPagato->isChecked() ? 1 : ui->RadioInsoluto->isChecked() ? 2 : ui->RadioInsolutoPagato->isChecked() ? 3 : 0;
    r.Contabilizzato = ui->CheckContabilizzato->isChecked() ? 1 : 0;
    r.ID_Contabilizzato = Intero(ui->EditIDContabilizzato->text());
    r.Contabilizzato_Ins = ui->CheckContabilizzatoIns->isChecked() ? 1 : 0;
    r.ID_Contabilizzato_Ins = Intero(ui->EditIDContabilizzatoIns->text());
    r.Contabilizzato_PagIns = ui->CheckContabilizzatoPagIns->isChecked() ? 1 : 0;
    r.ID_Contabilizzato_PagIns = Intero(ui->EditIDContabilizzatoPagIns->text());
    r.ID_Giro_Effetto_A_Banca = tipo_ == 0 ? Intero(ui->EditIDGiroEffetto->text()) : 0;
    inModifica_ = false;
    // Once posted, a new row is like any other, and ButtonAnnullaClick will no longer remove it.
    nuova_ = false;
    AggiornaGriglia();
}

// Computes the instalments from the payment, the totals and the start date, with the bank typed in
// the heading.
void TViduRozForm::GeneraScadenze()
{
    ArrayOfScadenze scadenze;
    try {
        modulo_->CalcolaScadenze(info_.CodicePagamento, Intero(ui->EditNsBanca1->text()), info_.TotaleDocumento,
            info_.TotaleImposta, info_.DataDecorrenza, scadenze);
    } catch (const std::exception& errore) {
        // On failure the user sees the reason and the form stays as it was, still locked and
        // without rows.
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(errore.what()));
        return;
    }
    AbilitaInserimento(true);
    CaricaScadenze(scadenze);
}

// ---------------------------------------------------------------- buttons

void TViduRozForm::ButtonGeneraScadenzeClick()
{
    Posta();
    // CaricaScadenze appends, so generating over existing rows would mix the two sets.
    if (!righe_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Per eseguire la generazione automatica non devono essere già presenti delle scadenze");
        return;
    }
    if (Dialogs().Confirm("Generare le scadenze?"))
        GeneraScadenze();
}

void TViduRozForm::ButtonNuovoClick()
{
    // Saves the edit on the row being left, since showing the new row would discard it.
    Posta();
    AbilitaInserimento(true);
    Riga r;
    // Numbered by position: with three rows present the new one gets 4.
    r.NRata = int(righe_.size()) + 1;
    righe_.append(r);
    AggiornaGriglia();
    VaiARiga(int(righe_.size()) - 1);
    // Both flags are set after VaiARiga, because showing a row resets inModifica_. With it raised,
    // the new row gets posted even if the user types nothing.
    inModifica_ = true;
    nuova_ = true;
    ui->EditDataScadenza->setFocus();
}

void TViduRozForm::ButtonEliminaClick()
{
    Posta();
    if (righe_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Nessuna scadenza da eliminare");
        return;
    }
    if (!Dialogs().Confirm("Eliminare la scadenza selezionata?"))
        return;
    const int riga = std::max(corrente_, 0);
    righe_.remove(riga);
    // The rows after the deleted one are numbered again by position, replacing any number typed.
    // Deleting the second of four turns 3 and 4 into 2 and 3.
    for (int i = riga; i < righe_.size(); ++i)
        righe_[i].NRata = i + 1;
    AggiornaGriglia();
    // Stays at the same index, where the next row now is, or steps back when the last one was
    // deleted: index 3 of four becomes 2.
    VaiARiga(righe_.isEmpty() ? -1 : std::min(riga, int(righe_.size()) - 1));
}

void TViduRozForm::ButtonAzzeraTuttoClick()
{
    Posta();
    if (righe_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Nessuna scadenza da eliminare");
        return;
    }
    if (!Dialogs().Confirm("Cancellare tutte le scadenze?"))
        return;
    righe_.clear();
    AggiornaGriglia();
    VaiARiga(-1);
    // Back to the state without instalments, so the heading's bank shows again for a new
    // generation.
    AbilitaInserimento(false);
}

void TViduRozForm::ButtonAnnullaClick()
{
    // A row added and never posted goes away with its changes.
    if (nuova_ && inModifica_ && corrente_ == righe_.size() - 1) {
        righe_.removeLast();
        nuova_ = false;
        AggiornaGriglia();
        // With no rows left the size minus one is -1, which is just what VaiARiga takes for "no
        // row".
        VaiARiga(int(righe_.size()) - 1);
        return;
    }
    MostraRiga();
}

// Stores the edit in the row in memory only; the instalments go to Salva when Ok is pressed.
void TViduRozForm::ButtonMemorizzaClick()
{
    Posta();
}

void TViduRozForm::ButtonCancelClick()
{
    reject();
}

// ---------------------------------------------------------------- banks

QString TViduRozForm::DescrizioneBanca(const QString& testo, bool& trovata)
{
    TBanca banca;
    trovata = modulo_->DecodificaBanca(Intero(testo), banca);
    return trovata ? banca.DESCRIZIONE : QString();
}

// Clears the description at once, so the old bank's name does not stand beside a code still being
// typed.
void TViduRozForm::EditNsBanca1Change()
{
    TimerNsBanca1->Timer.stop();
    ui->EditDescrNsBanca1->clear();
}

void TViduRozForm::EditNsBanca2Change()
{
    TimerNsBanca2->Timer.stop();
    ui->EditDescrNsBanca2->clear();
}

// Runs when typing has paused. An unknown code just leaves the description empty, as the user may
// not have finished; the warning comes from EditNsBanca1Exit.
void TViduRozForm::TimerNsBanca1Timer()
{
    int codice = 0;
    bool trovata = false;
    if (TryStrToInt(ui->EditNsBanca1->text(), codice))
        ui->EditDescrNsBanca1->setText(DescrizioneBanca(ui->EditNsBanca1->text(), trovata));
}

void TViduRozForm::TimerNsBanca2Timer()
{
    int codice = 0;
    bool trovata = false;
    if (TryStrToInt(ui->EditNsBanca2->text(), codice))
        ui->EditDescrNsBanca2->setText(DescrizioneBanca(ui->EditNsBanca2->text(), trovata));
}

// Checks the code when the field loses the focus. An empty or unreadable code passes without a
// warning, since a bank is not required.
void TViduRozForm::EditNsBanca1Exit()
{
    int codice = 0;
    if (!TryStrToInt(ui->EditNsBanca1->text(), codice))
        return;
    bool trovata = false;
    const QString descrizione = DescrizioneBanca(ui->EditNsBanca1->text(), trovata);
    if (!trovata) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la ns. banca impostata non esiste");
        return;
    }
    // The description is written right here, so the pending delayed lookup is no longer needed.
    TimerNsBanca1->Timer.stop();
    ui->EditDescrNsBanca1->setText(descrizione);
}

void TViduRozForm::EditNsBanca2Exit()
{
    int codice = 0;
    if (!TryStrToInt(ui->EditNsBanca2->text(), codice))
        return;
    bool trovata = false;
    const QString descrizione = DescrizioneBanca(ui->EditNsBanca2->text(), trovata);
    if (!trovata) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la ns. banca impostata non esiste");
        return;
    }
    TimerNsBanca2->Timer.stop();
    ui->EditDescrNsBanca2->setText(descrizione);
}

// Shared by both bank fields; riga tells whether the code belongs to the current row. An empty
// answer from the search changes nothing.
void TViduRozForm::CercaBanca(QLineEdit* edit, DecodificaRitardata* timer, bool riga)
{
    QString risposta;
    modulo_->RicercaBanca(edit->text(), risposta);
    if (risposta.isEmpty())
        return;
    edit->setFocus();
    edit->setText(risposta);
    // setText does not fire textEdited, so the row has to be marked as changed by hand or Posta
    // would skip the new bank.
    if (riga)
        Modificata();
    // Setting the text has cleared the description and started the delayed lookup; it is stopped
    // here and the name written straight away.
    timer->Timer.stop();
    bool trovata = false;
    (riga ? ui->EditDescrNsBanca2 : ui->EditDescrNsBanca1)->setText(DescrizioneBanca(risposta, trovata));
}

void TViduRozForm::ButtonNsBanca1Click()
{
    CercaBanca(ui->EditNsBanca1, TimerNsBanca1, false);
}

void TViduRozForm::ButtonNsBanca2Click()
{
    // The row takes the bank: a form without rows has none to give it to.
    if (corrente_ < 0)
        return;
    CercaBanca(ui->EditNsBanca2, TimerNsBanca2, true);
}

// Runs the exit checks of the two bank fields, then hands the event to the base class so the focus
// change goes on as usual.
bool TViduRozForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->EditNsBanca1)
            RunHandler([this] { EditNsBanca1Exit(); });
        else if (watched == ui->EditNsBanca2)
            RunHandler([this] { EditNsBanca2Exit(); });
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- save

void TViduRozForm::ButtonOkClick()
{
    Posta();
    for (int i = 0; i < righe_.size(); ++i) {
        const Riga& r = righe_[i];
        if (!r.DataScadenza.isValid()) {
            VaiARiga(i);
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: tutte le scadenze devono avere la data");
            return;
        }
        // Tested before the null amount: a refused text leaves Importo null too, and would
        // otherwise be reported as missing rather than invalid.
        if (!r.ImportoRifiutato.isEmpty()) {
            VaiARiga(i);
            ui->EditImporto->setFocus();
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: impostare un numero decimale valido per Importo");
            return;
        }
        if (r.Importo.isNull()) {
            VaiARiga(i);
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: tutte le scadenze devono avere un importo");
            return;
        }
        if (r.CodiceNsBanca != 0) {
            bool trovata = false;
            const QString descrizione = DescrizioneBanca(QString::number(r.CodiceNsBanca), trovata);
            if (trovata) {
                VaiARiga(i);
                TimerNsBanca2->Timer.stop();
                ui->EditDescrNsBanca2->setText(descrizione);
            } else {
                Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la ns. banca \"" + QString::number(r.CodiceNsBanca) + "\" non esiste");
            }
        }
    }
    if (!righe_.isEmpty())
        VaiARiga(0);
    // The form closes only if Salva returns true; otherwise it stays open with the rows intact.
    if (Salva())
        accept();
}
