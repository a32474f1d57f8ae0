/*
 * Posts the tax withheld on a supplier's invoice as a journal registration, and builds a date
 * confirmation dialog, a message window and a notice panel. The caller sets ID and the date,
 * Prepara reads the invoice with its linked records and leaves the finished registration in
 * registrazione_, and Esegui hands that to the writer and marks the invoice through a callback.
 * Both steps read the same ID, so it must not change between them. Refusals and failures leave as
 * exceptions whose text is UTF-8 and meant for the user.
 */
#include "accounting/withholding/GiroRitenuta.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "platform/db/DbError.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"

namespace {

// A database error is recognised by its run-time type and gives its own Message(); for other
// exceptions what() is read as UTF-8, the encoding GiroRifiuta writes with toStdString().
QString GiroMessaggio(const std::exception& errore)
{
    if (const auto* db = dynamic_cast<const DbError*>(&errore))
        return db->Message();
    return QString::fromUtf8(errore.what());
}

// The mark of the row failed: the registration goes with it.
class GiroMarcaturaFallita : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets the checks in Prepara read as guards: the code after a call can count on
// the condition having been met.
[[noreturn]] void GiroRifiuta(const QString& testo)
{
    throw std::runtime_error(testo.toStdString());
}

// Without the icon file the window keeps the icon it already has; that is no error.
void GiroIcona(QWidget& finestra)
{
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        finestra.setWindowIcon(QIcon(icona));
}

} // namespace

TGiroRitenutaComponent::TGiroRitenutaComponent(std::shared_ptr<TDataModuleContabF> modulo)
    : modulo_(std::move(modulo))
{
}

// Defined here, where TScriviDBRegistrazione is a complete type: the header only declares it, and
// unique_ptr must see the whole class to delete it. The members go in reverse order, so the
// queries and the writer are destroyed before modulo_, whose database they use.
TGiroRitenutaComponent::~TGiroRitenutaComponent() = default;

Database& TGiroRitenutaComponent::GetDatabaseContab() const
{
    return modulo_->Hub().IBDatabase1;
}

Transaction& TGiroRitenutaComponent::GetTransazioneContab() const
{
    return modulo_->Hub().IBTransaction1;
}

// The date goes to two places so that it can be set before or after Prepara: data_ survives the
// header reset there, while the header copy corrects a registration already built.
void TGiroRitenutaComponent::SettaDataRegistrazione(const QDate& data)
{
    data_ = data;
    registrazione_.PNota.DataRegistrazione = data;
}

