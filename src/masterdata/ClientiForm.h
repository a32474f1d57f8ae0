#pragma once

#include <QDialog>
#include <memory>

#include "platform/data/QueryDataSet.h"

class QLineEdit;
class QPushButton;
class QWidget;
class TRIVAvod;
class TTabXForm;

// The customer register in selection mode: the search page with its
// criteria and the list of the customers, from which the caller's user
// returns one. The chosen customer is the current row of QueryClienti,
// which the caller reads after the modal run ended with Accepted.
//
// Only the search page is here: the view and edit pages of the register
// are not part of this module yet.
class TClientiForm : public QDialog {
public:
    TClientiForm(QWidget* owner, std::shared_ptr<TTabXForm> hub);
    ~TClientiForm() override;

    void SettaPerRicerca();
    void SettaPerRicercaPI(const QString& partitaIva);

    // The criteria of the search frame appended to the base statement, each
    // value bound; the description shown under "SELEZIONE ATTIVA:".
    QString AggiungiSQLCriteriDiRicerca(QStringList& sql);
    void AnnullaCriteriDiRicerca();

    void FrameClientiRicerche1ButtonAttivaSelClick();
    void FrameClientiRicerche1ButtonAnnullaSelClick();
    void FrameClientiRicerche1ButtonRitornaClick();
    void FrameClientiRicerche1ButtonChiudiClick();

    QueryDataSet QueryClienti;
    TRIVAvod* GridClienti = nullptr;
    QLineEdit *EditCodice, *EditConto, *MemoRagSoc, *EditPI;
    QPushButton *ButtonAttivaSel, *ButtonAnnullaSel, *ButtonRitorna, *ButtonChiudi;
    QWidget* PanelSelezione = nullptr;
    QLineEdit* EditSelezione = nullptr;
    QPushButton* ButtonAnnullaSelez = nullptr;

protected:
    void done(int result) override;

private:
    void Inizializzazione();
    void QueryClientiBeforeOpen();
    void LegaCriteriDiRicerca();
    void Riapri(const QString& codice);
    // The criteria searched as parts of their column, in their order.
    QList<QPair<QLineEdit*, QString>> CriteriSimili() const;

    std::shared_ptr<TTabXForm> hub_;
    bool selezione_ = false;
};
