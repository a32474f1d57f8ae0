#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "query/editing/ScrittureCondizione.h"
#include "query/engine/DefinizioneQuery.h"

class Database;
class QListWidget;
class QPushButton;
class QTableWidget;
class Transaction;
namespace Ui { class TIBAggForm; }

// "ListTabForm": the tables of the company database (no views, no system
// tables) in name order.
class TListTabForm : public QDialog {
public:
    TListTabForm(QWidget* owner, Database& database, Transaction& transazione);
    // The chosen table, empty when none.
    QString TabellaScelta() const;
    void SpeedButton1Click();
    void SpeedButton2Click();
    void ListBox1DblClick();

    QListWidget* ListBox1;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
};

// The table names of the database as the list offers them.
QStringList TabelleDatabase(Database& database, Transaction& transazione);

// "Aggiungi tabella": joins a further table to the query definition, with
// its link pairs, join mode and the fields to bring, under the next alias.
// The definition changes only through "&Riporta" (result Accepted).
class TIBAggForm : public QDialog {
    Q_OBJECT

public:
    TIBAggForm(QWidget* owner, const QString& ditta, DefinizioneQuery& definizione, Database& database,
        Transaction& transazione);
    ~TIBAggForm() override;

    void ButtonNomeTabellaClick();
    void EditNomeTabellaChange();
    void ButtonAggiungiAllaTabClick();
    void ButtonRiportaClick();
    void ButtonAnnullaClick();
    void ButtonChiudiClick();
    void ButtonSelezionaTuttoClick();
    void ButtonDeselezionaTuttoClick();
    void ButtonAzzeraClick();
    void SelezionaRigaInt();

    // TabQuTmp1 and TabQuTmp2 as they stand.
    const std::vector<CoppiaCollegamento>& Collegamenti() const { return collegamenti_; }
    bool PannelloAperto() const { return pannelloAperto_; }

    std::unique_ptr<Ui::TIBAggForm> ui;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    struct CampoDaRiportare {
        QString NomeCampo;
        int Mostra = 0;
    };
    void MostraPannello(bool aperto);
    void AggiornaGriglie();

    DefinizioneQuery& definizione_;
    Database& database_;
    Transaction& transazione_;
    std::vector<CoppiaCollegamento> collegamenti_;
    std::vector<CampoDaRiportare> campi_;
    bool pannelloAperto_ = false;
};
