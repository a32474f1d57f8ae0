/*
 * Shows one journal entry at a time: its fields, the names behind its codes, its account and VAT
 * lines and its balance check. RecordCorrente copies the record of Sorgente into the edits, and
 * the changes of text drive the rest: a change handler blanks what was decoded, then a delayed
 * decoder looks up the new code. The causal decides which fields are visible and whether the
 * subject is a customer or a supplier, so the subject depends on it. Hub and Modulo must be set
 * before Inizializza, which prepares the line queries.
 */
#include "accounting/journal/PartitaEdit1.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "accounting/journal/NoteContabF.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/DataModuleViduRozF.h"
#include "framework/DecodificaRitardata.h"
#include "framework/FormatoCampi.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_PartitaEdit1.h"

namespace {

constexpr int IntervalloDecodificaPartita = 200;

} // namespace

TPartitaEdit1Frame::TPartitaEdit1Frame(QWidget* parent)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::PartitaEdit1Frame>())
{
    ui->setupUi(this);
    // These members are shortcuts to widgets that setupUi has just created under the frame, so
    // they are valid only from here on and must not be deleted through these pointers.
    ButtonNuovo = ui->ButtonNuovo;
    ButtonElimina = ui->ButtonElimina;
    ButtonEdit = ui->ButtonEdit;
    ButtonRicerche = ui->ButtonRicerche;
    ButtonGridOnOff = ui->ButtonGridOnOff;
    ButtonVisualizzaDoc = ui->ButtonVisualizzaDoc;
    ButtonChiudi = ui->ButtonChiudi;
    ButtonAggiorna = ui->ButtonAggiorna;
    ButtonScadenze = ui->ButtonScadenze;
    ButtonRitenuta = ui->ButtonRitenuta;
    ButtonTempCodiceInterno = ui->ButtonTempCodiceInterno;
    ButtonMovimenti1_Partitario = ui->ButtonMovimenti1_Partitario;
    ButtonMovimenti1_PartitarioGen = ui->ButtonMovimenti1_PartitarioGen;
    ButtonCalcolaSaldo = ui->ButtonCalcolaSaldo;
    GridMovimenti1 = ui->GridMovimenti1;
    GridMovimenti2 = ui->GridMovimenti2;
    for (QTableView* griglia : {GridMovimenti1, GridMovimenti2}) {
        // The columns' widths are those of the register's small font.
        QFont carattere = griglia->font();
        carattere.setPointSize(8);
        griglia->setFont(carattere);
        griglia->verticalHeader()->setDefaultSectionSize(18);
        griglia->verticalHeader()->hide();
        // Lets eventFilter see the grids' keys, which is how Ctrl+Tab is caught.
        griglia->installEventFilter(this);
    }
    auto* importi = new FormatoCampi(this);
    for (const char* campo : {"IMPORTOTOTALE", "IMPONIBILE", "IMPOSTA"})
        importi->Imposta(campo, ",0.00");
    importi->Imposta("ALIQUOTA", ",0");
    GridMovimenti1->setItemDelegate(importi);
    GridMovimenti2->setItemDelegate(importi);
    modello1_.SetSource(&QueryMovimenti1);
    modello2_.SetSource(&QueryMovimenti2);
    // Must come before the connection below: setModel gives the grid a new selection model, and a
    // connection made to an earlier one would not follow the rows.
    GridMovimenti1->setModel(&modello1_);
    GridMovimenti2->setModel(&modello2_);
    // The hidden account edit follows the current account line.
    connect(GridMovimenti1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& riga) {
        // MoveTo puts the query on the grid's row before FieldText reads it. With no valid row the
        // account edit is emptied. Either way a changed text reaches EditContoChange, which drops
        // a balance computed for another account.
        const bool valida = riga.isValid() && QueryMovimenti1.Active() && QueryMovimenti1.MoveTo(riga.row());
        ui->EditConto->setText(valida ? QueryMovimenti1.FieldText("CONTO") : QString());
    });

    // The change handlers first: they stop the timer that the decoder then
    // starts again, so only the last change of a quick run is decoded.
    const auto cambio = [this](QLineEdit* edit, void (TPartitaEdit1Frame::*handler)()) {
        connect(edit, &QLineEdit::textChanged, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    cambio(ui->EditCodiceInterno, &TPartitaEdit1Frame::EditCodiceInternoChange);
    cambio(ui->EditCausale, &TPartitaEdit1Frame::EditCausaleChange);
    cambio(ui->EditPersona, &TPartitaEdit1Frame::EditPersonaChange);
    cambio(ui->EditPagamento, &TPartitaEdit1Frame::EditPagamentoChange);
    cambio(ui->EditCodiceDivisa, &TPartitaEdit1Frame::EditCodiceDivisaChange);
    // This edit and EditConto have no delayed decoder: their handlers need no database lookup and
    // finish the work at once.
    cambio(ui->EditSiglaEsercizio, &TPartitaEdit1Frame::EditSiglaEsercizioChange);
    cambio(ui->EditConto, &TPartitaEdit1Frame::EditContoChange);
    const auto timer = [this](QLineEdit* edit, const char* name, void (TPartitaEdit1Frame::*handler)()) {
        auto* decodifica = new DecodificaRitardata(edit, IntervalloDecodificaPartita, [this, handler] { (this->*handler)(); });
        decodifica->setObjectName(name);
        decodifica->Timer.setObjectName(name);
        return decodifica;
    };
    TimerCodiceInterno = timer(ui->EditCodiceInterno, "TimerCodiceInterno", &TPartitaEdit1Frame::TimerCodiceInternoTimer);
    TimerCausale = timer(ui->EditCausale, "TimerCausale", &TPartitaEdit1Frame::TimerCausaleTimer);
    TimerPersona = timer(ui->EditPersona, "TimerPersona", &TPartitaEdit1Frame::TimerPersonaTimer);
    TimerPagamento = timer(ui->EditPagamento, "TimerPagamento", &TPartitaEdit1Frame::TimerPagamentoTimer);
    TimerDivisa = timer(ui->EditCodiceDivisa, "TimerDivisa", &TPartitaEdit1Frame::TimerDivisaTimer);

    const auto clic = [this](QPushButton* button, void (TPartitaEdit1Frame::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    clic(ui->ButtonCalcolaSaldo, &TPartitaEdit1Frame::ButtonCalcolaSaldoClick);
    clic(ui->ButtonConsulta, &TPartitaEdit1Frame::ButtonConsultaClick);
    clic(ui->ButtonDescrSuppl, &TPartitaEdit1Frame::ButtonDescrSupplClick);
    clic(ui->ButtonCodiceInternoLock, &TPartitaEdit1Frame::ButtonCodiceInternoLockClick);
    clic(ui->ButtonCausaleLock, &TPartitaEdit1Frame::ButtonCausaleLockClick);
    clic(ui->ButtonCausaleUnLock, &TPartitaEdit1Frame::ButtonCausaleUnLockClick);
    const auto naviga = [this](QToolButton* button, auto sposta) {
        connect(button, &QToolButton::clicked, this, [this, sposta] {
            // Looked up at each click, so Navigatore and Sorgente may be assigned or replaced
            // after construction. Navigatore wins when both are set; with neither, or with a
            // closed or empty list, the click does nothing.
            DataSet* lista = Navigatore ? Navigatore : Sorgente;
            if (lista && lista->Active() && !lista->IsEmpty())
                RunHandler([lista, sposta] { sposta(*lista); });
        });
    };
    naviga(ui->ButtonPrimo, [](DataSet& lista) { lista.First(); });
    // The clamp holds the cursor on the first row: from row 0, max(0, 0 - 1) is 0 again.
    naviga(ui->ButtonPrecedente, [](DataSet& lista) { lista.MoveTo(std::max(0, lista.RecNo() - 1)); });
    naviga(ui->ButtonSuccessivo, [](DataSet& lista) { lista.Next(); });
    naviga(ui->ButtonUltimo, [](DataSet& lista) {
        // RowsKnown counts just the rows fetched so far, so without this loop the button would
        // stop at the end of the last chunk loaded. On a long list it therefore fetches everything
        // that remains.
        while (!lista.AllRowsKnown())
            lista.FetchMore(QueryDataSet::ChunkRows);
        lista.MoveTo(std::max(0, lista.RowsKnown() - 1));
    });
}

// Defined here, where ui_PartitaEdit1.h makes the Ui class complete, as its deletion requires.
TPartitaEdit1Frame::~TPartitaEdit1Frame() = default;

// Run this after Hub and Modulo are set and before an entry is shown: both line queries need the
// database and transaction given here. The empty causal then brings the fields to the layout of a
// blank one.
void TPartitaEdit1Frame::Inizializza()
{
    tipoSoggetto_ = 0;
    for (QueryDataSet* query : {&QueryMovimenti1, &QueryMovimenti2}) {
        query->SetDatabase(&Hub->IBDatabase1);
        query->SetTransaction(&Hub->IBTransaction1);
    }
    AgganciaCausale({});
}

// Switches whether buttons can be pressed, not whether they are seen: ButtonScadenze and
// ButtonRitenuta are also shown or hidden by the decodings, independently of this. The navigation,
// balance, refresh and lock buttons are not touched.
void TPartitaEdit1Frame::AbilitaControlli(bool on)
{
    for (QPushButton* button : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonChiudi, ButtonScadenze})
        button->setEnabled(on);
    for (QPushButton* button : {ButtonRicerche, ButtonMovimenti1_Partitario, ButtonMovimenti1_PartitarioGen, ButtonVisualizzaDoc,
             ButtonRitenuta, ui->ButtonDescrSuppl, ButtonTempCodiceInterno})
        button->setEnabled(on);
    ButtonGridOnOff->setEnabled(on);
    ui->ButtonConsulta->setEnabled(on);
}

void TPartitaEdit1Frame::ButtonDescrSupplClick()
{
    // NOTE takes precedence, and DESCRIZIONESUPPLEMENTARE is shown when it is empty. The final
    // true opens the dialog read-only, so nothing is read back from it.
    const QString note = TestoCampo("NOTE");
    TNoteContabFForm dialogo(
        this, "Descrizione", "Descrizione supplementare:", note.isEmpty() ? TestoCampo("DESCRIZIONESUPPLEMENTARE") : note, true);
    Dialogs().ExecModal(dialogo);
}

void TPartitaEdit1Frame::RecordCorrente()
{
    const auto campi = {std::pair {ui->EditCodiceInterno, "CODICEINTERNO"}, {ui->EditDataRegistrazione, "DATAREGISTRAZIONE"},
        {ui->EditNRegistrazione, "NREGISTRAZIONE"}, {ui->EditSiglaEsercizio, "ESERCIZIO"}, {ui->EditCausale, "CAUSALE"},
        {ui->EditTipoRegIva, "TIPOREGISTROIVA"}, {ui->EditNRegIva, "NREGISTROIVA"}, {ui->EditNProtocollo, "NPROTOCOLLO"},
        {ui->EditDataDoc, "DATADOCUMENTO"}, {ui->EditNDoc, "NDOCUMENTO"}, {ui->EditImporto, "IMPORTO"},
        {ui->EditImponibile, "IMPONIBILE"}, {ui->EditPagamento, "PAGAMENTO"}, {ui->EditDescrSuppl, "DESCRIZIONESUPPLEMENTARE"},
        {ui->EditCodiceDivisa, "DIVISA"}, {ui->EditCambio, "CAMBIO"}, {ui->EditAnnoCompLiqIva, "ANNOCOMPLIQIVA"},
        {ui->EditMeseCompLiqIva, "MESECOMPLIQIVA"}, {ui->EditLineaDocumento, "LINEADOCUMENTO"}};
    // The causal first: it binds the subject edit to its column.
    MostraCampo(ui->EditCausale, "CAUSALE");
    // EditCausale comes round again in this loop, but MostraCampo finds the same text there and
    // leaves it alone.
    for (const auto& [edit, campo] : campi)
        MostraCampo(edit, campo);
    // Serves the case where the new record has the same causal and campoPersona_ is still bound.
    // When the causal has changed, AgganciaCausale shows the subject again once the delayed
    // decoding knows the column.
    MostraCampo(ui->EditPersona, campoPersona_);
}

// Leaves an equal text alone, so a code shared by two records, say payment 12 in both, keeps its
// description and starts no new lookup. An empty column name empties the edit.
void TPartitaEdit1Frame::MostraCampo(QLineEdit* edit, const QString& campo)
{
    const QString testo = campo.isEmpty() ? QString() : TestoCampo(campo);
    if (edit->text() != testo)
        edit->setText(testo);
}

QString TPartitaEdit1Frame::TestoCampo(const QString& campo)
{
    if (!Sorgente || !Sorgente->Active() || Sorgente->IsEmpty())
        return {};
    const QVariant valore = Sorgente->FieldValue(campo);
    // Tested before the amounts are formatted: a null would otherwise convert to 0 and show as
    // 0.00, hiding the difference between a missing amount and a zero one.
    if (valore.isNull())
        return {};
    if (campo == "IMPORTO" || campo == "IMPONIBILE" || campo == "CAMBIO")
        return FormatFloat(",0.00", valore.toDouble());
    return DataSet::DisplayText(valore);
}

// Returns the first row's values in the order of the SELECT list, or an empty list when nothing
// matches, which the callers test before indexing. The statement must have a :CODICE parameter.
QVariantList TPartitaEdit1Frame::LeggiRiga(const QStringList& sql, const QVariant& codice)
{
    // The lookup runs in a transaction of its own, apart from the one the line queries use. It is
    // declared before the query so that the query is destroyed first.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(Hub->IBDatabase1, 0);
    Query query(&Hub->IBDatabase1, transazione.get());
    query.SetSQL(sql);
    query.ParamByName("CODICE").SetValue(codice);
    query.Open();
    QVariantList riga;
    for (int i = 0; !query.Eof() && i < query.FieldCount(); ++i)
        riga << query.Fields(i).Value();
    return riga;
}

// ---------------------------------------------------------------- decodings

void TPartitaEdit1Frame::EditCodiceInternoChange()
{
    // Drops the old entry's lines and instalment panel at once, so they never stand beside the new
    // code while its decoding waits.
    TimerCodiceInterno->Timer.stop();
    AggiornaGriglieMovimenti({});
    ui->PanelScadenze->hide();
}

void TPartitaEdit1Frame::TimerCodiceInternoTimer()
{
    const QString codice = ui->EditCodiceInterno->text();
    AggiornaGriglieMovimenti(codice);
    // The causal has to be decoded before the instalment check, because it sets both the
    // visibility of ButtonScadenze and tipoSoggetto_, which the check relies on.
    TimerCausale->Completa();
    // isHidden tells whether the button itself was hidden, so the test also works while the frame
    // is not on screen; isVisible would be false then.
    if (!ButtonScadenze->isHidden())
        VerificaPresenzaScadenze(codice);
}

// Falls back to the layout of a blank causal until the new code is decoded.
void TPartitaEdit1Frame::EditCausaleChange()
{
    TimerCausale->Timer.stop();
    AgganciaCausale({});
}

void TPartitaEdit1Frame::TimerCausaleTimer()
{
    AgganciaCausale(ui->EditCausale->text());
    // Checked again here because AgganciaCausale may have changed tipoSoggetto_, which picks
    // customer or supplier instalments.
    VerificaPresenzaScadenze(ui->EditCodiceInterno->text());
}

void TPartitaEdit1Frame::EditPersonaChange()
{
    TimerPersona->Timer.stop();
    ui->EditRagSocPersona->clear();
    // Stays hidden until the decoding finds a supplier marked for withholding tax.
    ButtonRitenuta->hide();
}

void TPartitaEdit1Frame::TimerPersonaTimer()
{
    const QString codice = ui->EditPersona->text();
    if (codice.isEmpty())
        return;
    // The customer query returns one column and the supplier query two, so the second value exists
    // only for a supplier.
    const QVariantList riga = tipoSoggetto_ == 0
        ? LeggiRiga({"SELECT", "  RAGSOC", "FROM", "  CLIENTI", "WHERE", "  CODICE=:CODICE"}, codice)
        : LeggiRiga({"SELECT", "  RAGSOC,", "  ESISTERITENUTAACC", "FROM", "  FORNITO", "WHERE", "  CODICE=:CODICE"}, codice);
    if (riga.isEmpty())
        return;
    QString ragioneSociale = riga[0].toString();
    // The pair is replaced before the single characters, so a name stored as ALFA, CR LF, BETA
    // becomes "ALFA BETA" with one space instead of two.
    ragioneSociale.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
    ui->EditRagSocPersona->setText(ragioneSociale);
    // tipoSoggetto_ is tested first because riga[1] would be out of range on a customer's row.
    if (tipoSoggetto_ == 1 && riga[1].toString() == "1")
        ButtonRitenuta->show();
}

void TPartitaEdit1Frame::EditPagamentoChange()
{
    TimerPagamento->Timer.stop();
    ui->EditDescrizionePagamento->clear();
}

void TPartitaEdit1Frame::TimerPagamentoTimer()
{
    qint64 codice = 0;
    // An empty or non-numeric text ends here without a query, and the description stays blank as
    // the change handler left it.
    if (!ChiaveIntera(ui->EditPagamento->text(), codice))
        return;
    const QVariantList riga = LeggiRiga({"SELECT", "  DESCRIZIONE", "FROM", "  PAGAMENT", "WHERE", "  CODICE=:CODICE"}, codice);
    if (!riga.isEmpty())
        ui->EditDescrizionePagamento->setText(riga[0].toString());
}

void TPartitaEdit1Frame::EditCodiceDivisaChange()
{
    TimerDivisa->Timer.stop();
    ui->EditDivisa->clear();
}

void TPartitaEdit1Frame::TimerDivisaTimer()
{
    qint64 codice = 0;
    // Same rule as for the payment: a text that gives no integer key leaves the description blank.
    if (!ChiaveIntera(ui->EditCodiceDivisa->text(), codice))
        return;
    const QVariantList riga = LeggiRiga({"SELECT", "  DESCRIZIONE", "FROM", "  DIVISE", "WHERE", "  CODICE=:CODICE"}, codice);
    if (!riga.isEmpty())
        ui->EditDivisa->setText(riga[0].toString());
}

void TPartitaEdit1Frame::EditSiglaEsercizioChange()
{
    const QString sigla = ui->EditSiglaEsercizio->text();
    // Letters other than P and C leave the description empty.
    ui->EditEsercizio->setText(sigla == "P" ? "PRECEDENTE" : sigla == "C" ? "CORRENTE" : QString());
}

// A balance in the caption belongs to the account it was computed for, so a change of account
// restores the plain caption. Moving between two lines of the same account changes no text and
// keeps the balance.
void TPartitaEdit1Frame::EditContoChange()
{
    if (ButtonCalcolaSaldo->text() != "F7 Calc. saldo")
        ButtonCalcolaSaldo->setText("F7 Calc. saldo");
}

// For callers that need the decoded fields without waiting for the delays. The order matters: the
// causal comes before the subject because it decides which column and which table the subject is
// read from.
void TPartitaEdit1Frame::CompletaDecodifiche()
{
    for (DecodificaRitardata* timer : {TimerCodiceInterno, TimerCausale, TimerPersona, TimerPagamento, TimerDivisa})
        timer->Completa();
}

// ---------------------------------------------------------------- causal

bool TPartitaEdit1Frame::AgganciaCausale(const QString& codice)
{
    // Starts from a blank causal, so an empty or non-numeric code still lays out every field below
    // from known values. Those cases return false.
    Modulo->ResetCausale(causale_);
    qint64 numero = 0;
    const bool trovata = !codice.isEmpty() && ChiaveIntera(codice, numero) && Modulo->DecodificaCausale(codice, causale_);
    const TCausale& c = causale_;
    ui->EditDescrizioneCausale->setText(c.Descrizione);

    // An empty register type and "0" both mean no VAT register. The protocol needs both
    // conditions: type "1" without NumeroProtocollo shows the register fields but hides the
    // protocol.
    const bool registroIva = !c.TipoRegistroIva.isEmpty() && c.TipoRegistroIva != "0";
    for (QWidget* widget : std::initializer_list<QWidget*> {ui->LabelRegIva, ui->EditTipoRegIva, ui->EditNRegIva,
             ui->LabelCompLiqIva, ui->LabelAnnoCompLiqIva, ui->EditAnnoCompLiqIva, ui->LabelMeseCompLiqIva, ui->EditMeseCompLiqIva})
        widget->setVisible(registroIva);
    ui->LabelNProtocollo->setVisible(registroIva && c.NumeroProtocollo);
    ui->EditNProtocollo->setVisible(registroIva && c.NumeroProtocollo);

    ui->LabelDataDoc->setVisible(c.DataDocumento);
    ui->EditDataDoc->setVisible(c.DataDocumento);
    ui->LabelNDoc->setVisible(c.NumeroDocumento);
    ui->EditNDoc->setVisible(c.NumeroDocumento);
    ui->LabelImponibile->setVisible(c.Imponibile);
    ui->EditImponibile->setVisible(c.Imponibile);

    // CliFor 0 is a customer, 1 a supplier and 2 no subject at all.
    const bool soggetto = c.CliFor != 2;
    for (QWidget* widget : std::initializer_list<QWidget*> {ui->LabelPersona, ui->ButtonConsulta, ui->EditPersona, ui->EditRagSocPersona})
        widget->setVisible(soggetto);
    // Left empty unless a branch below sets it, so without a subject MostraCampo clears the edit.
    campoPersona_.clear();
    if (c.CliFor == 0) {
        ui->LabelPersona->setText("Cliente");
        campoPersona_ = "CODICECLIENTE";
        tipoSoggetto_ = 0;
    } else if (c.CliFor == 1) {
        ui->LabelPersona->setText("Fornitore");
        campoPersona_ = "CODICEFORNITORE";
        tipoSoggetto_ = 1;
    }
    // Comes after tipoSoggetto_ is set: a changed text leads to TimerPersonaTimer, which uses it
    // to choose between CLIENTI and FORNITO.
    MostraCampo(ui->EditPersona, campoPersona_);

    for (QWidget* widget : std::initializer_list<QWidget*> {ui->LabelPagamento, ui->EditPagamento, ui->EditDescrizionePagamento})
        widget->setVisible(c.CodicePagamento);
    ui->ButtonDescrSuppl->setVisible(c.DescrizioneAggiuntiva);
    ui->EditDescrSuppl->setVisible(c.DescrizioneAggiuntiva);
    for (QWidget* widget : std::initializer_list<QWidget*> {ui->LabelDivisa, ui->EditDivisa, ui->LabelCambio, ui->EditCambio})
        widget->setVisible(c.Divisa);
    // TimerCodiceInternoTimer reads this visibility as the sign that the entry's instalments are
    // worth looking for.
    ButtonScadenze->setVisible(c.PulsanteScadenzario == "C" || c.PulsanteScadenzario == "F");
    return trovata;
}

// ---------------------------------------------------------------- lines

void TPartitaEdit1Frame::ApriGriglia(QueryDataSet& query, QTableView& griglia, const QStringList& sql, qint64 codice,
    const std::vector<std::pair<QString, int>>& colonne)
{
    // The statement must have a :CODICE parameter, and colonne must follow the order of its SELECT
    // list, since titles and widths are assigned by position.
    query.SetSQL(sql);
    query.ParamByName("CODICE").SetInt64(codice);
    query.Open();
    // The lines of one entry are few: all of them are there at once.
    while (!query.AllRowsKnown())
        query.FetchMore(QueryDataSet::ChunkRows);
    // The cast holds because the constructor gives both grids a DataSetModel; a grid with another
    // kind of model must not be passed here.
    auto& modello = static_cast<DataSetModel&>(*griglia.model());
    for (int colonna = 0; colonna < int(colonne.size()); ++colonna) {
        const auto& [titolo, larghezza] = colonne[size_t(colonna)];
        modello.SetColumnTitle(colonna, titolo);
        griglia.setColumnWidth(colonna, larghezza);
    }
}

void TPartitaEdit1Frame::AggiornaGriglieMovimenti(const QString& codiceInterno)
{
    // Both queries are closed before the early return, so an empty or non-numeric code leaves no
    // lines of the previous entry. The balance check is refreshed in that case too.
    QueryMovimenti1.Close();
    QueryMovimenti2.Close();
    CalcolaQuadratura(codiceInterno);
    qint64 codice = 0;
    if (codiceInterno.isEmpty() || !ChiaveIntera(codiceInterno, codice))
        return;
    // The entry's lines are split by CODICEIVA: null or 0 puts a line in this grid, a positive
    // code such as 22 in the second. The two conditions must stay complementary, or a line would
    // show twice or not at all. The LEFT JOIN keeps a line whose account is not in PCONTI and
    // labels it as unrecognised.
    ApriGriglia(QueryMovimenti1, *GridMovimenti1,
        {"SELECT", "  A.CONTO,", "  A.DAREAVERE,",
            "  (CASE WHEN B.CODICE IS NULL THEN 'CONTO NON RICONOSCIUTO' ELSE B.DESCRIZIONE END) AS DESCRIZIONE_CONTO,",
            "  A.IMPORTOTOTALE,", "  A.DESCRIZIONESUPPLEMENTARE", "FROM", "  PNOTAMOV A", "  LEFT JOIN PCONTI B ON A.CONTO=B.CODICE",
            "WHERE", "  A.CODICEREGISTRAZIONE=:CODICE", "  AND COALESCE(A.CODICEIVA,0)=0", "ORDER BY", "  A.NRIGA"},
        codice,
        {{"Conto", 90}, {"D/A", 25}, {"Descrizione Conto", 200}, {"Importo/Impon.", 110}, {"Descrizione Suppl.", 180}});
    // Here too the LEFT JOIN keeps a line whose VAT code is missing from CODIVA, with its
    // description and rate blank.
    ApriGriglia(QueryMovimenti2, *GridMovimenti2,
        {"SELECT", "  A.CODICEIVA,", "  B.DESCRIZIONERIDOTTA,", "  B.ALIQUOTA,", "  A.CONTO,", "  A.DAREAVERE,", "  A.IMPONIBILE,",
            "  A.IMPOSTA", "FROM", "  PNOTAMOV A", "  LEFT JOIN CODIVA B ON A.CODICEIVA=B.CODICE", "WHERE",
            "  A.CODICEREGISTRAZIONE=:CODICE", "  AND COALESCE(A.CODICEIVA,0)>0", "ORDER BY", "  A.NRIGA"},
        codice,
        {{"Cod.Iva", 50}, {"Descrizione C.Iva", 200}, {"%Iva", 35}, {"Conto", 90}, {"D/A", 25}, {"Imponibile", 95},
            {"Imposta", 95}});
    // Making the first account line current fills the hidden account edit through
    // currentRowChanged. With no account lines the index is invalid and no line becomes current.
    GridMovimenti1->setCurrentIndex(modello1_.index(0, 0));
}

void TPartitaEdit1Frame::CalcolaQuadratura(const QString& codiceInterno)
{
    // Works from the movements that Modulo loads for the code, not from the grids, whose queries
    // are closed when this is called.
    TMovimenti movimenti;
    Modulo->OttieniMovimentiPNota(codiceInterno, movimenti);
    TQuadratura quadratura;
    Modulo->CalcolaQuadratura(movimenti, quadratura);
    // The side letter tells where the difference is missing: the amount is
    // shown without sign.
    ui->EditQuadratura->setText(FormatFloat("###,###,##0.00", std::abs(quadratura.Differenza)));
    ui->EditSegnoQuadratura->setText(quadratura.Segno);
}

// ---------------------------------------------------------------- buttons

void TPartitaEdit1Frame::ButtonCalcolaSaldoClick()
{
    const QModelIndex corrente = GridMovimenti1->currentIndex();
    if (!QueryMovimenti1.Active() || QueryMovimenti1.IsEmpty())
        return;
    // Brings the query to the grid's row, or to the first when none is current, so the account
    // read next is the one the user sees selected.
    QueryMovimenti1.MoveTo(corrente.isValid() ? corrente.row() : 0);
    const QString conto = QueryMovimenti1.FieldText("CONTO");
    if (conto.isEmpty())
        return;
    double saldo = 0;
    QString segno;
    Modulo->CalcolaSaldo(conto, saldo, segno);
    // The side is added only when there is one. The result always differs from the plain caption
    // that EditContoChange compares with, so the next change of account removes the amount.
    QString testo = "F7 Calc. saldo (" + FormatFloat("###,###,###,##0.00", saldo);
    if (!segno.isEmpty())
        testo += " in " + segno;
    ButtonCalcolaSaldo->setText(testo + ")");
}

void TPartitaEdit1Frame::ButtonConsultaClick()
{
    // The subject's code is taken from the record and not from the edit, so a record is required
    // even if the edit has text.
    if (!Sorgente || !Sorgente->Active() || Sorgente->IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun record selezionato");
        return;
    }
    if (tipoSoggetto_ == 1) {
        const QString codice = Sorgente->FieldText("CODICEFORNITORE");
        if (codice.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, "Nessun fornitore specificato. Per inserire un fornitore premere Edit");
            return;
        }
        TFornitoForm fornitori(this, Hub);
        // The form is run only if it could be set on this code; otherwise the user gets the
        // warning and no window opens.
        if (fornitori.SettaPerConsultazione(codice))
            Dialogs().ExecModal(fornitori);
        else
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: codice fornitore inesistente");
        return;
    }
    const QString codice = Sorgente->FieldText("CODICECLIENTE");
    if (codice.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessun cliente specificato. Per inserire un cliente premere Edit");
        return;
    }
    TClientiForm clienti(this, Hub);
    if (clienti.SettaPerConsultazione(codice))
        Dialogs().ExecModal(clienti);
    else
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: codice cliente inesistente");
}

void TPartitaEdit1Frame::ButtonCodiceInternoLockClick()
{
    // The button's caption is where the code is kept, so it remains there when another entry is
    // shown.
    ButtonTempCodiceInterno->setText(ui->EditCodiceInterno->text());
}

// Pressing the unlock button is what locks: the visible button shows the present state and a click
// switches to the other. The causal is copied, so causaleBloccata_ keeps its value when the edit
// moves on to another record.
void TPartitaEdit1Frame::ButtonCausaleUnLockClick()
{
    ui->ButtonCausaleUnLock->hide();
    ui->ButtonCausaleLock->show();
    causaleBloccata_ = ui->EditCausale->text();
    ui->LabelCausaleLocked->setText(causaleBloccata_);
    ui->LabelCausaleLocked->show();
    ui->LabelCausale->setIndent(38);
}

// The reverse of ButtonCausaleUnLockClick: an empty causaleBloccata_ stands for no locked causal.
void TPartitaEdit1Frame::ButtonCausaleLockClick()
{
    ui->ButtonCausaleLock->hide();
    ui->ButtonCausaleUnLock->show();
    causaleBloccata_.clear();
    ui->LabelCausaleLocked->clear();
    ui->LabelCausaleLocked->hide();
    // A negative indent makes QLabel go back to its own default.
    ui->LabelCausale->setIndent(-1);
}

// ---------------------------------------------------------------- instalments

void TPartitaEdit1Frame::VerificaPresenzaScadenze(const QString& codiceInterno)
{
    // Hidden first, so that each early return below leaves the panel hidden.
    ui->PanelScadenze->hide();
    if (codiceInterno.isEmpty())
        return;
    const QString data = ui->EditDataDoc->text();
    const QString numero = ui->EditNDoc->text();
    const QString fornitore = TestoCampo("CODICEFORNITORE");
    // The instalments are searched by document, not by entry code, so date and number are
    // required, and for a supplier its code as well. An entry without VAT register type and number
    // is not searched.
    if (data.isEmpty() || numero.isEmpty() || (tipoSoggetto_ == 1 && fornitore.isEmpty())
        || ui->EditTipoRegIva->text().isEmpty() || ui->EditNRegIva->text().isEmpty())
        return;
    TDataModuleViduRozF scadenze(Hub);
    ArrayOfScadenze rate;
    // Document numbers are given out by each supplier, so two suppliers can have the same number
    // on the same date. The supplier's code is passed to tell them apart, which customer documents
    // do not need.
    if (tipoSoggetto_ == 0)
        scadenze.CaricaScadCliDocumento(data, numero, ui->EditLineaDocumento->text(), rate);
    else
        scadenze.CaricaScadForDocumento(data, numero, ui->EditLineaDocumento->text(), fornitore, rate);
    // The instalments found are not kept: the panel just signals that there is at least one.
    ui->PanelScadenze->setVisible(!rate.isEmpty());
    ui->PanelScadenze->update();
}

bool TPartitaEdit1Frame::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+Tab released in one grid moves to the other.
    if (event->type() == QEvent::KeyRelease) {
        const auto* tasto = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl, so a combination with Shift or Alt goes on to the
        // base class. The constructor installs this filter on the two grids, so a source other
        // than the first is taken to be the second.
        if (tasto->key() == Qt::Key_Tab && tasto->modifiers() == Qt::ControlModifier) {
            (watched == GridMovimenti1 ? GridMovimenti2 : GridMovimenti1)->setFocus();
            // Consumes the key release, so the grid being left does not handle it as well.
            return true;
        }
    }
    return TFrameAnagrafica::eventFilter(watched, event);
}
