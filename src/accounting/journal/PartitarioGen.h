#pragma once

#include <QDialog>
#include <map>
#include <memory>

#include "platform/data/QueryDataSet.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TDataModuleContabF;
class TEditData;
class TRIVAvod;

// The ledger's account chooser: the chart of accounts narrowed by code and
// description, and the period of the ledger.
class TPartitarioGenForm : public QDialog {
public:
    TPartitarioGenForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo);
    ~TPartitarioGenForm() override;

    void ButtonOkClick();
    // Enter in the code: normalised, or when it already is, the choice made.
    void EditCodiceInvio(bool conferma = true);

    QString Conto; // the account chosen, after OK
    QueryDataSet QueryPConti;
    TRIVAvod* GridPConti;
    QLineEdit *EditCodice, *EditDescrizione;
    TEditData *EditDataInizio, *EditDataFine;
    QCheckBox* CheckTotInizioAnno;
    QPushButton* ButtonOk;
    QTimer* TimerPConti;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void QueryPContiBeforeOpen();

    std::shared_ptr<TDataModuleContabF> modulo_;
    std::map<QString, QString> valori_; // by parameter, of the statement the criteria wrote
};
