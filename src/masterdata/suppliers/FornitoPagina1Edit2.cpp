/*
 * Fills, checks and writes the first page of a supplier being inserted or edited. The constructor
 * hands a table of columns, controls and ways of writing to the page class it derives from, and
 * Memorizza writes the page through ScriviPezzo once ControllaPagina1 has accepted it. The
 * withholding button copies some of the controls into a record in memory for its dialog. When that
 * dialog is accepted it ticks a check box, so the result reaches the database with the page's own
 * save.
 */
#include "masterdata/suppliers/FornitoPagina1Edit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "masterdata/common/ControlliScheda.h"
#include "masterdata/suppliers/DaRitAcc.h"
#include "masterdata/suppliers/FornitoPagina1Edit1.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/ui/Dialogs.h"
#include "ui_FornitoPagina1Edit2.h"

namespace {

// The page's columns in the order the save writes them: the free texts with
// the acute accent for the apostrophe, bank data with a point for a comma.
std::vector<CampoPagina> CampiFornitoPagina1()
{
    using S = Scrittura;
    // Controls are named by text, so the compiler does not notice when one is renamed in the form:
    // the name here has to change with it. ESISTERITENUTAACC is the column behind the check box
    // that the withholding dialog ticks.
    return {{"RAGSOC", "MemoRagSoc", S::Libero}, {"NATURAGIURIDICA", "EditNaturaGiuridica", S::Libero},
        {"TIPOPERSONA_RITACC", "ComboTipoPersonaRitAcc", S::Lista}, {"PFCOGNOME", "EditCognome", S::Libero},
        {"PFNOME", "EditNome", S::Libero}, {"DESCRIZIONESINTETICA", "EditDescrizioneSintetica", S::Libero},
        {"PIESTERA", "EditPiEstera", S::Libero}, {"PI", "EditPi", S::Libero}, {"CF", "EditCf", S::Libero},
        {"INDIRIZZO", "EditIndirizzo", S::Libero}, {"NUMEROCIVICO", "EditCivico", S::Libero}, {"CAP", "EditCap", S::Libero},
        {"CITTA", "EditCitta", S::Libero}, {"PROVINCIA", "EditProvincia", S::Libero},
        {"CODICEPAESE", "EditCodicePaese", S::Libero}, {"TIPOPAESE", "ComboTipo", S::Lista},
        {"NAZIONE", "EditNazione", S::Libero}, {"TELEFONO1", "EditTelefono", S::Libero},
        {"TELEFONO2", "EditTelefono2", S::Libero}, {"FAX", "EditFax", S::Libero}, {"EMAIL", "EditEmail", S::Libero},
        {"CONTO", "EditConto", S::Libero}, {"CONTROPARTITAABITUALE", "EditControPartitaAbituale", S::Libero},
        {"CODICEPAGAMENTO", "EditCodicePagamento", S::Libero}, {"CODICEBANCA", "EditCodiceBanca", S::Punto},
        {"DESCRIZIONEBANCA", "EditDescrizioneBanca", S::Libero}, {"CODICEBANCAABI", "EditCodiceBancaABI", S::Punto},
        {"CODICESPORTELLOCAB", "EditCodiceSportelloCAB", S::Punto}, {"CIN", "EditCIN", S::Punto},
        {"NCONTOCORRENTE", "EditNContoCorrente", S::Punto}, {"SWIFT", "EditSwift", S::Punto},
        {"CODICEIBAN", "EditCodIBAN", S::Punto}, {"NSBANCA", "EditCodiceNsBanca", S::Punto},
        {"ESISTERITENUTAACC", "CheckEsisteRitenutaAcc", S::Flag}, {"NOTE", "MemoNoteF", S::Libero},
        {"REGIMEFISCALE", "ComboRegimeFiscale", S::Lista}, {"UKCOMPANYREGNUM", "EditUKRegNum", S::Libero}};
}

} // namespace

