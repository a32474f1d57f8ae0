/*
 * Shows one customer or supplier read-only, with descriptions beside its codes, and offers copy
 * and paste of a whole subject through the clipboard. CollegaPagina1 wires the controls once they
 * exist, and Inizializza then attaches the lookup query, loads the operators and turns on the QR
 * panel if the installation wants it. From there a change of text in a code control drives its
 * description, and the QR image follows the subject's code in the same way. Pasting inserts a new
 * subject under a code the user confirms, then reopens Sorgente and moves to it.
 */
#include "masterdata/common/CliForPagina1Edit1.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dataservices/DataModuleCliForF.h"
#include "documents/warehouse/SelDavPhoto.h"
#include "framework/DEDUzEvar.h"
#include "framework/DecodificaRitardata.h"
#include "framework/FormAnagrafica.h"
#include "masterdata/common/ControlliScheda.h"
#include "platform/data/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "session/DataModuleDittaF.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// Pairs each column with the name of the control that shows it, all as plain text. The shared
// pairs come first and those in propri follow, so a register adds its own columns without
// repeating the common ones. A control name here has to match the object name on the page.
std::vector<CampoPagina> CampiVistaPagina1(std::initializer_list<std::pair<const char*, const char*>> propri)
{
    static const char* const comuni[][2] = {{"CODICE", "EditCodice"}, {"RAGSOC", "MemoRagSoc"},
        {"NATURAGIURIDICA", "EditNaturaGiuridica"}, {"PFCOGNOME", "EditCognome"}, {"PFNOME", "EditNome"},
        {"DESCRIZIONESINTETICA", "EditDescrizioneSintetica"}, {"PIESTERA", "EditPiEstera"}, {"PI", "EditPi"},
        {"CF", "EditCf"}, {"INDIRIZZO", "EditIndirizzo"}, {"NUMEROCIVICO", "EditCivico"}, {"CAP", "EditCap"},
        {"CITTA", "EditCitta"}, {"PROVINCIA", "EditProvincia"}, {"CODICEPAESE", "EditCodicePaese"},
        {"TIPOPAESE", "EditTipoPaese"}, {"NAZIONE", "EditNazione"}, {"TELEFONO1", "EditTelefono"},
        {"TELEFONO2", "EditTelefono2"}, {"FAX", "EditFax"}, {"EMAIL", "EditEmail"}, {"CONTO", "EditConto"},
        {"CONTROPARTITAABITUALE", "EditControPartitaAbituale"}, {"CODICEPAGAMENTO", "EditCodicePagamento"},
        {"CODICEBANCA", "EditCodiceBanca"}, {"DESCRIZIONEBANCA", "EditDescrizioneBanca"},
        {"CODICEBANCAABI", "EditCodiceBancaABI"}, {"CODICESPORTELLOCAB", "EditCodiceSportelloCAB"}, {"CIN", "EditCIN"},
        {"NCONTOCORRENTE", "EditNContoCorrente"}, {"SWIFT", "EditSwift"}, {"CODICEIBAN", "EditCodIBAN"},
        {"NSBANCA", "EditCodiceNsBanca"}, {"DATACREAZIONE", "EditDataCreazione"},
        {"DATAULTIMOAGGIORNAMENTO", "EditDataUltimoAgg"}, {"TIPOPERSONA_RITACC", "EditTipoPersonaRitAcc"},
        {"UKCOMPANYREGNUM", "EditUKRegNum"}, {"OP1", "EditOp1"}, {"OP2", "EditOp2"}};
    std::vector<CampoPagina> vista;
    for (const auto& [colonna, controllo] : comuni)
        vista.push_back({colonna, controllo, Scrittura::Testo});
    for (const auto& [colonna, controllo] : propri)
        vista.push_back({colonna, controllo, Scrittura::Testo});
    return vista;
}

// The action texts read soggetto.Soggetto before soggetto is moved into soggetto_. Members are
// initialised in the order the class declares them, not in the order of this list, so soggetto_
// has to stay declared after both actions.
TFrameCliForPagina1Edit1::TFrameCliForPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor, SoggettoPagina1 soggetto)
    : TFrameCampi(parent, std::move(hub), false)
    , Copiaclienteinritaglio1(new QAction("Copia " + soggetto.Soggetto + " in ritaglio", this))
    , Incollaclientedaritaglio1(new QAction("Incolla " + soggetto.Soggetto + " da ritaglio", this))
    , cliFor_(cliFor)
    , soggetto_(std::move(soggetto))
{
}

TFrameCliForPagina1Edit1::~TFrameCliForPagina1Edit1() = default;

