#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class TDataModuleContabF;
class TTabXForm;

namespace Ui {
class ContoForm;
}

// The ledger account (PCONTI) of one customer or supplier: proposes a new
// account from the configured master-account prefixes and the subject's
// code, or shows the account the subject has, and on Ok creates the account,
// updates its description, or takes an existing one. The caller reads the
// account to link with CodiceConto after the modal run ended Accepted.
class TContoForm : public QDialog {
public:
    enum Tipo { Cliente = 0, Fornitore = 1 };

    // On the caller's accounting data module.
    TContoForm(QWidget* owner, std::shared_ptr<TDataModuleContabF> modulo, const QString& codicePersona,
        const QString& codiceConto, int tipo);
    // With an accounting data module of its own, freed with the dialog.
    TContoForm(QWidget* owner, std::shared_ptr<TTabXForm> hub, const QString& codicePersona, const QString& codiceConto,
        int tipo);
    ~TContoForm() override;

    // The account the subject is to be linked to: one that exists after Ok.
    void CodiceConto(QString& codice) const;

    bool CaricaDatiConto(const QString& codice);
    bool VerificaEsistenzaConto(const QString& codice);
    static QString LPad(const QString& text, int length, QChar filler);

    void ButtonOkClick();
    void ButtonCancelClick();
    void ButtonMastroContoClick();
    void ButtonSottoContoClick();
    void ButtonDescrizioneClick();

    std::unique_ptr<Ui::ContoForm> ui;

private:
    // The prefix chosen and the sub-account, as the 11-character code; empty
    // while no prefix is chosen.
    QString CodiceComposto() const;
    void CreaConto(const QString& codice);
    void AggiornaDescrizione();
    // Creates the composed account, or offers to load it when it exists;
    // true when the dialog closed.
    bool CreaOCaricaConto(const QString& codice);
    void Chiudi(const QString& conto);
    QString DescrizioneDaSalvare() const;

    std::shared_ptr<TDataModuleContabF> modulo_;
    std::shared_ptr<TTabXForm> hub_;
    QString codiceConto_;
    int tipo_;
    QStringList prefissi_; // parallel to ComboMastroConto, item 0 empty
    QString contoScelto_;
};