TFrameFornitoPagina1Edit2::TFrameFornitoPagina1Edit2(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor)
    : TFrameCliForPagina1Edit2(parent, std::move(hub), cliFor, "FORNITO",
          "Attenzione si sta inserendo un fornitore con una Partita IVA appartenente ad un altro fornitore")
    , Regimi(RegimiFiscali())
    , ui(std::make_unique<Ui::FrameFornitoPagina1Edit2>())
{
    // The controls exist only after setupUi, so the table, the list and the button are tied to
    // them below it.
    ui->setupUi(this);
    ImpostaCampi(CampiFornitoPagina1());
    // Two captions of the list end with a blank.
    Regimi.Descrizioni[10] += ' ';
    Regimi.Descrizioni[11] += ' ';
    // The combo is filled after the two captions have been changed, so that it shows them with
    // their blanks. CollegaLista takes the address of Regimi, a member of this frame; the list
    // changed here is the frame's own, since RegimiFiscali returns it by value.
    Regimi.Mostra(*ui->ComboRegimeFiscale);
    CollegaLista(ui->ComboRegimeFiscale, &Regimi);
    CollegaPagina1();
    connect(ui->ButtonDatiRitenuteAcconto, &QPushButton::clicked, this,
        [this] { RunHandler([this] { ButtonDatiRitenuteAccontoClick(); }); });
}

TFrameFornitoPagina1Edit2::~TFrameFornitoPagina1Edit2() = default;

void TFrameFornitoPagina1Edit2::Inizializza()
{
    InizializzaPagina1();
}

void TFrameFornitoPagina1Edit2::AbilitaControlli(bool abilita)
{
    AbilitaPagina1(abilita, {ui->ButtonDatiRitenuteAcconto});
}

void TFrameFornitoPagina1Edit2::SettaPerInserimento(const QVariant& codice)
{
    // A null code becomes an empty text here. As in SettaPerEditazione, InizioEditazione comes
    // last, once the page has been prepared.
    PreparaInserimento(codice.toString());
    InizioEditazione();
}

void TFrameFornitoPagina1Edit2::SettaPerEditazione()
{
    PreparaEditazione();
    InizioEditazione();
}

void TFrameFornitoPagina1Edit2::ButtonDatiRitenuteAccontoClick()
{
    // The dialog is given the supplier as this page holds it: a new
    // supplier is not in the form's list yet, which stands on another one.
    MemoryDataSet fornitore;
    // The control comes first and the column second, the reverse of the page's table. CODICE is
    // listed here although that table does not have it.
    const CampoColonna campi[] = {{"EditCodice", "CODICE"}, {"MemoRagSoc", "RAGSOC"},
        {"EditDescrizioneSintetica", "DESCRIZIONESINTETICA"}, {"EditNaturaGiuridica", "NATURAGIURIDICA"}, {"EditPi", "PI"},
        {"EditCf", "CF"}, {"EditIndirizzo", "INDIRIZZO"}, {"EditCap", "CAP"}, {"EditCitta", "CITTA"},
        {"EditProvincia", "PROVINCIA"}};
    QVariantList valori;
    for (const CampoColonna& campo : campi) {
        // Field and value are added in the same pass, so the value at a position belongs to the
        // field at that position.
        fornitore.AddField(campo.Colonna, FieldType::String, 64);
        valori << Testo(campo.Controllo);
    }
    fornitore.AppendRecord(valori);
    fornitore.Open();
    // The data set is declared before the dialog and so outlives it on this stack.
    TDaRitAccForm datiRitenuta(window(), hub_, fornitore);
    // Closing the dialog in another way leaves the check box as it was; it is not cleared.
    if (Dialogs().ExecModal(datiRitenuta) == QDialog::Accepted)
        ui->CheckEsisteRitenutaAcc->setChecked(true);
}

bool TFrameFornitoPagina1Edit2::Memorizza(PezzoSet& pezzo)
{
    // A refusal returns before ScriviPezzo, so pezzo gets nothing from this page.
    if (!ControllaPagina1())
        return false;
    ScriviPezzo(pezzo);
    return true;
}