// The cast is unchecked: nome must be the name of a QLineEdit, which here includes the "Static..."
// descriptions passed through it.
QLineEdit* TFrameCliForPagina1Edit1::Edit(const char* nome) const
{
    return static_cast<QLineEdit*>(Controllo(nome));
}

TDataModuleDittaF& TFrameCliForPagina1Edit1::Ditta() const
{
    return DataModuleDittaCliente(cliFor_);
}

// Call it after the page's controls have been created, because the searches below reach only
// children that already exist. The controls in nascosti are the ones the particular register does
// not show.
void TFrameCliForPagina1Edit1::CollegaPagina1(std::initializer_list<QWidget*> nascosti)
{
    // The controls keep the places the layout script knows: the page is never squeezed.
    setMinimumSize(size());
    Copiaclienteinritaglio1->setObjectName("Copiaclienteinritaglio1");
    Incollaclientedaritaglio1->setObjectName("Incollaclientedaritaglio1");
    // The frame's pop-up menu serves every control on it.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addActions({Copiaclienteinritaglio1, Incollaclientedaritaglio1});
    // With NoContextMenu a control leaves the right click to its parent, so it climbs to the frame
    // and opens the two actions instead of the text box's own menu.
    for (QWidget* controllo : findChildren<QWidget*>())
        controllo->setContextMenuPolicy(Qt::NoContextMenu);

    // Nothing on this page changes the row.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        ComeCampoSolaLettura(*edit, false);
    for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
        ComeCampoSolaLettura(*memo);
    for (QPushButton* didascalia : findChildren<QPushButton*>())
        didascalia->setFocusPolicy(Qt::NoFocus);
    for (QWidget* nascosto : nascosti)
        nascosto->hide();
    // The first three hold raw codes and stay hidden; their text still changes with the row and
    // feeds the visible descriptions connected below. PanelQR and ButtonDavPhoto are shown again
    // by Inizializza when the QR setting is on.
    for (const char* nome : {"EditTipoPersonaRitAcc", "EditOp1", "EditOp2", "PanelQR", "ButtonDavPhoto"})
        findChild<QWidget*>(nome)->hide();
    for (const char* nome : {"EditIndirizzo", "EditCap", "EditCitta"})
        Edit(nome)->setToolTip("F3 per ricercare CAP");
    Edit("EditCodiceBancaABI")->setToolTip("Click su pulsante ABI per ricerca su tutte le banche");
    Edit("EditCodiceSportelloCAB")->setToolTip("Click su pulsante CAB per ricerca su tutte le banche");

    connect(Copiaclienteinritaglio1, &QAction::triggered, this, [this] { RunHandler([this] { Copiaclienteinritaglio1Click(); }); });
    connect(Incollaclientedaritaglio1, &QAction::triggered, this, [this] { RunHandler([this] { Incollaclientedaritaglio1Click(); }); });
    connect(findChild<QPushButton*>("ButtonDavPhoto"), &QPushButton::clicked, this,
        [this] { RunHandler([this] { ButtonDavPhotoClick(); }); });

    QLineEdit* natura = Edit("EditNaturaGiuridica");
    // The reading functions fetch the code from the control when they run, not when they are
    // wired, so a delayed read decodes the row then on display.
    Decodifica(natura, Edit("StaticNaturaGiuridica"), 400, [this, natura] {
        return DescrizioneCodice(QueryAux2, "SELECT DESCRIZIONE\nFROM NATGIU WHERE CODICE=:CODICE", natura->text());
    });
    QLineEdit* conto = Edit("EditConto");
    Decodifica(conto, Edit("StaticConto"), 400, [this, conto] { return DecodificaConto(conto->text()); });
    QLineEdit* contropartita = Edit("EditControPartitaAbituale");
    Decodifica(contropartita, Edit("StaticControPartita"), 400, [this, contropartita] { return DecodificaConto(contropartita->text()); });
    Decodifica(Edit("EditCodicePagamento"), Edit("StaticPagamento"), 400, [this] { return DecodificaPagamento(); });
    QLineEdit* nsBanca = Edit("EditCodiceNsBanca");
    Decodifica(nsBanca, Edit("StaticDescrizioneNsBanca"), 400, [this, nsBanca] {
        return DescrizioneCodice(QueryAux2, "SELECT DESCRIZIONE\nFROM BANCHE WHERE CODICE=:CODICE", CodiceIntero(nsBanca->text()));
    });

    // The operator names skip the delayed read: they come from Operatori, which Inizializza loads
    // beforehand, and so can follow each row at once.
    connect(Edit("EditOp1"), &QLineEdit::textChanged, this,
        [this](const QString& numero) { Edit("StaticOpCreazione")->setText(Operatori.Descrizione(numero)); });
    connect(Edit("EditOp2"), &QLineEdit::textChanged, this,
        [this](const QString& numero) { Edit("StaticOpUltimoAgg")->setText(Operatori.Descrizione(numero)); });
    // A value other than RT01 or RT02, the empty one included, clears the description.
    connect(Edit("EditTipoPersonaRitAcc"), &QLineEdit::textChanged, this, [this](const QString& tipo) {
        Edit("StaticTipoPersonaRitAcc")->setText(tipo == "RT01" ? "Persona fisica" : tipo == "RT02" ? "Persona giuridica" : QString());
    });
}

