/*
 * Edits one stored setting, the OpenAPI key that TNuovoCliForForm needs to create a record from a
 * VAT number. The constructor loads the key through the data module, and Ok writes it back before
 * closing. ImpostaIconaDididevaForm gives both dialogs their icon.
 */
#include "dataservices/NuovoDaPIParamForm.h"

#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QScreen>

#include "dataservices/DataModuleCliForF.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"

void ImpostaIconaDididevaForm(QWidget& form)
{
    const QString icon = ProgramFolder() + "Grafica/DIDIDEVA.ICO";
    if (QFile::exists(icon))
        form.setWindowIcon(QIcon(icon));
}

// These flags leave a title bar without a close button, so the user goes out by Ok, Cancel or Esc,
// which QDialog treats as a rejection.
TNuovoDaPIParamForm::TNuovoDaPIParamForm(QWidget* owner, TDataModuleCliForF& dataModule)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Label1(new QLabel("Chiave OpenAPI:", this))
    , EditChiaveOpenAPI(new QLineEdit(this))
    , ButtonOk(new QPushButton("&Ok", this))
    , ButtonCancel(new QPushButton("&Cancel", this))
    , dataModule_(dataModule)
{
    setWindowTitle("Parametri Nuovo da Partita IVA");
    ImpostaIconaDididevaForm(*this);
    Label1->setObjectName("Label1");
    EditChiaveOpenAPI->setObjectName("EditChiaveOpenAPI");
    EditChiaveOpenAPI->setEchoMode(QLineEdit::Password);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setDefault(true);
    ButtonCancel->setObjectName("ButtonCancel");

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(EditChiaveOpenAPI, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    resize(400, 150);
    // At 400 by 150 rect().center() is 199,74; on a free area of 1920 by 1040 from 0,0, centred at
    // 959,519, the window goes to 760,445.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    QString chiave;
    dataModule_.ValoreTabX("ChiaveOpenAPI", false, chiave);
    EditChiaveOpenAPI->setText(chiave);

    connect(ButtonOk, &QPushButton::clicked, this, &TNuovoDaPIParamForm::ButtonOkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TNuovoDaPIParamForm::ButtonCancelClick);
}

void TNuovoDaPIParamForm::ButtonOkClick()
{
    // An empty key is passed on like any other; CreaDaPartitaIva later refuses to start with it.
    // When saving fails the dialog stays open with the typed text.
    if (!dataModule_.SettaValoreTabX("ChiaveOpenAPI", EditChiaveOpenAPI->text(), false)) {
        Dialogs().ShowMessage(MessageKind::Error,
            QString("Salvataggio fallito:\rFallito salvataggio parametro \"%1\"").arg("ChiaveOpenAPI"));
        return;
    }
    accept();
}

void TNuovoDaPIParamForm::ButtonCancelClick()
{
    reject();
}
