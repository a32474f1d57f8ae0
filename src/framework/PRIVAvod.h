#pragma once

#include <QDialog>

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "session/PosizioneForm.h"

class QColorDialog;
class QPushButton;
class QTableWidget;

// The saved layout of one list grid, row by row: the user edits each
// column's title, visibility and colour. Changes go to the layouts table
// through the dialog's own transaction, committed by "Chiudi".
class TPRIVAvodForm : public QDialog {
public:
    TPRIVAvodForm(QWidget* owner, Database& database, int situazione, int utente, int progetto, const QString& tabella);

    QTableWidget* DBGrid1;
    Transaction IBTransaction1;
    Query IBQuery1;
    QColorDialog* ColorDialog1;
    QPushButton* SpeedButton1;
    QPushButton* ButtonColoreDefault;
    QPushButton* ButtonAspettoBase;
    QPushButton* ButtonAcqAspettoDa;
    QPushButton* ButtonChiudi;

    void CaricaGriglia();
    void DBGrid1DrawDataCell(int row);
    void SpeedButton1Click();
    void ButtonColoreDefaultClick();
    void ButtonChiudiClick();

    // Grid columns: the layout's columns as the query selects them.
    enum { ColNomeCampo, ColNomeColonna, ColColoreColonna, ColVisibile, ColPosizione };

private:
    // Writes one row back (a pending change is posted at once).
    void ScriviRiga(int row);

    Database& database_;
    int situazione_, utente_, progetto_;
    QString tabella_;
    TAggiornamentoSQL aggiornamento_;
    bool caricamento_ = false;
};
