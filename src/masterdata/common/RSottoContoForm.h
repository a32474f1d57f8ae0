#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <memory>

#include "platform/data/QueryDataSet.h"

class TDataModuleContabF;
class TTabXForm;

namespace Ui {
class RSottoContoForm;
}

// The lookup of a sub-account (the lowest level of the chart of accounts)
// over a list filtered by code, its parts and the description.
class TRSottoContoForm : public QDialog {
public:
    TRSottoContoForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo);
    ~TRSottoContoForm() override;

    // The row of exactly that code, when the list has it.
    void RiposizionaSuCodice(const QString& codice);
    // The current row's code; empty without rows.
    QString CodiceSelezionato();
    // A code typed loosely ("1 1 42", "01.001.42") becomes the account's
    // code when the chart has it.
    void CompletaConto();

    void ButtonAttivaSelezClick();
    void ButtonAnnullaSelezClick();
    void ButtonRitornaClick();
    void ButtonChiudiClick();

    QueryDataSet QueryPConti;
    std::unique_ptr<Ui::RSottoContoForm> ui;

protected:
    void done(int result) override;

private:
    void QueryPContiBeforeOpen();
    void MostraRigaCorrente();
    void FormClose();

    std::shared_ptr<TDataModuleContabF> modulo_;
    std::shared_ptr<TTabXForm> hub_;
    // The filters' values, bound at every opening (also of the grid's own
    // searches, which keep the filters' lines).
    std::map<QString, QString> valori_;
};

// Shows the lookup positioned on the initial code and gives the chosen
// sub-account; the code stays empty when the user chose none.
void RicercaSottoconto(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, const QString& codiceIniziale,
    QString& codice);
