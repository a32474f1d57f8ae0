#pragma once

#include <QString>
#include <memory>

#include "framework/FrameAnagrafica.h"

namespace Ui {
class FattRaEdit1Frame;
}

class DecodificaRitardata;
class QLineEdit;
class QPushButton;
class TEditData;
class TTabXForm;

// The FATTRA columns the invoice frames show, each in the edit "Edit" + Edit.
struct CampoFattRa {
    enum Tipo { Testo, Importo, Data };
    const char* Edit;
    const char* Colonna;
    Tipo Genere;
};
inline constexpr CampoFattRa CampiFattRa[] = {{"DataFatt", "DATAFATTURA", CampoFattRa::Data},
    {"NumFatt", "NUMEROFATTURA", CampoFattRa::Testo}, {"CodiceFornitore", "FORNITORE", CampoFattRa::Testo},
    {"Rata", "RATA", CampoFattRa::Testo}, {"Compensi", "COMPENSI", CampoFattRa::Importo},
    {"Iva", "IVA", CampoFattRa::Importo}, {"Rimborsi", "RIMBORSI", CampoFattRa::Importo},
    {"TotaleFattura", "TOTALEFATTURA", CampoFattRa::Importo}, {"SommaNonSogg", "ALTRESOMMENONSOGG", CampoFattRa::Importo},
    {"PercDaAssRiten", "PERCDAASSARITENUTA", CampoFattRa::Importo},
    {"ImponibileIrpef", "IMPONIBILEIRPEF", CampoFattRa::Importo}, {"PercRitAcconto", "PERCRITENUTA", CampoFattRa::Importo},
    {"ImportoRitenuta", "IMPORTORITENUTA", CampoFattRa::Importo},
    {"CompensoNetto", "COMPENSONETTO", CampoFattRa::Importo}, {"ImportoDaPagare", "IMPORTODAPAGARE", CampoFattRa::Importo},
    {"DataPagamento", "DATAPAGAMENTO", CampoFattRa::Data}, {"DataScadenzaVersamento", "DATASCADENZAVERS", CampoFattRa::Data},
    {"PercEnasarco", "PERCENSARCO", CampoFattRa::Importo}, {"ImpEnasarco", "IMPORTOENASARCO", CampoFattRa::Importo},
    {"ScadEnasarco", "SCADENZAENASARCO", CampoFattRa::Data}, {"RegGiroRitenuta", "GIRORITENUTA", CampoFattRa::Testo},
    {"ID", "ID", CampoFattRa::Testo}};

// The supplier's name (FORNITO.RAGSOC) read on the hub's main transaction;
// empty for an empty code or one that is not coded.
QString RagSocFornitore(TTabXForm& hub, const QString& codice);
// Decodes the supplier of `codice` into `nome` 200 ms after the code last
// changed; a change clears the name at once.
std::unique_ptr<DecodificaRitardata> DecodificaFornitore(
    std::shared_ptr<TTabXForm>& hub, QLineEdit* codice, std::function<void(const QString&)> nome);

// The view of the current withholding-tax invoice beside the list, with the
// commands of the list: new, delete, edit, search, the giro of the withheld
// tax, and the deadline filter of the list.
class TFattRaEdit1Frame : public TFrameAnagrafica {
public:
    explicit TFattRaEdit1Frame(QWidget* parent = nullptr);
    ~TFattRaEdit1Frame() override;

    std::shared_ptr<TTabXForm> Hub;

    void Inizializza() override;
    // The list's commands; the two giro commands stay available.
    void AbilitaControlli(bool on) override;
    void RecordCorrente() override;
    // The supplier's name now, when its pause is still running.
    void CompletaDecodifiche();

    std::unique_ptr<Ui::FattRaEdit1Frame> ui;
    QPushButton *ButtonNuovo, *ButtonElimina, *ButtonEdit, *ButtonRicerche, *ButtonGiroRitenuta, *ButtonChiudi,
        *ButtonGiroRitenutaMassivo;
    TEditData* EditFiltroDataScadVers;
    std::unique_ptr<DecodificaRitardata> TimerCodiceFornitore;
};
