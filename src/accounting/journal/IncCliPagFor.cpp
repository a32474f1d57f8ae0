/*
 * Runs the dialog that lists one customer's or supplier's unposted instalments and turns the
 * chosen one into a journal entry. The kind passed to the constructor picks the tables, and the
 * later queries are built on those names. The analysis fills QueryAntep, the grid moves its
 * cursor, and the posting step reads the instalment from that cursor, so an analysis must come
 * first. Reads for the list and for most posting checks use the form's own transaction, while
 * updates go through the hub's IBTransaction1. Posting checks the whole configuration before it
 * writes, and then hands the entry to Registra.
 */
#include "accounting/journal/IncCliPagFor.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "framework/DecodificaRitardata.h"
#include "framework/FormatoCampi.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

// Shared by the two ways Registra can lose the instalment: a lock conflict during the update, and
// an update that matches no row.
const QString GiaContabilizzata
    = QStringLiteral("Attenzione: la scadenza selezionata è già stata contabilizzata o è in uso da parte di un altro utente");

QString Q(const QString& testo)
{
    return "\"" + testo + "\"";
}

// Surrounding blanks are accepted, so " 12 " gives 12. Empty text or "12a" returns false and
// leaves valore at 0, so callers must test the result before they use the number.
bool IncassoIntero(const QString& testo, qint64& valore)
{
    bool ok = false;
    valore = testo.trimmed().toLongLong(&ok);
    return ok;
}

// The cast is made on a pointer, so an exception of another type gives null instead of throwing,
// and its what() text is used.
QString IncassoMessaggio(const std::exception& errore)
{
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

} // namespace

