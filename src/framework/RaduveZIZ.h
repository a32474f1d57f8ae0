#pragma once

// The report model: what a report prints before any print engine sees it.
// Parameters, named constants, the definitions of the header fields
// (Variabili) and of the row fields (Campi), and the data as headers, each
// with its rows. Every value is a typed datum. TStDEZStampa writes the whole
// model as XML for the print library Zide; TStDEZStampa2 (RaduveZIZ2.h)
// drives the in-process engine with the constants and sums of this file.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class Field;
class Query;
class DatiClient;

// The platform's field-type codes the model tells apart; every other code is
// treated as text.
enum TFieldType : uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftBoolean = 5,
    ftFloat = 6,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBlob = 15,
    ftMemo = 16,
    ftLargeint = 25,
};

// The code of a column of a query.
TFieldType TipoDelCampo(const Field& field);

// Raised by the model and its drivers, with the text the user is shown.
class ErroreStampa : public std::runtime_error {
public:
    explicit ErroreStampa(const QString& text) : std::runtime_error(text.toStdString()) { }
    QString Testo() const { return QString::fromStdString(what()); }
};

struct TStDEZTipoDato {
    QString Nome; // compared exactly, letter case included
    TFieldType Tipo = ftString;
    int16_t Dimensione = 0; // characters of a text field, 0 for the other kinds
};

// The names of constants and fields become element names of the report XML:
// letters, digits and "_", not starting with a digit. Anything else throws
// ErroreStampa, so that no model can make a file nobody reads back.
void ControllaNomeDato(const QString& nome);

// One typed value. Each kind has its own slot; setting one neither clears nor
// converts the others, and readers read the slot of the datum's type.
class TStDEZDato {
public:
    explicit TStDEZDato(const TStDEZTipoDato& tipo) : tipo_(tipo) { }

    void Azzera();
    void ImpostaIntero(int32_t valore);
    // Types 15 and 16 keep the whole text, the others the first Dimensione characters.
    void ImpostaStringa(const QString& valore);
    void ImpostaData(const QDateTime& valore);
    void ImpostaOra(const QDateTime& valore);
    void ImpostaDataOra(const QDateTime& valore);
    void ImpostaNumero(double valore);
    // A NULL field leaves the datum as it is.
    void ImpostaDaCampo(const Field& campo);

    int32_t Intero() const { return intero_; }
    QString Stringa() const { return stringa_; }
    QDateTime Data() const { return data_; }
    QDateTime Ora() const { return ora_; }
    QDateTime DataOra() const { return dataOra_; }
    double Numero() const { return numero_; }
    bool Vuoto() const { return vuoto_; }
    const TStDEZTipoDato& TipoDato() const { return tipo_; }

private:
    TStDEZTipoDato tipo_;
    bool vuoto_ = true;
    int32_t intero_ = 0;
    QString stringa_;
    QDateTime data_, ora_, dataOra_; // Delphi's day zero when nothing was set
    double numero_ = 0;
};

class TStDEZListaTipiDati {
public:
    int Aggiungi(const QString& nome, TFieldType tipo, int16_t dimensione);
    TStDEZTipoDato Elemento(int indice) const { return elementi_.at(size_t(indice)); }
    int Conteggio() const { return int(elementi_.size()); }
    void Svuota() { elementi_.clear(); }
    // One definition per column of the query, in order.
    void CaricaDaQuery(Query& query);

private:
    std::vector<TStDEZTipoDato> elementi_;
};

class TStDEZCostanti {
public:
    int AggiungiStringa(const QString& nome, int16_t dimensione, const QString& valore);
    int AggiungiIntero(const QString& nome, int32_t valore);
    int AggiungiNumero(const QString& nome, double valore);
    int AggiungiData(const QString& nome, const QDateTime& valore);
    TStDEZDato& Elemento(int indice) { return *elementi_.at(size_t(indice)); }
    const TStDEZDato& Elemento(int indice) const { return *elementi_.at(size_t(indice)); }
    int Conteggio() const { return int(elementi_.size()); }

private:
    TStDEZDato& Nuova(const QString& nome, TFieldType tipo, int16_t dimensione);
    std::vector<std::unique_ptr<TStDEZDato>> elementi_;
};

// Data built from a field list in the state the list has at that moment.
class TStDEZDati {
public:
    explicit TStDEZDati(const TStDEZListaTipiDati& campi);
    TStDEZDato& Dato(int indice) { return *dati_.at(size_t(indice)); }
    const TStDEZDato& Dato(int indice) const { return *dati_.at(size_t(indice)); }
    int Conteggio() const { return int(dati_.size()); }
    TStDEZDato* DatoPerNome(const QString& nome);

protected:
    std::vector<std::unique_ptr<TStDEZDato>> dati_;
};

class TStDEZRiga : public TStDEZDati {
public:
    using TStDEZDati::TStDEZDati;
    // Each column of the current record sets the datum of its name, if any.
    void ImpostaDaQuery(Query& query);
};

