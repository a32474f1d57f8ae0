/*
 * Editing side of a journal entry: it loads one entry's header and two line grids into edits,
 * shows only what the entry's causal calls for, and decodes customer, supplier and payment codes
 * against the database. SettaPerInserimento and SettaPerEditazione fill the frame, and both pass
 * through AgganciaCausale, which sets Causale, the state most later decisions read. Both load the
 * grids before that call, because it chooses the lines panel by counting their rows. Lookups start
 * from buttons, delayed timers, Enter and loss of focus; remembered entry texts keep one code from
 * being processed twice.
 */
#include "accounting/journal/PartitaEdit2.h"

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QHeaderView>
#include <cmath>
#include <stdexcept>

#include "accounting/journal/DataRegForm.h"
#include "accounting/journal/LisFtRA.h"
#include "accounting/journal/NoteContabF.h"
#include "dataservices/DataModuleContabF.h"
#include "framework/DecodificaRitardata.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "platform/data/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/NumeroDigitato.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "ui_PartitaEdit2.h"

namespace {

// True only when the whole trimmed text is an integer that fits 64 bits: " 12 " passes, while
// "12,5", "A12" and an empty text do not. Callers use it to keep codes that are not numbers away
// from numeric lookups.
bool NumeroIntero(const QString& testo)
{
    bool ok = false;
    testo.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

// An empty or blank amount is accepted as 0, so false means only that something was typed and
// could not be read. Callers here that can go on without the amount then put it back to 0
// themselves.
bool TPartitaEdit2Frame::LeggiImportoTestata(const QString& testo, double& valore, ColonnaNumerica colonna)
{
    valore = 0;
    return testo.trimmed().isEmpty() || LeggiNumeroDigitato(testo, valore, colonna);
}

// The order matters: the widgets must exist before the aliases are taken, and the grids are laid
// out before Collega connects their signals, so the layout work does not run the cell handlers.
TPartitaEdit2Frame::TPartitaEdit2Frame(QWidget* parent)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::PartitaEdit2Frame>())
{
    ui->setupUi(this);
    ButtonMemorizza = ui->ButtonMemorizza;
    ButtonAnnulla = ui->ButtonAnnulla;
    EditCodiceInterno = ui->EditCodiceInterno;
    GridMovimenti1 = ui->GridMovimenti1;
    GridMovimenti2 = ui->GridMovimenti2;
    for (QLineEdit* edit : {ui->EditEsercizio, ui->EditDescrizioneCausale, ui->EditTipoRegIva, ui->EditNRegIva,
             ui->EditNProtocollo, ui->EditRagSocPersona, ui->EditDescrizionePagamento, ui->EditDescrSuppl,
             ui->EditCodiceInterno, ui->EditQuadratura, ui->EditSegnoQuadratura, ui->EditDataRegistrazione,
             ui->EditNRegistrazione})
        edit->setStyleSheet("QLineEdit { background: palette(window); }");
    PreparaGriglie();
    // The delayed lookups serve typing. Handlers that decode a code at once stop the inner Timer
    // first, so the same query is not repeated a moment later.
    TimerPersona = std::make_unique<DecodificaRitardata>(ui->EditPersona, 400, [this] { LeggiRagSocPersona(); });
    TimerPagamento = std::make_unique<DecodificaRitardata>(ui->EditPagamento, 400, [this] { LeggiDescrizionePagamento(); });
    Collega();
}

TPartitaEdit2Frame::~TPartitaEdit2Frame() = default;

void TPartitaEdit2Frame::PreparaGriglie()
{
    // Shared layout of both grids. There may be fewer widths than titles: the loop follows the
    // widths, and a column without one keeps the default.
    const auto prepara = [](QTableWidget* griglia, const QStringList& titoli, const QList<int>& larghezze) {
        griglia->setColumnCount(int(titoli.size()));
        griglia->setHorizontalHeaderLabels(titoli);
        // The widths are those of the register's small font, as in the view.
        QFont carattere = griglia->font();
        carattere.setPointSize(8);
        griglia->setFont(carattere);
        for (int i = 0; i < larghezze.size(); ++i)
            griglia->setColumnWidth(i, larghezze[i]);
        griglia->verticalHeader()->setDefaultSectionSize(20);
        griglia->setSelectionMode(QAbstractItemView::SingleSelection);
        // A single click only selects a cell; typing, a double click or the edit key opens it.
        // Insert and Delete are caught earlier, by eventFilter, where they add and remove rows.
        griglia->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
            | QAbstractItemView::EditKeyPressed);
    };
    prepara(GridMovimenti1, {"Conto", "D/A", "Descrizione Conto", "Importo/Impon.", "Descrizione Suppl."},
        {90, 25, 200, 110, 180});
    // Eight titles but seven widths: the last column is hidden just below and needs none.
    prepara(GridMovimenti2,
        {"Cod.Iva", "Descrizione C.Iva", "%Iva", "Conto", "D/A", "Imponibile", "Imposta", "Descrizione Suppl."},
        {50, 200, 35, 90, 25, 95, 95});
    GridMovimenti2->setColumnHidden(M2DescrizioneSupplementare, true);
    ControllaCelle();
    GridMovimenti1->setMinimumHeight(110);
    GridMovimenti2->setMinimumHeight(90);
}

