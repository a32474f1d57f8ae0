#pragma once

#include <QVariant>
#include <map>
#include <memory>

#include "framework/FrameAnagrafica.h"

class DecodificaRitardata;
class QLineEdit;
class QPushButton;
class TDataModuleContabF;
class TEditData;
class TTabXForm;

// The journal's search page: the criteria on the left, beside each the
// value of the selected registration, the selection commands on the right
// (handled by the form). A criterion that is not what its column holds (a
// date that does not exist, a number that is not one) is left out.
class TFramePartitaRicerche : public TFrameRicercheAnagrafica {
public:
    explicit TFramePartitaRicerche(QWidget* parent = nullptr);

    std::shared_ptr<TTabXForm> Hub;
    std::shared_ptr<TDataModuleContabF> Modulo;

    void Inizializza() override {}
    void AbilitaControlli(bool on) override;
    void RecordCorrente() override;
    QString AggiungiSQLCriteriDiRicerca(QStringList& sql) override;
    void LegaCriteriDiRicerca(QueryDataSet& query) const override;
    void AnnullaCriteriDiRicerca() override;
    void DimenticaCriteri() override { valori_.clear(); }

    void ButtonCausaleClick();
    void ButtonRegIvaClick();

    TEditData *EditDataRegistrazione, *EditDataDocumento;
    QLineEdit *EditNRegistrazione, *EditNDocumento, *EditTipoRegIva, *EditNRegIva, *EditNProtocollo, *EditCausale,
        *EditDescrizioneCausale, *EditDescrizioneSupplementare, *EditCodiceInterno;
    QLineEdit *EditDataRegistrazione2, *EditNRegistrazione2, *EditDataDocumento2, *EditNDocumento2, *EditTipoRegIva2,
        *EditNRegIva2, *EditNProtocollo2, *EditCausale2, *EditDescrizioneCausale2, *EditDescrizioneSupplementare2,
        *EditCodiceInterno2;
    QPushButton *ButtonAttivaSel, *ButtonAnnullaSel, *ButtonRitorna, *ButtonChiudi, *ButtonRegIva, *ButtonCausale;
    DecodificaRitardata *TimerCausale, *TimerCausale2;

private:
    void DecodificaCausale(QLineEdit* codice, QLineEdit* descrizione);

    std::map<QString, QVariant> valori_; // parameter name, bound value
};
