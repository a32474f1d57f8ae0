// Session values, user parameters, company settings and generators of the
// session hub.

#include <QRegularExpression>

#include <QDir>
#include <QFileInfo>

#include "platform/format/Formats.h"
#include "platform/sys/IniFile.h"

#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// "dell'anno" becomes "dell´anno", of the same length. The change goes one way: the methods that
// read settings do not turn the accent back.
QString ApiceInAccento(const QString& value)
{
    QString result = value;
    return result.replace('\'', QChar(0x00B4));
}

QString NomeGeneratoreValido(const QString& generator)
{
    // A generator name cannot be bound as a parameter, so ValoreGeneratore joins it to the
    // statement, and this pattern decides what may get there. An empty name or "1ABC" throws. The
    // name is returned in capitals, as Firebird keeps names written without quotes:
    // "codicetabxcounter" gives "CODICETABXCOUNTER".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(generator).hasMatch())
        throw DbError(QStringLiteral("Nome di generatore non valido: %1").arg(generator), 0, {});
    return generator.toUpper();
}

// ---------------------------------------------------------------- session values

MemTabXRow* TTabXForm::FindValue(const QString& name)
{
    // The name alone decides, not kind or user: where two rows share a name, the one inserted
    // first is found. The pointer leads into the vector, so it must not be kept across an
    // Inserisci, which may move the rows.
    for (MemTabXRow& row : memTabX_) {
        if (row.Nome == name)
            return &row;
    }
    return nullptr;
}

const MemTabXRow* TTabXForm::FindValue(const QString& name) const
{
    // The cast is sound because the other overload changes nothing itself; the pointer becomes
    // const again on return.
    return const_cast<TTabXForm*>(this)->FindValue(name);
}

QString TTabXForm::GetV(const QString& name) const
{
    const MemTabXRow* row = FindValue(name);
    // An unknown name reads like an empty value; a caller that must tell them apart can use the
    // result of SetV or look through MemTabX.
    return row ? row->Testo : QString();
}

QString TTabXForm::GetM(const QString& name) const
{
    const MemTabXRow* row = FindValue(name);
    return row ? row->Memo : QString();
}

bool TTabXForm::SetV(const QString& name, const QString& value)
{
    // Rows are changed here but not made: an unknown name gives false, and Inserisci has to create
    // it first.
    MemTabXRow* row = FindValue(name);
    if (row)
        row->Testo = value;
    return row != nullptr;
}

bool TTabXForm::SetM(const QString& name, const QString& value)
{
    MemTabXRow* row = FindValue(name);
    if (row)
        row->Memo = value;
    return row != nullptr;
}

namespace {

// An empty text leaves a numeric field null.
QVariant TabXNumber(const QString& text)
{
    qint64 value = 0;
    return ChiaveIntera(text, value) ? QVariant(value) : QVariant();
}

QDate TabXDate(const QString& text)
{
    QDate date;
    TryStrToDate(text, date);
    return date;
}

} // namespace

void TTabXForm::Inserisci(const QString& kind, const QString& name, const QString& number, const QString& text,
    const QString& date, const QString& memo, const QString& level1, const QString& level2, const QString& user)
{
    // The user is converted before the search because rows are keyed by kind, name and this
    // converted value. Two null values compare equal, so a row without a user is found again and
    // replaced, not doubled.
    const QVariant userValue = TabXNumber(user);
    MemTabXRow* row = nullptr;
    for (MemTabXRow& r : memTabX_) {
        if (r.Tipo == kind && r.Nome == name && r.Utente == userValue) {
            row = &r;
            break;
        }
    }
    if (!row) {
        // Adding may move the whole vector, so `row` is taken afresh from its end. The code number
        // goes up with each new row, and a replaced row keeps the one it had.
        memTabX_.push_back({});
        row = &memTabX_.back();
        row->Codice = nextCodice_++;
        row->Tipo = kind;
        row->Nome = name;
        row->Utente = userValue;
    }
    // From here on new and found rows are treated alike: all the values are overwritten, also by
    // empty ones. AggiornaParametriTabX relies on a gentler rule and therefore edits known rows
    // itself.
    row->Numero = TabXNumber(number);
    row->Testo = text;
    row->Data = TabXDate(date);
    row->Memo = memo;
    row->Livello1 = TabXNumber(level1);
    row->Livello2 = TabXNumber(level2);
}

