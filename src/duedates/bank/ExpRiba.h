#pragma once

#include <QDialog>
#include <vector>

#include "dataservices/RecordScadenze.h"
#include "duedates/bank/FileRiba.h"

class QCheckBox;
class QLineEdit;
class MemoRighe;
class QPushButton;
class TDataModuleViduRozF;
class TTabXForm;

// The RiBa export dialog: shows our bank and the records of the file built
// from the instalments of an editing session, writes the file where the user
// says and, on request, marks the exported instalments of the session as
// having their payment request issued.
class TExpRibaForm : public QDialog {
public:
    TExpRibaForm(QWidget* owner, TDataModuleViduRozF& modulo);

    QLineEdit* EditBancaAssuntrice;
    QLineEdit* EditABI;
    QLineEdit* EditCAB;
    QLineEdit* EditContoCorrente;
    QLineEdit* EditFileDestinazione;
    MemoRighe* MemoExpRiba;
    QCheckBox* CheckEmessaRichiestaPagamento;
    QPushButton* ButtonFileDestinazione;
    QPushButton* ButtonEsporta;
    QPushButton* ButtonChiudi;

    // Builds the file of the session's instalments `codici`, in that order,
    // for our bank. Throws when an instalment cannot be read or would give a
    // record that is not 120 characters; the dialog then shows nothing.
    void CaricaScadenze(const QString& sessione, const TBanca& nsBanca, const ArrayOfInteger& codici);

    void ButtonFileDestinazioneClick();
    void ButtonEsportaClick();
    void ButtonChiudiClick();

    // The records shown, one per line.
    const QStringList& Righe() const { return righe_; }

protected:
    void done(int result) override;

private:
    void FormClose();
    void MarcaEmessaRichiesta();

    TTabXForm& hub_;
    TParametriRiba parametri_;
    QString sessione_;
    TBanca banca_;
    ArrayOfInteger codici_;
    std::vector<int32_t> codiciSessione_; // every row's, in order
    QStringList righe_;
};