// TransactionAntep and QueryAntep are declared before modulo_ in the class, so they are built
// while the parameter still holds the module. Moving modulo_ ahead of them in the header would
// leave them dereferencing an emptied pointer.
TIncCliPagForForm::TIncCliPagForForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, int tipo)
    : QDialog(owner)
    , TransactionAntep(&modulo->Hub().IBDatabase1)
    , QueryAntep(&modulo->Hub().IBDatabase1, &TransactionAntep)
    , modulo_(std::move(modulo))
    , tipo_(tipo)
{
    setObjectName("IncCliPagForForm");
    TTabXForm& hub = modulo_->Hub();
    // Zero selects customers and any other value falls into the supplier branch, here and in the
    // handlers that test tipo_ again.
    const bool clienti = tipo_ == 0;
    // Table names cannot be bound as SQL parameters, so the queries splice these three in as text.
    // They come from fixed literals and not from user input, and must stay that way.
    scadenze_ = clienti ? "SCADCLI" : "SCADFOR";
    soggetti_ = clienti ? "CLIENTI" : "FORNITO";
    causali_ = clienti ? "CAUPAGC" : "CAUPAGF";
    setWindowTitle(QString(clienti ? "Gestione incasso clienti" : "Gestione pagamento fornitori") + " - Utente: "
        + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    resize(1000, 600);

    auto pulsante = [this](const char* nome, const QString& testo) {
        auto* button = new QPushButton(testo, this);
        button->setObjectName(nome);
        return button;
    };
    ButtonSoggetto = pulsante("ButtonSoggetto", clienti ? "Cliente" : "Fornitore");
    EditSoggetto = new QLineEdit(this);
    EditSoggetto->setObjectName("EditSoggetto");
    StaticRagSoc = new QPlainTextEdit(this);
    StaticRagSoc->setTabChangesFocus(true);
    StaticRagSoc->setObjectName("StaticRagSoc");
    StaticRagSoc->setReadOnly(true);
    StaticRagSoc->setMaximumHeight(40);
    CheckNoteCreditoDetr = new QCheckBox("Note credito detr.", this);
    CheckNoteCreditoDetr->setObjectName("CheckNoteCreditoDetr");
    ButtonAnalizzaScadenze = pulsante("ButtonAnalizzaScadenze", QString("&Analizza scadenze non ancora contabilizzate del ")
            + (clienti ? "cliente" : "fornitore"));
    LabelImportoTot = new QLabel(this);
    LabelImportoTot->setObjectName("LabelImportoTot");
    LabelImportoTot->setStyleSheet("color: teal");
    LabelImportoTot->setMinimumWidth(120);
    auto* importoTot = new QLabel("Importo tot.:", this);
    importoTot->setStyleSheet("color: teal");
    auto* alto = new QGridLayout;
    alto->addWidget(ButtonSoggetto, 0, 0);
    alto->addWidget(EditSoggetto, 0, 1);
    alto->addWidget(StaticRagSoc, 0, 2, 2, 1);
    alto->addWidget(CheckNoteCreditoDetr, 0, 3);
    alto->addWidget(ButtonAnalizzaScadenze, 1, 0, 1, 2);
    alto->addWidget(importoTot, 1, 3);
    alto->addWidget(LabelImportoTot, 1, 4);
    alto->addWidget(new QLabel("Pagate o da pagare, gli insoluti (pagati e non) sono esclusi", this), 2, 0, 1, 5);

    GridAntep = new QTableView(this);
    GridAntep->setObjectName("GridAntep");
    GridAntep->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAntep->setSelectionMode(QAbstractItemView::SingleSelection);
    GridAntep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model reads straight from QueryAntep, so closing or reopening that query changes what
    // the grid has to show.
    modello_.SetSource(&QueryAntep);
    GridAntep->setModel(&modello_);
    auto* formato = new FormatoCampi(GridAntep);
    // Both forms of the analysis query, with and without signed credit notes, name this column
    // IMPORTORATA, so one format serves both.
    formato->Imposta("IMPORTORATA", ",0.00");
    GridAntep->setItemDelegate(formato);

    ButtonCausalePag = pulsante("ButtonCausalePag", "Causale contabilizzazione");
    EditCausalePag = new QLineEdit(this);
    EditCausalePag->setObjectName("EditCausalePag");
    StaticCausalePagTitolo = new QLineEdit(this);
    StaticCausalePagTitolo->setObjectName("StaticCausalePagTitolo");
    StaticCausalePagDescrizione = new QLineEdit(this);
    StaticCausalePagDescrizione->setObjectName("StaticCausalePagDescrizione");
    for (QLineEdit* edit : {StaticCausalePagTitolo, StaticCausalePagDescrizione})
        edit->setReadOnly(true);
    // Opens no calendar: its click, connected below, only moves the focus to the date field.
    auto* ButtonDataScadenza = pulsante("ButtonDataScadenza", "Data scadenza/contabilizz.");
    EditDataContabilizzazione = new TEditData(this);
    EditDataContabilizzazione->setObjectName("EditDataContabilizzazione");
    ButtonContabilizza = pulsante("ButtonContabilizza", "Contabili&zza");
    ButtonChiudi = pulsante("ButtonChiudi", "&Chiudi");
    auto* basso = new QGridLayout;
    basso->addWidget(ButtonCausalePag, 0, 0);
    basso->addWidget(EditCausalePag, 1, 0);
    basso->addWidget(StaticCausalePagTitolo, 1, 1);
    basso->addWidget(StaticCausalePagDescrizione, 1, 2);
    basso->addWidget(ButtonDataScadenza, 0, 3);
    basso->addWidget(EditDataContabilizzazione, 1, 3);
    basso->addWidget(ButtonContabilizza, 1, 4);
    basso->addWidget(ButtonChiudi, 1, 5);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(alto);
    layout->addWidget(GridAntep, 1);
    layout->addLayout(basso);

    // The member pointer is captured by value because the click arrives long after this helper and
    // its parameters are gone. The buttons bound here run their handler inside RunHandler.
    const auto gestore = [this](QPushButton* button, void (TIncCliPagForForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonSoggetto, &TIncCliPagForForm::ButtonSoggettoClick);
    gestore(ButtonCausalePag, &TIncCliPagForForm::ButtonCausalePagClick);
    gestore(ButtonAnalizzaScadenze, &TIncCliPagForForm::ButtonAnalizzaScadenzeClick);
    gestore(ButtonContabilizza, &TIncCliPagForForm::ButtonContabilizzaClick);
    // The sign of credit notes is decided in the SQL, so a change of the box has to run the
    // analysis again. The clicked signal is used because setChecked does not emit it: restoring
    // the saved state below therefore starts no analysis and shows no warning about a missing
    // subject.
    connect(CheckNoteCreditoDetr, &QCheckBox::clicked, this, [this] { RunHandler([this] { ButtonAnalizzaScadenzeClick(); }); });
    connect(ButtonDataScadenza, &QPushButton::clicked, EditDataContabilizzazione, qOverload<>(&QWidget::setFocus));
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::reject);
    TimerSoggetto = new DecodificaRitardata(EditSoggetto, 200, [this] { TimerSoggettoTimer(); });
    TimerCausalePag = new DecodificaRitardata(EditCausalePag, 200, [this] { TimerCausalePagTimer(); });
    // The name is wiped at the first change of the code, so during the delay before the lookup the
    // old name does not stand beside a different code. The causal's two fields follow the same
    // rule.
    connect(EditSoggetto, &QLineEdit::textChanged, StaticRagSoc, &QPlainTextEdit::clear);
    connect(EditCausalePag, &QLineEdit::textChanged, this, [this] {
        StaticCausalePagTitolo->clear();
        StaticCausalePagDescrizione->clear();
    });
    // Keeps the query's cursor on the grid's current row; ButtonContabilizzaClick posts whatever
    // record that cursor is on. The connection must follow setModel, which gives the view a new
    // selection model. If the cursor cannot move, the proposed date is left alone.
    connect(GridAntep->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& corrente) {
        if (corrente.isValid() && QueryAntep.MoveTo(corrente.row()))
            RigaCambiata();
    });

    // This transaction serves the list, its total and the reads made through Leggi. It is separate
    // from the hub's one, so the commits and rollbacks made while posting do not end it.
    TransactionAntep.StartTransaction();
    // These two settings are written back by done() under the same keys and with the same last
    // argument, so a change here must be made there too.
    EditCausalePag->setText(hub.ValoreTabX(clienti ? "CausalePagIncCli" : "CausalePagPagFor", false));
    CheckNoteCreditoDetr->setChecked(hub.ValoreTabX(clienti ? "NoteCreditoDetrCli" : "NoteCreditoDetrFor", true) == "1");
}

