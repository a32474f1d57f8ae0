#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "platform/data/DesktopTable.h"
#include "platform/report/ChartJob.h"

class DataSet;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// A radio group: its items in columns, at most one chosen (-1: none).
class GruppoOpzioni : public QGroupBox {
public:
    GruppoOpzioni(QWidget* parent, const QString& titolo, const QStringList& voci, int colonne);
    int ItemIndex() const;
    void SetItemIndex(int indice);
    QList<QRadioButton*> Voci;
};

// "Elaborazione grafici": a chart of the query's answer. The descriptions of
// one field on the x axis, the values of a numeric field on the y axis and,
// optionally, further numeric fields as more series (an x/y/z chart). The
// answer is copied into the work table GRAFTMP and drawn through a chart
// template of the program folder's "report" folder.
class TGraficoForm : public QDialog {
public:
    TGraficoForm(QWidget* owner, DataSet* risposta, const QString& dirLavoro, const QString& binDir, const QString& ditta);
    ~TGraficoForm() override;

    void EditDescrizione1Change();
    void EditValoreChange();
    void ButtonCampiValoriAggiuntiviClick();
    void ButtonOKClick();
    void ButtonCancelClick();
    void ButtonVisualizzaClick();

    // The template of the chosen type and orientation, empty without a type.
    QString ModelloScelto() const;
    // The texts of the four formulas, as the template receives them.
    QString FormulaTitolo() const;
    QString FormulaDescrizione(const QLineEdit* edit, const QString& asse) const;
    // Where GRAFTMP was last filled.
    QString PercorsoGrafTmp() const { return percorsoGrafTmp_; }
    // The chart window of the last "Visualizza" (it outlives the dialog;
    // null once closed).
    report::ChartWindow* UltimaFinestra() const { return ultimaFinestra_; }

    QLabel* Label1;
    QComboBox* EditDescrizione1;
    QLabel* Label2;
    QComboBox* EditValore;
    QPushButton* ButtonCampiValoriAggiuntivi;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QPushButton* ButtonTitolo;
    QLineEdit* EditTitolo;
    QPushButton* ButtonDescrAsseX;
    QLineEdit* EditDescrAsseX;
    QPushButton* ButtonDescrAsseY;
    QLineEdit* EditDescrAsseY;
    QPushButton* ButtonDescrAsseZ;
    QLineEdit* EditDescrAsseZ;
    GruppoOpzioni* RadioGroup1;
    GruppoOpzioni* RadioGroup2;
    GruppoOpzioni* RadioGroup3;
    GruppoOpzioni* RadioGroup4;
    QPushButton* ButtonVisualizza;
    QPushButton* ButtonChiudi;
    QPushButton* ButtonOK;
    QPushButton* ButtonCancel;

    // The additional value fields.
    QStringList ValoriAggiuntivi;

protected:
    void done(int result) override;

private:
    void SettaFormCampiValoriAggiuntivi();
    void SettaFormOriginaria();
    void PulisciValoriAggiuntivi();
    void CreaTabGrafTmp();
    void RiempiTabGrafTmp();
    QList<QWidget*> ControlliFacciaPrincipale() const;

    DataSet* risposta_;
    QString dirLavoro_, binDir_, ditta_;
    QString percorsoGrafTmp_;
    std::unique_ptr<DesktopTable> tabGrafTmp_;
    bool grafTmpUsata_ = false;
    QPointer<report::ChartWindow> ultimaFinestra_;
};