void TPartitaEdit2Frame::Collega()
{
    // Each click runs its handler inside RunHandler, like the other slots here that can reach the
    // database, so a new button should be connected through this helper too.
    const auto gestore = [this](QPushButton* button, void (TPartitaEdit2Frame::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ui->ButtonImponibile, &TPartitaEdit2Frame::ButtonImponibileClick);
    gestore(ui->ButtonNProtocollo, &TPartitaEdit2Frame::ButtonNProtocolloClick);
    gestore(ui->ButtonMostraMovimenti, &TPartitaEdit2Frame::ButtonMostraMovimentiClick);
    gestore(ui->ButtonCalcolaSaldo, &TPartitaEdit2Frame::ButtonCalcolaSaldoClick);
    gestore(ui->ButtonCausale, &TPartitaEdit2Frame::ButtonCausaleClick);
    gestore(ui->ButtonPersona, &TPartitaEdit2Frame::ButtonPersonaClick);
    gestore(ui->ButtonPagamento, &TPartitaEdit2Frame::ButtonPagamentoClick);
    gestore(ui->ButtonRegIva, &TPartitaEdit2Frame::ButtonRegIvaClick);
    gestore(ui->ButtonDescrSuppl, &TPartitaEdit2Frame::ButtonDescrSupplClick);
    gestore(ui->ButtonEditaPersona, &TPartitaEdit2Frame::ButtonEditaPersonaClick);
    gestore(ui->ButtonDataRegistrazione, &TPartitaEdit2Frame::ButtonDataRegistrazioneClick);
    // These two buttons act as labels: a click only moves the focus to the edit beside them.
    connect(ui->ButtonAnnoCompLiqIva, &QPushButton::clicked, ui->EditAnnoCompLiqIva, qOverload<>(&QWidget::setFocus));
    connect(ui->ButtonMeseCompLiqIva, &QPushButton::clicked, ui->EditMeseCompLiqIva, qOverload<>(&QWidget::setFocus));
    // activated comes from the user's choice, not from setCurrentIndex, so loading an entry does
    // not touch its stored rate. A rate already present is kept, and the index is valid in
    // ComboCambioDivisa because the three currency lists are filled in step.
    connect(ui->ComboDivisa, &QComboBox::activated, this, [this](int indice) {
        if (ui->EditCambio->text().isEmpty())
            ui->EditCambio->setText(ui->ComboCambioDivisa->itemText(indice));
    });
    for (QLineEdit* edit : {ui->EditCausale, ui->EditPersona})
        edit->installEventFilter(this);
    // The exchange rate is checked against a column type of its own; the two amounts share the
    // other one.
    for (QLineEdit* edit : {ui->EditImporto, ui->EditImponibile, ui->EditCambio})
        CampoNumerico(edit, [](double valore) { return TestoNumero(valore, 0); },
            edit == ui->EditCambio ? ColonnaCambio : ColonnaImportoDoppio);
    for (QTableWidget* griglia : {GridMovimenti1, GridMovimenti2}) {
        griglia->installEventFilter(this);
        // The signal gives the new cell first and the previous one after it. The handler skips the
        // first pair, so ColExit receives the cell being left, whose indexes are -1 when there was
        // no current cell.
        connect(griglia, &QTableWidget::currentCellChanged, this, [this, griglia](int, int, int riga, int colonna) {
            RunHandler([&] { ColExit(griglia, riga, colonna); });
            if (griglia == GridMovimenti1)
                ui->ButtonCalcolaSaldo->setText("F7 Calc. saldo");
        });
        // Qt emits this for items changed by code as well as by the user, unless the grid's
        // signals are blocked, so code that fills cells must reckon with CellaModificata.
        connect(griglia, &QTableWidget::cellChanged, this, [this, griglia](int riga, int colonna) {
            RunHandler([&] { CellaModificata(griglia, riga, colonna); });
        });
    }
    // The decoded name goes as soon as the user types, because the lookup writes only when it
    // finds a row and would otherwise leave the old name beside an unknown code. textEdited
    // ignores setText, so codes set by the program do not clear it.
    connect(ui->EditPersona, &QLineEdit::textEdited, ui->EditRagSocPersona, &QLineEdit::clear);
    connect(ui->EditPagamento, &QLineEdit::textEdited, ui->EditDescrizionePagamento, &QLineEdit::clear);
}

// ---------------------------------------------------------------- state

void TPartitaEdit2Frame::Inizializza()
{
    Causale = {};
    CausaleEsistente = false;
    // Three parallel lists: one index gives a currency's description, code and rate. Each starts
    // with a blank item, so the rows read below begin at index 1 in all of them; an item added to
    // one must be added to the others.
    for (QComboBox* lista : {ui->ComboDivisa, ui->ComboCodDivisa, ui->ComboCambioDivisa}) {
        lista->clear();
        lista->addItem({});
    }
    std::unique_ptr<Transaction> transazione = NuovaTransazione(Hub->IBDatabase1, 0);
    Query divise(&Hub->IBDatabase1, transazione.get());
    divise.SetSQL(QStringList {"SELECT CODICE, DESCRIZIONE, CAMBIO FROM DIVISE ORDER BY DESCRIZIONE"});
    for (divise.Open(); !divise.Eof(); divise.Next()) {
        ui->ComboDivisa->addItem(divise.FieldByName("DESCRIZIONE").AsString());
        ui->ComboCodDivisa->addItem(divise.FieldByName("CODICE").AsString());
        // The rate is shown with a decimal comma, as the user types it: 1.25 becomes 1,25.
        ui->ComboCambioDivisa->addItem(divise.FieldByName("CAMBIO").AsString().replace('.', ','));
    }
    ContoErarioIVAAcq = Hub->ValoreTabX("ContoErarioIVAAcq", false).trimmed();
    ContoErarioIVAVen = Hub->ValoreTabX("ContoErarioIVAVen", false).trimmed();
}

void TPartitaEdit2Frame::AbilitaControlli(bool on)
{
    for (QPushButton* button : {ui->ButtonMemorizza, ui->ButtonAnnulla, ui->ButtonEsercizio, ui->ButtonRegIva,
             ui->ButtonNProtocollo, ui->ButtonPersona, ui->ButtonEditaPersona, ui->ButtonPagamento, ui->ButtonMostraMovimenti,
             ui->ButtonDataRegistrazione, ui->ButtonDescrSuppl})
        button->setEnabled(on);
    // A found causal cannot change: its lookup would fill a disabled edit.
    ui->ButtonCausale->setEnabled(on && !CausaleEsistente);
    // Overrides the state the loop has just given this button: without a found causal the lines
    // cannot be opened, even while the other controls are on.
    ui->ButtonMostraMovimenti->setEnabled(on && CausaleEsistente);
}

// Returns the first row of a query as a list of its column values. An empty list means no row,
// while a row whose columns are null still gives a list of null values, so callers test isEmpty
// before indexing. With principale the query runs in the form's IBTransaction1 and sees that
// transaction's own uncommitted changes; otherwise it gets a short transaction that ends with the
// call.
QVariantList TPartitaEdit2Frame::LeggiRiga(
    const QStringList& sql, const std::vector<std::pair<QString, QVariant>>& parametri, bool principale) const
{
    // Declared before the query so that it is destroyed after it: the query must not outlive the
    // transaction it runs in.
    std::unique_ptr<Transaction> propria = principale ? nullptr : NuovaTransazione(Hub->IBDatabase1, 0);
    Query query(&Hub->IBDatabase1, principale ? &Hub->IBTransaction1 : propria.get());
    query.SetSQL(sql);
    for (const auto& [nome, valore] : parametri)
        query.ParamByName(nome).SetValue(valore);
    query.Open();
    QVariantList riga;
    for (int i = 0; !query.Eof() && i < query.FieldCount(); ++i)
        riga << query.Fields(i).Value();
    return riga;
}

// Any code other than C or P, the empty one included, shows as an empty text.
static QString Esercizio(const QString& sigla)
{
    return sigla == "C" ? "CORRENTE" : sigla == "P" ? "PRECEDENTE" : QString();
}

// Prepares the frame for a new entry whose row already exists in PNOTA under the given code.
// Everything is emptied first, then the few values that row holds are put back.
void TPartitaEdit2Frame::SettaPerInserimento(const QVariant& codice)
{
    // This empties the internal code as well, which is why it is written again further down.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    for (QComboBox* lista : findChildren<QComboBox*>())
        lista->setCurrentIndex(-1);
    // Read in the main transaction, so that a row inserted there and not yet committed is found.
    const QVariantList stub = LeggiRiga(
        {"SELECT DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE FROM PNOTA WHERE CODICEINTERNO=:CODICE"},
        {{"CODICE", codice}}, true);
    if (!stub.isEmpty()) {
        ui->EditDataRegistrazione->setText(stub[0].toDate().toString("dd/MM/yyyy"));
        ui->EditNRegistrazione->setText(stub[1].toString());
        ui->EditEsercizio->setText(Esercizio(stub[2].toString()));
        ui->EditCausale->setText(stub[3].toString());
    }
    EditCodiceInterno->setText(codice.toString());
    personaEntrata_.clear();
    FatturaRitenutaDaPagare.clear();
    Note.clear();
    CaricaGriglie(codice.toString());
    // Comes last because it reads the causal's edit and the grids' row counts, both set above.
    AgganciaCausale(ui->EditCausale->text());
}

// Loads the current row of Sorgente. Fields the causal does not use are mostly emptied rather than
// left with a previous entry's text, so Causale must be set by AgganciaCausale before they are
// filled.
void TPartitaEdit2Frame::SettaPerEditazione()
{
    const auto testo = [this](const char* campo) { return Sorgente->FieldText(campo); };
    const auto data = [this](const char* campo) { return Sorgente->FieldValue(campo).toDate().toString("dd/MM/yyyy"); };
    // A null amount stays an empty edit, distinct from a stored zero, which is shown as a number.
    const auto numero = [this](const char* campo) {
        const QVariant valore = Sorgente->FieldValue(campo);
        return valore.isNull() ? QString() : TestoNumero(valore.toDouble(), 0);
    };
    EditCodiceInterno->setText(testo("CODICEINTERNO"));
    FatturaRitenutaDaPagare.clear();
    CaricaGriglie(testo("CODICEINTERNO"));
    ui->EditDataRegistrazione->setText(data("DATAREGISTRAZIONE"));
    ui->EditNRegistrazione->setText(testo("NREGISTRAZIONE"));
    ui->EditCausale->setText(testo("CAUSALE"));
    AgganciaCausale(ui->EditCausale->text());
    ui->EditEsercizio->setText(Esercizio(testo("ESERCIZIO")));
    const bool registro = !Causale.TipoRegistroIva.isEmpty() && Causale.TipoRegistroIva != "0";
    // AgganciaCausale has just written the causal's default register here; the one stored with the
    // entry replaces it, since the two may differ.
    ui->EditTipoRegIva->setText(registro ? testo("TIPOREGISTROIVA") : QString());
    ui->EditNRegIva->setText(registro ? testo("NREGISTROIVA") : QString());
    // The stored protocol is kept also where the causal hides it: emptied,
    // the save would draw a new number and leave a gap in the register.
    ui->EditNProtocollo->setText(testo("NPROTOCOLLO"));
    ui->EditDataDoc->setText(Causale.DataDocumento ? data("DATADOCUMENTO") : QString());
    ui->EditNDoc->setText(Causale.NumeroDocumento ? testo("NDOCUMENTO") : QString());
    ui->EditImporto->setText(numero("IMPORTO"));
    ui->EditImponibile->setText(Causale.Imponibile ? numero("IMPONIBILE") : QString());
    ui->EditPersona->setText(Causale.CliFor == 0 ? testo("CODICECLIENTE") : Causale.CliFor == 1 ? testo("CODICEFORNITORE") : QString());
    // Marks the loaded code as already handled: leaving the edit unchanged then neither proposes a
    // payment nor runs the withholding tax check on an entry that is merely opened.
    personaEntrata_ = ui->EditPersona->text();
    LeggiRagSocPersona();
    ui->EditPagamento->setText(Causale.CodicePagamento ? testo("PAGAMENTO") : QString());
    LeggiDescrizionePagamento();
    ui->EditDescrSuppl->setText(Causale.DescrizioneAggiuntiva ? testo("DESCRIZIONESUPPLEMENTARE") : QString());
    Note = Causale.DescrizioneAggiuntiva ? testo("NOTE") : QString();
    // The row holds the currency's code while the visible list shows descriptions, so the index is
    // looked up in the parallel code list. An unknown code gives -1, which leaves nothing
    // selected.
    ui->ComboDivisa->setCurrentIndex(Causale.Divisa ? ui->ComboCodDivisa->findText(testo("DIVISA")) : -1);
    ui->EditCambio->setText(Causale.Divisa ? numero("CAMBIO") : QString());
    ui->EditAnnoCompLiqIva->setText(testo("ANNOCOMPLIQIVA"));
    ui->EditMeseCompLiqIva->setText(testo("MESECOMPLIQIVA"));
}

QDate TPartitaEdit2Frame::DataRegistrazione() const
{
    return StrToDateDef(ui->EditDataRegistrazione->text());
}

// Looks up the causal and lays out the header for it. Causale is reset first, so after a failed
// lookup the layout follows the default values. An empty code or one that is not a number fails
// without reaching the database.
bool TPartitaEdit2Frame::AgganciaCausale(const QString& codice)
{
    Causale = {};
    CausaleEsistente = !codice.trimmed().isEmpty() && NumeroIntero(codice) && Modulo->DecodificaCausale(codice.trimmed(), Causale);
    // Set before the edit is disabled and the focus moved below. Either can send FocusOut to the
    // causal's edit, and eventFilter would call this method again if the text still differed from
    // the one remembered.
    causaleEntrata_ = ui->EditCausale->text();
    ui->EditDescrizioneCausale->setText(Causale.Descrizione);
    const bool registro = !Causale.TipoRegistroIva.isEmpty() && Causale.TipoRegistroIva != "0";
    // The VAT register and the settlement period appear together, only for a causal with a
    // register type; both an empty type and "0" mean none.
    for (QWidget* w : std::initializer_list<QWidget*> {ui->ButtonRegIva, ui->EditTipoRegIva, ui->EditNRegIva,
             ui->LabelCompLiqIva, ui->ButtonAnnoCompLiqIva, ui->ButtonMeseCompLiqIva, ui->EditAnnoCompLiqIva,
             ui->EditMeseCompLiqIva})
        w->setVisible(registro);
    if (registro) {
        ui->EditTipoRegIva->setText(Causale.TipoRegistroIva);
        ui->EditNRegIva->setText(QString::number(Causale.NRegistroIva));
    }
    ui->ButtonNProtocollo->setVisible(registro && Causale.NumeroProtocollo);
    ui->EditNProtocollo->setVisible(registro && Causale.NumeroProtocollo);
    ui->ButtonDataDoc->setVisible(Causale.DataDocumento);
    ui->EditDataDoc->setVisible(Causale.DataDocumento);
    ui->ButtonNDoc->setVisible(Causale.NumeroDocumento);
    ui->EditNDoc->setVisible(Causale.NumeroDocumento);
    ui->ButtonImponibile->setVisible(Causale.Imponibile);
    ui->EditImponibile->setVisible(Causale.Imponibile);
    // 0 stands for a customer and 1 for a supplier; any other value hides the group and leaves
    // TipoPersona as it was.
    const bool persona = Causale.CliFor == 0 || Causale.CliFor == 1;
    for (QWidget* w : std::initializer_list<QWidget*> {ui->ButtonPersona, ui->ButtonEditaPersona, ui->EditPersona, ui->EditRagSocPersona})
        w->setVisible(persona);
    if (persona) {
        TipoPersona = Causale.CliFor;
        ui->ButtonPersona->setText(TipoPersona == 0 ? "&Cliente" : "&Fornitore");
    }
    for (QWidget* w : std::initializer_list<QWidget*> {ui->ButtonPagamento, ui->EditPagamento, ui->EditDescrizionePagamento})
        w->setVisible(Causale.CodicePagamento);
    ui->ButtonDescrSuppl->setVisible(Causale.DescrizioneAggiuntiva);
    ui->EditDescrSuppl->setVisible(Causale.DescrizioneAggiuntiva);
    for (QWidget* w : std::initializer_list<QWidget*> {ui->ButtonDivisa, ui->ComboDivisa, ui->ButtonCambio, ui->EditCambio})
        w->setVisible(Causale.Divisa);
    // A found causal is locked, because the fields shown and the lines follow from it; an unknown
    // one stays editable so it can be corrected.
    ui->EditCausale->setEnabled(!CausaleEsistente);
    ui->ButtonCausale->setEnabled(!CausaleEsistente);
    // One of two panels shows: the grids when there is at least one line, otherwise the panel with
    // the button that opens them.
    const bool righe = GridMovimenti1->rowCount() > 0 || GridMovimenti2->rowCount() > 0;
    ui->PanelMovimenti->setVisible(righe);
    ui->PanelMostraMovimenti->setVisible(!righe);
    ui->ButtonMostraMovimenti->setEnabled(CausaleEsistente);
    // Only now, since PrimoCampo looks at what has just been enabled and shown.
    PrimoCampo()->setFocus();
    return CausaleEsistente;
}

QWidget* TPartitaEdit2Frame::PrimoCampo() const
{
    if (ui->EditCausale->isEnabled())
        return ui->EditCausale;
    // isVisibleTo asks whether the edit would show if this frame did, so the answer is right even
    // while the frame itself is still hidden.
    return ui->EditDataDoc->isVisibleTo(this) ? static_cast<QWidget*>(ui->EditDataDoc) : ui->EditImporto;
}

// ---------------------------------------------------------------- header

int TPartitaEdit2Frame::LarghezzaCodicePersona() const
{
    // A reference into the cache, one slot for customers and one for suppliers, so the assignment
    // below fills it. -2 means not asked yet; the width is then taken from the query's parameter,
    // without opening the query, and kept for later calls.
    int& larghezza = larghezzaCodice_[TipoPersona == 0 ? 0 : 1];
    if (larghezza == -2) {
        Query query(&Hub->IBDatabase1, &Hub->IBTransaction1);
        query.SetSQL(QString("SELECT CODICE FROM %1 WHERE CODICE=:CODICE").arg(TipoPersona == 0 ? "CLIENTI" : "FORNITO"));
        larghezza = query.ParamTextLength(0);
    }
    return larghezza;
}

bool TPartitaEdit2Frame::PersonaTroppoLunga() const
{
    const int larghezza = LarghezzaCodicePersona();
    // Counts whole characters, not UTF-16 units, so one outside the basic plane counts once. With
    // a width of 4, "00012" is too long and callers do not use it as a query parameter. A negative
    // width sets no limit.
    return larghezza >= 0 && ui->EditPersona->text().toUcs4().size() > larghezza;
}

// Writes the name only when the code is found; an empty, too long or unknown code leaves the edit
// as it is, so callers that need it blank clear it first.
void TPartitaEdit2Frame::LeggiRagSocPersona()
{
    const QString codice = ui->EditPersona->text();
    if (codice.isEmpty() || PersonaTroppoLunga())
        return;
    const QVariantList riga = LeggiRiga(
        {QString("SELECT RAGSOC FROM %1 WHERE CODICE=:CODICE").arg(TipoPersona == 0 ? "CLIENTI" : "FORNITO")},
        {{"CODICE", codice}});
    if (!riga.isEmpty())
        ui->EditRagSocPersona->setText(riga[0].toString());
}

void TPartitaEdit2Frame::LeggiDescrizionePagamento()
{
    int codice = 0;
    if (!LeggiInteroDigitato(ui->EditPagamento->text(), codice))
        return;
    const QVariantList riga = LeggiRiga({"SELECT DESCRIZIONE FROM PAGAMENT WHERE CODICE=:CODICE"}, {{"CODICE", codice}});
    if (!riga.isEmpty())
        ui->EditDescrizionePagamento->setText(riga[0].toString());
}

// Proposes the payment code from the customer's or supplier's record, but only into an empty edit:
// a code already chosen is never replaced.
void TPartitaEdit2Frame::AgganciaPagamento()
{
    const QString codice = ui->EditPersona->text();
    if (codice.isEmpty() || !ui->EditPagamento->text().isEmpty() || PersonaTroppoLunga())
        return;
    const QVariantList riga = LeggiRiga(
        {QString("SELECT CODICEPAGAMENTO FROM %1 WHERE CODICE=:CODICE").arg(TipoPersona == 0 ? "CLIENTI" : "FORNITO")},
        {{"CODICE", codice}});
    if (riga.isEmpty())
        return;
    ui->EditPagamento->setText(riga[0].toString());
    // The description is read right below, so a pending delayed lookup would only repeat the
    // query.
    TimerPagamento->Timer.stop();
    LeggiDescrizionePagamento();
}

// Common end of Enter and of loss of focus on the code. An unchanged code does nothing, so
// pressing Enter and then leaving the edit runs the lookups once.
void TPartitaEdit2Frame::EsciDaPersona()
{
    if (ui->EditPersona->text() == personaEntrata_)
        return;
    // Remembered before the lookups because CheckRitAcc can open a dialog, which takes the focus
    // from this edit; the FocusOut it causes must find the code already handled.
    personaEntrata_ = ui->EditPersona->text();
    TimerPersona->Timer.stop();
    LeggiRagSocPersona();
    AgganciaPagamento();
    if (TipoPersona == 1)
        CheckRitAcc();
}

void TPartitaEdit2Frame::ButtonImponibileClick()
{
    // Only an empty taxable amount is proposed; one already entered is left alone.
    if (!ui->EditImponibile->text().isEmpty() || !CausaleEsistente || Causale.IvaAutomazioni.isEmpty())
        return;
    double importo = 0;
    if (!LeggiImportoTestata(ui->EditImporto->text(), importo))
        importo = 0;
    // An automatic VAT code that is not a number skips the query and counts as no rate, like a
    // code that is not found.
    const QVariantList riga = NumeroIntero(Causale.IvaAutomazioni)
        ? LeggiRiga({"SELECT ALIQUOTA FROM CODIVA WHERE CODICE=:CODICE"}, {{"CODICE", Causale.IvaAutomazioni.toInt()}}, true)
        : QVariantList {};
    const double aliquota = riga.isEmpty() ? 0 : riga[0].toDouble();
    // A rate of zero, or so small that it is practically zero, gives no proposal.
    if (aliquota <= 0.009)
        return;
    // Takes the VAT out of a gross amount: 122 at 22 percent is 122 / 1.22 = 100.00, rounded to
    // two decimals.
    ui->EditImponibile->setText(FormatFloat("0.00", Arrotonda(importo / (aliquota / 100 + 1), 2)));
    ui->EditImponibile->setFocus();
}

// Asks until the number is acceptable or the user cancels. The typed text stays in numero between
// rounds, so a refused value can be corrected instead of retyped. A register or internal code that
// cannot be read ends the dialog, since asking for another number would not help.
void TPartitaEdit2Frame::ButtonNProtocolloClick()
{
    QString numero = ui->EditNProtocollo->text();
    while (Dialogs().InputQuery("Modifica numero protocollo", "Impostare il numero di protocollo:", numero)) {
        if (numero.trimmed().isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, "Inserire un numero protocollo");
            continue;
        }
        int protocollo = 0;
        if (!LeggiInteroDigitato(numero, protocollo)) {
            Dialogs().ShowMessage(MessageKind::Warning, "Inserire un numero protocollo valido");
            continue;
        }
        // The check counts the protocols of this register and no other:
        // a register or an entry that cannot be read is told, never taken
        // for 0. A new entry has no internal code yet.
        qint64 registro = 0, codice = 0;
        if (!LeggiInteroDigitato(ui->EditNRegIva->text(), registro)) {
            Dialogs().ShowMessage(MessageKind::Warning, NumeroNonValido("Reg. Iva"));
            return;
        }
        if (!EditCodiceInterno->text().trimmed().isEmpty() && !LeggiInteroDigitato(EditCodiceInterno->text(), codice)) {
            Dialogs().ShowMessage(MessageKind::Warning, NumeroNonValido(ui->LabelCodiceInterno->text()));
            return;
        }
        const QDate data = StrToDateDef(ui->EditDataRegistrazione->text());
        // A protocol is unique within register type, register number and year of registration:
        // number 15 may appear again in another register or year. The entry's own row is left out,
        // so confirming its present number is not reported as a duplicate.
        const QVariantList conta = LeggiRiga({"SELECT COUNT(*) AS TOT FROM PNOTA WHERE TIPOREGISTROIVA=:TIPO",
                                                 "AND NREGISTROIVA=:NUMERO AND EXTRACT(YEAR FROM DATAREGISTRAZIONE)=:ANNO",
                                                 "AND CODICEINTERNO<>:CODICE AND NPROTOCOLLO=:PROTOCOLLO"},
            {{"TIPO", ui->EditTipoRegIva->text()}, {"NUMERO", registro}, {"ANNO", data.year()}, {"CODICE", codice},
                {"PROTOCOLLO", protocollo}});
        if (!conta.isEmpty() && conta[0].toInt() > 0) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il numero protocollo inserito è già stato assegnato");
            continue;
        }
        ui->EditNProtocollo->setText(QString::number(protocollo));
        return;
    }
}

