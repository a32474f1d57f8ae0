#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TDataModuleViduRozF;
class TTabXForm;

// Our bank of each instalment of an editing session, assigned one by one
// with function keys. The assignments stay uncommitted on the session's
// main transaction until Ok; Cancel undoes them all.
class TEdBancForm : public QDialog {
public:
    TEdBancForm(QWidget* owner, unsigned char tipo, int sessione, TDataModuleViduRozF& modulo);

    QTableWidget* GridAntScadenze;
    QTableWidget* GridAntBanche;
    QCheckBox* CheckScadenzeGiaEmesse;
    QLabel* LabelScadenza;
    QLabel* LabelTasti[5];
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QPushButton* ButtonHelp;

    // The banks bound to F1, F2, F3, F6, F7, in that order.
    QStringList BancheRapide;
    bool Modificato = false;

    void AggiornaAnteprima();
    void AssegnaBanca(const QString& scadenza, const QString& banca);
    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonHelpClick();
    void CheckScadenzeGiaEmesseClick() { AggiornaAnteprima(); }
    void GridAntScadenzeKeyUp(int tasto);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    // However the dialog is closed without Ok, its assignments are undone:
    // left pending, the next commit of the session would keep them.
    void reject() override;

private:
    QString Campo(const char* colonna) const;
    void MostraScadenza();
    QStringList Condizioni() const;

    TDataModuleViduRozF& modulo_;
    TTabXForm& hub_;
    unsigned char tipo_;
    int sessione_;
    QStringList colonne_;
};

// Proposes to give every instalment without our bank the bank of its
// customer or supplier; assigns on confirmation.
class TProponiNsBancForm : public QDialog {
public:
    TProponiNsBancForm(QWidget* owner, unsigned char tipo, int sessione, TDataModuleViduRozF& modulo);

    QPlainTextEdit* MemoRiepilogo;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QPushButton* ButtonChiudi;

    void ButtonOkClick();
    void ButtonCancelClick() { reject(); }
    void ButtonChiudiClick() { reject(); }

private:
    TTabXForm& hub_;
    unsigned char tipo_;
    int sessione_;
};
