#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "query/engine/DefinizioneQuery.h"

class Database;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class Transaction;

// "Elaborazione Campi visibili": which fields of the query's tables the
// field list holds. First the tables are chosen (the main table and the
// tables joined in left mode), then their fields are marked; fields the
// query uses (shown, or with a condition) always stay. "Aggiorna e chiudi"
// rebuilds the definition from the choice, the other buttons leave it as it
// was.
class TIBCamVisForm : public QDialog {
public:
    // Values of "Selezione" in the field list.
    enum Selezione { NonInLista = 0, InLista = 1, Usato = 2, Testata = 9 };

    struct RigaTabella {
        QString NomeTabella;
        QString PercorsoTabella;
        QString Lettera; // empty for the main table
        int Selezione = 0;
    };
    struct RigaCampo {
        QString NomeCampo;
        int Selezione = 0;
    };

    // The tables are opened on `database` (the main table's) through
    // `transazione`; `definizione` is rebuilt in place on "Aggiorna e chiudi".
    TIBCamVisForm(QWidget* owner, const QString& ditta, const QString& cartellaTabelle, const QString& tabellaPrincipale,
        DefinizioneQuery& definizione, Database& database, Transaction& transazione);

    void ButtonMostraCampiClick();
    void ButtonTuttoVisClick();
    void ButtonTuttoInvisClick();
    void ButtonAggiornaClick();
    // Double click or F3 on a table row, or on a field row.
    void SelezionaRiga();
    void SelezionaRiga2();

    const std::vector<RigaTabella>& TabCVTmp1() const { return tabelle_; }
    const std::vector<RigaCampo>& TabCVTmp2() const { return campi_; }
    // The definition the choice gives (what "Aggiorna e chiudi" writes).
    DefinizioneQuery RiempiTabIntTmp2() const;
    // The kind and the condition of the first row of that name that is not
    // a link row (0 and empty when none).
    int RecuperaMostra(const QString& nome) const;
    QString RecuperaCondizione(const QString& nome) const;

    QLabel* LabelTabelle;
    QTableWidget* DBGrid1;
    QPushButton* ButtonMostraCampi;
    QPushButton* ButtonChiudi;
    QLabel* LabelCampi;
    QTableWidget* DBGrid2;
    QWidget* DBNavigator1;
    QPushButton* ButtonTuttoVis;
    QPushButton* ButtonTuttoInvis;
    QPushButton* ButtonAggiorna;
    QPushButton* ButtonAnnulla;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void RiempiTabCVTmp1();
    void RiempiTabCVTmp2();
    void MostraTabelle();
    void MostraCampi();
    const RigaQuery* PrimaRigaNonCollegamento(const QString& nome) const;

    QString cartellaTabelle_, tabellaPrincipale_;
    DefinizioneQuery& definizione_;
    Database& database_;
    Transaction& transazione_;
    std::vector<RigaTabella> tabelle_;
    std::vector<RigaCampo> campi_;
};