void TPartitaEdit2Frame::ButtonCausaleClick()
{
    QString risposta;
    Modulo->RicercaCausale(ui->EditCausale->text(), risposta);
    // The edit is locked once a causal is found, so an answer that arrives then is dropped.
    if (risposta.isEmpty() || CausaleEsistente)
        return;
    ui->EditCausale->setText(risposta);
    ui->EditCausale->setFocus();
    AgganciaCausale(risposta);
}

void TPartitaEdit2Frame::ButtonRegIvaClick()
{
    QString tipo = ui->EditTipoRegIva->text(), numero = ui->EditNRegIva->text();
    if (!Modulo->RicercaRegIva(tipo, numero) || tipo.isEmpty())
        return;
    // Protocol numbers are counted per register, so a number taken in the old register means
    // nothing in the new one; confirming the same register keeps it.
    if (tipo != ui->EditTipoRegIva->text() || numero != ui->EditNRegIva->text())
        ui->EditNProtocollo->clear();
    ui->EditTipoRegIva->setText(tipo);
    ui->EditNRegIva->setText(numero);
}

void TPartitaEdit2Frame::ButtonPersonaClick()
{
    QString risposta;
    if (TipoPersona == 0)
        Modulo->RicercaCliente(ui->EditPersona->text(), risposta);
    else
        Modulo->RicercaFornitore(ui->EditPersona->text(), risposta);
    if (risposta.isEmpty())
        return;
    ui->EditPersona->setText(risposta);
    ui->EditPersona->setFocus();
    // Counts the chosen code as handled, so leaving the edit later does not repeat the lookups
    // made here.
    personaEntrata_ = risposta;
    LeggiRagSocPersona();
    AgganciaPagamento();
    if (TipoPersona == 1)
        CheckRitAcc();
}

