#pragma once

#include <QPointer>
#include <memory>

#include "dataservices/RecordContabili.h"
#include "framework/FrameAnagrafica.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/QueryDataSet.h"

namespace Ui {
class PartitaEdit1Frame;
}

class DecodificaRitardata;
class QLineEdit;
class QPushButton;
class QTableView;
class TDataModuleContabF;
class TTabXForm;

// The read-only view of the journal entry the form's list stands on: the
// header as the row holds it, laid out by the entry's causal, its lines in
// two grids (account lines, VAT lines), the squaring, the subject's name and
// the markers of withholding tax and existing instalments. The buttons of
// its right panel and bottom row are the form's commands: the frame lays
// them out and enables them.
class TPartitaEdit1Frame : public TFrameAnagrafica {
public:
    explicit TPartitaEdit1Frame(QWidget* parent = nullptr);
    ~TPartitaEdit1Frame() override;

    // Given by the form before Inizializza.
    std::shared_ptr<TTabXForm> Hub;
    std::shared_ptr<TDataModuleContabF> Modulo;

    void Inizializza() override;
    // The form's commands together; those whose forms this build does not
    // have yet stay visible and disabled.
    void AbilitaControlli(bool on) override;
    // The header follows the list's row; a changed code is decoded later.
    void RecordCorrente() override;

    // Lays out the header for the causal (everything it drives hidden when
    // the code is empty, not a number or unknown); true when found.
    bool AgganciaCausale(const QString& codice);
    // The lines and the squaring of the entry; an empty code clears them.
    void AggiornaGriglieMovimenti(const QString& codiceInterno);
    void CalcolaQuadratura(const QString& codiceInterno);
    // The lime marker: shown when the entry's document has instalments.
    void VerificaPresenzaScadenze(const QString& codiceInterno);
    // Runs the decodings still pending, as if their 200 ms had passed.
    void CompletaDecodifiche();

    // The causal a new entry takes: empty unless the causal lock is on.
    QString CausaleBloccata() const { return causaleBloccata_; }
    const TCausale& Causale() const { return causale_; }
    int TipoSoggetto() const { return tipoSoggetto_; }

    // Handlers of the frame's own components.
    void ButtonCalcolaSaldoClick();
    void ButtonConsultaClick();
    // The row's notes, or its supplementary description when it has none,
    // shown in the notes dialog.
    void ButtonDescrSupplClick();
    void ButtonCodiceInternoLockClick();
    void ButtonCausaleLockClick();
    void ButtonCausaleUnLockClick();

    // The data set the navigator moves: the ledger while the form shows it,
    // else (null) the registrations.
    DataSet* Navigatore = nullptr;

    std::unique_ptr<Ui::PartitaEdit1Frame> ui;
    QueryDataSet QueryMovimenti1; // account lines
    QueryDataSet QueryMovimenti2; // VAT lines
    DecodificaRitardata *TimerCodiceInterno, *TimerCausale, *TimerPersona, *TimerPagamento, *TimerDivisa;

    // The form's commands laid out here.
    QPushButton *ButtonNuovo, *ButtonElimina, *ButtonEdit, *ButtonRicerche, *ButtonGridOnOff, *ButtonVisualizzaDoc,
        *ButtonChiudi, *ButtonAggiorna, *ButtonScadenze, *ButtonRitenuta, *ButtonTempCodiceInterno,
        *ButtonMovimenti1_Partitario, *ButtonMovimenti1_PartitarioGen, *ButtonCalcolaSaldo;
    QTableView *GridMovimenti1, *GridMovimenti2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EditCodiceInternoChange();
    void TimerCodiceInternoTimer();
    void EditCausaleChange();
    void TimerCausaleTimer();
    void EditPersonaChange();
    void TimerPersonaTimer();
    void EditPagamentoChange();
    void TimerPagamentoTimer();
    void EditCodiceDivisaChange();
    void TimerDivisaTimer();
    void EditSiglaEsercizioChange();
    void EditContoChange();
    void ApriGriglia(QueryDataSet& query, QTableView& griglia, const QStringList& sql, qint64 codice,
        const std::vector<std::pair<QString, int>>& colonne);
    // The row's value of a field, as the header shows it.
    QString TestoCampo(const QString& campo);
    // One value read in a transaction of its own; null when there is no row.
    QVariantList LeggiRiga(const QStringList& sql, const QVariant& codice);
    void MostraCampo(QLineEdit* edit, const QString& campo);

    DataSetModel modello1_, modello2_;
    TCausale causale_;
    int tipoSoggetto_ = 0;
    QString campoPersona_; // CODICECLIENTE, CODICEFORNITORE, or empty: unbound
    QString causaleBloccata_;
};