TIncCliPagForForm::~TIncCliPagForForm()
{
    // The members are destroyed after this body in reverse order of declaration, which releases
    // modulo_ before the query and its transaction. Closing here ends the reading while the form
    // still holds its share of the module.
    QueryAntep.Close();
}

void TIncCliPagForForm::ButtonSoggettoClick()
{
    QString risposta;
    if (tipo_ == 0)
        modulo_->RicercaCliente(EditSoggetto->text(), risposta);
    else
        modulo_->RicercaFornitore(EditSoggetto->text(), risposta);
    // An empty answer leaves the typed code as it was. A new one set here fires textChanged, which
    // clears the old name.
    if (!risposta.isEmpty()) {
        EditSoggetto->setText(risposta);
        EditSoggetto->setFocus();
    }
}

void TIncCliPagForForm::ButtonCausalePagClick()
{
    QString risposta;
    if (tipo_ == 0)
        modulo_->RicercaCauPagC(EditCausalePag->text(), risposta);
    else
        modulo_->RicercaCauPagF(EditCausalePag->text(), risposta);
    if (!risposta.isEmpty()) {
        EditCausalePag->setText(risposta);
        EditCausalePag->setFocus();
    }
}

void TIncCliPagForForm::TimerSoggettoTimer()
{
    if (EditSoggetto->text().isEmpty())
        return;
    // The transaction is declared before the query, so the query is destroyed first and does not
    // outlive the transaction it runs in.
    Transaction privata(&modulo_->Hub().IBDatabase1);
    Query query(&modulo_->Hub().IBDatabase1, &privata);
    query.SetSQL(QStringList {"SELECT", "  RAGSOC", "FROM", "  " + soggetti_, "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(EditSoggetto->text());
    query.Open();
    // An unknown code gives no message here: the name stays blank, and the analysis button is
    // where the user is told.
    if (!query.Eof())
        StaticRagSoc->setPlainText(query.FieldByName("RAGSOC").AsString());
}

void TIncCliPagForForm::TimerCausalePagTimer()
{
    qint64 id = 0;
    // Text that is not a whole number cannot match an ID, so no query is run and the two
    // descriptions stay cleared.
    if (!IncassoIntero(EditCausalePag->text(), id))
        return;
    TTabXForm& hub = modulo_->Hub();
    Query query(&hub.IBDatabase1, &hub.IBTransaction1);
    query.SetSQL(QStringList {"SELECT", "  DESCRIZIONE,", "  TITOLO", "FROM", "  " + causali_, "WHERE", "  ID=:ID"});
    query.ParamByName("ID").SetInt64(id);
    query.Open();
    if (!query.Eof()) {
        StaticCausalePagTitolo->setText(query.FieldByName("TITOLO").AsString());
        StaticCausalePagDescrizione->setText(query.FieldByName("DESCRIZIONE").AsString());
    }
}

void TIncCliPagForForm::RigaCambiata()
{
    // Proposes the due date as the posting date. It runs at each change of row, so a date typed by
    // hand is lost when another instalment is selected.
    EditDataContabilizzazione->SetData(QueryAntep.FieldValue("DATASCADENZA").toDate());
}

// Returns the first column of the first row. A null result has two causes, no row at all or a row
// whose column is null, so a caller that must tell them apart needs a separate count.
QVariant TIncCliPagForForm::Leggi(const QStringList& sql, const QString& parametro, const QVariant& valore)
{
    Query query(&modulo_->Hub().IBDatabase1, &TransactionAntep);
    query.SetSQL(sql);
    // Only a qint64 is bound as a number; other types, a plain int included, are bound as text.
    if (valore.typeId() == QMetaType::LongLong)
        query.ParamByName(parametro).SetInt64(valore.toLongLong());
    else
        query.ParamByName(parametro).SetString(valore.toString());
    query.Open();
    return query.Eof() ? QVariant() : query.Fields(0).Value();
}

bool TIncCliPagForForm::ContoCodificato(const QString& conto)
{
    // COUNT gives one row even when nothing matches, so an unknown account reads as 0 and yields
    // false.
    return Leggi({"SELECT", "  COUNT(*) AS TOT", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"}, "CODICE", conto).toInt() > 0;
}

// Checks the subject, then rebuilds the list and its total from one SELECT, so both follow the
// same filters and the same sign rule. When a check fails it returns before closing the query, and
// the previous list stays on screen.
void TIncCliPagForForm::ButtonAnalizzaScadenzeClick()
{
    const bool clienti = tipo_ == 0;
    const QString soggetto = EditSoggetto->text();
    if (soggetto.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, clienti ? "E' necessario impostare un cliente" : "E' necessario impostare un fornitore");
        return;
    }
    TTabXForm& hub = modulo_->Hub();
    Query conta(&hub.IBDatabase1, &hub.IBTransaction1);
    conta.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  " + soggetti_, "WHERE", "  CODICE=:CODICE"});
    conta.ParamByName("CODICE").SetString(soggetto);
    conta.Open();
    if (conta.FieldByName("TOT").AsInteger() == 0) {
        Dialogs().ShowMessage(MessageKind::Warning, (clienti ? "Cliente " : "Fornitore ") + Q(soggetto) + " non codificato");
        return;
    }
    // The query is closed before its transaction is restarted under it. The restart must come
    // before the reads below, so that the list and the total share a fresh view of the data
    // instead of the one from the last analysis.
    QueryAntep.Close();
    TransactionAntep.Restart();
    QStringList sql {"SELECT", "  A.DATADOCUMENTO,", "  A.NUMERODOCUMENTO,", "  A.LINEADOCUMENTO,", "  (", "    IIF(",
        "      A.TIPODOC=1,", "      'NC',", "      'FT'", "    )", "  ) AS TIPODOC,"};
    // Rows with TIPODOC 1, shown as NC, change sign when the box is checked. With an invoice of
    // 100 and a credit note stored as 30, the total is 70 with the box checked and 130 without.
    if (CheckNoteCreditoDetr->isChecked())
        sql << "  (" << "    IIF(" << "      A.TIPODOC=1," << "      A.IMPORTORATA*-1," << "      A.IMPORTORATA" << "    )"
            << "  ) AS IMPORTORATA,";
    else
        sql << "  A.IMPORTORATA,";
    // COALESCE makes a null flag count as 0. Unposted, ungrouped rows with PAGATO 0 or 1 are
    // listed, and those at 2 or more are left out. The left joins keep an instalment whose subject
    // or payment type has no match. The 'SI' and 'NO' texts are not just for display, since the
    // posting step compares against 'SI'.
    sql << "  A.DATASCADENZA," << "  C.DESCRIZIONE AS TIPOPAGAMENTO," << "  A.CODICEPAGAMENTO," << "  A.NUMERORATA,"
        << "  (" << "    IIF(" << "      COALESCE(A.PAGATO,0)=0," << "      'NO'," << "      'SI'" << "    )"
        << "  ) AS PAGATO," << "  A.CODICEPERSONA AS SOGGETTO," << "  B.RAGSOC," << "  A.IDDOCUMENTO," << "  A.NOTE,"
        << "  A.CODICEINTERNO" << "FROM" << "  " + scadenze_ + " A" << "  LEFT JOIN " + soggetti_ + " B ON"
        << "  A.CODICEPERSONA=B.CODICE" << "  LEFT JOIN TIPIPAG C ON" << "  A.TIPOPAGAMENTO=C.CODICE" << "WHERE"
        << "  A.CODICEPERSONA=:SOGGETTO" << "  AND" << "  COALESCE(A.CONTABILIZZATO,0)=0" << "  AND"
        << "  COALESCE(A.PAGATO,0)<2" << "  AND" << "  COALESCE(A.RAGGRUPPATO,0)=0";
    // Wraps the SELECT while it still has no ORDER BY, which a sum does not need; the ordering is
    // added to the list alone afterwards. The :SOGGETTO parameter comes along inside the subquery
    // and has to be bound again.
    QStringList totale = QStringList {"SELECT", "  SUM(IMPORTORATA) AS TOTALE", "FROM", "  ("} + sql + QStringList {"  )"};
    sql << "ORDER BY" << "  A.DATADOCUMENTO," << "  A.NUMERODOCUMENTO," << "  A.LINEADOCUMENTO," << "  A.NUMERORATA";
    QueryAntep.SetSQL(sql);
    QueryAntep.ParamByName("SOGGETTO").SetString(soggetto);
    QueryAntep.Open();
    const std::pair<const char*, const char*> titoli[] = {{"DATADOCUMENTO", "Data doc."}, {"NUMERODOCUMENTO", "N° doc."},
        {"LINEADOCUMENTO", "Linea doc."}, {"TIPODOC", "Tipo doc."}, {"IMPORTORATA", "Importo rata"},
        {"DATASCADENZA", "Data scad."}, {"TIPOPAGAMENTO", "Tipo pagamento"}, {"CODICEPAGAMENTO", "Cod. pag."},
        {"NUMERORATA", "N° Rata"}, {"PAGATO", "Pagato"}, {"SOGGETTO", clienti ? "Cliente" : "Fornitore"},
        {"RAGSOC", "Ragione Sociale"}};
    // Columns are found by field name, so reordering the SELECT does not shift the titles.
    // Renaming an alias does require a change here.
    for (const auto& [campo, titolo] : titoli)
        modello_.SetColumnTitle(QueryAntep.FieldIndex(campo), QString::fromUtf8(titolo));
    // Hidden but still needed: CODICEINTERNO identifies the row to update, while NOTE and
    // IDDOCUMENTO can be copied into the entry.
    for (const char* nascosto : {"CODICEINTERNO", "NOTE", "IDDOCUMENTO"})
        GridAntep->setColumnHidden(QueryAntep.FieldIndex(nascosto), true);
    // The columns as wide as their contents: fixed pixel widths cut the
    // dates in this platform's font.
    GridAntep->resizeColumnsToContents();
    // The rows are measured as the model gives them; the dates are shown
    // whole, day, month and four-digit year.
    const int data = GridAntep->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12;
    // Taking the larger width only ever widens a column. This must follow resizeColumnsToContents,
    // which would otherwise overwrite it.
    for (const char* campo : {"DATADOCUMENTO", "DATASCADENZA"})
        GridAntep->setColumnWidth(QueryAntep.FieldIndex(campo),
            std::max(GridAntep->columnWidth(QueryAntep.FieldIndex(campo)), data));
    // The direct call fills the date without relying on the selection signal. An empty list leaves
    // the date field untouched.
    if (!QueryAntep.IsEmpty()) {
        GridAntep->selectRow(0);
        RigaCambiata();
    }
    const QVariant somma = Leggi(totale, "SOGGETTO", soggetto);
    LabelImportoTot->setText(FormatFloat("###,###,##0.00", somma.toDouble()));
    LabelImportoTot->repaint();
}

// Works in three stages: check the fields, the causal and the accounts; mark the instalment as
// paid if it is not; build the entry and pass it to Registra. No write happens in the first stage,
// so each of its early returns leaves the database unchanged and the form open for correction.
void TIncCliPagForForm::ButtonContabilizzaClick()
{
    const bool clienti = tipo_ == 0;
    // Before the first analysis the query is not active, so this also covers pressing the button
    // with no list.
    if (!QueryAntep.Active() || QueryAntep.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna scadenza da contabilizzare");
        return;
    }
    const QString c = EditCausalePag->text();
    if (c.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare una causale pagamento");
        return;
    }
    QDate data;
    if (EditDataContabilizzazione->text().isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare una data registrazione");
        return;
    }
    if (!TryStrToDate(EditDataContabilizzazione->text(), data)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare una data registrazione valida");
        return;
    }
    const QString attenzione = "Attenzione: la causale pagamento " + Q(c);
    qint64 idCausale = 0;
    Query causale(&modulo_->Hub().IBDatabase1, &TransactionAntep);
    // For text that is not a number the query is never opened, which the Active test below turns
    // into the same message as an ID without a row.
    if (IncassoIntero(c, idCausale)) {
        causale.SetSQL(QStringList {"SELECT", "  CAUSALECONTABILE,", "  SPESEAGGIUNTIVEDA,", "  CONTOSPESEAGGIUNTIVE,",
            "  IMPORTOSPESEAGGIUNTIVE,", "  RIPDATANUM,", "  RIPDATANUMDESC", "FROM", "  " + causali_, "WHERE", "  ID=:ID"});
        causale.ParamByName("ID").SetInt64(idCausale);
        causale.Open();
    }
    // A causal that is not a number is no causal at all.
    if (!causale.Active() || causale.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning, attenzione + " non è codificata");
        return;
    }
    const QString k = causale.FieldByName("CAUSALECONTABILE").AsString();
    const QString latoSpese = causale.FieldByName("SPESEAGGIUNTIVEDA").AsString();
    const QString contoSpese = causale.FieldByName("CONTOSPESEAGGIUNTIVE").AsString();
    const double spese = causale.FieldByName("IMPORTOSPESEAGGIUNTIVE").AsFloat();
    const bool ripDataNum = causale.FieldByName("RIPDATANUM").AsInteger() == 1;
    const bool ripDataNumDesc = causale.FieldByName("RIPDATANUMDESC").AsInteger() == 1;
    // The values were copied out above, so the query can be closed before the other checks.
    causale.Close();
    if (k.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, attenzione + " non ha la causale contabile assegnata");
        return;
    }
    TCausale contabile;
    if (!modulo_->DecodificaCausale(k, contabile)) {
        Dialogs().ShowMessage(MessageKind::Warning, attenzione + " ha la causale contabile " + Q(k) + " che non è codificata");
        return;
    }
    // Keeps the first two slots that have an account, in their order, and skips blank ones: slots
    // blank, X, Y, Z give X and Y.
    std::vector<TContoCausale> predefiniti;
    for (const TContoCausale& slot : contabile.Conti)
        if (!slot.Conto.isEmpty() && predefiniti.size() < 2)
            predefiniti.push_back(slot);
    if (predefiniti.empty()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            attenzione + " ha la causale contabile " + Q(k) + " che non ha nessun conto predefinito configurato");
        return;
    }
    for (const TContoCausale& slot : predefiniti)
        if (slot.Da != "D" && slot.Da != "A") {
            Dialogs().ShowMessage(MessageKind::Warning,
                attenzione + " ha la causale contabile " + Q(k) + " con i segni incompleti per i conti predefiniti");
            return;
        }
    // Two accounts must lie on opposite sides, one D and one A, or the entry could not balance.
    if (predefiniti.size() == 2 && predefiniti[0].Da == predefiniti[1].Da) {
        Dialogs().ShowMessage(MessageKind::Warning,
            attenzione + " ha la causale contabile " + Q(k) + " con i conti predefiniti aventi lo stesso segno");
        return;
    }
    for (const TContoCausale& slot : predefiniti)
        if (!ContoCodificato(slot.Conto)) {
            Dialogs().ShowMessage(MessageKind::Warning, attenzione + " ha la causale contabile " + Q(k) + " con un conto predefinito "
                    + Q(slot.Conto) + " che non è codificato");
            return;
        }
    const QString soggetto = QueryAntep.FieldText("SOGGETTO");
    // With one default account the other side of the entry is the subject's own account, which
    // must therefore exist and be coded. With two, the subject's account is neither read nor
    // checked.
    if (predefiniti.size() == 1) {
        const QString chi = clienti ? "Attenzione: il cliente " : "Attenzione: il fornitore ";
        const QVariant conto = Leggi({"SELECT", "  CONTO", "FROM", "  " + soggetti_, "WHERE", "  CODICE=:CODICE"}, "CODICE", soggetto);
        // The negation applies to the count before the comparison: a count of 1 becomes false,
        // which equals 0, so trovato is true; a count of 0 gives false. The count is needed
        // because a null conto alone could mean a missing subject or one without an account.
        const bool trovato = !Leggi({"SELECT", "  COUNT(*)", "FROM", "  " + soggetti_, "WHERE", "  CODICE=:CODICE"}, "CODICE", soggetto)
                                 .toInt()
            == 0;
        if (!trovato) {
            Dialogs().ShowMessage(MessageKind::Warning, chi + Q(soggetto) + " non è codificato");
            return;
        }
        if (conto.isNull() || conto.toString().isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, chi + Q(soggetto) + " non ha il conto");
            return;
        }
        if (!ContoCodificato(conto.toString())) {
            Dialogs().ShowMessage(MessageKind::Warning, chi + Q(soggetto) + " ha il conto " + Q(conto.toString()) + " che non è codificato");
            return;
        }
        // Takes the side opposite to the single default, so a default on D puts the subject on A.
        // From here on there are exactly two accounts, one for each side.
        predefiniti.push_back({conto.toString(), predefiniti[0].Da == "A" ? "D" : "A", 0});
    }
    // Entered as soon as one of the three expense settings is filled in, so a half-made setup is
    // reported and not ignored: side D with amount 0 stops at the amount message. Past this block,
    // spese above 0 guarantees a valid side and a coded account, which the entry lines below
    // depend on.
    if (!(latoSpese.isEmpty() && contoSpese.isEmpty() && !(spese > 0))) {
        if (latoSpese != "D" && latoSpese != "A") {
            Dialogs().ShowMessage(MessageKind::Warning, attenzione + " ha le spese aggiuntive con segno " + Q(latoSpese) + " non valido");
            return;
        }
        if (!(spese > 0)) {
            Dialogs().ShowMessage(MessageKind::Warning,
                attenzione + " ha le spese aggiuntive con importo " + Q(FormatFloat("###,###,##0", spese)) + " non valido");
            return;
        }
        if (contoSpese.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, attenzione + " ha le spese aggiuntive senza conto di appoggio");
            return;
        }
        if (!ContoCodificato(contoSpese)) {
            Dialogs().ShowMessage(MessageKind::Warning,
                attenzione + " ha le spese aggiuntive con il conto " + Q(contoSpese) + " che non è codificato");
            return;
        }
    }

    const qint64 scadenza = QueryAntep.FieldValue("CODICEINTERNO").toLongLong();
    TTabXForm& hub = modulo_->Hub();
    if (QueryAntep.FieldText("PAGATO") == "SI") {
        if (!Dialogs().Confirm("Confermare la contabilizzazione della scadenza selezionata?"))
            return;
    } else {
        if (!Dialogs().Confirm("Attenzione: la scadenza non è ancora stata pagata.\rProcedo con il pagamento e successivamente "
                               "con la contabilizzazione?"))
            return;
        // Payment is committed on its own, before the entry exists. If the posting then fails, the
        // instalment stays paid but unposted, and it can still be listed and posted later.
        Query pagato(&hub.IBDatabase1, &hub.IBTransaction1);
        pagato.SetSQL(QStringList {"UPDATE " + scadenze_ + " SET", "PAGATO=1", "WHERE", "  CODICEINTERNO=:CODICE"});
        pagato.ParamByName("CODICE").SetInt64(scadenza);
        try {
            pagato.ExecQuery();
            hub.IBTransaction1.CommitRetaining();
        } catch (const std::exception& errore) {
            hub.IBTransaction1.RollbackRetaining();
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'aggiornamento della scadenza:\r" + IncassoMessaggio(errore));
            return;
        }
    }

    TRegistrazione registrazione;
    modulo_->ResetPNota(registrazione.PNota);
    // A reference into registrazione, not a copy: the code that Registra assigns to the entry is
    // read back through it at the end.
    TPNota& testata = registrazione.PNota;
    testata.DataRegistrazione = data;
    testata.Esercizio = "C";
    testata.Causale = k;
    if (ripDataNum) {
        testata.NDocumento = QueryAntep.FieldText("NUMERODOCUMENTO");
        testata.DataDocumento = QueryAntep.FieldValue("DATADOCUMENTO").toDate();
        testata.LineaDocumento = QueryAntep.FieldText("LINEADOCUMENTO");
        testata.IdDocumento = QueryAntep.FieldValue("IDDOCUMENTO").toInt();
    }
    testata.FlagCliFor = uint8_t(tipo_);
    // The subject's code is written only when the accounting causal is of the same kind as the
    // form, 0 for customers and 1 for suppliers. Otherwise the field keeps what ResetPNota gave
    // it.
    if (clienti && contabile.CliFor == 0)
        testata.CodiceCliente = soggetto;
    if (!clienti && contabile.CliFor == 1)
        testata.CodiceFornitore = soggetto;
    // The list may show a credit note as negative, depending on the check box. The absolute value
    // makes the posted amount independent of that choice; the side comes from the accounts.
    const double rata = std::abs(QueryAntep.FieldValue("IMPORTORATA").toDouble());
    testata.Importo = rata;
    // For document 12 with the note "acconto" the text is "FT N° 12 acconto"; without a note, the
    // document date follows "del" instead.
    if (ripDataNumDesc) {
        const QString note = QueryAntep.FieldText("NOTE");
        testata.DescrizioneSupplementare = note.isEmpty()
            ? "FT N° " + QueryAntep.FieldText("NUMERODOCUMENTO") + " del " + QueryAntep.FieldText("DATADOCUMENTO")
            : "FT N° " + QueryAntep.FieldText("NUMERODOCUMENTO") + " " + note;
    }
    // Expenses are added to the account on the side opposite to theirs, so the entry balances.
    // With an instalment of 100 and expenses of 2 on D, the A account gets 102 and the D account
    // 100, and the expense line below adds the missing 2 on D.
    for (const TContoCausale& slot : predefiniti) {
        TPNotaMov riga;
        riga.Conto = slot.Conto;
        riga.DareAvere = slot.Da;
        riga.ImportoTotale = spese > 0 && latoSpese != slot.Da
            ? ArrotondaSomma(static_cast<long double>(rata) + spese, DecimaliContabili, {rata, spese})
            : rata;
        registrazione.Movimenti.append(riga);
    }
    if (spese > 0) {
        TPNotaMov riga;
        riga.Conto = contoSpese;
        riga.DareAvere = latoSpese;
        riga.ImportoTotale = spese;
        registrazione.Movimenti.append(riga);
    }
    // Registra has already shown its message, so the form just stays open with the list and the
    // fields as they are.
    if (!Registra(scadenza, registrazione))
        return;
    // Must be set before accept(), so that the caller finds the code once the dialog has closed.
    CodiceRegistrazione = QString::number(testata.CodiceInterno);
    accept();
}