// ---------------------------------------------------------------- user parameters

QString TTabXForm::CaricaParametro(const QString& parameter)
{
    // The company is the section of the INI file here and the INTESTAZIONE column in mode 0, so
    // the same parameter can have a different value for each company. SetUserPerNum must have set
    // it before.
    if (mode_ == 1)
        return IniFile(FileIniUtente()).ReadString(company_, parameter);
    if (mode_ != 0)
        return {};
    QueryDizivev.SetSQL("SELECT VALORE FROM ROZUZODUVA WHERE\n(UTENTE=:UTENTE)AND\n(INTESTAZIONE=:INTESTAZIONE)AND\n(PARAMETRO=:PARAMETRO)");
    QueryDizivev.ParamByName("UTENTE").SetInteger(userNumber_);
    QueryDizivev.ParamByName("INTESTAZIONE").SetString(company_);
    QueryDizivev.ParamByName("PARAMETRO").SetString(parameter);
    QueryDizivev.Open();
    const QString value = QueryDizivev.FieldByName("VALORE").AsString();
    QueryDizivev.Close();
    return value;
}

// Mode 1 writes to the INI file, mode 0 to ROZUZODUVA. The mirror is the DIZIVEV column of UTENTI,
// which ScriviDizivev builds from the rows of ROZUZODUVA, so in mode 1 it does not contain the
// value just written to the file.
void TTabXForm::SettaParametro(const QString& parameter, const QString& value)
{
    if (mode_ == 1)
        SettaFileIni(company_, parameter, value);
    else if (mode_ == 0)
        ScriviParametroDizivev(company_, parameter, value);
    // The value is saved by now; without the users' tables there is no
    // mirror to rebuild, and no failure to report.
    if (mode_ == 0 || ParametriInDatabaseUtenti())
        ScriviDizivev(userNumber_);
}

bool TTabXForm::ParametriInDatabaseUtenti()
{
    try {
        Query tabelle(&IBDatabaseUser, &TransazioneUser);
        tabelle.SetSQL("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('UTENTI', 'ROZUZODUVA')");
        tabelle.Open();
        // Both tables are needed, as ScriviDizivev reads one and updates the other: a count of 1
        // means that one is absent and gives false. A failing query is logged and also counts as
        // absent.
        const bool presenti = tabelle.Fields(0).AsInteger() == 2;
        tabelle.Close();
        return presenti;
    } catch (const std::exception& errore) {
        qWarning("User database: %s", errore.what());
        return false;
    }
}

void TTabXForm::SettaFileIni(const QString& section, const QString& key, const QString& value)
{
    // A user's first parameter must not be lost for want of the folder.
    const QString file = FileIniUtente();
    QDir().mkpath(QFileInfo(file).absolutePath());
    IniFile(file).WriteString(section, key, value);
}

