#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

class DecodificaRitardata;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataModuleContabF;
class TEditData;
class TTabXForm;

// "Inserimento nuova fattura con ritenuta d'acconto": the references of a
// new withholding-tax invoice, checked before the form writes its row; the
// supplier's withholding causal proposes the percentages.
class TFattRaInsForm : public QDialog {
public:
    TFattRaInsForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo);
    ~TFattRaInsForm() override;

    void ButtonOkClick();
    void ButtonFornitoreClick();

    // What the dialog closed with OK on.
    QDate DataFattura() const;
    QString NumeroFattura() const;
    int Rata() const;
    QString Fornitore() const;
    double PercDaAssaRitenuta = 0;
    double PercRitenuta = 0;
    double PercEnasarco = 0;

    TEditData* EditDataFattura;
    QLineEdit *EditNumeroFattura, *EditRata, *EditFornitore;
    QPlainTextEdit* MemoRagSoc;
    QPushButton *ButtonOk, *ButtonCancel;
    std::unique_ptr<DecodificaRitardata> TimerFornitore;

private:
    bool Rifiuta(const QString& avviso, QWidget* campo);

    std::shared_ptr<TDataModuleContabF> modulo_;
    std::shared_ptr<TTabXForm> hub_;
};
