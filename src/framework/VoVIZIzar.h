#pragma once

// The print of a list grid: a report project for the print library written
// from the grid's saved layout (its visible columns in order, with titles and
// widths), and a request naming the project, the grid's SQL and a title.

#include <QDateTime>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

class Database;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

// What the print needs of the list grid that starts it.
class GrigliaStampabile {
public:
    virtual ~GrigliaStampabile() = default;
    // Only grids over a query print.
    virtual bool SorgenteQuery() const = 0;
    virtual void SalvaAspettoGriglia() = 0;
    virtual int CodiceProgetto() const = 0;
    virtual int GetSituazione() const = 0; // the absolute situation code
    virtual int Utente() const = 0;
    virtual QString NomeTabella() const = 0;
    virtual QString BinDir() const = 0;
    // The query's SQL at this moment, lines separated by line breaks.
    virtual QString TestoSQL() const = 0;
    virtual Database* DatabaseGriglia() = 0;
    virtual QFont Font() const = 0;
};

// One visible column of the layout as it prints.
struct ColonnaStampa {
    QString NomeCampo;
    QString NomeColonna;
    int Larghezza = 0; // millimetres
};

class TRIVAvodStampa {
public:
    explicit TRIVAvodStampa(GrigliaStampabile& griglia, const QDateTime& creazione = QDateTime::currentDateTime());
    ~TRIVAvodStampa(); // deletes the project file
    TRIVAvodStampa(const TRIVAvodStampa&) = delete;
    TRIVAvodStampa& operator=(const TRIVAvodStampa&) = delete;

    // Options of the dialog.
    QString Intestazione1, Intestazione2;
    int AllineamentoIntestazione = 0; // 0 left, 1 centred
    QString Orientamento = QStringLiteral("VERTICALE");
    int DimensioneFont = 10;
    bool NumeraPagine = false;
    bool TroncaTesti = false;
    bool ForzaUltimaColonna = false;

    QString NomeFile() const { return nomeFile_; }
    QString PercorsoFileLST() const;
    // The project text's lines, as ScriviFileLST writes them.
    QStringList TestoLST();
    void ScriviFileLST();
    void CancellaFileLST();
    // mode 0 preview, 1 designer.
    QString Richiesta(int modo) const;
    void EseguiStampa(int modo);
    void Anteprima() { EseguiStampa(0); }
    void EditaReport() { EseguiStampa(1); }

    // The visible columns of the saved layout that fit the page width
    // (millimetres), the last one widened to the page when forced.
    static std::vector<ColonnaStampa> ColonneStampate(const std::vector<ColonnaStampa>& visibili, int larghezzaPagina,
        bool forzaUltima);
    // Pixels of the layout to whole millimetres, halves to even.
    static int Millimetri(int pixel);

private:
    std::vector<ColonnaStampa> LeggiColonne();
    void ScriviLST(QStringList& righe, bool verticale);

    GrigliaStampabile& griglia_;
    QString nomeFile_;
    QString titolo_, sql_, cartella_;
    int progetto_, situazione_, utente_;
};

// "Stampa" of a list grid: a warning for grids that are not over a query;
// otherwise the layout saved, a print job and its options dialog.
void StampaGriglia(GrigliaStampabile& griglia);

class TVoVIZIzarForm : public QDialog {
public:
    TVoVIZIzarForm(GrigliaStampabile& griglia, TRIVAvodStampa& stampa, QWidget* parent = nullptr);

    void LeggiOpzioni();
    void ButtonAnteprimaClick();
    void EditazioneReportClick();

    QLineEdit* EditIntestazione1;
    QLineEdit* EditIntestazione2;
    QButtonGroup* RadioGroupAllineamento;
    QButtonGroup* RadioGroupOrientamento;
    QCheckBox* CheckBoxNumerazionePagine;
    QCheckBox* CheckBoxTroncaTesti;
    QCheckBox* CheckBoxForzaUltimaColonna;
    QButtonGroup* RadioGroupFont;

private:
    TRIVAvodStampa& stampa_;
};