void TTabXForm::ScriviParametroDizivev(const QString& company, const QString& parameter, const QString& value)
{
    Query query(&IBDatabaseUser, &TransazioneUser);
    bool exists = false;
    try {
        // The choice between INSERT and UPDATE rests on the look-up that follows, so it is made in
        // a new transaction that sees the rows other programs have committed.
        TransazioneUser.Restart();
        query.SetSQL("SELECT * FROM ROZUZODUVA WHERE\n(UTENTE=:UTENTE)AND\n(INTESTAZIONE=:INTESTAZIONE)AND\n(PARAMETRO=:PARAMETRO)");
        query.ParamByName("UTENTE").SetInteger(userNumber_);
        query.ParamByName("INTESTAZIONE").SetString(company);
        query.ParamByName("PARAMETRO").SetString(parameter);
        query.Open();
        exists = !query.Eof();
        query.Close();
    } catch (const DbError&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno di INSERT: impossibile aggiornare la tabella dei parametri");
        return;
    }
    // An empty value is stored as null, by the INSERT and the UPDATE alike.
    const QVariant stored = value.isEmpty() ? QVariant() : QVariant(value);
    if (!exists) {
        try {
            query.SetSQL("SELECT MAX(PROGRESSIVO) AS MASSIMO FROM ROZUZODUVA\nWHERE (UTENTE=:UTENTE)");
            query.ParamByName("UTENTE").SetInteger(userNumber_);
            query.Open();
            // Numbers run per user across all companies: with 1, 2 and 5 present the new row gets
            // 6, and gaps are not filled. ScriviDizivev sorts by this number within a company, so
            // parameters keep the order in which they were first written.
            const int progressive = query.FieldByName("MASSIMO").AsInteger() + 1;
            query.Close();
            query.SetSQL("INSERT INTO ROZUZODUVA (UTENTE,INTESTAZIONE,PARAMETRO,VALORE,\nPROGRESSIVO) VALUES(\n"
                         ":UTENTE,:INTESTAZIONE,:PARAMETRO,:VALORE,:PROGRESSIVO)");
            query.ParamByName("UTENTE").SetInteger(userNumber_);
            query.ParamByName("INTESTAZIONE").SetString(company);
            query.ParamByName("PARAMETRO").SetString(parameter);
            query.ParamByName("VALORE").SetValue(stored);
            query.ParamByName("PROGRESSIVO").SetInteger(progressive);
            query.ExecQuery();
            TransazioneUser.Commit();
        } catch (const DbError&) {
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno di INSERT: impossibile aggiornare la tabella dei parametri");
        }
    } else {
        try {
            query.SetSQL("UPDATE ROZUZODUVA SET\nVALORE=:VALORE\nWHERE (UTENTE=:UTENTE)AND\n(INTESTAZIONE=:INTESTAZIONE)AND\n(PARAMETRO=:PARAMETRO)");
            query.ParamByName("VALORE").SetValue(stored);
            query.ParamByName("UTENTE").SetInteger(userNumber_);
            query.ParamByName("INTESTAZIONE").SetString(company);
            query.ParamByName("PARAMETRO").SetString(parameter);
            query.ExecQuery();
            TransazioneUser.Commit();
        } catch (const DbError&) {
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno di UPDATE: impossibile aggiornare la tabella dei parametri");
        }
    }
    // Reached after a failed write too: the mirror is built from the rows as they stand in the
    // table, not from the value passed in. Only a failed look-up returns before this.
    ScriviDizivev(userNumber_);
}

void TTabXForm::ScriviDizivev(int userNumber)
{
    try {
        // Sorting by heading brings a company's rows together, so its heading is written once.
        // Rows (DITTA1, A, 1), (DITTA1, B, 2) and (DITTA2, C, 3) give the lines [DITTA1], A=1,
        // B=2, [DITTA2], C=3.
        QueryDizivev.SetSQL("SELECT * FROM ROZUZODUVA WHERE\n(UTENTE=:UTENTE)AND\n(INTESTAZIONE IS NOT NULL)\nORDER BY INTESTAZIONE,PROGRESSIVO,UTENTE");
        QueryDizivev.ParamByName("UTENTE").SetInteger(userNumber);
        QString text;
        QString lastCompany;
        for (QueryDizivev.Open(); !QueryDizivev.Eof(); QueryDizivev.Next()) {
            const QString company = QueryDizivev.FieldByName("INTESTAZIONE").AsString();
            const QString parameter = QueryDizivev.FieldByName("PARAMETRO").AsString();
            QString line;
            bool include = true;
            // `lastCompany` starts empty, so rows with an empty heading, which sort first, count
            // as no change of company and their lines stand at the head of the text under no
            // heading.
            if (company != lastCompany) {
                include = false;
                if (!company.isEmpty()) {
                    line = '[' + company + "]\n";
                    lastCompany = company;
                    include = true;
                }
            }
            if (!parameter.isEmpty())
                line += parameter + '=' + QueryDizivev.FieldByName("VALORE").AsString();
            if (include)
                text += line + '\n';
        }
        QueryDizivev.Close();
        QueryDizivev.SetSQL("UPDATE UTENTI SET DIZIVEV=:DIZIVEV WHERE\nCODICE=:CODICE");
        QueryDizivev.ParamByName("DIZIVEV").SetValue(text.isEmpty() ? QVariant() : QVariant(text));
        QueryDizivev.ParamByName("CODICE").SetInteger(userNumber);
        QueryDizivev.ExecQuery();
        TransazioneUser.Commit();
    } catch (const DbError&) {
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno di UPDATE: impossibile aggiornare i parametri dizivev dell'utente");
    }
}

