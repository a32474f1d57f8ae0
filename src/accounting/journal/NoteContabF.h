#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The notes of a registration in a text box: shown only, closed with one
// "Ok", or edited, kept with "Ok" and dropped with "Cancel".
class TNoteContabFForm : public QDialog {
public:
    TNoteContabFForm(QWidget* owner, const QString& titolo, const QString& etichetta, const QString& testo, bool solaLettura);

    QString LeggiNote() const;
    void ImpostaNote(const QString& testo);

    QLabel* LabelTitolo;
    QPlainTextEdit* MemoNote;
    QPushButton *ButtonOk, *ButtonCancel, *ButtonOk2;
};
