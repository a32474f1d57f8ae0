#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "session/RUDIVEvediro.h"

// One row of the session values.
struct MemTabXRow {
    int Codice = 0;
    QString Tipo;
    QString Nome;
    QVariant Numero; // 64-bit integer or null
    QString Testo;
    QDate Data;
    QString Memo;
    QVariant Livello1, Livello2, Utente; // 16-bit integers or null
};

// The session hub: one per export call or per form a form export opens. It
// holds the connections to the company database (and up to four more) with
// their transactions, the user database, the current user, and the session
// values; data modules and forms share it through a std::shared_ptr.
//
// IBTransaction1 (concurrency, nowait) is the main transaction: writes on it
// end with CommitRetaining, which also makes permanent whatever else is
// pending on it.
class QAbstractButton;
class QueryDataSet;

class TTabXForm {
public:
    // Mode 0: users and parameters in the user database; 1: users and
    // parameters in the INI files of the folder "NOMIDIT" beside the program
    // (the user database is opened all the same); 3: bare hub with session
    // values only, nothing opened. A program folder without a user database,
    // or with one that cannot be opened, is told, and raises
    // ESessioneNonAvviabile: the host makes it with its first user.
    explicit TTabXForm(int mode = 0);
    ~TTabXForm();
    TTabXForm(const TTabXForm&) = delete;
    TTabXForm& operator=(const TTabXForm&) = delete;

    // Creates TABSCRIPT in a user database that lacks it, in the
    // transaction (ending what it had running), after mending a creation of
    // tables killed half way there; DbError when it cannot be made.
    static void CreaTabScript(Database& database, Transaction& transaction);
    // TABSCRIPT as the user database holds it.
    static OggettoSchema OggettoTabScript();

    // ---- identity
    void SetUserPerNum(int number);
    void SetUserPerNome(const QString& name);
    int GetNumUser() const { return userNumber_; }
    QString GetNomeUser() const { return userName_; }
    QString GetDitta() const { return company_; }
    int Mode() const { return mode_; }
    QString GetNomeUserPerNum(int number);
    int GetNumUserPerNome(const QString& name);
    QString GetPasswordUserPerNome(const QString& name);
    QString GetDittaUserPerNome(const QString& name);
    void CaricaUser(QStringList& names);
    bool VerificaPasswordUser(const QString& name, const QString& password);
    QString DecodificaNomeUser(int number);
    int ProfiloSicurezzaUtente();

    // ---- connections and windows
    void ConnettiDatabase0(const QString& path);
    void ConnettiDatabase1(const QString& name);
    void ConnettiDatabase2(const QString& name);
    void ConnettiDatabase3(const QString& name);
    void ConnettiDatabase4(const QString& name);
    void ConnettiDatabase5(const QString& name);
    bool ScritturaHandleDiApertura(int windowId, qint64 handle);
    void SetVerde(const QString& path) { green_ = path; }
    void SetRosso(const QString& path) { red_ = path; }
    QString Verde() const { return green_; }
    QString Rosso() const { return red_; }

    // ---- session values
    QString GetV(const QString& name) const;
    QString GetM(const QString& name) const;
    bool SetV(const QString& name, const QString& value);
    bool SetM(const QString& name, const QString& value);
    void Inserisci(const QString& kind, const QString& name, const QString& number, const QString& text,
        const QString& date, const QString& memo, const QString& level1, const QString& level2, const QString& user);
    const std::vector<MemTabXRow>& MemTabX() const { return memTabX_; }

    // ---- user parameters
    QString CaricaParametro(const QString& parameter);
    void SettaParametro(const QString& parameter, const QString& value);
    void ScriviParametroDizivev(const QString& company, const QString& parameter, const QString& value);
    void ScriviDizivev(int userNumber);
    // Writes a key into the user's INI file of mode 1, whatever the mode.
    void SettaFileIni(const QString& section, const QString& key, const QString& value);
    void CaricaDizivev() { }

    // ---- company settings (TABX)
    QString ValoreTabX(const QString& name, bool perUser);
    bool SettaValoreTabX(const QString& name, const QString& value, bool perUser);
    QString ValoreMTabX(const QString& name, bool perUser);
    bool SettaValoreMTabX(const QString& name, const QString& value, bool perUser);
    QString ValoreTabXUserCheckGen(const QString& name);
    void AggiornaParametriTabX();

