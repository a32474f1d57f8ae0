// roruvu -UTENTE n -DITTA company -TIPOSOGGETTO C|F -PIVA vat -CODICESOGGETTO code
//
// Writes the customer (C) or supplier (F) row with the given code and VAT
// number into the company database of the user and company, found in the
// user database beside the host program ("../user/user.fdb" from here). The
// web-service access key comes in the environment (RORUVU_APITOKEN); this
// stand-in has no web service to ask, so it names the subject after its VAT
// number. Exit code 0 on success; otherwise the reason on standard error.

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <cstdio>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

int Fail(int code, const QString& reason)
{
    std::fprintf(stderr, "%s\n", reason.toUtf8().constData());
    return code;
}

QString CompanyDatabase(const QString& userDatabase, int user, const QString& company)
{
    Database database;
    database.SetDatabaseName(userDatabase);
    database.Open();
    Transaction transaction(&database);
    Query query(&database, &transaction);
    query.SetSQL("SELECT VALORE FROM ROZUZODUVA WHERE UTENTE = :UTENTE AND INTESTAZIONE = :DITTA AND PARAMETRO = 'Archivio'");
    query.ParamByName("UTENTE").SetInteger(user);
    query.ParamByName("DITTA").SetString(company);
    query.Open();
    const QString path = query.Eof() ? QString() : query.Fields(0).AsString();
    query.Close();
    transaction.Rollback();
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QHash<QString, QString> values;
    const QStringList arguments = application.arguments().mid(1);
    for (int i = 0; i + 1 < arguments.size(); i += 2)
        values.insert(arguments[i], arguments[i + 1]);
    for (const char* key : { "-UTENTE", "-DITTA", "-TIPOSOGGETTO", "-PIVA", "-CODICESOGGETTO" })
        if (values.value(key).isEmpty())
            return Fail(1, QString("Parametro %1 mancante").arg(key));
    if (qEnvironmentVariable("RORUVU_APITOKEN").isEmpty())
        return Fail(1, "Chiave di accesso al servizio mancante (RORUVU_APITOKEN)");
    const QString kind = values.value("-TIPOSOGGETTO");
    if (kind != "C" && kind != "F")
        return Fail(1, "TIPOSOGGETTO deve essere C o F");
    const QString vat = values.value("-PIVA");
    const QString code = values.value("-CODICESOGGETTO");

    try {
        const QString userDatabase = QDir(application.applicationDirPath() + "/../user").absoluteFilePath("user.fdb");
        const QString companyDatabase = CompanyDatabase(userDatabase, values.value("-UTENTE").toInt(), values.value("-DITTA"));
        if (companyDatabase.isEmpty())
            return Fail(1, "Archivio della ditta non trovato");
        Database database;
        database.SetDatabaseName(companyDatabase);
        database.Open();
        Transaction transaction(&database);
        Query insert(&database, &transaction);
        insert.SetSQL(QString("INSERT INTO %1 (CODICE, PI, RAGSOC) VALUES (:CODICE, :PI, :RAGSOC)")
                          .arg(kind == "C" ? "CLIENTI" : "FORNITO"));
        insert.ParamByName("CODICE").SetString(code);
        insert.ParamByName("PI").SetString(vat);
        insert.ParamByName("RAGSOC").SetString("Soggetto P.IVA " + vat);
        insert.ExecQuery();
        transaction.Commit();
    } catch (const std::exception& error) {
        return Fail(2, QString::fromUtf8(error.what()));
    }
    return 0;
}
