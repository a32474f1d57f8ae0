#pragma once

#include <QDialog>

#include "dataservices/RecordScadenze.h"

class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class TDataModuleViduRozF;
class TTabXForm;

// The list of the problems found in a set of instalments (bank codes,
// customers), with a message on top and either "Chiudi" or "Ok" and
// "Cancel" below: the caller decides whether the user may go on.
class TSegnalazioniScadForm : public QDialog {
public:
    TSegnalazioniScadForm(QWidget* owner, TDataModuleViduRozF& modulo);

    QLabel* LabelTitolo;
    QTableWidget* ListViewSegnalazioni;
    QFrame* PanelMessaggio;
    QLabel* LabelMessaggio;
    QFrame* PanelChiudi;
    QPushButton* ButtonChiudi;
    QFrame* PanelOkCancel;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    void SettaTitoloFinestra(const QString& testo);
    void SettaTitoloGriglia(const QString& testo);
    // 0: "Ok" and "Cancel"; 1: "Chiudi" alone; other values change nothing.
    void MostraPulsanti(int modo);
    // 0: a notice on yellow; 1: a blocking error on red.
    void SettaMessaggio(int tipo, const QString& testo);
    void CaricaSegnalazioni(const ArrayOfSegnalazioniScad& segnalazioni);

private:
    TTabXForm& hub_;
};
