#pragma once

// The query tool's export: the answer's rows read forward, the text file
// with separated or fixed-width columns, and the progress window.

#include <QDialog>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/db/Query.h"

class DataSet;
class QProgressBar;
class TIBFQuerForm;

// One column of the answer as the exports describe it.
struct ColonnaRisposta {
    QString Nome;
    FieldType Tipo = FieldType::Unknown;
    int Dimensione = 0; // characters for text, bytes otherwise
    int Decimali = 0;
    bool Richiesto = false;
};

// The rows of the query tool's answer, read forward through a statement of
// their own on the answer's transaction, so that an export never holds the
// answer in memory a second time. The answer of a pseudo-function lives in
// memory already and is read where it is.
class RigheRisposta {
public:
    explicit RigheRisposta(TIBFQuerForm& motore);
    // Only the given fields of a data set, in that order, read where they are.
    RigheRisposta(DataSet& dati, const std::vector<int>& campi);
    ~RigheRisposta();

    const std::vector<ColonnaRisposta>& Colonne() const { return colonne_; }
    // Counted by the database, not by fetching the rows.
    int Conta();
    bool Eof();
    void Next();
    QVariant Valore(int colonna);
    // The answer's field number of a column.
    int Campo(int colonna) const { return campi_.at(size_t(colonna)); }

private:
    std::unique_ptr<Query> query_;
    DataSet* memoria_ = nullptr;
    int riga_ = 0;
    std::vector<int> campi_;
    std::vector<ColonnaRisposta> colonne_;
    QStringList righe_;
    std::map<QString, QVariant> valori_;
};

// The text-file options chosen in the export dialog.
struct OpzioniTesto {
    QString Separatore = QStringLiteral(";");
    bool LunghezzaFissa = false;
    bool MemoEstesi = false;
    bool RTFInChiaro = false;
    QString TagACapo;
    bool SaltaIntestazioni = false;
    bool QualificaCampi = false;
    // A separator inside a value becomes ",": the file is read back by
    // columns (the spreadsheet conversions), not by a person.
    bool SeparatoreInValori = false;
};

// Column width of a field in the text file, in the file's characters: the
// longest text of its type (of a double's display kind `visualizzazione`,
// 1 two decimals, 2 none), or its name's length when longer.
int LarghezzaColonna(const ColonnaRisposta& colonna, int visualizzazione = 0);
// Heading cell with type letters: "*A30_RAGSOC", "D_DATA".
QString IntestazioneQualificata(const ColonnaRisposta& colonna);
// CR LF, then LF, then CR replaced by the tag.
QString SostituisciACapo(const QString& testo, const QString& tag);
// The plain text of a rich-text memo (other text is returned as it is).
QString EsportaRTFInChiaro(const QString& testo);

// Writes the text file at `percorso` (Windows-1252, CR LF): the heading line
// and one line per row. `visualizzazione` gives a column's display kind of
// numbers (1 two decimals, 2 none); `avanzamento` is called after each row
// with the rows written. Throws std::runtime_error when the file cannot be
// written.
void ScriviTestoRisposta(RigheRisposta& righe, const OpzioniTesto& opzioni, const QString& percorso,
    const std::function<int(int colonna)>& visualizzazione, const std::function<void(int righe)>& avanzamento = {});

// The progress window of the exports.
class TAvanzamentoForm : public QDialog {
public:
    explicit TAvanzamentoForm(QWidget* owner);
    QProgressBar* BarraProgresso;
};