// Every refusal is thrown before registrazione_ is touched, so after a throw it still holds what
// an earlier call built. Esegui may follow only a Prepara that returned normally for the current
// ID.
void TGiroRitenutaComponent::Prepara()
{
    if (!QueryDatiRitenuta) {
        // Built and prepared at the first call, then reused with another ID. The LEFT JOINs keep
        // the invoice row even when a linked record is missing; the aliased key columns
        // (FORNITO_CODICE, CAURITA_CODICE, PCONTI_CONTO) are then null, which is how the checks
        // below tell which link is broken.
        QueryDatiRitenuta = std::make_unique<Query>(&GetDatabaseContab(), &GetTransazioneContab());
        QueryDatiRitenuta->SetSQL(QStringList {"SELECT", "  A.DATAFATTURA,", "  A.NUMEROFATTURA,", "  A.IMPORTORITENUTA,",
            "  A.FORNITORE,", "  B.CODICE AS FORNITO_CODICE,", "  B.CONTO,", "  B.CONTROPARTITAABITUALE,", "  C.CAUSALERITENUTA,",
            "  D.CODICE AS CAURITA_CODICE,", "  D.CAUSALEGIRORITENUTA,", "  E.CODICE AS PCONTI_CONTO,",
            "  F.CODICE AS PCONTI_CONTROPARTITA", "FROM", "  FATTRA A", "  LEFT JOIN FORNITO B ON", "  A.FORNITORE=B.CODICE",
            "  LEFT JOIN FORNRA C ON", "  B.CODICE=C.CODICE", "  LEFT JOIN CAURITA D ON", "  C.CAUSALERITENUTA=D.CODICE",
            "  LEFT JOIN PCONTI E ON", "  B.CONTO=E.CODICE", "  LEFT JOIN PCONTI F ON", "  B.CONTROPARTITAABITUALE=F.CODICE",
            "WHERE", "  A.ID=:ID"});
        QueryDatiRitenuta->Prepare();
    }
    Query& query = *QueryDatiRitenuta;
    // Closes the cursor on every way out, the throws of GiroRifiuta included, so that the kept
    // query can be opened again by the next call.
    struct Chiusura {
        Query& q;
        ~Chiusura() { q.Close(); }
    } chiusura {query};
    query.ParamByName("ID").SetInteger(ID);
    query.Open();
    if (query.Eof())
        GiroRifiuta(QString("Record ID %1 non trovato in archivio").arg(ID));
    // Trimmed, so a code made of blanks counts as empty and padding does not get into the messages
    // or the registration.
    const auto testo = [&query](const char* campo) { return query.FieldByName(campo).AsString().trimmed(); };
    const auto nullo = [&query](const char* campo) { return query.FieldByName(campo).IsNull(); };
    const QString fornitore = testo("FORNITORE");
    const QString causaleRitenuta = testo("CAUSALERITENUTA");
    const QString causaleGiro = testo("CAUSALEGIRORITENUTA");
    // The checks follow the order of the joins, because one missing link makes everything behind
    // it null. A supplier that is not found also has no CAUSALERITENUTA and no CAURITA_CODICE;
    // testing it first names the real cause.
    if (nullo("FORNITO_CODICE"))
        GiroRifiuta(QString("Il fornitore \"%1\" non è codificato").arg(fornitore));
    // Null both when the supplier has no FORNRA row and when the row has no causal in it.
    if (nullo("CAUSALERITENUTA"))
        GiroRifiuta(QString("Il fornitore \"%1\" non ha una causale ritenuta impostata").arg(fornitore));
    if (nullo("CAURITA_CODICE"))
        GiroRifiuta(QString("Il fornitore \"%1\" ha una causale ritenuta \"%2\" che non è codificata").arg(fornitore, causaleRitenuta));
    if (nullo("CAUSALEGIRORITENUTA"))
        GiroRifiuta(QString("Il fornitore \"%1\" ha la causale ritenuta \"%2\" che non ha una causale contabile per il giro")
                        .arg(fornitore, causaleRitenuta));
    TCausale causale;
    // The giro causal is not among the joins; the module looks it up and fills causale, which
    // decides from here on which lines are needed.
    if (!modulo_->DecodificaCausale(causaleGiro, causale))
        GiroRifiuta(QString("Il fornitore \"%1\" ha la causale ritenuta \"%2\" con la causale contabile per il giro \"%3\" che non "
                            "è codificata")
                        .arg(fornitore, causaleRitenuta, causaleGiro));
    // The counter-account flag counts only together with the supplier flag: without perFornitore
    // neither account is checked or written.
    const bool perFornitore = causale.CliFor == 1;
    const bool contropartita = causale.MovimentaCPartita == 1;
    const QString conto = testo("CONTO");
    const QString controConto = testo("CONTROPARTITAABITUALE");
    if (perFornitore) {
        // Empty is tested before the missing join, since an empty account also finds no PCONTI row
        // and would be reported as an uncoded one.
        if (conto.isEmpty())
            GiroRifiuta(QString("Il fornitore \"%1\" non ha un conto impostato").arg(fornitore));
        if (nullo("PCONTI_CONTO"))
            GiroRifiuta(QString("Il fornitore \"%1\" ha il conto \"%2\" che non è codificato").arg(fornitore, conto));
        if (contropartita && controConto.isEmpty())
            GiroRifiuta(QString("Il fornitore \"%1\" non ha una contropartia impostata").arg(fornitore));
        if (contropartita && nullo("PCONTI_CONTROPARTITA"))
            GiroRifiuta(QString("Il fornitore \"%1\" ha la contropartita \"%2\" che non è codificata").arg(fornitore, controConto));
    }

    const double ritenuta = query.FieldByName("IMPORTORITENUTA").AsFloat();
    // From here nothing is refused any more. The reset comes before the assignments, so fields not
    // set below do not keep values of the previous invoice; the date has to be put back from
    // data_.
    modulo_->ResetPNota(registrazione_.PNota);
    registrazione_.Movimenti.clear();
    TPNota& testata = registrazione_.PNota;
    testata.DataRegistrazione = data_;
    testata.Causale = causale.Codice;
    testata.DataDocumento = query.FieldByName("DATAFATTURA").AsDate();
    testata.NDocumento = query.FieldByName("NUMEROFATTURA").AsString();
    testata.Importo = ritenuta;
    testata.TipoRegistroIva = causale.TipoRegistroIva;
    testata.NRegistroIva = causale.NRegistroIva;
    if (perFornitore) {
        testata.CodiceFornitore = fornitore;
        // One riga serves for both lines: append stores a copy, then only account and side change
        // and the amount stays. With 200 withheld and DaCliFor "D", conto gets 200 on "D" and
        // controConto 200 on "A"; a DaCliFor other than "D" puts the counter-account on "D".
        TPNotaMov riga;
        riga.Conto = conto;
        riga.DareAvere = causale.DaCliFor;
        riga.ImportoTotale = ritenuta;
        registrazione_.Movimenti.append(riga);
        if (contropartita) {
            riga.Conto = controConto;
            riga.DareAvere = causale.DaCliFor == "D" ? "A" : "D";
            registrazione_.Movimenti.append(riga);
        }
    }
    // The withheld amount is passed for all three amounts. The supplier's lines are already in the
    // list when the module receives it.
    modulo_->AggiungiMovimentiCausale(registrazione_.Movimenti, causale, ritenuta, ritenuta, ritenuta);
}