// Opens the customer or supplier form on the current code and takes back the one it returns. An
// unknown or too long code only warns: the form still opens, so the record can be looked up there.
void TPartitaEdit2Frame::ButtonEditaPersonaClick()
{
    std::unique_ptr<TCliForForm> form;
    if (TipoPersona == 1)
        form = std::make_unique<TFornitoForm>(this, Hub);
    else
        form = std::make_unique<TClientiForm>(this, Hub);
    form->AbilitaRitorno(true);
    const QString codice = ui->EditPersona->text();
    // The length is tested first, so a code wider than its column does not reach the form's
    // search.
    if (!codice.isEmpty() && (PersonaTroppoLunga() || !form->SettaPerEditazione(codice)))
        Dialogs().ShowMessage(MessageKind::Warning,
            TipoPersona == 1 ? "Attenzione: codice fornitore inesistente" : "Attenzione: codice cliente inesistente");
    if (Dialogs().ExecModal(*form) != QDialog::Accepted)
        return;
    ui->EditPersona->setText(form->Lista.FieldText("CODICE"));
    personaEntrata_ = ui->EditPersona->text();
    TimerPersona->Timer.stop();
    // The name as the register form may just have saved it.
    ui->EditRagSocPersona->clear();
    LeggiRagSocPersona();
    AgganciaPagamento();
    if (TipoPersona == 1)
        CheckRitAcc();
}

