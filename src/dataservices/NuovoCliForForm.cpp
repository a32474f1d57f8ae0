/*
 * Runs the dialog that picks a code for a new customer or supplier and can have the record created
 * from a VAT number. The constructor reads the three ranges and the default choice through the
 * data module, and ranges_ keeps them for ButtonOkClick. That handler checks the range, draws the
 * code, calls CreaDaPartitaIva when asked, and only then stores the choice, sets CodiceScelto and
 * accepts, so CodiceScelto counts only after acceptance. tipo_ decides the table, the parameter
 * names and the wording. Problems found by the VAT checks travel as EAvviso and end as warnings to
 * the user.
 */
#include "dataservices/NuovoCliForForm.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/NuovoDaPIParamForm.h"
#include "dataservices/RoruvuFacade.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

TNuovoCliForForm::TNuovoCliForForm(QWidget* owner, TDataModuleCliForF& dataModule, QChar tipo)
    : QDialog(owner)
    , RadioCriterio(new QGroupBox(" Criterio di autocomposizione codice ", this))
    , CheckNuovoDaPI(new QCheckBox("Nuovo da Partita IVA", this))
    , GroupNuovoDaPI(new QGroupBox(" Nuovo da Partita IVA", this))
    , Label1(new QLabel("P.I.:", GroupNuovoDaPI))
    , EditPI(new QLineEdit(GroupNuovoDaPI))
    , ButtonVerificaPI(new QPushButton("Verifica esistenza P.I.", GroupNuovoDaPI))
    , CheckForzaNuovo(new QCheckBox("Forza nuovo ins. cli. anche se esiste già", GroupNuovoDaPI))
    , ButtonParametri(new QPushButton("Parametri", GroupNuovoDaPI))
    , ButtonHelp(new QPushButton("?", GroupNuovoDaPI))
    , ButtonOk(new QPushButton("&Ok", this))
    , ButtonCancel(new QPushButton("&Cancel", this))
    , dataModule_(dataModule)
    , tipo_(tipo)
{
    setWindowTitle("Nuovo");
    ImpostaIconaDididevaForm(*this);
    RadioCriterio->setObjectName("RadioCriterio");
    CheckNuovoDaPI->setObjectName("CheckNuovoDaPI");
    GroupNuovoDaPI->setObjectName("GroupNuovoDaPI");
    Label1->setObjectName("Label1");
    EditPI->setObjectName("EditPI");
    EditPI->setMaxLength(11);
    ButtonVerificaPI->setObjectName("ButtonVerificaPI");
    CheckForzaNuovo->setObjectName("CheckForzaNuovo");
    ButtonParametri->setObjectName("ButtonParametri");
    ButtonHelp->setObjectName("ButtonHelp");
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel->setObjectName("ButtonCancel");

    const QString soggetti = Fornitore() ? "Fornitori" : "Clienti";
    QStringList items { "Nessun range" };
    for (int n = 1; n <= 3; ++n) {
        // Range n sits at ranges_[n - 1], since entry 0 of the radio list is the choice without a
        // range. For a supplier and n = 2 the names read are NomeRangeFornitori2,
        // InizioRangeFornitori2 and FineRangeFornitori2.
        Range& range = ranges_[n - 1];
        dataModule_.ValoreTabX(QString("NomeRange%1%2").arg(soggetti).arg(n), false, range.nome);
        dataModule_.ValoreTabX(QString("InizioRange%1%2").arg(soggetti).arg(n), false, range.inizio);
        dataModule_.ValoreTabX(QString("FineRange%1%2").arg(soggetti).arg(n), false, range.fine);
        // A range without a name is still offered; whether it has both limits is checked on Ok.
        if (range.nome.isEmpty())
            range.nome = QString("Range %1").arg(n);
        items << range.nome;
    }
    auto* group = new QButtonGroup(RadioCriterio);
    auto* radioLayout = new QVBoxLayout(RadioCriterio);
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, RadioCriterio);
        group->addButton(button);
        radioLayout->addWidget(button);
        // The position in this list is the range number that ItemIndex returns.
        RadioCriterioItems << button;
    }
    QString valore;
    dataModule_.ValoreTabX(ChiaveRangeDefault(), true, valore);
    // A missing or non-numeric default selects the entry without a range. A number outside 0 to 3
    // selects nothing, and ItemIndex then gives -1.
    SetItemIndex(StrToIntDef(valore, 0));

    auto* piLayout = new QVBoxLayout(GroupNuovoDaPI);
    auto* piRow = new QHBoxLayout;
    piRow->addWidget(Label1);
    piRow->addWidget(EditPI);
    piRow->addWidget(ButtonVerificaPI);
    piLayout->addLayout(piRow);
    piLayout->addWidget(CheckForzaNuovo);
    auto* piButtons = new QHBoxLayout;
    piButtons->addWidget(ButtonParametri);
    piButtons->addStretch();
    piButtons->addWidget(ButtonHelp);
    piLayout->addLayout(piButtons);
    // Both stay hidden until MostraNuovoDaPI reveals the checkbox and the user ticks it.
    CheckNuovoDaPI->setVisible(false);
    GroupNuovoDaPI->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioCriterio);
    layout->addWidget(CheckNuovoDaPI);
    layout->addWidget(GroupNuovoDaPI);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(400, 330);
    // rect() starts at 0,0, so subtracting its centre from the screen's gives the top-left corner
    // that centres the window.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(ButtonOk, &QPushButton::clicked, this, &TNuovoCliForForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TNuovoCliForForm::ButtonCancelClick);
    connect(ButtonVerificaPI, &QPushButton::clicked, this, &TNuovoCliForForm::ButtonVerificaPIClick);
    connect(ButtonParametri, &QPushButton::clicked, this, &TNuovoCliForForm::ButtonParametriClick);
    connect(ButtonHelp, &QPushButton::clicked, this, &TNuovoCliForForm::ButtonHelpClick);
    connect(CheckNuovoDaPI, &QCheckBox::toggled, this, &TNuovoCliForForm::CheckNuovoDaPIClick);
}

