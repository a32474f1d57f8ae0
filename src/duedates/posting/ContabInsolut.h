#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TEditData;

// Confirmation of the posting of an unpaid bill: the bank's causal, the
// customer, a summary of every entry and the registration date.
class TContabInsolutForm : public QDialog {
public:
    explicit TContabInsolutForm(QWidget* owner);

    TEditData* EditDataRegistraz;
    QPushButton* ButtonDataRegistraz;
    QLabel* StaticCausaleCodice;
    QLabel* StaticCausaleDescrizione;
    QLabel* StaticClienteCodice;
    QPlainTextEdit* StaticClienteRagSoc;
    QPlainTextEdit* MemoRiepilogo;
    QLabel* ImageNotaCred;
    QLabel* LabelNotaCred;
    QPushButton* ButtonSi;
    QPushButton* ButtonNo;

    // Invalid when the field does not hold a date.
    QDate LeggiDataRegistrazione() const;
    void ImpostaDataRegistrazione(const QDate& data);
    void SegnalaNotaCredito();

    void ButtonDataRegistrazClick();
    void ButtonSiClick();
    void ButtonNoClick();
};

// The bank's charge for an unpaid bill over n instalments: each gets the
// share, the last one the remainder too (which may be negative), so that the
// whole charge is posted.
void RipartisciSpeseInsoluto(double spese, int n, double& quota, double& resto);