// The instalment is marked first, only when no one posted it meanwhile,
// and the entry is written in the same transaction: both are committed
// together or neither is.
bool TIncCliPagForForm::Registra(qint64 scadenza, TRegistrazione& registrazione)
{
    TTabXForm& hub = modulo_->Hub();
    Query marca(&hub.IBDatabase1, &hub.IBTransaction1);
    try {
        qint64 codice = 0;
        // The generator's value arrives as text. If it is not a number, the exception goes to the
        // general handler below, which rolls back and shows the generator's name as the detail.
        if (!IncassoIntero(hub.ValoreGeneratore("PNOTACODICEINTERNO"), codice))
            throw std::runtime_error("PNOTACODICEINTERNO");
        registrazione.PNota.CodiceInterno = int32_t(codice);
        // The condition on CONTABILIZZATO is tested again at the moment of writing because the
        // list may be old. If the instalment was posted in the meantime, the update matches no row
        // and raises no error, which is why the row count is checked afterwards.
        marca.SetSQL(QStringList {"UPDATE " + scadenze_ + " SET", "CONTABILIZZATO=1", ",ID_CONTABILIZZATO=:REGISTRAZIONE", "WHERE",
            "  CODICEINTERNO=:CODICE", "  AND", "  COALESCE(CONTABILIZZATO,0)=0"});
        marca.ParamByName("REGISTRAZIONE").SetInt64(codice);
        marca.ParamByName("CODICE").SetInt64(scadenza);
        marca.ExecQuery();
    } catch (const DbError& errore) {
        hub.IBTransaction1.RollbackRetaining();
        // A lock conflict is an expected outcome with several users and gets a warning; other
        // database errors are shown with their own message. Both return false after the rollback.
        if (!errore.IsLockConflict()) {
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'aggiornamento della scadenza:\r" + errore.Message());
            return false;
        }
        // Another user is posting it, or posted it after this list was read.
        Dialogs().ShowMessage(MessageKind::Warning, GiaContabilizzata);
        return false;
    } catch (const std::exception& errore) {
        hub.IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'aggiornamento della scadenza:\r" + IncassoMessaggio(errore));
        return false;
    }
    // Zero rows means that the instalment is already posted or no longer there. Stopping here
    // keeps a second entry from being written for it.
    if (marca.RowsAffected() != 1) {
        hub.IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Warning, GiaContabilizzata);
        return false;
    }
    try {
        // The writer gets the same transaction that holds the uncommitted mark, so the rollback
        // below takes back the mark along with whatever part of the entry was written.
        TScriviDBRegistrazione scrittore(hub.IBTransaction1, *modulo_);
        scrittore.Scrivi(registrazione);
    } catch (const std::exception& errore) {
        // The transaction may no longer be active after a failed write, so it is tested before the
        // rollback.
        if (hub.IBTransaction1.Active())
            hub.IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il salvataggio della registrazione:\r" + IncassoMessaggio(errore));
        return false;
    }
    return true;
}

// Both accept() and reject() end here, so the causal and the check box are remembered even when
// the user closes the form without posting.
void TIncCliPagForForm::done(int result)
{
    TTabXForm& hub = modulo_->Hub();
    const bool clienti = tipo_ == 0;
    hub.SettaValoreTabX(clienti ? "CausalePagIncCli" : "CausalePagPagFor", EditCausalePag->text(), false);
    hub.SettaValoreTabX(clienti ? "NoteCreditoDetrCli" : "NoteCreditoDetrFor", CheckNoteCreditoDetr->isChecked() ? "1" : "0", true);
    QDialog::done(result);
}