QString TNuovoCliForForm::Tabella() const
{
    return Fornitore() ? "FORNITO" : "CLIENTI";
}

QString TNuovoCliForForm::ChiaveRangeDefault() const
{
    return Fornitore() ? "RangeDefaultFor" : "RangeDefaultCli";
}

void TNuovoCliForForm::MostraNuovoDaPI()
{
    CheckNuovoDaPI->setVisible(true);
}

bool TNuovoCliForForm::NuovoDaPISelezionato() const
{
    return CheckNuovoDaPI->isChecked();
}

int TNuovoCliForForm::ItemIndex() const
{
    for (int i = 0; i < RadioCriterioItems.size(); ++i)
        if (RadioCriterioItems[i]->isChecked())
            return i;
    return -1;
}

// An index outside the list is ignored and the current choice stays.
void TNuovoCliForForm::SetItemIndex(int index)
{
    if (index >= 0 && index < RadioCriterioItems.size())
        RadioCriterioItems[index]->setChecked(true);
}

void TNuovoCliForForm::CheckNuovoDaPIClick()
{
    GroupNuovoDaPI->setVisible(CheckNuovoDaPI->isChecked());
}

// Each refusal returns before accept(), so the dialog stays open for another try.
void TNuovoCliForForm::ButtonOkClick()
{
    RunHandler([this] {
        const int range = ItemIndex();
        // Entry 0 and the -1 of no choice have no limits to check; for 2 the limits are those of
        // ranges_[1].
        if (range >= 1 && range <= 3 && (ranges_[range - 1].inizio.isEmpty() || ranges_[range - 1].fine.isEmpty())) {
            Dialogs().ShowMessage(MessageKind::Warning, QString("Attenzione\rIl Range %1 non è configurato correttamente").arg(range));
            return;
        }
        QString codice;
        try {
            if (Fornitore())
                dataModule_.NuovoCodiceFornitoreTipo(range, codice);
            else
                dataModule_.NuovoCodiceClienteTipo(range, codice);
        } catch (const EAvviso& avviso) {
            Dialogs().ShowMessage(MessageKind::Warning, avviso.Message());
            return;
        }
        if (codice.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, "Operazione fallita (impossibile determinare il nuovo codice)");
            return;
        }
        // Without the tick the && stops here and no record is created: only the code goes back to
        // the caller.
        if (CheckNuovoDaPI->isChecked() && !CreaDaPartitaIva(codice))
            return;
        // Stored after the last step that can refuse, so a failed attempt does not change the
        // default.
        dataModule_.SettaValoreTabX(ChiaveRangeDefault(), QString::number(range), true);
        CodiceScelto = codice;
        accept();
    });
}

void TNuovoCliForForm::ButtonCancelClick()
{
    reject();
}

