#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "platform/db/Query.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDataModuleCliForF;

// A new customer or supplier from the text of a subject's QR code (a JSON
// object of identity, fiscal domicile and electronic-invoice addresses),
// pasted or typed by a code reader. A subject already registered with the
// same fiscal code or VAT number is not inserted again: the user is shown
// what differs from it. After Accepted the opener finds the new subject's
// code in CodiceNuovo.
class TQrCodeForm : public QDialog {
public:
    // tipo: "clienti" or "fornitori". The data module stays the opener's.
    TQrCodeForm(QWidget* owner, const QString& tipo, std::shared_ptr<TDataModuleCliForF> modulo);
    ~TQrCodeForm() override;

    void ButtonNuovoClick();
    void NuovoCliente();
    void NuovoFornitore();

    QString CodiceNuovo;

    QLabel* Label1;
    QPlainTextEdit* MemoQrCode;
    QPushButton *ButtonNuovo, *ButtonChiudi;

private:
    void Nuovo(bool clienti);

    QString tipo_;
    std::shared_ptr<TDataModuleCliForF> modulo_;
    Query queryAux_;
};
