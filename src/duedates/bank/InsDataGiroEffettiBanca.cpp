/*
 * Asks for one date in a small modal dialog. The caller sets NumeroEffetti and ValoreEffetti, may
 * propose a date with SetData, then calls ShowModal, which builds the question from those two
 * fields. Ok accepts the dialog once VerificaData raises no exception, and GetData then gives the
 * date.
 */
#include "duedates/bank/InsDataGiroEffettiBanca.h"

#include <QLabel>
#include <QPushButton>
#include <stdexcept>

#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"

TInsDataGiroEffettiBancaForm::TInsDataGiroEffettiBancaForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("InsDataGiroEffettiBancaForm");
    setWindowTitle("Inserimento data");
    setFixedSize(360, 170);

    LabelMessaggio = new QLabel(this);
    LabelMessaggio->setObjectName("LabelMessaggio");
    LabelMessaggio->setGeometry(16, 12, 328, 44);
    LabelMessaggio->setWordWrap(true);

    Label2 = new QLabel("Data giro effetti a banca", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(16, 72, 170, 24);

    EditDataRegistrazione = new TEditData(this);
    EditDataRegistrazione->setObjectName("EditDataRegistrazione");
    EditDataRegistrazione->setGeometry(190, 72, 110, 24);

    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonOk->setGeometry(180, 126, 75, 25);

    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setGeometry(269, 126, 75, 25);

    connect(ButtonOk, &QPushButton::clicked, this, &TInsDataGiroEffettiBancaForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TInsDataGiroEffettiBancaForm::ButtonCancelClick);
}

void TInsDataGiroEffettiBancaForm::SetData(const QDate& data)
{
    EditDataRegistrazione->SetData(data);
}

QDate TInsDataGiroEffettiBancaForm::GetData() const
{
    return EditDataRegistrazione->Data();
}

void TInsDataGiroEffettiBancaForm::VerificaData() const
{
    // The empty field is tested before the date is read, so that a blank entry gets its own
    // message instead of being reported as an invalid date.
    if (EditDataRegistrazione->text().trimmed().isEmpty())
        throw std::runtime_error("Specificare una data");
    if (!GetData().isValid())
        throw std::runtime_error("Specificare una data valida");
}

int TInsDataGiroEffettiBancaForm::ShowModal()
{
    // The text is built at each run and not in the constructor, because the two fields are still 0
    // there. With 3 bills, %1 becomes 3 and %2 the formatted value.
    LabelMessaggio->setText(QString("Procedo a girare %1 effetti  per un valore di %2 a banca?")
                                .arg(NumeroEffetti)
                                .arg(FormatFloat("###,###,##0.00", ValoreEffetti)));
    return Dialogs().ExecModal(*this);
}

void TInsDataGiroEffettiBancaForm::ButtonOkClick()
{
    try {
        VerificaData();
    } catch (const std::runtime_error& errore) {
        // The dialog stays open after the warning, with what the user typed still in the field to
        // be corrected.
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(errore.what()));
        return;
    }
    accept();
}

void TInsDataGiroEffettiBancaForm::ButtonCancelClick()
{
    reject();
}
