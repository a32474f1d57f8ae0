// export-ffw -TOTALEFTP [/f]
//
// Publishes the free stock of the web warehouse for the e-commerce site:
// one line per article ("code";"pieces") in PERCORSOFILE "giacenze.csv",
// counting the serials present in the warehouse and committed to no order.
// Its settings are in "ExportFFW.ini" beside the program, section [Export]:
// PERCORSOFILE (folder of its files, ending with its separator), ARCHIVIO
// (company database), MAGAZZINO (warehouse) and LINEA (line of the web
// orders). Unless "/f" is given, web orders whose stock is not yet unloaded
// stop the synchronisation, since the site would be offered goods already
// sold. The outcome goes to PERCORSOFILE "ultimoEsito.txt", with the marker
// "<ack>OK</ack>" or "<ack>KO</ack>"; each run appends to "logFFW.txt".
// Exit code 0 when done, 1 when stopped or failed, 2 for a wrong command line.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/sys/IniFile.h"

namespace {

void Scrivi(const QString& file, const QString& text, bool append)
{
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Text | (append ? QIODevice::Append : QIODevice::Truncate)))
        out.write(text.toUtf8());
}

int Esito(const QString& folder, bool ok, const QString& text)
{
    const QString stamp = QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss");
    Scrivi(folder + "ultimoEsito.txt",
        QString("<esito><data>%1</data><ack>%2</ack><msg>%3</msg></esito>\n").arg(stamp, ok ? "OK" : "KO", text.toHtmlEscaped()),
        false);
    Scrivi(folder + "logFFW.txt", stamp + "  export-ffw: " + text + "\n", true);
    std::fprintf(ok ? stdout : stderr, "%s\n", text.toUtf8().constData());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().compare("-TOTALEFTP", Qt::CaseInsensitive) != 0) {
        std::fprintf(stderr, "usage: export-ffw -TOTALEFTP [/f]\n");
        return 2;
    }
    const bool forza = args.contains("/f", Qt::CaseInsensitive);
    const IniFile ini(QDir(app.applicationDirPath()).filePath("ExportFFW.ini"));
    QString folder;
    try {
        folder = ini.ReadString("Export", "PERCORSOFILE");
    } catch (const std::exception& error) {
        // No folder for the outcome's files: the refusal goes to the scheduler.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    if (folder.isEmpty() || !QDir(folder).exists()) {
        std::fprintf(stderr, "PERCORSOFILE mancante in ExportFFW.ini\n");
        return 1;
    }
    try {
        Database company;
        company.SetDatabaseName(ini.ReadString("Export", "ARCHIVIO"));
        company.Open();
        Transaction transaction(&company);
        transaction.SetParams({"read_committed", "rec_version", "nowait", "read"});
        transaction.StartTransaction();
        Query query(&company, &transaction);
        if (!forza) {
            query.SetSQL("SELECT COUNT(*) FROM ORDC WHERE LINEA=:LINEA AND (SCARICATO IS NULL OR SCARICATO = 0)");
            query.ParamByName("LINEA").SetString(ini.ReadString("Export", "LINEA"));
            query.Open();
            const int pending = query.Fields(0).AsInteger();
            query.Close();
            if (pending > 0)
                return Esito(folder, false, QString("Trovati %1 ordini non scaricati: sincro non eseguito").arg(pending));
        }
        query.SetSQL({"SELECT COALESCE(NULLIF(B.CODICE2, ''), B.CODICE || COALESCE(B.ESTENSIONE, '')) CODICE, COUNT(*) PEZZI",
            "FROM ANASERMAG A INNER JOIN ANAMAG B ON (A.CODICEARTICOLO=B.CODICE AND A.ESTENSIONECODICE=B.ESTENSIONE)",
            "INNER JOIN LINEE L ON (A.RIFLINEADOCINGRESSO=L.NOME)",
            "WHERE L.MAGAZZINOCOLLEGATO=:MAGAZZINO AND A.PRESENTE=1 AND A.RIFIDORDIMPEGNO IS NULL",
            "GROUP BY 1 ORDER BY 1"});
        query.ParamByName("MAGAZZINO").SetInteger(ini.ReadInteger("Export", "MAGAZZINO", 1));
        query.Open();
        QSaveFile stock(folder + "giacenze.csv");
        if (!stock.open(QIODevice::WriteOnly | QIODevice::Text))
            return Esito(folder, false, "Impossibile scrivere " + stock.fileName());
        int articoli = 0;
        for (; !query.Eof(); query.Next(), ++articoli)
            stock.write(QString("\"%1\";\"%2\"\n").arg(query.Fields(0).AsString(), query.Fields(1).AsString()).toUtf8());
        if (!stock.commit())
            return Esito(folder, false, "Impossibile scrivere " + stock.fileName());
        return Esito(folder, true, QString("Sincro totale eseguito: %1 articoli").arg(articoli));
    } catch (const std::exception& error) {
        return Esito(folder, false, QString::fromUtf8(error.what()));
    }
}
