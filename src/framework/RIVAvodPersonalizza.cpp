// "Personalizza Griglia": the user edits the stored layout of the grid, goes
// back to the base layout or takes over another user's.

#include <QComboBox>
#include <QPushButton>

#include "framework/AcqAspettoDaRIVAvod.h"
#include "framework/AvDEZGr.h"
#include "framework/PRIVAvod.h"
#include "framework/RIVAvod.h"
#include "platform/ui/Dialogs.h"

void TRIVAvod::PersonalizzaGriglia()
{
    Database* database = DatabaseGriglia();
    if (!sorgente_ || !database)
        return;
    SalvaAspettoGriglia();
    TPRIVAvodForm form(this, *database, situazione_, Utente, CodiceProgetto, TabellaAspettoGriglia);
    QFont small = font();
    if (small.pointSizeF() > 10)
        small.setPointSizeF(10);
    form.setFont(small);
    form.setWindowTitle(QStringLiteral("Personalizzazione Griglia"));
    connect(form.ButtonAspettoBase, &QPushButton::clicked, &form, [&] { RunHandler([&] { RipristinaAspettoBase(form); }); });
    connect(form.ButtonAcqAspettoDa, &QPushButton::clicked, &form, [&] { RunHandler([&] { AcquisisciAspettoDa(form); }); });
    Dialogs().ExecModal(form);
    if (form.IBTransaction1.Active())
        form.IBTransaction1.Rollback(); // closed without "Chiudi"
    CaricaAspettoGriglia();
}

void TRIVAvod::RipristinaAspettoBase(TPRIVAvodForm& form)
{
    TAvDEZGrForm avviso(&form);
    Dialogs().ExecModal(avviso);
    if (avviso.Risposta != 1)
        return;
    // Pending changes made in the dialog are dropped with the layout.
    form.IBQuery1.Close();
    if (form.IBTransaction1.Active())
        form.IBTransaction1.Rollback();
    AzzeraAspettoGriglia();
    form.CaricaGriglia();
}

void TRIVAvod::AcquisisciAspettoDa(TPRIVAvodForm& form)
{
    TAcqAspettoDaRIVAvodForm scelta(&form);
    scelta.setFont(font());
    for (int user : UtentiConAspetto())
        scelta.ComboUtente->addItem(QString::number(user));
    scelta.ComboUtente->setCurrentIndex(-1);
    if (Dialogs().ExecModal(scelta) != QDialog::Accepted)
        return;
    // The dialog's own pending changes concern the rows the copy replaces:
    // they would hold them locked against it.
    form.IBQuery1.Close();
    if (form.IBTransaction1.Active())
        form.IBTransaction1.Rollback();
    if (CopiaAspettoDa(scelta.UtenteScelto().toInt()))
        form.CaricaGriglia();
}
