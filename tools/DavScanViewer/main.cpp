// Stand-in for the item-photo viewer, run by the documents module as
//     DavScanViewer.exe Utente=<user> Ditta=<company> DavViewerCall=<call id>
// It opens the company database named by DAVSCANVIEWER_DATABASE, checks that
// the call exists and belongs to the user, and plays the user's part:
//   DAVSCANVIEWER_SCELTA   id of the photo "chosen" (written to IDFOTOSCELTA
//                          unless the call is browse-only); unset: none
//   DAVSCANVIEWER_USCITA   exit code when the call checks out (default 0)
//   DAVSCANVIEWER_ARGOMENTI  file that receives the arguments, one a line
// A call it cannot read ends it with exit code 3.

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace {

QString Valore(const QStringList& argomenti, const QString& nome)
{
    for (const QString& argomento : argomenti)
        if (argomento.startsWith(nome + "="))
            return argomento.mid(nome.size() + 1);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argomenti = app.arguments().mid(1);
    if (const QString registro = qEnvironmentVariable("DAVSCANVIEWER_ARGOMENTI"); !registro.isEmpty()) {
        QFile file(registro);
        if (file.open(QIODevice::WriteOnly))
            file.write((argomenti.join('\n') + '\n').toUtf8());
    }
    const int idChiamata = Valore(argomenti, "DavViewerCall").toInt();
    try {
        Database database;
        database.SetDatabaseName(qEnvironmentVariable("DAVSCANVIEWER_DATABASE"));
        database.Open();
        Transaction transazione(&database);
        Query chiamata(&database, &transazione);
        chiamata.SetSQL("SELECT OPERATORE, IDFOTOSCELTA FROM WYXVIEWERCALL WHERE ID=:ID");
        chiamata.ParamByName("ID").SetValue(idChiamata);
        chiamata.Open();
        if (chiamata.Eof() || chiamata.Fields(0).AsString() != Valore(argomenti, "Utente"))
            return 3;
        const bool soloVisualizzazione = !chiamata.Fields(1).IsNull() && chiamata.Fields(1).AsInteger() == -1;
        chiamata.Close();
        const QString scelta = qEnvironmentVariable("DAVSCANVIEWER_SCELTA");
        if (!soloVisualizzazione && !scelta.isEmpty()) {
            Query scrittura(&database, &transazione);
            scrittura.SetSQL("UPDATE WYXVIEWERCALL SET IDFOTOSCELTA=:FOTO WHERE ID=:ID");
            scrittura.ParamByName("FOTO").SetValue(scelta.toInt());
            scrittura.ParamByName("ID").SetValue(idChiamata);
            scrittura.ExecQuery();
        }
        transazione.Commit();
    } catch (const DbError&) {
        return 3;
    }
    return qEnvironmentVariableIntValue("DAVSCANVIEWER_USCITA");
}
