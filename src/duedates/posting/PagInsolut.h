#pragma once

#include <QDate>
#include <QDialog>
#include <QTimer>
#include <memory>

#include "dataservices/RecordContabili.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataModuleContabF;
class TEditData;
class TTabXForm;

// Confirmation of the posting of a paid unpaid bill: the customer, a summary
// of the instalments, the customer payment causal and the registration date.
// "Si" checks the causal and its accounting set-up and keeps what the
// entries need.
class TContPagInsForm : public QDialog {
public:
    TContPagInsForm(QWidget* owner, std::shared_ptr<TTabXForm> hub);
    ~TContPagInsForm() override;

    QLineEdit* StaticClienteCodice;
    QPlainTextEdit* StaticClienteRagSoc;
    QPlainTextEdit* MemoRiepilogo;
    QPushButton* ButtonCausalePag;
    QLineEdit* EditCausalePag;
    QLabel* StaticCausalePagTitolo;
    QLabel* StaticCausalePagDescrizione;
    QPushButton* ButtonDataRegistraz;
    TEditData* EditDataRegistraz;
    QLabel* ImageNotaCred;
    QLabel* LabelNotaCred;
    QPushButton* ButtonSi;
    QPushButton* ButtonNo;
    QTimer TimerCausalePag;

    // The result, read by the caller after "Si".
    QDate DataRegistraz;
    TCausale CausaleContabile;
    QString ContoPredefinito1, SegnoPredefinito1;
    QString ContoPredefinito2, SegnoPredefinito2;
    QString SpeseAggiuntiveDa;
    QString ContoSpeseAggiuntive;
    double ImportoSpeseAggiuntive = 0;
    bool RipDataNum = false;
    bool RipDataNumDesc = false;

    void SegnalaNotaCredito();
    void ButtonCausalePagClick();
    void EditCausalePagChange();
    void TimerCausalePagTimer();
    void ButtonSiClick();
    void ButtonNoClick();

private:
    bool Controlla();

    std::shared_ptr<TTabXForm> hub_;
    std::unique_ptr<TDataModuleContabF> contab_;
};
