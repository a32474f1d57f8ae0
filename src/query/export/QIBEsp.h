#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class TTabXForm;
namespace Ui { class TQIBEspForm; }

// The export options dialog of the query tool: the kind of output, the file
// or table name and folder, the text-file options, the spreadsheet program
// and template, and the button that says what to do. The folder, the memo
// settings, the program and the template come back at the next opening
// from the tool's parameter store.
class TQIBEspForm : public QDialog {
    Q_OBJECT

public:
    // `nomeFile` and `separatore` come in as proposed and go out as chosen
    // (the output path is the folder text followed by the file-name text).
    // Without a hub the parameters live in the tool's INI file under the
    // section.
    TQIBEspForm(QWidget* owner, QString& nomeFile, QString& separatore, const QString& dirLavoro,
        const QString& binDir, const QString& sezione, const QString& fileIni, TTabXForm* hub);
    ~TQIBEspForm() override;

    // Result codes of the buttons.
    static constexpr int EsportaSemplice = 1;
    static constexpr int Chiudi = 2;
    static constexpr int ApriFoglioCalcolo = 8;
    static constexpr int ApriFoglioCalcoloConUnione = 10;

    // The office suite's own spreadsheet program, proposed when none is set.
    static QString ProgrammaCalcPredefinito();
    // The folder above the host program's, where the suite's templates and
    // the merged export live.
    static QString CartellaBase();

    int Risultato = 0;
    QString TipoExport;
    QString EsportaMemo; // "Si" or "No"
    QString TagACapo;

    int TipoSelezionato() const;
    void SelezionaTipo(int tipo);

    void CaricaImpostazioni();
    void SalvaParametro(const QString& nome, const QString& valore);
    QString CaricaParametro(const QString& nome);
    void OKButton();
    bool VerificaEseguibileExcel();

    void FormActivate();
    void FormClose();
    void EditTipoExportClick();
    void ButtonNomeFileClick();
    void ButtonPercorsoClick();
    void ButtonSeparatoreClick();
    void ButtonLunghezzaFissaClick();
    void CheckStampaMemoEstesiClick();
    void CheckSaltaIntestazioniClick();
    void ButtonEsegExcelClick();
    void ButtonExcelPreimpostatoClick();
    void OKBtnClick();
    void BitBtnApriExcelClick();
    void ButtonApriExcelUnioneClick();
    void CancelBtnClick();

    std::unique_ptr<Ui::TQIBEspForm> ui;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // A file chosen through the dialog service; empty when none.
    QString ScegliFile(const char* nome, const QString& titolo, const QString& filtro);
    void Conferma(int risultato);

    QString& nomeFile_;
    QString& separatore_;
    QString dirLavoro_, sezione_;
    TTabXForm* hub_;
    QString cartellaDefault_, cartellaExport_, programmaCaricato_;
    QString nomeCreazione_, nomeAttivazione_;
    bool chiusa_ = false;
};
