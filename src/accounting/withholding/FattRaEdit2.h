#pragma once

#include <QDate>
#include <QString>
#include <memory>

#include "framework/FrameAnagrafica.h"

namespace Ui {
class FattRaEdit2Frame;
}

struct TFattRa;
class DecodificaRitardata;
class QLineEdit;
class QPushButton;
class TDataModuleContabF;
class TEditData;
class TTabXForm;

// The page on which a withholding-tax invoice is completed or changed: the
// fees, VAT, refunds and percentages typed, every amount that follows from
// them computed again whenever one of them changes, and the row saved with
// one UPDATE.
class TFattRaEdit2Frame : public TFrameAnagrafica {
public:
    explicit TFattRaEdit2Frame(QWidget* parent = nullptr);
    ~TFattRaEdit2Frame() override;

    std::shared_ptr<TTabXForm> Hub;
    std::shared_ptr<TDataModuleContabF> Modulo;

    void Inizializza() override;
    void AbilitaControlli(bool on) override;
    // A new invoice: the data its stub row holds.
    void SettaPerInserimento(const QVariant& id) override;
    // The list's current row.
    void SettaPerEditazione() override;
    // The computed amounts from the typed ones; in an edit a stored amount
    // that differs is replaced only when the user agrees.
    void EffettuaCalcoli();
    // Checks the typed values (false after a warning, the focus on the
    // field, nothing written) and writes the row. A failed write throws
    // with the text for the user; a new invoice's stub is then deleted and
    // StubEliminato tells the form so.
    bool Memorizza(const QString& id, int modo);
    bool StubEliminato = false;

    // A typed amount: dots are thousands separators, the comma the decimal
    // one; a text that is no number reads as 0 (ok false).
    static double EditToFloat(const QString& testo, bool* ok = nullptr);

    std::unique_ptr<Ui::FattRaEdit2Frame> ui;
    QPushButton *ButtonMemorizza, *ButtonAnnulla;
    std::unique_ptr<DecodificaRitardata> TimerCodiceFornitore;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* Edit(const char* nome) const;
    // Leaving a field whose value changed since it was entered recalculates.
    void EsciDa(QLineEdit* edit);
    void Cancella(const QString& id);
    // False, after telling why, when the ID or the instalment shown is no number.
    bool RiempiRecord(TFattRa& fattura) const;

    int modo_ = 0;
    QString testoEntrata_;
};
