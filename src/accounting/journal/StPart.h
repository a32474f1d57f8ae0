#pragma once

#include <QDialog>
#include <memory>

#include "dataservices/RecordContabili.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class TDataModuleContabF;
class TStampaPartitario;

// Print options of a computed ledger: kind of report, what the number
// column shows, the running balance; preview, print, report editing,
// headings and the spreadsheet export. The options are the user's own and
// are kept at every close.
class TStPartForm : public QDialog {
public:
    // `sessione`: the work-table session holding the ledger's rows (empty:
    // the rows are those of the record).
    TStPartForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, const TPartitario& partitario,
        const QString& sessione = {});
    ~TStPartForm() override;

    const TPartitario& Partitario() const { return partitario_; }
    void ImpostaDataInizio(const QDate& data);
    void ImpostaDataFine(const QDate& data);
    // Checks the options and hands them to the print object.
    bool ImpostaOpzioni();

    void ButtonVisualizzaClick();
    void ButtonStampaClick();
    void ButtonEditaReportClick();
    void ButtonPersIntestazClick();
    void ButtonExportExcelClick();

    QButtonGroup *RadioTipoReport, *RadioTipoNumero;
    QCheckBox* CheckSaldoProgressivo;
    QPushButton *ButtonVisualizza, *ButtonStampa, *ButtonEditaReport, *ButtonPersIntestaz, *ButtonExportExcel,
        *ButtonChiudi;
    std::unique_ptr<TStampaPartitario> StampaPartitario;

protected:
    void done(int result) override;

private:
    std::shared_ptr<TDataModuleContabF> modulo_;
    TPartitario partitario_;
};
