#pragma once

// The print settings dialog of the query tool: heading, notes, print kind,
// page numbers, long memo fields, orientation, lines per text page and the
// report file. Its choices are kept per company in the tool's INI file.

#include <QColor>
#include <QDialog>
#include <QFont>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TTitStForm final : public QDialog {
public:
    // `titolo`, `numeraPagine` and `note` are the caller's: OK fills them.
    TTitStForm(QWidget* owner, QString& titolo, bool& numeraPagine, const QString& sezione, QString& note,
        const QString& fileIni);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLineEdit *EditTitolo, *EditNoteDefault, *EditNumeroRigheStQuery, *EditNomeReport;
    QGroupBox *RadioGroup1, *RadioGroup2;
    QCheckBox *CheckNumeraPagine, *CheckStampaMemoEstesi;
    QPushButton *ButtonSfoglia, *ButtonFontStampa, *ButtonEditReport, *OKBtn, *CancelBtn;

    // The file chooser's start folder and filter; the print font being chosen.
    QString OpenDialog1InitialDir;
    QString OpenDialog1Filter = QStringLiteral("File report List & Label (*.lst)|*.lst|Tutti i file (*.*)|*.*");
    QFont FontDialog1;
    QColor ColoreFontDialog1 = Qt::black;
    QFont FontStandard;
    QColor ColoreFontStandard = Qt::black;

    // 0 while open or closed by the window's close box, 1 after OK, 2 after Cancel.
    int EsitoDialogo = 0;
    QString RigheStampa, NomeReport, MemoEstesi;

    int Tipo() const;
    int Orientamento() const;
    void SetTipo(int tipo);

    void OKBtnClick();
    void CancelBtnClick();
    void RadioGroup1Click();
    void ButtonSfogliaClick();
    // The chosen report file: taken when it lies in the start folder, else
    // the message and the name stays.
    void ScegliReport(const QString& file);

protected:
    void showEvent(QShowEvent* evento) override;

private:
    QString& titolo_;
    bool& numeraPagine_;
    QString& note_;
    QString sezione_, fileIni_;
    QButtonGroup *tipi_, *orientamenti_;
};