void TPartitaEdit2Frame::ButtonDescrSupplClick()
{
    // The dialog starts from the full note when there is one, otherwise from the short description
    // in the header.
    TNoteContabFForm dialogo(this, "Impostazione descrizione", "Impostare la descrizione supplementare:",
        Note.isEmpty() ? ui->EditDescrSuppl->text() : Note, false);
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    Note = dialogo.LeggiNote();
    // The header shows only the first 30 characters; a note of 50 stays whole in Note.
    ui->EditDescrSuppl->setText(Note.left(30));
}

void TPartitaEdit2Frame::ButtonPagamentoClick()
{
    QString risposta;
    Modulo->RicercaPagamento(ui->EditPagamento->text(), risposta);
    if (risposta.isEmpty())
        return;
    ui->EditPagamento->setText(risposta);
    ui->EditPagamento->setFocus();
}

// For a payment to a supplier with withholding tax, finds the invoice being paid and compares or
// fills in the amount. Without a valid document date and number the user picks an unpaid invoice
// from a list; with both, the invoice is searched for. Either way FatturaRitenutaDaPagare keeps
// its ID only when its payment date differs from the registration date, and stays empty when there
// is nothing to update.
void TPartitaEdit2Frame::CheckRitAcc()
{
    const QString fornitore = ApiceInAccento(ui->EditPersona->text());
    // Applies only to a found causal with movement type 1, a supplier, and a code that fits its
    // column; otherwise it returns without a message.
    if (!CausaleEsistente || Causale.TipoMovimento != 1 || TipoPersona != 1 || fornitore.isEmpty() || PersonaTroppoLunga())
        return;
    const QVariantList ritenuta
        = LeggiRiga({"SELECT ESISTERITENUTAACC FROM FORNITO WHERE CODICE=:CODICE"}, {{"CODICE", fornitore}}, true);
    if (ritenuta.isEmpty() || ritenuta[0].toInt() == 0)
        return;
    const QString numero = ApiceInAccento(ui->EditNDoc->text());
    const QDate data = ui->EditDataDoc->Data();
    double importo = 0;
    // An amount that cannot be read is treated like a missing one, so the amount due is proposed
    // below.
    if (!LeggiImportoTestata(ui->EditImporto->text(), importo))
        importo = 0;
    const QString apertura = "Attenzione: il fornitore selezionato ha la ritenuta d'acconto";
    if (!data.isValid() || numero.isEmpty()) {
        // No document yet: the payment is for one of the invoices still unpaid.
        TLisFtRAForm lista(this, fornitore, Modulo);
        if (!lista.EsistonoFatture()) {
            Dialogs().ShowMessage(MessageKind::Warning, apertura + " ma nello scadenzario non è stata trovata nessuna fattura da pagare");
            return;
        }
        if (Dialogs().ExecModal(lista) != QDialog::Accepted)
            return;
        // The chosen invoice fills date, number and amount together, replacing whatever the three
        // edits held.
        ui->EditDataDoc->SetData(lista.DataFattura());
        ui->EditNDoc->setText(lista.NumeroFattura());
        ui->EditImporto->setText(FormatFloat("0.00", lista.ImportoDaPagare()));
        FatturaRitenutaDaPagare = lista.DataPagamento() != DataRegistrazione() ? lista.IDFattura() : QString();
        return;
    }
    // The amount due is the invoice total less the two deductions, with nulls counted as 0: 1220 -
    // 200 - 0 = 1020. Only instalment 1 is looked for. A null payment date becomes an invalid
    // QDate, which differs from any valid registration date, so an unpaid invoice keeps its ID for
    // the save.
    const QVariantList fattura = LeggiRiga(
        {"SELECT ID, DATAPAGAMENTO, (COALESCE(TOTALEFATTURA,0) - COALESCE(IMPORTORITENUTA,0) - COALESCE(IMPORTOENASARCO,0))",
            "AS IMPORTO FROM FATTRA WHERE DATAFATTURA=:DATA AND NUMEROFATTURA=:NUMERO AND FORNITORE=:FORNITORE AND RATA=1"},
        {{"DATA", data}, {"NUMERO", numero}, {"FORNITORE", fornitore}});
    if (fattura.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            apertura + " ma nello scadenzario non è stata trovata la fattura indicata nella registrazione");
        return;
    }
    const double daPagare = fattura[2].toDouble();
    const QString documento = numero + " del " + data.toString("dd/MM/yyyy");
    // Three outcomes: no amount, and the amount due is filled in; an amount off by more than
    // 0.001, and the user is warned but the figure is left; otherwise it is confirmed. The
    // tolerance absorbs the rounding of doubles, so 1020.00 matches a computed 1020.
    if (importo == 0) {
        Dialogs().ShowMessage(MessageKind::Warning, apertura + ", l'importo da pagare per la fattura: " + documento + " è di "
                + FormatFloat("###,###,##0.00", daPagare) + " euro");
        ui->EditImporto->setText(FormatFloat("0.00", daPagare));
    } else if (std::fabs(importo - daPagare) > 0.001) {
        Dialogs().ShowMessage(MessageKind::Warning, apertura + ", l'importo pagato per la fattura: " + documento
                + " NON è corretto; dallo scadenzario risulta essere di " + FormatFloat("###,###,##0.00", daPagare) + " euro");
    } else {
        Dialogs().ShowMessage(MessageKind::Warning, apertura + ", l'importo pagato per la fattura: " + documento + " è corretto");
    }
    // The payment date is written by the save, with the entry: an entry
    // cancelled afterwards leaves the invoice unpaid.
    FatturaRitenutaDaPagare = fattura[1].toDate() != DataRegistrazione() ? fattura[0].toString() : QString();
}

