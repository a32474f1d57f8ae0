/*
 * Adds the supplier's own parts to the viewing page 1 shared with customers: the columns for
 * pasting, the description of the fiscal regime and the withholding data. The base frame gets the
 * table, the names and the columns from the constructor, which then ties the widgets to their
 * fields. The withholding button opens TDaRitAccForm on the current supplier; once that is
 * accepted, the supplier is marked in FORNITO and the list is read again on the same code.
 */
#include "masterdata/suppliers/FornitoPagina1Edit1.h"

#include <QLineEdit>
#include <QPushButton>

#include "masterdata/suppliers/DaRitAcc.h"
#include "platform/data/DataSet.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "ui_FornitoPagina1Edit1.h"

namespace {

// The columns a pasted supplier is written with, the code first.
std::vector<ColonnaIncollata> ColonneIncollateFornitori()
{
    using V = ValoreIncollato;
    // An entry with only a name takes the default kind of value; decimals and the date state
    // theirs.
    return {{"CODICE"}, {"CONTO"}, {"RAGSOC"}, {"DESCRIZIONESINTETICA"}, {"NATURAGIURIDICA"}, {"INDIRIZZO"}, {"CAP"},
        {"CITTA"}, {"PROVINCIA"}, {"NAZIONE"}, {"CODICEPAESE"}, {"TIPOPAESE"}, {"TELEFONO1"}, {"TELEFONO2"}, {"FAX"},
        {"PI"}, {"CF"}, {"PIESTERA"}, {"CODICEPAGAMENTO"}, {"CODICEBANCA"}, {"ALLEGATOIVA"}, {"MODELLO102"},
        {"CODIVAABITUALE"}, {"NUMEROFATTURE"}, {"SALDO", V::Decimale}, {"CONTROPARTITAABITUALE"},
        {"DATAULTIMOAGGIORNAMENTO", V::Data}, {"DESCRIZIONEBANCA"}, {"CODICEBANCAABI"}, {"CODICESPORTELLOCAB"},
        {"NCONTOCORRENTE"}, {"ESISTERITENUTAACC"}, {"CLASSIFICAZIONE1"}, {"CLASSIFICAZIONE2"}, {"DRAGSOC1"},
        {"DINDIRIZZO1"}, {"DCAP1"}, {"DCITTA1"}, {"DPROVINCIA1"}, {"DNAZIONE1"}, {"DCODICEPAESE1"}, {"DTIPOPAESE1"},
        {"DRAGSOC2"}, {"DINDIRIZZO2"}, {"DCAP2"}, {"DCITTA2"}, {"DPROVINCIA2"}, {"DNAZIONE2"}, {"DCODICEPAESE2"},
        {"DTIPOPAESE2"}, {"NOTE"}, {"INFO1"}, {"INFO2", V::Decimale}, {"INFO3"}, {"INFO4"}, {"INFO5"}, {"INFO6", V::Decimale},
        {"INFO7", V::Decimale}, {"INFO8", V::Decimale}, {"INFO9"}, {"INFO10"}, {"INFO11"}, {"CIN"}, {"EMAIL"},
        {"CODICEIBAN"}, {"MAILFATTURAZIONE"}, {"MAILORDINI"}};
}

} // namespace

// Codes and descriptions are two lists read by the same position, so they must grow together. The
// empty pair at the start gives an empty code an empty description.
ListaCodificata RegimiFiscali()
{
    ListaCodificata regimi;
    regimi.Codici = QStringList {""};
    regimi.Descrizioni = QStringList {""};
    for (const char* regime : {"RF01 Ordinario", "RF02 Contribuenti minimi", "RF04 Agricoltura e attività connesse e pesca",
             "RF05 Vendita sali e tabacchi", "RF06 Commercio dei fiammiferi", "RF07 Editoria",
             "RF08 Gestione di servizi di telefonia pubblica", "RF09 Rivendita di doc. di trasp. pubblico e di sosta",
             "RF10 Intrattenimenti, giochi e altre attività", "RF11 Agenzie di viaggi e turismo", "RF12 Agriturismo",
             "RF13 Vendite a domicilio", "RF14 Rivendita di beni usati, di oggetti d'arte, ec..",
             "RF15 Agenzie di vendite all'asta di oggetti d'arte", "RF16 IVA per cassa P.A.", "RF17 IVA per cassa",
             "RF18 Altro", "RF19 Forfettario"}) {
        // The first four characters are the code, "RF01" from "RF01 Ordinario", while the
        // description keeps the whole text. An entry added to the list must start the same way.
        regimi.Codici << QString(regime).left(4);
        regimi.Descrizioni << QString(regime);
    }
    return regimi;
}

TFrameFornitoPagina1Edit1::TFrameFornitoPagina1Edit1(QWidget* parent, std::shared_ptr<TTabXForm> hub,
    TDataModuleCliForF& cliFor)
    : TFrameCliForPagina1Edit1(parent, std::move(hub), cliFor,
          {"FORNITO", "fornitore", "FOR", "StaticRegimeFiscale", ColonneIncollateFornitori()})
    , ui(std::make_unique<Ui::FrameFornitoPagina1Edit1>())
    , regimi_(RegimiFiscali())
{
    ui->setupUi(this);
    // Fields are tied to widgets by object name, so a widget renamed in the form has to be renamed
    // here too.
    ImpostaCampi(CampiVistaPagina1({{"REGIMEFISCALE", "EditRegimeFiscale"}, {"NOTE", "EditNoteF"},
        {"ESISTERITENUTAACC", "CheckEsisteRitenutaAcc"}}));
    CollegaPagina1({ui->EditRegimeFiscale});
    ui->ButtonDatiRitenuteAcconto->setFocusPolicy(Qt::StrongFocus);
    // textChanged also fires when the program sets the text, so the description follows a change
    // of record as well as typing.
    connect(ui->EditRegimeFiscale, &QLineEdit::textChanged, this,
        [this](const QString& codice) { ui->StaticRegimeFiscale->setText(regimi_.Descrizione(codice)); });
    connect(ui->ButtonDatiRitenuteAcconto, &QPushButton::clicked, this,
        [this] { RunHandler([this] { ButtonDatiRitenuteAccontoClick(); }); });
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TFrameFornitoPagina1Edit1::~TFrameFornitoPagina1Edit1() = default;

void TFrameFornitoPagina1Edit1::AbilitaControlli(bool abilita)
{
    ui->ButtonDatiRitenuteAcconto->setEnabled(abilita);
}

void TFrameFornitoPagina1Edit1::ButtonDatiRitenuteAccontoClick()
{
    // Without a current row there is no supplier for the dialog to read.
    if (!Sorgente || !Sorgente->Active() || Sorgente->IsEmpty())
        return;
    TDaRitAccForm datiRitenuta(window(), hub_, *Sorgente);
    if (Dialogs().ExecModal(datiRitenuta) != QDialog::Accepted)
        return;
    // Copied now, because the list is reopened below and the code is needed to come back to this
    // supplier.
    const QString codice = Sorgente->FieldText("CODICE");
    QueryAux1.Close();
    // Comes after the dialog, which has already committed its FORNRA row in its own transaction:
    // the mark is set only for a supplier whose data is stored. This handler sets it and does not
    // clear it.
    QueryAux1.SetSQL(QStringList {"UPDATE FORNITO SET ESISTERITENUTAACC=1", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetString(codice);
    // The list is read again also after a failure: it shows what is stored.
    Scrivi();
    RiapriSu(codice);
}
