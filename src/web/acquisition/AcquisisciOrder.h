#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "platform/data/QueryDataSet.h"
#include "platform/db/Transaction.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TRIVAvod;
class TDataModuleDocF;
class TTabXForm;

// The ORDER-portal sessions of PS_ORDINI, from which the operator picks the
// one to acquire into an ERP order (or, opened on one session, the one whose
// order rows are to be rebuilt), and the maintenance of a session: its
// status forced to parked or cancelled, its acquisition reference cleared.
// The list and its commands run on the form's own transaction; the
// acquisition itself runs after the form has closed.
class TAcquisisciOrderForm : public QDialog {
public:
    // sessione 0: the sessions not acquired yet. Otherwise every session,
    // positioned on that one, with the rebuild of its rows offered.
    TAcquisisciOrderForm(QWidget* owner, TDataModuleDocF& docF, int sessione = 0);
    ~TAcquisisciOrderForm() override;

    int SessioneRichiesta = 0;
    int Scelta = 0; // 0 nothing, 1 acquire the current session, 2 rebuild its order's rows

    Transaction TransactionAntep;
    QueryDataSet QueryAntep;
    TRIVAvod* GridAntep = nullptr;
    QComboBox* ComboTipoVisualizzazione = nullptr;
    QLineEdit* EditIDSessione = nullptr;
    QPushButton* ButtonTipoVisualizzazione = nullptr;
    QPushButton* ButtonAggiorna = nullptr;
    QPushButton* ButtonRendiParcheggiato = nullptr;
    QPushButton* ButtonRendiAnnullato = nullptr;
    QPushButton* ButtonAcquisisci = nullptr;
    QPushButton* ButtonAcqRighe = nullptr;
    QPushButton* ButtonAnnullaRifAcquisizione = nullptr;
    QPushButton* ButtonChiudi = nullptr;

    int IdSessioneCorrente();
    int IdOrdCAcquisito();
    bool ControllaTipoBox();

    void ButtonAggiornaClick();
    void ComboTipoVisualizzazioneSelect();
    void EditIDSessioneChange();
    void ButtonRendiParcheggiatoClick();
    void ButtonRendiAnnullatoClick();
    void ButtonAcquisisciClick();
    void ButtonAcqRigheClick();
    void ButtonAnnullaRifAcquisizioneClick();
    void FormClose();

protected:
    void done(int result) override;

private:
    void QueryAntepBeforeOpen();
    // The current row of the grid becomes the data set's; false when the
    // list is closed or empty.
    bool RigaCorrente();
    bool RigaSelezionata();
    void Posiziona(int idSessione);
    void ForzaStatus(const QString& status);
    // Runs a maintenance statement and commits it; on success refreshes the
    // list on the same session and says so.
    void EseguiManutenzione(const QStringList& sql, int idSessione);

    std::shared_ptr<TTabXForm> hub_;
    TDataModuleDocF& docF_;
};
