#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The Italian bank codes held in an IBAN at its country's positions; a part
// the country does not have is empty.
struct TPartiIban {
    QString abi;
    QString cab;
    QString cin;
};

// "IBAN": the user types or pastes an IBAN, the dialog checks it against its
// country's length and check digits and derives ABI, CAB and CIN from it.
// The caller fills the four fields before the modal run and reads them back
// after OK (ModificaIban does both).
class TIbanForm : public QDialog {
public:
    explicit TIbanForm(QWidget* owner);

    QLineEdit* EditCodiceBancaABI;
    QLineEdit* EditCodiceSportelloCAB;
    QLineEdit* EditCIN;
    QPushButton* ButtonIBAN;
    QLineEdit* EditCodIBAN;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    void ButtonIBANClick();
    void EditCodIBANExit();
    void ButtonOkClick();
    void ButtonCancelClick();

    // Checks the IBAN field and, when it is valid, fills the three bank-code
    // fields (asking first when they held other codes).
    bool ControllaIban();

    static bool ControllaNazione(const QString& iban, QString& messaggio);
    static bool ControllaLunghezza(const QString& iban, QString& messaggio);
    static bool ControllaModulo97(const QString& iban, QString& messaggio);
    // Of an IBAN that passed the three checks.
    static TPartiIban ScomponiIban(const QString& iban);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MostraMaiuscolo();
};

// What every editor of bank details does with the dialog: hands it its four
// fields, runs it and, on OK, takes them back; the focus goes back to the
// editor's IBAN field either way. True on OK.
bool ModificaIban(QWidget* owner, QLineEdit& abi, QLineEdit& cab, QLineEdit& cin, QLineEdit& iban);