// A code's description is cleared with the row and read again once the
// user stopped moving through the list: only the last row is read.
void TFrameCliForPagina1Edit1::Decodifica(QLineEdit* codice, QWidget* descrizione, int intervallo, std::function<QString()> leggi)
{
    connect(codice, &QLineEdit::textChanged, descrizione, [descrizione] { ImpostaTesto(*descrizione, {}); });
    new DecodificaRitardata(codice, intervallo, [descrizione, leggi] { ImpostaTesto(*descrizione, leggi()); });
}

// Run it once, before the first row is shown: QueryAux2 needs its database and transaction for the
// decodings, and with QR on each call would add another delayed reader to EditCodice.
void TFrameCliForPagina1Edit1::Inizializza()
{
    Incollaclientedaritaglio1->setEnabled(true);
    QueryAux2.SetDatabase(&hub_->IBDatabase1);
    QueryAux2.SetTransaction(&hub_->IBTransaction1);
    CaricaOperatori(*hub_, Operatori);
    InizializzaSoggetto();

    qr_ = hub_->ValoreTabX("AbilitaQRCliFor", false) == "1";
    findChild<QWidget*>("PanelQR")->setVisible(qr_);
    findChild<QWidget*>("ButtonDavPhoto")->setVisible(qr_);
    if (qr_) {
        new DecodificaRitardata(Edit("EditCodice"), 200, [this] { TimerCodiceTimer(); });
        // Resizes that came before qr_ was set were ignored, so the panel gets its first placement
        // here.
        FrameResize();
    }
}

// Copying stays available because it writes nothing. Inizializza enables the paste again, so this
// call has to come after it.
void TFrameCliForPagina1Edit1::DisabilitaEditazione()
{
    Incollaclientedaritaglio1->setEnabled(false);
}

void TFrameCliForPagina1Edit1::RecordCorrente()
{
    MostraRiga();
}

QString TFrameCliForPagina1Edit1::DecodificaConto(const QString& codice)
{
    return DecodificaContoCliente(*hub_, Ditta(), codice);
}

QString TFrameCliForPagina1Edit1::DecodificaPagamento()
{
    return DecodificaPagamentoCliente(*hub_, Ditta(), QueryAux2, Edit("EditCodicePagamento")->text());
}

void TFrameCliForPagina1Edit1::TimerCodiceTimer()
{
    const QString codice = Edit("EditCodice")->text();
    // An empty code gives a null image, which FrameResize turns into an empty label, so the
    // previous subject's QR does not linger. Otherwise the image encodes prefix and code joined:
    // prefix "X" and code "12" give "X12".
    immagineQR_ = codice.isEmpty() ? QImage() : CreaBitmapQR(soggetto_.PrefissoQR + codice, 10);
    FrameResize();
}

void TFrameCliForPagina1Edit1::resizeEvent(QResizeEvent* event)
{
    TFrameAnagrafica::resizeEvent(event);
    if (qr_)
        FrameResize();
}

// Places the QR square to the right of the operator's description and the photo button under it.
// It also puts the current image into the label, which is why TimerCodiceTimer calls it without
// any change of size.
void TFrameCliForPagina1Edit1::FrameResize()
{
    auto* pannello = findChild<QWidget*>("PanelQR");
    auto* immagine = findChild<QLabel*>("ImageQR");
    const int lato = Controllo(soggetto_.FondoQR.constData())->geometry().bottom() + 1;
    const int sinistra = Edit("StaticOpCreazione")->geometry().right() + 1 + 8;
    const int spazio = width() - sinistra;
    // The side is the height down to the FondoQR control, or the width left if that is not larger,
    // but then at least 48. With lato 300 and spazio 200 it is 200; with spazio 20 it is 48 and
    // the square runs past the frame's right edge.
    const int dimensione = lato < spazio ? lato : std::max(spazio, 48);
    pannello->setGeometry(sinistra, 0, dimensione, dimensione);
    immagine->setGeometry(0, 0, dimensione, dimensione);
    immagine->setPixmap(immagineQR_.isNull() ? QPixmap()
                                             : QPixmap::fromImage(immagineQR_).scaled(dimensione, dimensione,
                                                   Qt::KeepAspectRatio, Qt::SmoothTransformation));
    findChild<QWidget*>("ButtonDavPhoto")->move(sinistra, dimensione + 1);
}