// Returns quietly when the number passes. The format is always checked, the table only with
// controllaEsistenza.
void TNuovoCliForForm::VerificaPartitaIva(bool controllaEsistenza)
{
    const QString pi = EditPI->text();
    if (pi.isEmpty())
        throw EAvviso("Nessuna partita IVA specificata");
    if (pi.size() != 11)
        throw EAvviso("La partita IVA deve essere di 11 cifre");
    if (!SoloCifre(pi))
        throw EAvviso("La partita IVA deve contenere solo cifre");
    if (!controllaEsistenza)
        return;
    // A transaction of its own, rolled back at the end because it only reads.
    Transaction lettura(&dataModule_.Hub().IBDatabase1);
    Query query(&dataModule_.Hub().IBDatabase1, &lettura);
    query.SetSQL("SELECT CODICE,RAGSOC FROM " + Tabella() + " WHERE PI = :PI");
    query.ParamByName("PI").SetString(pi);
    query.Open();
    QString avviso;
    // The first match is enough. The three-argument arg() fills its places in one pass, so a
    // percent sign in the company name is not taken for a place.
    if (!query.Eof())
        avviso = QString("Esiste il %1 codice %2, Rag. Soc. \"%3\" già inserito con questa partita IVA")
                     .arg(Fornitore() ? "fornitore" : "cliente", query.FieldByName("CODICE").AsString(),
                         query.FieldByName("RAGSOC").AsString());
    query.Close();
    lettura.Rollback();
    // Thrown only once the query is closed and the transaction ended.
    if (!avviso.isEmpty())
        throw EAvviso(avviso);
}

// Works in three stages: gathers and checks the data, runs the import, then reads the record back,
// since a return of Esegui without an exception is not taken as proof. False means the user has
// already been told why, and the dialog just stays open.
bool TNuovoCliForForm::CreaDaPartitaIva(const QString& codice)
{
    TRoruvuFacade roruvu;
    try {
        // Forcing skips only the search for an existing record; the eleven digits are still
        // required.
        VerificaPartitaIva(!CheckForzaNuovo->isChecked());
        dataModule_.ValoreTabX("ChiaveOpenAPI", false, roruvu.ApiToken);
        if (roruvu.ApiToken.isEmpty())
            throw EAvviso("Impossibile procedere con NUOVO DA PARTITA IVA, manca chiave OPEN API, contattare il supporto tecnico");
        roruvu.Utente = dataModule_.Hub().GetNumUser();
        roruvu.Ditta = dataModule_.Hub().GetDitta();
        roruvu.TipoSoggetto = Fornitore() ? 'F' : 'C';
        roruvu.PIva = EditPI->text();
        roruvu.CodiceSoggetto = codice;
        roruvu.Verifica();
    } catch (const EAvviso& avviso) {
        Dialogs().ShowMessage(MessageKind::Warning, avviso.Message());
        return false;
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(error.what()));
        return false;
    }
    try {
        roruvu.Esegui();
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(MessageKind::Error, "Operazione fallita:\r" + QString::fromUtf8(error.what()));
        return false;
    }

    // Begun after Esegui so that the read can see the record just written.
    Transaction lettura(&dataModule_.Hub().IBDatabase1);
    Query query(&dataModule_.Hub().IBDatabase1, &lettura);
    query.SetSQL("SELECT PI FROM " + Tabella() + " WHERE CODICE = :CODICE");
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    // Both must hold: a record under the new code, and in it the VAT number asked for.
    const bool creato = !query.Eof() && query.FieldByName("PI").AsString() == roruvu.PIva;
    query.Close();
    lettura.Rollback();
    if (!creato) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Anomalia su NUOVO DA PARTITA IVA. Si prega di controllare se tutte le operazioni svolte sono corrette");
        return false;
    }
    return true;
}

// Searches the table even when CheckForzaNuovo is ticked; reaching the last message means no
// exception came, so the number is well formed and not in that table.
void TNuovoCliForForm::ButtonVerificaPIClick()
{
    RunHandler([this] {
        try {
            VerificaPartitaIva(true);
        } catch (const EAvviso& avviso) {
            Dialogs().ShowMessage(MessageKind::Warning, avviso.Message());
            return;
        }
        Dialogs().ShowMessage(MessageKind::Information, "Partita IVA non presente in anagrafica");
    });
}

void TNuovoCliForForm::ButtonParametriClick()
{
    RunHandler([this] {
        TNuovoDaPIParamForm form(this, dataModule_);
        // The key saved there needs no handing over: CreaDaPartitaIva reads it again at each
        // attempt.
        Dialogs().ExecModal(form);
    });
}

void TNuovoCliForForm::ButtonHelpClick()
{
    Dialogs().ShowMessage(MessageKind::Information,
        "La funzione NUOVO DA PARTITA IVA funziona attraverso un servizio web che fornisce i dati di un soggetto a "
        "partire dalla partita iva.\r"
        "Il servizio è a pagamento ed è offerto da un fornitore esterno di informazioni sulle imprese.\r"
        "Il collegamento viene attuato dal ns. programma Roruvu.exe");
}
