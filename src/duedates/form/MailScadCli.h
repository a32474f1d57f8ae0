#pragma once

#include <QDialog>
#include <memory>

#include "duedates/session/IntScadSQL.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/QueryDataSet.h"
#include "platform/db/Transaction.h"

class DecodificaRitardata;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TDataModuleViduRozF;
class TIntScadForm;

// Reminders of a customer profile: one contact per instalment the profile
// finds, its text a reminder phrase with the instalment's values in place of
// its placeholders, gathered in a new contact list that the contacts
// library then previews.
class TMailScadCliForm : public QDialog {
public:
    TMailScadCliForm(QWidget* owner, const TTestoSQL& interrogazione, TDataModuleViduRozF& modulo);
    ~TMailScadCliForm() override;

    QLineEdit* EditTitoloOperazione;
    QLineEdit* EditIDFraseSegnalazScad;
    QLineEdit* StaticTitoloFraseSegnalazScad;
    QLineEdit* StaticDescrizioneFraseSegnalazScad;
    QPlainTextEdit* StaticTestoFraseSegnalazScad;
    QPushButton* ButtonTitoloOperazione;
    QPushButton* ButtonProfiloSegnalazione;
    QPushButton* ButtonGeneraSegnalazioni;
    QPushButton* ButtonChiudi;
    QTableView* GridAnteprima;
    DecodificaRitardata* TimerProfiloSegnalazione;
    Transaction TransactionAnteprima;
    QueryDataSet QueryAnteprima;

    void ButtonProfiloSegnalazioneClick();
    void EditIDFraseSegnalazScadChange();
    void TimerProfiloSegnalazioneTimer();
    void ButtonGeneraSegnalazioniClick();
    // The list the last generation wrote; 0 before any.
    int32_t IDLista() const { return idLista_; }

private:
    // Writes the list and its contacts in one transaction; false after
    // telling the user why nothing was written.
    bool ScriviLista(const QString& descrizione, const QString& testo, qint64 totale);

    TDataModuleViduRozF& modulo_;
    TTestoSQL interrogazione_;
    DataSetModel modello_;
    int32_t idLista_ = 0;
};

// The profile page's "Segnalaz. &mail" of the due-date form.
void SegnalazioniMail(TIntScadForm& form);

// The phrase with every "<COLUMN>" of the row's columns replaced by the
// column's value as text, column by column in order; the names match with
// their letter case.
QString CompilaSegnalazione(const QString& testo, const QStringList& colonne, const QStringList& valori);