// Keyboard and focus rules for the two code edits and the grids. Returning true consumes the
// event; what is not consumed goes on to the base class.
bool TPartitaEdit2Frame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* tasto = static_cast<QKeyEvent*>(event);
        const bool invio = tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter;
        if (invio && watched == ui->EditCausale) {
            RunHandler([this] { AgganciaCausale(ui->EditCausale->text()); });
            focusNextChild();
            return true;
        }
        if (invio && watched == ui->EditPersona) {
            // Numeric codes are padded with leading zeros to the configured width, or 4 when the
            // setting is not a number: "12" becomes "0012". A longer code is not cut, and codes
            // with letters stay as typed. This happens on Enter only, not when the focus leaves.
            if (NumeroIntero(ui->EditPersona->text())) {
                bool ok = false;
                int larghezza = Hub->ValoreTabX("CaratteriRiempimentoClienti", false).trimmed().toInt(&ok);
                if (!ok)
                    larghezza = 4;
                ui->EditPersona->setText(ui->EditPersona->text().trimmed().rightJustified(larghezza, '0'));
            }
            RunHandler([this] { EsciDaPersona(); });
            return true;
        }
        auto* griglia = qobject_cast<QTableWidget*>(watched);
        if (griglia) { // keys typed into an open cell go to its editor
            if (tasto->key() == Qt::Key_Insert) {
                NuovaRiga(griglia);
                return true;
            }
            if (tasto->key() == Qt::Key_Delete) {
                EliminaRiga(griglia);
                return true;
            }
            // The press is swallowed so the grid does not move its cell or the focus; the release
            // still reaches the grid's KeyUp handler below.
            if (tasto->key() == Qt::Key_Tab && tasto->modifiers() & Qt::ControlModifier)
                return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        // Releases are handled but not consumed, so the grid still receives them through the base
        // class.
        auto* tasto = static_cast<QKeyEvent*>(event);
        if (watched == GridMovimenti1)
            RunHandler([&] { GridMovimenti1KeyUp(tasto->key(), tasto->modifiers()); });
        else if (watched == GridMovimenti2)
            RunHandler([&] { GridMovimenti2KeyUp(tasto->key(), tasto->modifiers()); });
    } else if (event->type() == QEvent::FocusOut) {
        // Compared here because AgganciaCausale has no such test and would lay out the header
        // again at each loss of focus; EsciDaPersona makes its own comparison.
        if (watched == ui->EditCausale && ui->EditCausale->text() != causaleEntrata_)
            RunHandler([this] { AgganciaCausale(ui->EditCausale->text()); });
        else if (watched == ui->EditPersona)
            RunHandler([this] { EsciDaPersona(); });
    }
    return TFrameAnagrafica::eventFilter(watched, event);
}

// Date and registration number change together: once the dialog is accepted the number is worked
// out again for the chosen date, even if the date is the same. Cancelling leaves both as they
// were.
void TPartitaEdit2Frame::ButtonDataRegistrazioneClick()
{
    TDataRegForm dialogo(this, Modulo);
    dialogo.EditDataRegistrazione->setText(ui->EditDataRegistrazione->text());
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    const QDate data = dialogo.EditDataRegistrazione->Data();
    ui->EditDataRegistrazione->setText(data.toString("dd/MM/yyyy"));
    QString numero;
    Modulo->CalcolaNRegistrazione(numero, data);
    ui->EditNRegistrazione->setText(numero);
}
