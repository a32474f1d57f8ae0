/*
 * Edits the two heading lines kept for one kind of accounting print. The constructor builds the
 * dialog in code and fills both boxes through the shared data module. Ok hands them back to that
 * module under the same kind, and the dialog is accepted only when the write has raised no error;
 * Cancel leaves without writing.
 */
#include "accounting/journal/IntStmp.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>

#include "dataservices/DataModuleContabF.h"
#include "platform/db/DbError.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

TIntStmpForm::TIntStmpForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, TTipoIntestazioneStampa tipo)
    : QDialog(owner)
    , modulo_(std::move(modulo))
    , tipo_(tipo)
{
    setObjectName("IntStmpForm");
    // Goes through the member because the parameter was moved from in the initialiser list and is
    // empty by now.
    TTabXForm& hub = modulo_->Hub();
    QString nome;
    modulo_->TipoIntestazioneStampaToStr(tipo, nome);
    setWindowTitle("Intestazioni stampa (" + nome + ")" + " - Utente: " + hub.GetNomeUser() + " - Ditta: " + hub.GetDitta());
    const QString icona = ProgramFolder() + "Grafica/DUZOZAZ.ICO";
    if (QFileInfo::exists(icona))
        setWindowIcon(QIcon(icona));
    EditRiga1 = new QLineEdit(this);
    EditRiga1->setObjectName("EditRiga1");
    EditRiga2 = new QLineEdit(this);
    EditRiga2->setObjectName("EditRiga2");
    for (QLineEdit* edit : {EditRiga1, EditRiga2}) {
        edit->setMaxLength(120);
        edit->setMinimumWidth(500);
    }
    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    auto* layout = new QFormLayout(this);
    layout->addRow("Riga 1:", EditRiga1);
    layout->addRow("Riga 2:", EditRiga2);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    layout->addRow(pulsanti);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    TIntestazioneStampa intestazione;
    // Reads with the same tipo_ that ButtonOkClick writes with, so the edited lines go back to the
    // kind they came from.
    modulo_->LeggiIntestazioneStampa(tipo_, intestazione);
    EditRiga1->setText(intestazione.Intestazione1);
    EditRiga2->setText(intestazione.Intestazione2);
}

void TIntStmpForm::ButtonOkClick()
{
    // Both catch clauses return before accept(), so after a failed save the dialog stays open with
    // the typed lines still in the boxes and the user can try again.
    try {
        modulo_->ScriviIntestazioneStampa({EditRiga1->text(), EditRiga2->text()}, tipo_);
    } catch (const DbError& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore durante il salvataggio dei dati:\r" + errore.Message());
        return;
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore durante il salvataggio dei dati:\r" + QString::fromUtf8(errore.what()));
        return;
    }
    accept();
}
