#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

#include "platform/data/QueryDataSet.h"

class QPushButton;
class QTableView;
class TDataModuleContabF;

// A supplier's withholding-tax invoices that no payment entry has paid yet
// (none with the same supplier, document date and number and a payment
// causal): the user picks the one a payment being entered settles.
class TLisFtRAForm : public QDialog {
public:
    TLisFtRAForm(QWidget* owner, const QString& fornitore, std::shared_ptr<TDataModuleContabF> modulo);
    ~TLisFtRAForm() override;

    // The list's current row.
    bool EsistonoFatture();
    QString IDFattura();
    QDate DataFattura();
    QString NumeroFattura();
    double ImportoDaPagare();
    QDate DataPagamento();

    QueryDataSet QueryAntep;
    QTableView* GridAntep;
    QPushButton *ButtonOk, *ButtonCancel;

private:
    QVariant Valore(const QString& campo);

    std::shared_ptr<TDataModuleContabF> modulo_;
};
