#pragma once

// The giro of a withholding-tax invoice's withheld amount into the journal:
// the supplier's account against the accounts of the giro causal that the
// supplier's withholding causal names. The registration and the invoice's
// mark (GIRORITENUTA, the registration's internal code) are written in one
// transaction: a failure leaves neither.

#include <QDate>
#include <QDialog>
#include <QFrame>
#include <memory>

#include "dataservices/RecordContabili.h"
#include "platform/db/Query.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TDataModuleContabF;
class TEditData;
class TScriviDBRegistrazione;
class Database;
class Transaction;

class TGiroRitenutaComponent {
public:
    explicit TGiroRitenutaComponent(std::shared_ptr<TDataModuleContabF> modulo);
    ~TGiroRitenutaComponent();

    // The FATTRA row to post.
    int ID = 0;
    // Also the date of the registration being built.
    void SettaDataRegistrazione(const QDate& data);
    QDate DataRegistrazione() const { return data_; }

    // Checks the row and builds its registration; throws the reason (for
    // the user) when the row cannot be posted.
    void Prepara();
    // Writes the registration of the last Prepara and marks the row with it,
    // both or neither; throws the reason.
    void Esegui();

    const TRegistrazione& Registrazione() const { return registrazione_; }
    Database& GetDatabaseContab() const;
    Transaction& GetTransazioneContab() const;

private:
    std::shared_ptr<TDataModuleContabF> modulo_;
    QDate data_;
    TRegistrazione registrazione_;
    std::unique_ptr<Query> QueryDatiRitenuta;
    std::unique_ptr<Query> QueryAggiornaRitenuta;
    std::unique_ptr<TScriviDBRegistrazione> ScrittoreRegistrazione;
};

// "Conferma": the date the withheld tax is paid, the registration's date.
class TConfGiroRitAccForm : public QDialog {
public:
    TConfGiroRitAccForm(QWidget* owner, const QDate& proposta);

    QDate DataVersamento() const;
    void ButtonOkClick();

    TEditData* EditDataVersamento;
    QPushButton *ButtonOk, *ButtonCancel;
};

// "Comunicazione": a list of messages to read.
class TMemoDlgForm : public QDialog {
public:
    explicit TMemoDlgForm(QWidget* owner);

    QLabel* LabelTitolo;
    QPlainTextEdit* MemoTesto;
    QPushButton *ButtonSi, *ButtonNo, *ButtonChiudi;
};

// A notice in the middle of a panel while a long command runs.
class TFrameDialog : public QFrame {
public:
    explicit TFrameDialog(QWidget* parent);

    QLabel* LabelTesto;
    QProgressBar* BarraProgresso;
};

TFrameDialog* MostraFrameDialog(QWidget* pannello, const QString& testo, bool conBarra);
void SettaTestoFrameDialog(TFrameDialog* frame, const QString& testo);
void SettaBarraFrameDialog(TFrameDialog* frame, bool visibile);
