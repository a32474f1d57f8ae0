#pragma once

#include <QDialog>
#include <memory>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace Ui {
class DaRitAccForm;
}
class DataSet;
class TTabXForm;

// The data a supplier's withholding tax needs and its row does not hold
// (birth, fiscal domicile, taxable share, withholding causal), kept in
// FORNRA, one row per supplier. The supplier's page 1 opens it and marks the
// supplier as subject to withholding when it closes Accepted, which it does
// only once the row is saved.
class TDaRitAccForm : public QDialog {
public:
    // The supplier is the current row of `fornitore`.
    TDaRitAccForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, DataSet& fornitore);
    ~TDaRitAccForm() override;

    void ButtonOkClick();
    void ButtonCausaleRitenutaClick();
    void ButtonRiportaIntestazioneClick();

    std::unique_ptr<Ui::DaRitAccForm> ui;

private:
    void Carica();

    std::shared_ptr<TTabXForm> hub_;
    DataSet& fornitore_;
    QString codice_;
    // FORNRA is read and written in a transaction of its own: a column the
    // dialog has just added is unknown to the session's older snapshot.
    Transaction transazione_;
    Query QueryAux1;
};
