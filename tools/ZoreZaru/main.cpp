// Stand-in for the ZoreZaru intermediary's programs: the interop program
// (five arguments, each starting with a backslash: service, request file,
// reply file, user name, password) and the client program (Ambiente=,
// Servizio=, Input=, Output=, UserName=, Password=; failures on its error
// output).
//
// It plays the intermediary's server in a folder of its own: the variable
// ZOREZARU_SERVER, otherwise "Server" beside the program. There it keeps the
// progressive of booked names, the received archives ("Ricevuti") and a log
// of the command lines it was given ("comandi.log", the password written as
// "***"). When the folder holds a file "account" (user name and password on
// two lines) requests with other credentials are refused.
//
// Variables for the tests: ZOREZARU_COMPORTAMENTO "attesa" (never ends),
// "rumore" (8 MB on the standard output), "rumoreerrore" (8 MB on
// the error output), "errore" (a message on the error
// output); ZOREZARU_RISPOSTA_<service> "nonjson", "fallita", "senzatesti",
// "erroretesto" or "nonvalido" to answer that service so.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QXmlStreamReader>
#include <cstdio>

namespace {

struct Chiamata {
    QString Ambiente;
    QString Servizio;
    QString Input;
    QString Output;
    QString Utente;
    QString Password;
};

QString CartellaServer()
{
    const QString variabile = qEnvironmentVariable("ZOREZARU_SERVER");
    const QString cartella = variabile.isEmpty() ? QCoreApplication::applicationDirPath() + "/Server" : variabile;
    QDir().mkpath(cartella);
    return cartella;
}

QByteArray Leggi(const QString& percorso)
{
    QFile file(percorso);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Scrivi(const QString& percorso, const QByteArray& contenuto, QIODevice::OpenMode modo = QIODevice::Truncate)
{
    QFile file(percorso);
    if (file.open(QIODevice::WriteOnly | modo))
        file.write(contenuto);
}

// The command line as given, but for the password.
void Registra(const QString& programma, QStringList argomenti)
{
#ifdef ZOREZARU_CLIENT
    for (QString& a : argomenti)
        if (a.startsWith("Password="))
            a = "Password=***";
#else
    if (argomenti.size() > 4)
        argomenti[4] = "\\***";
#endif
    Scrivi(CartellaServer() + "/comandi.log", (QStringList{programma} + argomenti).join(u' ').toUtf8() + '\n',
        QIODevice::Append);
}

QJsonObject Riuscita(const QJsonValue& dati)
{
    return {{"success", true}, {"Data", dati}};
}

QJsonObject Fallita(const QString& errore, const QString& descrizione)
{
    return {{"success", false}, {"Error", QJsonObject{{"error", errore}, {"error_description", descrizione}}}};
}

// The progressive of the exchange system's file names: five characters in
// base 36 (digits, then capital letters), from 00001 to ZZZZZ.
QString ProgressivoBase36(qint64 numero)
{
    return QString::number(numero, 36).toUpper().rightJustified(5, u'0');
}

QJsonObject Prenota(const QJsonObject& richiesta)
{
    const QString file = CartellaServer() + "/progressivo";
    const qint64 ultimo = QString::fromLatin1(Leggi(file)).trimmed().toLongLong();
    const qint64 prossimo = ultimo + 1;
    if (prossimo > 36LL * 36 * 36 * 36 * 36 - 1)
        return Fallita("BookFileName", "Progressivi dei nomi file esauriti");
    Scrivi(file, QByteArray::number(prossimo));
    return Riuscita(richiesta.value("CountryCode").toString() + richiesta.value("TaxId").toString() + u'_'
        + ProgressivoBase36(prossimo));
}

QJsonObject Valida(const QJsonObject& richiesta)
{
    const QString percorso = richiesta.value("FullFileName").toString();
    QJsonArray errori;
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        errori << QStringLiteral("File non trovato: %1").arg(percorso);
    } else {
        QXmlStreamReader xml(&file);
        while (!xml.atEnd() && !xml.isStartElement())
            xml.readNext();
        if (xml.name() != QLatin1String("FatturaElettronica"))
            errori << QStringLiteral("Il file non è una fattura elettronica");
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError())
            errori << QStringLiteral("XML non valido: %1").arg(xml.errorString());
    }
    return Riuscita(QJsonObject{{"Result", errori.isEmpty()}, {"Errors", errori}});
}

QJsonObject Invia(const QJsonObject& richiesta)
{
    const QString percorso = richiesta.value("filename").toString();
    const QByteArray archivio = QByteArray::fromBase64(richiesta.value("file").toString().toLatin1());
    if (archivio.isEmpty() || archivio != Leggi(percorso) || !archivio.startsWith("PK"))
        return Fallita("SendFile", "Il contenuto non corrisponde all'archivio " + percorso);
    const QString ricevuti = CartellaServer() + "/Ricevuti";
    QDir().mkpath(ricevuti);
    Scrivi(ricevuti + u'/' + QFileInfo(percorso).fileName(), archivio);
    Scrivi(ricevuti + u'/' + QFileInfo(percorso).completeBaseName() + ".mail",
        richiesta.value("AdditionalInfo").toObject().value("EMAIL").toString().toUtf8());
    const QString id = QString::fromLatin1(QCryptographicHash::hash(archivio, QCryptographicHash::Sha1).toHex().left(12));
    return Riuscita(QJsonObject{{"ArchiveId", id}});
}

