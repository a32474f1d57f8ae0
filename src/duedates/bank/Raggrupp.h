#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

#include "dataservices/RecordScadenze.h"

class QLabel;
class QPushButton;
class QTableWidget;
class Query;
class TDataModuleViduRozF;

// The preview of the grouping dialogs: one row per instalment, selected and
// deselected with F3 or a double click; the selection is kept in the order
// the rows were chosen.
class TAnteprimaRaggruppamento : public QDialog {
public:
    TAnteprimaRaggruppamento(QWidget* owner, TDataModuleViduRozF& modulo, const char* titolo, const char* seleziona,
        const char* deseleziona);

    QTableWidget* GridAnteprima;
    QPushButton* ButtonSeleziona;
    QPushButton* ButtonDeseleziona;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    // The internal codes of the selected rows, in the order of selection.
    QStringList Selezione;
    void ButtonSelezionaClick();
    void ButtonDeselezionaClick();
    void ButtonCancelClick() { reject(); }
    // F3 on the current row.
    void CambiaSelezione();
    virtual void ButtonOkClick() = 0;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    // Empties the preview and the selection.
    void SvuotaAnteprima();
    // A row from a statement with the preview's columns; the amount as given.
    void AggiungiRiga(Query& query, const QString& tipo, double importo);
    void Ridisegna();
    qint64 CodiceRiga(int riga) const;

    TDataModuleViduRozF& modulo_;
    QLabel* aiuto_;
};

// Grouping with the current instalment of the session.
class TRaggruppForm : public TAnteprimaRaggruppamento {
public:
    TRaggruppForm(QWidget* owner, TDataModuleViduRozF& modulo);
    void CaricaAnteprima(const QString& sessione, qint64 principale, unsigned char tipo, const ArrayOfInteger& compatibili);
    void ButtonOkClick() override;
    // The group row made; 0 until then.
    qint64 CodiceRaggruppamento = 0;

private:
    QString sessione_;
    qint64 principale_ = 0;
    unsigned char tipo_ = 0;
};

// Every grouping of the session at once: one preview row per head.
class TRaggTuttoForm : public TAnteprimaRaggruppamento {
public:
    TRaggTuttoForm(QWidget* owner, TDataModuleViduRozF& modulo);
    bool CaricaAnteprima(const QString& sessione, unsigned char tipo);
    void ButtonOkClick() override;

    struct Raggruppamento {
        qint32 Principale = 0;
        ArrayOfInteger Membri;
    };
    const std::vector<Raggruppamento>& Raggruppamenti() const { return raggruppamenti_; }

private:
    QString sessione_;
    unsigned char tipo_ = 0;
    std::vector<Raggruppamento> raggruppamenti_;
};
