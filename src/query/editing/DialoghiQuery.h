#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TEditData;

// The small dialogs of the query tool's field list and answer. Each is
// modal, owned by the query form, and ends with OK (Accepted) or Cancel
// (Rejected); its controls carry their component names.

// "Range Valori": the two ends of a range, as dates or as plain texts.
class TRangeForm : public QDialog {
public:
    TRangeForm(QWidget* owner, bool date);
    QString Iniziale() const;
    QString Finale() const;
    void BitBtnOkClick();

    QLineEdit* EditValoreIniziale;
    QLineEdit* EditValoreFinale;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;

private:
    bool date_;
};

// "Dialog": one value, typed (TZurIn1Form) or as a date (TZurDataForm).
class TZurIn1Form : public QDialog {
public:
    explicit TZurIn1Form(QWidget* owner);
    QLineEdit* Edit1;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;
};

class TZurDataForm : public QDialog {
public:
    explicit TZurDataForm(QWidget* owner);
    // The date as typed, in the short date format when it is one.
    QString Valore() const;
    TEditData* EditData1;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;
};

// "Inserisci Formule".
class TFormuleForm : public QDialog {
public:
    TFormuleForm(QWidget* owner, const QStringList& campi, const QString& corrente);
    void ButtonAggiungiCampoClick();
    void BitBtnOkClick();

    QComboBox* ComboBoxCampi;
    QLineEdit* EditFormula;
    QLineEdit* EditNomeRisposta;
    QPushButton* ButtonAggiungiCampo;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;
};

// "Estrazione anni e mesi".
class TRaggMesiForm : public QDialog {
public:
    TRaggMesiForm(QWidget* owner, const QStringList& campiData);
    void BitBtnOkClick();

    QComboBox* ComboBoxCampiData;
    QRadioButton* RadioAnno;
    QRadioButton* RadioMese;
    QLineEdit* EditNomeRisposta;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;
};

// "EDITAZIONE CONDIZIONE QUERY": a condition over several lines.
class TEditCondForm : public QDialog {
public:
    TEditCondForm(QWidget* owner, const QString& condizione);
    QPlainTextEdit* Memo1;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;
};

// "Inserimento somma": a numeric field of the main table and the answer name.
class TCalcSommaForm : public QDialog {
public:
    TCalcSommaForm(QWidget* owner, const QStringList& campi);
    void BitBtnOkClick();

    QListWidget* ListBoxCampi;
    QLineEdit* EditNomeRisposta;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;
};

// "Elimina tabella collegata".
class TEliminaForm : public QDialog {
public:
    TEliminaForm(QWidget* owner, const QStringList& testate);
    QComboBox* ComboBoxTabelle;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnAnnulla;
};

// "QRaggruppamentiForm": the column name of a count or a sum.
class TQRaggruppamentiForm : public QDialog {
public:
    TQRaggruppamentiForm(QWidget* owner, const QString& campo, const QString& nomeColonna);
    QLineEdit* EditCampo;
    QLineEdit* EditNomeColonna;
    QCheckBox* CheckBoxDeseleziona;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
};

// "Calcolo somma": the sum of one numeric answer column.
class TSommaForm : public QDialog {
public:
    // `somma` adds up the chosen field (by its name) over the answer.
    TSommaForm(QWidget* owner, const QStringList& campi, std::function<double(const QString&)> somma);
    void ButtonCalcolaSommaClick();

    QComboBox* ComboBoxCampi;
    QPushButton* ButtonCalcolaSomma;
    QPushButton* ButtonChiudi;

private:
    std::function<double(const QString&)> somma_;
};

// "Ordinamento e Totali": the sort key, its direction and the fields with
// totals of the answer.
class TOrdETotForm : public QDialog {
public:
    TOrdETotForm(QWidget* owner, const QStringList& disponibili, const QStringList& chiave, const QStringList& numerici,
        const QStringList& totali, bool decrescente);

    QListWidget* ListBoxDisponibili;
    QListWidget* ListBoxChiave;
    QListWidget* ListBoxNumerici;
    QListWidget* ListBoxTotali;
    QRadioButton* RadioCrescente;
    QRadioButton* RadioDecrescente;
    QPushButton* ButtonAggiorna;
    QPushButton* ButtonChiudi;

    static constexpr int MassimoChiave = 31;

private:
    void Sposta(QListWidget* da, QListWidget* a, bool chiave);
};

// A long text of the answer, read-only.
class TMostraMemoForm : public QDialog {
public:
    TMostraMemoForm(QWidget* owner, const QString& campo, const QString& testo);
    QPlainTextEdit* Memo1;
    QPushButton* ButtonChiudi;
};