// ---------------------------------------------------------------- company settings

QString TTabXForm::ReadTabX(const QString& column, const QString& name, bool perUser)
{
    // Without the user the shared row comes first, then the lowest code, so
    // that the same setting reads the same way every time.
    Query query(&IBDatabase1, &IBTransaction1);
    // The column is joined to the text because a name cannot be bound; ValoreTabX and ValoreMTabX
    // pass the fixed names TESTO and MEMO. The setting's name comes from outside and is bound.
    query.SQL() << "SELECT " + column + " FROM TABX" << "WHERE (NOME=:NOME)";
    if (perUser)
        query.SQL() << "AND(UTENTE=:UTENTE)";
    else
        query.SQL() << "ORDER BY UTENTE NULLS FIRST, CODICE";
    query.ParamByName("NOME").SetString(name);
    if (perUser)
        query.ParamByName("UTENTE").SetInteger(userNumber_);
    // One row is read, whatever the number found. With `perUser` there is no falling back on the
    // shared row; ValoreTabXUserCheckGen does that.
    query.Open();
    return query.FieldByName(column).AsString();
}

bool TTabXForm::WriteTabX(const QString& column, const QString& name, const QString& value, bool perUser)
{
    try {
        Query query(&IBDatabase1, &IBTransaction1);
        // The same condition serves this look-up and the UPDATE below. Without `perUser` it names
        // no user, so any row of that name counts as existing and the UPDATE reaches all of them,
        // the users' own included.
        query.SQL() << "SELECT * FROM TABX" << "WHERE (NOME=:NOME)";
        if (perUser)
            query.SQL() << "AND(UTENTE=:UTENTE)";
        query.ParamByName("NOME").SetString(name);
        if (perUser)
            query.ParamByName("UTENTE").SetInteger(userNumber_);
        query.Open();
        const bool exists = !query.Eof();
        query.Close();
        const QString stored = ApiceInAccento(value);
        if (!exists) {
            // GEN_ID works outside transactions: two sessions inserting at once get different
            // codes, and an insert that is rolled back leaves a gap in the numbers.
            query.SetSQL("INSERT INTO TABX (CODICE,NOME," + column + ",UTENTE) VALUES(\n"
                         "GEN_ID(CODICETABXCOUNTER,1),\n:NOME,:VALORE,:UTENTE)");
            query.ParamByName("VALORE").SetValue(value.isEmpty() ? QVariant() : QVariant(stored));
            query.ParamByName("UTENTE").SetValue(perUser ? QVariant(userNumber_) : QVariant());
        } else {
            query.SetSQL(QStringList{"UPDATE TABX SET " + column + "=:VALORE", "WHERE (NOME=:NOME)"});
            if (perUser)
                query.SQL() << "AND(UTENTE=:UTENTE)";
            query.ParamByName("VALORE").SetString(stored);
            if (perUser)
                query.ParamByName("UTENTE").SetInteger(userNumber_);
        }
        // Both statements contain :NOME, so it is bound once here, after the text of either is
        // complete.
        query.ParamByName("NOME").SetString(name);
        query.ExecQuery();
        IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString TTabXForm::ValoreTabX(const QString& name, bool perUser) { return ReadTabX("TESTO", name, perUser); }
QString TTabXForm::ValoreMTabX(const QString& name, bool perUser) { return ReadTabX("MEMO", name, perUser); }

bool TTabXForm::SettaValoreTabX(const QString& name, const QString& value, bool perUser)
{
    return WriteTabX("TESTO", name, value, perUser);
}

bool TTabXForm::SettaValoreMTabX(const QString& name, const QString& value, bool perUser)
{
    return WriteTabX("MEMO", name, value, perUser);
}

QString TTabXForm::ValoreTabXUserCheckGen(const QString& name)
{
    Query query(&IBDatabase1, &IBTransaction1);
    query.SetSQL("SELECT\n  TESTO\nFROM\n  TABX\nWHERE\n  NOME=:NOME\n  AND\n  UTENTE=:UTENTE");
    query.ParamByName("NOME").SetString(name);
    query.ParamByName("UTENTE").SetInteger(userNumber_);
    query.Open();
    // The test is on the row, not on its text: a user's row with an empty text is an answer and
    // stops the search for the shared one.
    if (!query.Eof())
        return query.FieldByName("TESTO").AsString();
    query.SetSQL("SELECT\n  TESTO\nFROM\n  TABX\nWHERE\n  NOME=:NOME\n  AND\n  UTENTE IS NULL");
    query.ParamByName("NOME").SetString(name);
    query.Open();
    const QString value = query.FieldByName("TESTO").AsString();
    query.Close();
    try {
        query.SetSQL("INSERT INTO TABX(\nCODICE,\nNOME,\nTESTO,\nUTENTE\n)\nVALUES(\nGEN_ID(CODICETABXCOUNTER,1),\n:NOME,\n:TESTO,\n:UTENTE\n)");
        query.ParamByName("NOME").SetString(name);
        // The row is inserted even when the value is empty, with a null text, so that the next
        // call is answered by the first query. From then on the user has a copy, and later changes
        // to the shared row no longer reach this method's result.
        query.ParamByName("TESTO").SetValue(value.isEmpty() ? QVariant() : QVariant(ApiceInAccento(value)));
        query.ParamByName("UTENTE").SetInteger(userNumber_);
        query.ExecQuery();
        IBTransaction1.CommitRetaining();
    } catch (const DbError&) {
        // The user's copy is a convenience; the value read stands.
    }
    return value;
}

void TTabXForm::AggiornaParametriTabX()
{
    // Brings the user's rows of kind TBX into the session values, by one of three ways: a name not
    // yet known is added, a row with all four values empty clears the one in memory, and otherwise
    // the filled columns replace theirs. Rows in memory without a counterpart in the table are
    // left alone.
    Query query(&IBDatabase1, &IBTransaction1);
    query.SetSQL("SELECT * FROM TABX WHERE\n(UTENTE=:UTENTE)AND\n(TIPO='TBX')");
    query.ParamByName("UTENTE").SetInteger(userNumber_);
    for (query.Open(); !query.Eof(); query.Next()) {
        const QString name = query.FieldByName("NOME").AsString();
        const QString number = query.FieldByName("NUMERO").AsString();
        const QString text = query.FieldByName("TESTO").AsString();
        const QString date = query.FieldByName("DATA").AsString();
        const QString memo = query.FieldByName("MEMO").AsString();
        MemTabXRow* row = nullptr;
        for (MemTabXRow& r : memTabX_) {
            // The user is not compared, unlike in Inserisci, so a TBX row already in memory for
            // another user or for none takes the value. When nothing matches here, Inserisci
            // cannot match either and adds a row.
            if (r.Tipo == "TBX" && r.Nome == name) {
                row = &r;
                break;
            }
        }
        if (!row) {
            Inserisci("TBX", name, number, text, date, memo, query.FieldByName("LIVELLO1").AsString(),
                query.FieldByName("LIVELLO2").AsString(), query.FieldByName("UTENTE").AsString());
            continue;
        }
        if (number.isEmpty() && text.isEmpty() && date.isEmpty() && memo.isEmpty()) {
            row->Numero = QVariant();
            row->Testo.clear();
            row->Data = QDate();
            row->Memo.clear();
            continue;
        }
        // An empty column means "leave as it is": a row holding number 5 and text "A" that meets a
        // null number and text "B" ends with 5 and "B". The levels and the user of a known row are
        // not touched.
        if (!number.isEmpty())
            row->Numero = query.FieldByName("NUMERO").AsInt64();
        if (!text.isEmpty())
            row->Testo = text;
        if (!date.isEmpty())
            row->Data = query.FieldByName("DATA").AsDate();
        if (!memo.isEmpty())
            row->Memo = memo;
    }
}

// ---------------------------------------------------------------- generators

QString TTabXForm::ValoreGeneratore(const QString& generator)
{
    Query query(&IBDatabase1, &IBTransaction1);
    // Reading moves the generator on: one standing at 41 gives "42", and the next call "43".
    // RDB$DATABASE holds a single row, so the step is made once per call. A rollback does not give
    // the number back.
    query.SetSQL("SELECT\n  GEN_ID(" + NomeGeneratoreValido(generator) + ",1) AS VALORE\nFROM\n  RDB$DATABASE");
    query.Open();
    return query.FieldByName("VALORE").AsString();
}
