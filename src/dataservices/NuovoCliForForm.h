#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>

class TDataModuleCliForF;

// "Nuovo": the choice of the code range of a new customer or supplier and,
// when offered, its creation from a VAT number through the company-data
// import program.
class TNuovoCliForForm : public QDialog {
public:
    // tipo 'F' is a supplier, anything else a customer.
    TNuovoCliForForm(QWidget* owner, TDataModuleCliForF& dataModule, QChar tipo);

    QGroupBox* RadioCriterio;
    QList<QRadioButton*> RadioCriterioItems; // "Nessun range" and the three ranges
    QCheckBox* CheckNuovoDaPI;
    QGroupBox* GroupNuovoDaPI;
    QLabel* Label1;
    QLineEdit* EditPI;
    QPushButton* ButtonVerificaPI;
    QCheckBox* CheckForzaNuovo;
    QPushButton* ButtonParametri;
    QPushButton* ButtonHelp;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    QString CodiceScelto;

    void MostraNuovoDaPI();
    bool NuovoDaPISelezionato() const;
    int ItemIndex() const; // the chosen range, -1 when none
    void SetItemIndex(int index);

    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonVerificaPIClick();
    void ButtonParametriClick();
    void ButtonHelpClick();
    void CheckNuovoDaPIClick();

private:
    struct Range {
        QString nome, inizio, fine;
    };

    bool Fornitore() const { return tipo_ == 'F'; }
    QString Tabella() const;
    QString ChiaveRangeDefault() const;
    // Raises EAvviso when the VAT number is malformed or, with the existence
    // check, already has a record.
    void VerificaPartitaIva(bool controllaEsistenza);
    bool CreaDaPartitaIva(const QString& codice);

    TDataModuleCliForF& dataModule_;
    QChar tipo_;
    Range ranges_[3];
};