    // ---- generators
    QString ValoreGeneratore(const QString& generator);

    // ---- table-editing helpers for simple maintenance forms: a form shows
    // a table whose first field is its integer key; the save button's
    // "Tag" property is 1 while changes are pending (red picture), else 0
    // (green picture). Table, field and generator names are checked against
    // the catalogue before they enter a statement; values are bound.
    using Bookmark = DataSet::Bookmark;
    void AggiornaTabella(QueryDataSet& dataSet, Bookmark bookmark, bool usaBookmark);
    void ChiudiTransazione(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante);
    void ChiudiTransEAggiorna(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante);
    void NuovoIntSuLast(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante);
    void NuovoIntSuMax(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
        const QString& tabella);
    void NuovoIntSuGeneratore(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
        const QString& nonUsato, const QString& generatore);
    // `tabella` follows "INSERT " as the caller writes it: "INTO NAME" or "NAME".
    void NuovoIntSuGenSQL(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
        const QString& tabella, const QString& generatore);
    void Annulla(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante);
    bool Elimina(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante);
    void Azzera(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante, const QString& tabella);
    // Before the form closes: false where the question on the changes
    // pending was closed unanswered, and the form stays open with them.
    bool Chiudi(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante);
    void AggiornamentoDaPulsante(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante);
    // The row lock before an edit; false (after the warning) when another
    // session holds the row: the caller cancels the edit.
    bool EventoBeforeEditDataSet(QueryDataSet& dataSet, QAbstractButton& pulsante, const QString& tabella);
    bool CreaGeneratore(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
        const QString& nome);
    bool SetGeneratore(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
        const QString& nome, int valore);
    bool CheckGeneratore(QueryDataSet& dataSet, const QString& nome);
    void IniScriptForm(const QString& progetto, const QString& form, const QString& contesto, const QString& utente,
        const QString& script, const QString& forza);
    void AvviaFunzXDll(const QString& libreria, const QString& funzione, int argomento);
    // A query goes to the library's ShowZide11FormD, any other data set
    // (a table, rows in memory) to ShowZide11MemFormD.
    void LanciaStampaConDll(const QString& titolo, const QString& report, DataSet& dataSet);
    // The pending flag of a save button.
    static int Tag(const QAbstractButton& pulsante);

    Database IBDatabase1;
    Transaction IBTransaction1;
    Database IBDatabase2;
    Transaction IBTransaction2;
    Database IBDatabase3;
    Transaction IBTransaction3;
    Database IBDatabase4;
    Transaction IBTransaction4;
    Database IBDatabaseUser;
    Transaction TransazioneUser;
    Query QueryDizivev;
    Database IBDatabase5;
    Transaction IBTransaction5;

private:
    // Asks whether the changes pending are saved before the list is read
    // again: Yes posts the row being edited, No drops it and rolls the
    // changes back. False where the question was closed unanswered: the
    // list is not read again, the changes stay pending.
    bool SalvaPrimaDiAggiornare(QueryDataSet& dataSet, QAbstractButton& pulsante);
    // `name`: the session value the path came from, named when it is empty.
    void ConnettiDatabase(Database& database, const QString& path, const QString& name);
    // Mode 1: "NOMIDIT/USERCFG/<number> <name>.INI" of the current user.
    QString FileIniUtente() const;
    // The user database holds the users and their parameters (mode 1 keeps
    // them in INI files and may have neither table).
    bool ParametriInDatabaseUtenti();
    QString ReadTabX(const QString& column, const QString& name, bool perUser);
    bool WriteTabX(const QString& column, const QString& name, const QString& value, bool perUser);
    MemTabXRow* FindValue(const QString& name);
    const MemTabXRow* FindValue(const QString& name) const;

    int mode_;
    int userNumber_ = 0;
    QString userName_;
    QString userPassword_;
    QString company_;
    QString green_, red_;
    std::vector<MemTabXRow> memTabX_;
    int nextCodice_ = 1;
};

// Apostrophes in stored settings are kept as the acute accent.
QString ApiceInAccento(const QString& value);

// A generator name fit to stand in a statement: letters, digits, "_" and
// "$" only; anything else throws DbError.
QString NomeGeneratoreValido(const QString& generator);