void TFrameCliForPagina1Edit1::ButtonDavPhotoClick()
{
    const QString codice = Edit("EditCodice")->text();
    if (codice.isEmpty())
        return;
    TSelDavPhoto foto;
    foto.ImpostaTabX(hub_);
    // The same string the QR image encodes, so photos and QR refer to the subject by one key.
    foto.CodiceItem = soggetto_.PrefissoQR + codice;
    foto.SelezionaFoto();
}

void TFrameCliForPagina1Edit1::Copiaclienteinritaglio1Click()
{
    // Without a current row the clipboard keeps what it had.
    if (Sorgente && Sorgente->Active() && !Sorgente->IsEmpty())
        QGuiApplication::clipboard()->setText(TestoRecordClipboard(*Sorgente));
}

void TFrameCliForPagina1Edit1::Incollaclientedaritaglio1Click()
{
    QStringList nomi, valori;
    bool vuoto = true;
    // Columns are matched by name, and nomi and valori grow together so that equal positions
    // belong together. A missing Sorgente yields no columns and ends in the warning below. The
    // values are collected before the code dialog opens, so a later change of the clipboard does
    // not affect the paste.
    for (int campo = 0; Sorgente && campo < Sorgente->FieldCount(); ++campo) {
        QString valore;
        nomi << Sorgente->Fields(campo).FieldName;
        cliFor_.CopiaValoreDaClipboard(nomi.last(), valore);
        valori << valore;
        vuoto = vuoto && valore.isEmpty();
    }
    if (vuoto) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna informazione rilevata");
        return;
    }
    QString codice;
    if (!NuovoCodice(codice))
        return;
    QString avviso;
    // Leaves in QueryAux1 the statement that Scrivi executes, so Scrivi may run only after this
    // has succeeded.
    if (!PreparaInserimentoIncollato(QueryAux1, soggetto_.Tabella, soggetto_.Incollate, codice, nomi, valori, avviso)) {
        Dialogs().ShowMessage(MessageKind::Warning, avviso);
        return;
    }
    if (Scrivi())
        RiapriSu(codice);
}

// The commit is inside the try, so a failure there is reported like a failed statement and the
// caller does not move to the new code. CommitRetaining keeps the hub's transaction open, which
// QueryAux2 goes on using.
bool TFrameCliForPagina1Edit1::Scrivi()
{
    try {
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const DbError& errore) {
        SalvaSqlErrato("Errore.sql", QueryAux1);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il salvataggio dei dati\r" + errore.Message());
        return false;
    }
}

// Only "FORNITO" selects the supplier numbering; another table name is treated as customers. The
// proposed code merely fills the dialog and can be overwritten, so the check for use comes after
// it: if 105 is proposed and the user types an existing 42, the paste ends with the warning.
bool TFrameCliForPagina1Edit1::NuovoCodice(QString& codice)
{
    const bool fornitore = soggetto_.Tabella == "FORNITO";
    if (fornitore)
        cliFor_.ChiediNuovoCodiceFornitore(codice);
    else
        cliFor_.ChiediNuovoCodiceCliente(codice);
    // An empty code names no subject: it ends the paste like Cancel.
    if (!Dialogs().InputQuery("Nuovo " + soggetto_.Soggetto, "Codice", codice) || codice.isEmpty())
        return false;
    if (fornitore ? cliFor_.CodiceFornitoreGiaInUso(codice) : cliFor_.CodiceClienteGiaInUso(codice)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il codice inserito è già in uso");
        return false;
    }
    return true;
}

void TFrameCliForPagina1Edit1::RiapriSu(const QString& codice)
{
    // Closing and opening runs the query again, without which the inserted row would not be in the
    // list.
    Sorgente->Close();
    Sorgente->Open();
    // The nearest enclosing form does the positioning. Only when the frame stands in no such form
    // does it locate the row and refresh itself.
    for (QWidget* antenato = parentWidget(); antenato; antenato = antenato->parentWidget()) {
        if (auto* form = dynamic_cast<TFormAnagrafica*>(antenato)) {
            form->Posiziona(codice);
            return;
        }
    }
    Sorgente->Locate("CODICE", {codice});
    RecordCorrente();
}
