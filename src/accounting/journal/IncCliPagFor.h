#pragma once

#include <QDialog>
#include <memory>

#include "platform/data/DataSetModel.h"
#include "platform/data/QueryDataSet.h"
#include "dataservices/RecordContabili.h"
#include "platform/db/Transaction.h"

class DecodificaRitardata;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TDataModuleContabF;
class TEditData;

// Posts the collection of one customer instalment (kind 0) or the payment
// of one supplier instalment (kind 1): lists the subject's instalments not
// yet posted, and for the chosen one writes a journal entry with the
// payment causal's accounts and marks the instalment as posted. The mark
// and the entry are committed together, and the mark is taken only from an
// instalment still unposted, so the same instalment is never posted twice,
// by two users at once or by a retry after a failure.
class TIncCliPagForForm : public QDialog {
public:
    TIncCliPagForForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, int tipo);
    ~TIncCliPagForForm() override;

    void ButtonSoggettoClick();
    void ButtonCausalePagClick();
    void ButtonAnalizzaScadenzeClick();
    void ButtonContabilizzaClick();

    QString CodiceRegistrazione; // the internal code of the entry written, after OK

    QLineEdit *EditSoggetto, *EditCausalePag, *StaticCausalePagTitolo, *StaticCausalePagDescrizione;
    QPlainTextEdit* StaticRagSoc;
    QCheckBox* CheckNoteCreditoDetr;
    QLabel* LabelImportoTot;
    TEditData* EditDataContabilizzazione;
    QPushButton *ButtonSoggetto, *ButtonAnalizzaScadenze, *ButtonCausalePag, *ButtonContabilizza, *ButtonChiudi;
    QTableView* GridAntep;
    Transaction TransactionAntep;
    QueryDataSet QueryAntep;
    DecodificaRitardata *TimerSoggetto, *TimerCausalePag;

protected:
    void done(int result) override;

private:
    void TimerSoggettoTimer();
    void TimerCausalePagTimer();
    void RigaCambiata();
    // One value of the form's own snapshot; null without a row.
    QVariant Leggi(const QStringList& sql, const QString& parametro, const QVariant& valore);
    bool ContoCodificato(const QString& conto);
    bool Registra(qint64 scadenza, TRegistrazione& registrazione);

    std::shared_ptr<TDataModuleContabF> modulo_;
    int tipo_;
    QString scadenze_, soggetti_, causali_; // the tables of the kind
    DataSetModel modello_;
};
