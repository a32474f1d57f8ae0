#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

#include "platform/data/QueryDataSet.h"
#include "platform/db/Query.h"
#include "platform/odbc/OdbcQuery.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TDataModuleCliForF;
class TRIVAvod;
class TRadioGroup;
class TTabXForm;

// The registered users of the web shop kept in CLIENTIWEB and their link to
// ERP customers: the list of those not linked yet, their synchronisation
// from the shop, the creation of an ERP customer from one of them and the
// association with an existing one. A link is written into CLIENTIWEB and
// back into the shop's user record.
class TClientiWebForm : public QWidget {
public:
    TClientiWebForm(QWidget* owner, std::shared_ptr<TDataModuleCliForF> moduloCliFor);
    ~TClientiWebForm() override;

    void Inizializzazione();
    void CaricaIcona();
    // The shop connection from the user's web settings; false after a
    // warning when one is missing.
    bool EseguiConnessioneMySQL();
    // Links the current web customer to the ERP customer `codice`, in
    // CLIENTIWEB and in the shop, both or neither; true when both took it.
    bool AggiornaCodiceContabile(const QString& codice);
    void QueryClientiWebBeforeOpen();
    void FormClose();
    void ButtonAssociaClienteClick();
    void ButtonAggiornaClick();
    void ButtonhelpClick();
    void CheckBoxEscludi999999Click();
    void GridClientiWebInizioRicerca();
    void GridClientiWebFineRicerca();

    // Synchronisation and creation of customers.
    void ButtonRiceviWebClick();
    // The shop users to synchronise, stored into CLIENTIWEB when `scrivi`;
    // the number of shop rows read.
    int RiceviWeb(bool scrivi);
    static void Split(QChar delimitatore, const QString& testo, QStringList& lista);
    void ButtonNuovoClienteClick();
    bool AssegnaConto(const QString& codice, const QString& nome);
    bool AssegnaContoFB(const QString& codice, const QString& nome);

    // The help text of the form, lines joined by CR LF.
    static QString TestoAiuto();

    // Set by the worker: closing then frees the session it built.
    bool ApertoDaEntryPoint = false;

    QueryDataSet QueryClientiWeb;
    Query QueryAux1;
    OdbcConnection ConnessioneWeb;
    OdbcQuery ADOQuerySource;
    TRIVAvod* GridClientiWeb = nullptr;
    QPushButton *ButtonRiceviWeb, *ButtonNuovoCliente, *ButtonAssociaCliente, *ButtonChiudi, *Buttonhelp, *ButtonAggiorna;
    TRadioGroup* RadioGroupNuovoCliente = nullptr;
    QCheckBox* CheckBoxEscludi999999 = nullptr;
    QLabel* LabelElab = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The shop kind: 1 and 9 keep their users in `users`, the others in
    // Joomla's community-builder tables.
    bool NegozioProprio();
    QString ValoreCorrente(const QString& campo);

    std::shared_ptr<TDataModuleCliForF> moduloCliFor_;
    std::shared_ptr<TTabXForm> hub_;
};
