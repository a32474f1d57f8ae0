#pragma once

#include <QVariant>
#include <functional>
#include <map>
#include <memory>

#include "framework/FrameAnagrafica.h"

class DecodificaRitardata;
class QLabel;
class QLineEdit;
class QPushButton;
class QueryDataSet;
class TDataModuleContabF;
class TEditData;
class TTabXForm;

// The search page of the withholding-tax invoices: criteria on the left,
// the list's current row on the right. A criterion that is not what its
// column holds (an ID that is no number, a date that is no date) is left
// out; the values are bound.
class TFattRaRicercheFrame : public TFrameAnagrafica {
public:
    explicit TFattRaRicercheFrame(QWidget* parent = nullptr);
    ~TFattRaRicercheFrame() override;

    std::shared_ptr<TTabXForm> Hub;
    std::shared_ptr<TDataModuleContabF> Modulo;

    // One "  AND" and one condition line per criterion set; the description
    // shown beside "SELEZIONE ATTIVA:".
    QString AggiungiSQLCriteriDiRicerca(QStringList& sql);
    void LegaCriteriDiRicerca(QueryDataSet& query) const;
    void AnnullaCriteriDiRicerca();
    void RecordCorrente() override;

    // Enter in a criterion runs it (the form's "Attiva Selez.").
    std::function<void()> AttivaSelezione;

    QLineEdit *EditID, *EditNumeroFattura, *EditFornitore;
    TEditData *EditDataFattura, *EditScadenzaVers;
    QLabel *StaticFornitore, *StaticFornitore2;
    QLineEdit *EditIDCorrente, *EditNumeroFatturaCorrente, *EditFornitoreCorrente, *EditScadenzaVersCorrente;
    QPushButton *ButtonAttivaSel, *ButtonAnnullaSel, *ButtonRitorna, *ButtonChiudi;
    std::unique_ptr<DecodificaRitardata> TimerFornitore, TimerFornitore2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<QString, QVariant> valori_;
};
