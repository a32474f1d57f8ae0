/*
 * Lists one supplier's invoices that still lack a payment entry and gives the caller the values of
 * the chosen one. The constructor builds the window, then binds and opens the query and selects
 * the first row, so the list is ready before the dialog is shown. The accessors for the invoice's
 * values go through Valore, which reads the grid's current row out of QueryAntep, so they need the
 * form alive and the query open.
 */
#include "accounting/journal/LisFtRA.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "dataservices/DataModuleContabF.h"
#include "framework/FormatoCampi.h"
#include "platform/data/DataSetModel.h"
#include "platform/sys/ProgramFolder.h"
#include "session/TabXForm.h"

// QueryAntep is declared before modulo_, so it is built first, while the parameter still holds the
// module. Swapping the two declarations in the class would move the parameter away before its
// Hub() is read here.
TLisFtRAForm::TLisFtRAForm(QWidget* owner, const QString& fornitore, std::shared_ptr<TDataModuleContabF> modulo)
    : QDialog(owner)
    , QueryAntep(&modulo->Hub().IBDatabase1, &modulo->Hub().IBTransaction1)
    , modulo_(std::move(modulo))
{
    setObjectName("LisFtRAForm");
    TTabXForm& hub = modulo_->Hub();
    setWindowTitle("Lista fatture cont ritenute d'acconto - Utente: " + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    resize(800, 600);

    auto* intestazione = new QLabel("Lista delle fatture presenti nello scadenzario Fatture con Ritenuta D'Acconto che non hanno\n"
                                    "un movimento di pagamento registrato in contabilità.",
        this);
    intestazione->setAlignment(Qt::AlignCenter);
    auto* scelta = new QLabel("Selezionare la fattura da riportare nella registrazione:", this);
    GridAntep = new QTableView(this);
    GridAntep->setObjectName("GridAntep");
    GridAntep->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAntep->setSelectionMode(QAbstractItemView::SingleSelection);
    GridAntep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intestazione);
    layout->addWidget(scelta);
    layout->addWidget(GridAntep, 1);
    layout->addLayout(pulsanti);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // IMPORTODAPAGARE counts a missing amount as zero: a total of 1220 with 200 withheld and a
    // null IMPORTOENASARCO gives 1020. The NOT EXISTS drops an invoice once an entry with the same
    // supplier, date and number has a causal of TIPOMOVIMENTO 1. An invoice whose date or number
    // is null can match no entry, so it stays in the list.
    QueryAntep.SetSQL({"SELECT A.ID, A.DATAFATTURA, A.NUMEROFATTURA, A.FORNITORE, A.RATA, A.COMPENSI, A.IVA, A.RIMBORSI,",
        "A.TOTALEFATTURA, A.ALTRESOMMENONSOGG, A.PERCDAASSARITENUTA, A.IMPONIBILEIRPEF, A.PERCRITENUTA, A.IMPORTORITENUTA,",
        "A.COMPENSONETTO, (COALESCE(A.TOTALEFATTURA,0) - COALESCE(A.IMPORTORITENUTA,0) - COALESCE(A.IMPORTOENASARCO,0))",
        "AS IMPORTODAPAGARE, A.DATAPAGAMENTO, A.DATASCADENZAVERS, A.PERCENSARCO, A.IMPORTOENASARCO, A.SCADENZAENASARCO,",
        "A.GIRORITENUTA FROM FATTRA A WHERE A.FORNITORE=:FORNITORE AND NOT EXISTS(SELECT * FROM PNOTA A1",
        "INNER JOIN CAUSALI B1 ON A1.CAUSALE=B1.CODICE WHERE A1.CODICEFORNITORE=A.FORNITORE",
        "AND A1.DATADOCUMENTO=A.DATAFATTURA AND A1.NDOCUMENTO=A.NUMEROFATTURA AND B1.TIPOMOVIMENTO=1)",
        "ORDER BY A.DATAFATTURA, A.NUMEROFATTURA"});
    QueryAntep.ParamByName("FORNITORE").SetString(fornitore);
    auto* modello = new DataSetModel(this);
    modello->SetSource(&QueryAntep);
    GridAntep->setModel(modello);
    auto* formato = new FormatoCampi(GridAntep);
    for (const char* campo : {"COMPENSI", "IVA", "RIMBORSI", "TOTALEFATTURA", "ALTRESOMMENONSOGG", "PERCDAASSARITENUTA",
             "IMPONIBILEIRPEF", "PERCRITENUTA", "IMPORTORITENUTA", "COMPENSONETTO", "IMPORTODAPAGARE", "PERCENSARCO",
             "IMPORTOENASARCO"})
        formato->Imposta(campo, ",0.00");
    GridAntep->setItemDelegate(formato);
    QueryAntep.Open();
    GridAntep->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    GridAntep->resizeColumnsToContents();
    // Makes the first invoice current, so Ok pressed without touching the grid returns that one.
    if (!QueryAntep.IsEmpty())
        GridAntep->selectRow(0);
}

TLisFtRAForm::~TLisFtRAForm() = default;

// Reads one column of the current row, or of the first row when the grid has no current one. With
// the query closed or empty it returns an invalid QVariant, which the accessors turn into an empty
// string, a null date or 0.
QVariant TLisFtRAForm::Valore(const QString& campo)
{
    if (!QueryAntep.Active() || QueryAntep.IsEmpty())
        return {};
    const QModelIndex corrente = GridAntep->currentIndex();
    const int riga = corrente.isValid() ? corrente.row() : 0;
    return QueryAntep.Value(riga, QueryAntep.FieldIndex(campo));
}

bool TLisFtRAForm::EsistonoFatture()
{
    // Worth asking before the accessors: with no invoices ImportoDaPagare gives 0, which looks the
    // same as an invoice with nothing to pay.
    return QueryAntep.Active() && !QueryAntep.IsEmpty();
}

QString TLisFtRAForm::IDFattura()
{
    return Valore("ID").toString();
}

QDate TLisFtRAForm::DataFattura()
{
    return Valore("DATAFATTURA").toDate();
}

QString TLisFtRAForm::NumeroFattura()
{
    return Valore("NUMEROFATTURA").toString();
}

double TLisFtRAForm::ImportoDaPagare()
{
    return Valore("IMPORTODAPAGARE").toDouble();
}

QDate TLisFtRAForm::DataPagamento()
{
    return Valore("DATAPAGAMENTO").toDate();
}