class TStDEZRighe {
public:
    explicit TStDEZRighe(const TStDEZListaTipiDati& campi) : campi_(campi) { }
    void Aggiungi();
    int Conteggio() const { return int(righe_.size()); }
    bool Fine() const { return righe_.empty() || cursore_ >= int(righe_.size()); }
    void Primo() { cursore_ = 0; }
    void Successivo() { ++cursore_; }
    // The row at the cursor; an empty one is made there when there is none.
    TStDEZRiga& Corrente();
    int NumeroCorrente() const { return Fine() ? 0 : cursore_ + 1; }
    void Svuota() { righe_.clear(); }
    void CaricaDaQuery(Query& query);
    TStDEZRiga& Elemento(int indice) { return *righe_.at(size_t(indice)); }

private:
    const TStDEZListaTipiDati& campi_;
    std::vector<std::unique_ptr<TStDEZRiga>> righe_;
    int cursore_ = -1;
};

class TStDEZTestata : public TStDEZDati {
public:
    TStDEZTestata(const TStDEZListaTipiDati& variabili, const TStDEZListaTipiDati& campi)
        : TStDEZDati(variabili), righe_(campi) { }
    TStDEZRighe& Righe() { return righe_; }

private:
    TStDEZRighe righe_;
};

class TStDEZTestate {
public:
    TStDEZTestate(const TStDEZListaTipiDati& variabili, const TStDEZListaTipiDati& campi)
        : variabili_(variabili), campi_(campi) { }
    void Aggiungi();
    int Conteggio() const { return int(testate_.size()); }
    bool Fine() const { return testate_.empty() || cursore_ < 0 || cursore_ >= int(testate_.size()); }
    void Primo();
    void Successivo();
    TStDEZTestata& Corrente() { return *testate_.at(size_t(cursore_)); }
    int NumeroRigaProgressivo() const;
    void Svuota() { testate_.clear(); }

private:
    const TStDEZListaTipiDati& variabili_;
    const TStDEZListaTipiDati& campi_;
    std::vector<std::unique_ptr<TStDEZTestata>> testate_;
    int cursore_ = -1;
};

struct TStDEZSommatoria {
    QString Nome;
    double Parziale = 0; // since the last AzzeraParziali: one header's rows
    double Totale = 0;   // the whole print
};

class TStDEZSommatorie {
public:
    // One sum for every integer or number field of the data set, in order.
    void CaricaDaDataSet(const DatiClient& dati);
    // Adds the current record's value of each sum's field; a missing field adds 0.
    void Accumula(const DatiClient& dati);
    void AzzeraParziali();
    void Azzera();
    TStDEZSommatoria Elemento(int indice) const { return elementi_.at(size_t(indice)); }
    int Conteggio() const { return int(elementi_.size()); }

private:
    std::vector<TStDEZSommatoria> elementi_;
};

struct TStDEZParametri {
    QString Report; // full path of the report project
    uint8_t Modalita = 0; // 2 label project, anything else list project
    QString DirectoryTemp;
    bool MostraPrintDialog = false;
    bool MostraProgressBar = false;
    QString TitoloStampa;
    QString MailIndirizzo, MailOggetto, MailCorpo;
    bool UsaApplicativoMailDefault = false;
    QStringList Allegati;
    uint8_t FileTipo = 0; // 2 XLS, 3 CSV, 4 RTF, anything else PDF
    QString FileNome;
    bool GeneraImplicitamente = false;
    bool MostraSubito = false;

    void Azzera() { *this = TStDEZParametri(); }
};

// The root of a report model and its XML output.
class TStDEZStampa {
public:
    TStDEZStampa();
    TStDEZStampa(const TStDEZStampa&) = delete;
    TStDEZStampa& operator=(const TStDEZStampa&) = delete;

    TStDEZParametri Parametri;
    uint8_t Azione = 0;
    TStDEZCostanti Costanti;
    TStDEZListaTipiDati Variabili;
    TStDEZListaTipiDati Campi;
    TStDEZTestate Testate{Variabili, Campi};
    TStDEZSommatorie Sommatorie; // not written to the XML

    void AggiungiTestata() { Testate.Aggiungi(); }
    void AggiungiRiga();
    TStDEZTestata* TestataCorrente();
    TStDEZRiga* RigaCorrente();
    int NumeroRigaProgressivo() const { return Testate.NumeroRigaProgressivo(); }

    // ---- output
    static QString Rientro(int livello) { return QString(livello * 3, u' '); }
    static QString NomeTipoDato(int tipo);
    // The document's lines; walks the headers to their end.
    bool ScriviXML(QStringList& righe);
    // Saves the lines, CR LF after each; throws ErroreStampa when the file cannot be written.
    bool SalvaXML(const QString& percorso);
    // Hands the file to the print library; throws ErroreStampa when it is missing.
    void ChiamaZide(const QString& percorso);
    // Saves a uniquely named file, hands it over and deletes it.
    void EseguiZide();
    // The name EseguiZide gives the file, at the moment given.
    QString NomeFileXML(const QDateTime& adesso) const;
};