QJsonObject Mostra(const QJsonObject& richiesta)
{
    const QString percorso = richiesta.value("FullFileName").toString();
    if (!QFileInfo::exists(percorso))
        return Fallita("ViewFile", "File non trovato: " + percorso);
    Scrivi(CartellaServer() + "/visti.log", percorso.toUtf8() + '\n', QIODevice::Append);
    return Riuscita(QJsonObject{});
}

QByteArray Risposta(const Chiamata& c)
{
    const QByteArray account = Leggi(CartellaServer() + "/account");
    if (!account.isEmpty() && account.trimmed() != (c.Utente + u'\n' + c.Password).toUtf8())
        return QJsonDocument(Fallita("401", "Nome utente o password non validi")).toJson();

    const QString forma = qEnvironmentVariable(("ZOREZARU_RISPOSTA_" + c.Servizio).toLatin1().constData());
    if (forma == "nonjson")
        return "Servizio non disponibile";
    if (forma == "fallita")
        return QJsonDocument(Fallita("E42", "Servizio " + c.Servizio + " rifiutato")).toJson();
    if (forma == "senzatesti")
        return QJsonDocument(QJsonObject{{"success", false}, {"Error", QJsonObject{}}}).toJson();
    if (forma == "erroretesto")
        return QJsonDocument(QJsonObject{{"Success", false}, {"Error", "guasto"}}).toJson();
    if (forma == "nonvalido")
        return QJsonDocument(Riuscita(QJsonObject{{"Result", false}, {"Errors", QJsonArray{"Campo 1.1.1 mancante", "Data non valida"}}})).toJson();

    const QJsonObject richiesta = QJsonDocument::fromJson(Leggi(c.Input)).object();
    if (c.Servizio == "ValidateFile")
        return QJsonDocument(Valida(richiesta)).toJson();
    if (c.Servizio == "BookFileName")
        return QJsonDocument(Prenota(richiesta)).toJson();
    if (c.Servizio == "SendFile")
        return QJsonDocument(Invia(richiesta)).toJson();
    if (c.Servizio == "ViewFile")
        return QJsonDocument(Mostra(richiesta)).toJson();
    return QJsonDocument(Fallita("400", "Servizio sconosciuto: " + c.Servizio)).toJson();
}

Chiamata LeggiArgomenti(const QStringList& argomenti)
{
    Chiamata c;
#ifdef ZOREZARU_CLIENT
    for (const QString& a : argomenti) {
        const QString nome = a.section(u'=', 0, 0);
        const QString valore = a.section(u'=', 1);
        if (nome == "Ambiente") c.Ambiente = valore;
        else if (nome == "Servizio") c.Servizio = valore;
        else if (nome == "Input") c.Input = valore;
        else if (nome == "Output") c.Output = valore;
        else if (nome == "UserName") c.Utente = valore;
        else if (nome == "Password") c.Password = valore;
    }
#else
    const auto valore = [&](int i) { return argomenti.value(i).mid(argomenti.value(i).startsWith(u'\\') ? 1 : 0); };
    c.Servizio = valore(0);
    c.Input = valore(1);
    c.Output = valore(2);
    c.Utente = valore(3);
    c.Password = valore(4);
#endif
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argomenti = app.arguments().mid(1);
    Registra(QFileInfo(app.applicationFilePath()).fileName(), argomenti);
    const Chiamata chiamata = LeggiArgomenti(argomenti);

    const QString comportamento = qEnvironmentVariable("ZOREZARU_COMPORTAMENTO");
    if (comportamento == "attesa") {
        for (;;)
            QThread::sleep(1);
    }
    if (comportamento == "rumore") {
        const QByteArray blocco(64 * 1024, 'x');
        for (int i = 0; i < 128; ++i)
            fwrite(blocco.constData(), 1, blocco.size(), stdout);
        fflush(stdout);
    }
    if (comportamento == "rumoreerrore") {
        const QByteArray blocco(64 * 1024, 'e');
        for (int i = 0; i < 128; ++i)
            fwrite(blocco.constData(), 1, blocco.size(), stderr);
        return 1;
    }
    if (comportamento == "errore") {
        fputs("Errore di connessione al server ZoreZaru", stderr);
        return 1;
    }
    if (chiamata.Servizio.isEmpty() || chiamata.Output.isEmpty()) {
        fputs("Parametri mancanti", stderr);
        return 2;
    }
    Scrivi(chiamata.Output, Risposta(chiamata));
    return 0;
}