// Needs a registration built by Prepara for the same ID. The writer and the update statement are
// created at the first call and kept for the next ones.
void TGiroRitenutaComponent::Esegui()
{
    if (!ScrittoreRegistrazione)
        ScrittoreRegistrazione = std::make_unique<TScriviDBRegistrazione>(GetTransazioneContab(), *modulo_);
    if (!QueryAggiornaRitenuta) {
        QueryAggiornaRitenuta = std::make_unique<Query>(&GetDatabaseContab(), &GetTransazioneContab());
        // Only a row not yet posted takes the mark: two users posting the
        // same row at once give one registration.
        QueryAggiornaRitenuta->SetSQL(
            QStringList {"UPDATE FATTRA SET", "  GIRORITENUTA=:GIRORITENUTA", "WHERE", "  ID=:ID", "  AND", "  GIRORITENUTA IS NULL"});
        QueryAggiornaRitenuta->Prepare();
    }
    // Handed to Scrivi, which calls it with the header; CodiceInterno must be assigned by then, as
    // it is the value that links the invoice to its registration.
    const auto marca = [this](const TPNota& testata) {
        try {
            QueryAggiornaRitenuta->ParamByName("GIRORITENUTA").SetInteger(testata.CodiceInterno);
            QueryAggiornaRitenuta->ParamByName("ID").SetInteger(ID);
            QueryAggiornaRitenuta->ExecQuery();
            // No affected row means that the ID does not exist or that GIRORITENUTA is already
            // filled. The throw lands in the catch just below, so it is wrapped in the same way as
            // a database error of the update.
            if (QueryAggiornaRitenuta->RowsAffected() != 1)
                throw std::runtime_error(
                    QString("Record ID %1 non trovato in archivio o già contabilizzato").arg(ID).toStdString());
        } catch (const std::exception& errore) {
            // The type of its own is what lets the outer handlers tell a failed mark from a failed
            // registration, provided the exception comes out of Scrivi unchanged.
            throw GiroMarcaturaFallita(GiroMessaggio(errore).toStdString());
        }
    };
    try {
        ScrittoreRegistrazione->Scrivi(registrazione_, marca);
    } catch (const GiroMarcaturaFallita& errore) {
        // This handler must stay before the general one: GiroMarcaturaFallita is a std::exception
        // too and would be caught there with the wrong heading. Its text has already been through
        // GiroMessaggio.
        throw std::runtime_error(
            ("Errore interno durante il salvataggio delle modifiche nella ritenuta d'acconto:\r\n" + QString::fromUtf8(errore.what()))
                .toStdString());
    } catch (const std::exception& errore) {
        throw std::runtime_error(
            ("Errore interno durante il salvataggio della registrazione:\r\n" + GiroMessaggio(errore)).toStdString());
    }
}

// ---------------------------------------------------------------- dialogs

