/*
 * Fills the consultation boxes from the list's current row and turns the supplier code into a
 * name. The boxes are found by name through CampiFattRa, so the form's object names, that table
 * and the FATTRA columns have to agree. RecordCorrente sets the code box, which starts the delayed
 * lookup; CompletaDecodifiche ends the wait when the name is needed at once.
 */
#include "accounting/withholding/FattRaEdit1.h"

#include <QPlainTextEdit>

#include "framework/DecodificaRitardata.h"
#include "platform/data/DataSet.h"
#include "platform/format/Formats.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "ui_FattRaEdit1.h"

QString RagSocFornitore(TTabXForm& hub, const QString& codice)
{
    if (codice.isEmpty())
        return {};
    Query query(&hub.IBDatabase1, &hub.IBTransaction1);
    query.SetSQL(QStringList {"SELECT", "  RAGSOC", "FROM", "  FORNITO", "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(codice);
    query.Open();
    return query.Eof() ? QString() : query.FieldByName("RAGSOC").AsString();
}

std::unique_ptr<DecodificaRitardata> DecodificaFornitore(
    std::shared_ptr<TTabXForm>& hub, QLineEdit* codice, std::function<void(const QString&)> nome)
{
    // The name goes blank on the change itself, so the old supplier never stands beside a new code
    // during the pause.
    QObject::connect(codice, &QLineEdit::textChanged, codice, [nome] { nome({}); });
    // The hub is captured by reference: the frames call this in their constructors, when Hub is
    // still empty, and the form assigns it later. The pointer passed in must therefore outlive the
    // returned object.
    return std::make_unique<DecodificaRitardata>(
        codice, 200, [&hub, codice, nome] { nome(RagSocFornitore(*hub, codice->text().trimmed())); });
}

TFattRaEdit1Frame::TFattRaEdit1Frame(QWidget* parent)
    : TFrameAnagrafica(parent)
    , ui(std::make_unique<Ui::FattRaEdit1Frame>())
{
    ui->setupUi(this);
    ButtonNuovo = ui->ButtonNuovo;
    ButtonElimina = ui->ButtonElimina;
    ButtonEdit = ui->ButtonEdit;
    ButtonRicerche = ui->ButtonRicerche;
    ButtonGiroRitenuta = ui->ButtonGiroRitenuta;
    ButtonChiudi = ui->ButtonChiudi;
    ButtonGiroRitenutaMassivo = ui->ButtonGiroRitenutaMassivo;
    EditFiltroDataScadVers = ui->EditFiltroDataScadVers;
    connect(ui->ButtonFiltroDataScadVers, &QPushButton::clicked, EditFiltroDataScadVers,
        [this] { EditFiltroDataScadVers->setFocus(); });
    TimerCodiceFornitore = DecodificaFornitore(Hub, ui->EditCodiceFornitore,
        [this](const QString& nome) { ui->MemoRagSoc->setPlainText(nome); });
}

TFattRaEdit1Frame::~TFattRaEdit1Frame() = default;

void TFattRaEdit1Frame::Inizializza()
{
    AbilitaControlli(false);
}

void TFattRaEdit1Frame::AbilitaControlli(bool on)
{
    for (QPushButton* button : {ButtonNuovo, ButtonElimina, ButtonEdit, ButtonRicerche, ButtonChiudi})
        button->setEnabled(on);
}

void TFattRaEdit1Frame::RecordCorrente()
{
    // With no source, a closed list or an empty one, every box is cleared.
    const bool riga = Sorgente && Sorgente->Active() && !Sorgente->IsEmpty();
    for (const CampoFattRa& campo : CampiFattRa) {
        // The entry "Rata" leads to the box EditRata; the result is used unchecked, so each entry
        // needs its box.
        auto* edit = findChild<QLineEdit*>(QString("Edit") + campo.Edit);
        const QVariant valore = riga ? Sorgente->FieldValue(campo.Colonna) : QVariant();
        if (valore.isNull())
            edit->clear();
        else if (campo.Genere == CampoFattRa::Importo)
            edit->setText(FormatFloat("###,###,##0.00", valore.toDouble()));
        else if (campo.Genere == CampoFattRa::Data)
            edit->setText(valore.toDate().toString("dd/MM/yyyy"));
        else
            edit->setText(valore.toString().trimmed());
    }
}

void TFattRaEdit1Frame::CompletaDecodifiche()
{
    TimerCodiceFornitore->Completa();
}