TConfGiroRitAccForm::TConfGiroRitAccForm(QWidget* owner, const QDate& proposta)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window hints passed above leave a title bar without the usual close button, so the
    // choice is made with the two buttons or from the keyboard.
    setObjectName("ConfGiroRitAccForm");
    setWindowTitle("Conferma");
    GiroIcona(*this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Effettuo la registrazione di giro all'erario conto ritenute?", this));
    auto* data = new QHBoxLayout;
    data->addWidget(new QLabel("Data versamento ritenuta:", this));
    EditDataVersamento = new TEditData(this);
    EditDataVersamento->setObjectName("EditDataVersamento");
    EditDataVersamento->SetData(proposta);
    data->addWidget(EditDataVersamento);
    layout->addLayout(data);
    auto* pulsanti = new QHBoxLayout;
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    layout->addLayout(pulsanti);
    // Ok is not tied to accept() directly: ButtonOkClick first checks the date and may leave the
    // dialog open.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QDate TConfGiroRitAccForm::DataVersamento() const
{
    return EditDataVersamento->Data();
}

// Closes the dialog only with a valid date, so a caller that gets Accepted can use
// DataVersamento() without checking it again. Empty text is tested apart from an invalid date just
// to give a more precise warning.
void TConfGiroRitAccForm::ButtonOkClick()
{
    if (EditDataVersamento->text().trimmed().isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario indicare la data");
    else if (!DataVersamento().isValid())
        Dialogs().ShowMessage(MessageKind::Warning, "E' necessario indicare una data valida");
    else
        accept();
}

TMemoDlgForm::TMemoDlgForm(QWidget* owner)
    : QDialog(owner)
{
    setObjectName("MemoDlgForm");
    setWindowTitle("Comunicazione");
    GiroIcona(*this);
    resize(808, 634);
    auto* layout = new QVBoxLayout(this);
    LabelTitolo = new QLabel(this);
    LabelTitolo->setObjectName("LabelTitolo");
    MemoTesto = new QPlainTextEdit(this);
    // Tab moves on to the buttons instead of staying in the text.
    MemoTesto->setTabChangesFocus(true);
    MemoTesto->setObjectName("MemoTesto");
    MemoTesto->setReadOnly(true);
    MemoTesto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(LabelTitolo);
    layout->addWidget(MemoTesto, 1);
    auto* pulsanti = new QHBoxLayout;
    ButtonSi = new QPushButton("&Si", this);
    ButtonSi->setObjectName("ButtonSi");
    ButtonNo = new QPushButton("&No", this);
    ButtonNo->setObjectName("ButtonNo");
    // Hidden from the start; a caller that wants a yes/no question has to show it. The title and
    // the text are also left for the caller to fill.
    ButtonNo->hide();
    ButtonChiudi = new QPushButton("&Chiudi", this);
    ButtonChiudi->setObjectName("ButtonChiudi");
    pulsanti->addStretch();
    for (QPushButton* button : {ButtonSi, ButtonNo, ButtonChiudi})
        pulsanti->addWidget(button);
    layout->addLayout(pulsanti);
    connect(ButtonSi, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ButtonNo, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // Closing a visible QDialog rejects it, so Chiudi and No give the same result and only Si
    // gives Accepted.
    connect(ButtonChiudi, &QPushButton::clicked, this, &QDialog::close);
}

TFrameDialog::TFrameDialog(QWidget* parent)
    : QFrame(parent)
{
    setObjectName("FrameDialog");
    setFixedSize(400, 100);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    LabelTesto = new QLabel(this);
    LabelTesto->setObjectName("LabelTesto");
    LabelTesto->setAlignment(Qt::AlignCenter);
    LabelTesto->setWordWrap(true);
    // The label fills the frame except for a 2 pixel border. The bar lies over its lower part,
    // from 78 to 94 of the 100 pixels, and being created later it is drawn on top.
    LabelTesto->setGeometry(2, 2, 396, 96);
    BarraProgresso = new QProgressBar(this);
    BarraProgresso->setObjectName("BarraProgresso");
    BarraProgresso->setGeometry(8, 78, 384, 16);
    BarraProgresso->setRange(0, 100);
    BarraProgresso->setTextVisible(false);
    BarraProgresso->hide();
}

// The notice is a child of pannello, which must not be null and deletes it if nobody does so
// earlier. The position is computed once: in an 800 by 600 panel the frame goes to 200, 250, and
// it does not follow a later resize.
TFrameDialog* MostraFrameDialog(QWidget* pannello, const QString& testo, bool conBarra)
{
    auto* frame = new TFrameDialog(pannello);
    frame->move(pannello->width() / 2 - frame->width() / 2, pannello->height() / 2 - frame->height() / 2);
    // Shown before the text is set, because the repaint in SettaTestoFrameDialog has no effect on
    // a hidden widget.
    frame->show();
    frame->raise();
    SettaTestoFrameDialog(frame, testo);
    SettaBarraFrameDialog(frame, conBarra);
    return frame;
}

void SettaTestoFrameDialog(TFrameDialog* frame, const QString& testo)
{
    frame->LabelTesto->setText(testo);
    // Paints at once instead of waiting for the event loop, which does not run while a long
    // command holds the thread.
    frame->LabelTesto->repaint();
}

void SettaBarraFrameDialog(TFrameDialog* frame, bool visibile)
{
    // Changes only the visibility; the value of the bar stays as it was.
    frame->BarraProgresso->setVisible(visibile);
}
