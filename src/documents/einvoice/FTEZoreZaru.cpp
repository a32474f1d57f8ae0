/*
 * Runs a service of the intermediary by exchanging files with a local program. A caller builds the
 * request as ordered JSON, has it written beside an emptied reply file, runs the service, then
 * reads the reply and checks it, in that order. The same access settings drive two programs: the
 * client, which takes name=value arguments, and the interop program, which takes positional ones.
 * Failures are raised as std::runtime_error, while a reply that cannot be read as a JSON object
 * comes back as an empty optional.
 */
#include "documents/einvoice/FTEZoreZaru.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringDecoder>
#include <QTextStream>
#include <stdexcept>

#include "platform/format/Cp1252.h"
#include "platform/sys/RunAndWait.h"
#include "session/File.h"

// The extern declarations in the header give these two names external linkage, which a const at
// namespace scope would otherwise lack.
const char* const kProgrammaInteropZoreZaru = "BN.B2B.Library.Servizi.Pres_B2BInterop.exe";
const char* const kProgrammaClientZoreZaru = "ZoreZaruClient.exe";

namespace {

[[noreturn]] void ErroreZoreZaru(const QString& messaggio)
{
    throw std::runtime_error(messaggio.toStdString());
}

QByteArray StringaJson(const QString& testo)
{
    QString json = QStringLiteral("\"");
    for (const QChar c : testo) {
        switch (c.unicode()) {
        case '"': json += QStringLiteral("\\\""); break;
        case '\\': json += QStringLiteral("\\\\"); break;
        case '\b': json += QStringLiteral("\\b"); break;
        case '\f': json += QStringLiteral("\\f"); break;
        case '\n': json += QStringLiteral("\\n"); break;
        case '\r': json += QStringLiteral("\\r"); break;
        case '\t': json += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                json += c;
        }
    }
    return (json + u'"').toUtf8();
}

QString TraVirgolette(const QString& testo)
{
    return u'"' + testo + u'"';
}

// The time limit in the words a user reads.
QString Durata(int millisecondi)
{
    // Minutes are used for whole ones: 600000 gives "10 minuti", 90000 gives "90 secondi" and 1500
    // gives "1,5 secondi", with the Italian decimal comma.
    return millisecondi >= 60000 && millisecondi % 60000 == 0
        ? QStringLiteral("%1 minuti").arg(millisecondi / 60000)
        : QStringLiteral("%1 secondi").arg(QString::number(millisecondi / 1000.0).replace(u'.', u','));
}

[[noreturn]] void ErroreTempoScaduto(const QString& programma, int millisecondi)
{
    ErroreZoreZaru(QStringLiteral("Il programma %1 non ha terminato entro %2 ed è stato fermato")
                       .arg(TraVirgolette(programma), Durata(millisecondi)));
}

QString CartellaConSeparatore(const QString& cartella)
{
    // An empty folder stays empty: adding the separator would turn a relative name into one at the
    // root of the file system.
    return cartella.isEmpty() || cartella.endsWith(u'/') ? cartella : cartella + u'/';
}

}  // namespace

QString NomeServizioZoreZaru(int servizio)
{
    // The order must follow TFTE_ServizioZoreZaru, whose numbers start at 1: zsSendFile is 3 and
    // finds "SendFile" at index 2. A number outside the list gives an empty name, not an error.
    static const QStringList nomi = {"ValidateFile", "BookFileName", "SendFile", "ListDocumentV3", "GetDocumentV3",
        "MarkDocumentAsRegisteredV4", "ViewFile", "GetXmlFileSendingState"};
    return servizio >= 1 && servizio <= nomi.size() ? nomi.at(servizio - 1) : QString();
}

// ---- request and reply files

TJsonOrdinato& TJsonOrdinato::Testo(const QString& chiave, const QString& valore)
{
    // Values are encoded on entry, so membri_ holds finished JSON fragments that Json() merely
    // joins. A key added twice is written twice.
    membri_.append({chiave, StringaJson(valore)});
    return *this;
}

TJsonOrdinato& TJsonOrdinato::Numero(const QString& chiave, qint64 valore)
{
    membri_.append({chiave, QByteArray::number(valore)});
    return *this;
}

TJsonOrdinato& TJsonOrdinato::Oggetto(const QString& chiave, const TJsonOrdinato& valore)
{
    // The nested object is rendered now; members added to valore afterwards do not reach this one.
    membri_.append({chiave, valore.Json()});
    return *this;
}

QByteArray TJsonOrdinato::Json() const
{
    // QJsonObject sorts its keys, so the text is joined here in the order of the calls: Testo("a",
    // "x") then Numero("n", 5) gives {"a":"x","n":5}.
    QByteArray json = "{";
    for (const auto& [chiave, valore] : membri_) {
        // A size of 1 means that just the opening brace is there, so the first member gets no
        // comma.
        if (json.size() > 1)
            json += ',';
        json += StringaJson(chiave) + ':' + valore;
    }
    return json + '}';
}

QString FileScambioZoreZaru(const QString& cartellaLavoro, const QString& parola, const QString& file)
{
    // The last extension alone is dropped, along with the file's folder: "/x/a.xml" gives parola +
    // "a.json", but "a.xml.p7m" gives parola + "a.xml.json".
    return CartellaConSeparatore(cartellaLavoro) + parola + QFileInfo(file).completeBaseName() + QStringLiteral(".json");
}

void ScriviRichiestaZoreZaru(const QString& fileRichiesta, const TJsonOrdinato& richiesta, const QString& fileRisposta)
{
    const auto scrivi = [](const QString& percorso, const QByteArray& contenuto) {
        QFile file(percorso);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contenuto) != contenuto.size())
            ErroreZoreZaru(QStringLiteral("Impossibile scrivere il file %1: %2")
                               .arg(TraVirgolette(percorso), file.errorString()));
    };
    scrivi(fileRichiesta, richiesta.Json());
    // An old reply left under the same name would be taken for this run's. Emptied, it makes
    // LeggiRispostaZoreZaru return nothing if the program writes no answer.
    scrivi(fileRisposta, QByteArray());
}

std::optional<QJsonObject> LeggiRispostaZoreZaru(const QString& fileRisposta)
{
    QFile file(fileRisposta);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The intermediary's programs write UTF-8 or the Windows code page,
    // whichever their platform gives them; the accented letters of their
    // messages are read as the letter and an apostrophe, which every reader
    // understands.
    const QByteArray contenuto = file.readAll();
    QStringDecoder utf8(QStringConverter::Utf8);
    // The decoding happens on conversion to QString, so hasError() has a meaning from the next
    // line on. Invalid UTF-8 makes the same bytes be read again as the Windows code page.
    QString decodificato = utf8.decode(contenuto);
    if (utf8.hasError())
        decodificato = FromCp1252(contenuto);
    // The replacement runs on the raw text before parsing; an apostrophe needs no escape in JSON,
    // so the document stays valid. Accented capitals and "é" are left as they are.
    static const QList<QPair<QChar, QString>> accentate = {
        {u'è', "e'"}, {u'à', "a'"}, {u'ò', "o'"}, {u'ì', "i'"}, {u'ù', "u'"}};
    QString testo;
    QTextStream righe(&decodificato, QIODevice::ReadOnly);
    while (!righe.atEnd()) {
        QString riga = righe.readLine();
        for (const auto& [lettera, forma] : accentate)
            riga.replace(lettera, forma);
        testo += QStringLiteral("\r\n") + riga;
    }
    const QJsonDocument documento = QJsonDocument::fromJson(testo.toUtf8());
    if (!documento.isObject())
        return std::nullopt;
    return documento.object();
}

void VerificaRispostaZoreZaru(const QJsonObject& risposta)
{
    // The flag is accepted in either spelling, the lower-case one first.
    const QJsonValue esito = risposta.contains("success") ? risposta.value("success") : risposta.value("Success");
    if (esito.isUndefined())
        ErroreZoreZaru(QStringLiteral("Risposta non riconosciuta"));
    // A flag that is not a boolean, such as the text "true", does not count as success and goes on
    // to the error texts.
    if (esito.isBool() && esito.toBool())
        return;
    const QJsonValue errore = risposta.value("Error");
    if (!errore.isObject())
        ErroreZoreZaru(QStringLiteral("Risposta non riconosciuta"));
    QString messaggio;
    // Both texts are kept when present, each ending with a line break; a missing or non-text
    // member reads as empty and is skipped.
    for (const char* membro : {"error", "error_description"}) {
        const QString testo = errore.toObject().value(QLatin1String(membro)).toString();
        if (!testo.isEmpty())
            messaggio += testo + QStringLiteral("\r\n");
    }
    if (messaggio.isEmpty())
        messaggio = QStringLiteral("Nessuna descrizione dell'errore riconosciuta nella risposta del server ZoreZaru");
    ErroreZoreZaru(messaggio);
}

// ---- the client program

void TFTE_ZoreZaruClientParams::ImpostaAmbiente(int ambiente)
{
    Ambiente = ambiente == 1 ? QStringLiteral("TEST") : ambiente == 2 ? QStringLiteral("PRODUZIONE") : QString();
}

void TFTE_ZoreZaruClientParams::ImpostaServizio(int servizio)
{
    Servizio = NomeServizioZoreZaru(servizio);
}

TFTE_ZoreZaruClientExe::TFTE_ZoreZaruClientExe()
    : CartellaProgrammi(QCoreApplication::applicationDirPath())
{
}

QString TFTE_ZoreZaruClientExe::Programma() const
{
    return CartellaConSeparatore(CartellaProgrammi) + QLatin1String(kProgrammaClientZoreZaru);
}

QStringList TFTE_ZoreZaruClientExe::Argomenti() const
{
    return {"Ambiente=" + Params.Ambiente, "Servizio=" + Params.Servizio, "Input=" + Params.Input,
        "Output=" + Params.Output, "UserName=" + Params.UserName, "Password=" + Params.Password};
}

void TFTE_ZoreZaruClientExe::Esegui()
{
    // These checks come before the start, so a missing request or a file held open is reported by
    // name instead of as an obscure failure of the program.
    if (!QFileInfo::exists(Params.Input))
        ErroreZoreZaru(QStringLiteral("File %1 non trovato").arg(Params.Input));
    if (TFile::IsInUse(Params.Input))
        ErroreZoreZaru(QStringLiteral("File %1 aperto").arg(Params.Input));
    if (TFile::IsInUse(Params.Output))
        ErroreZoreZaru(QStringLiteral("File %1 aperto").arg(Params.Output));

    RunOptions opzioni;
    opzioni.TimeLimitMs = TempoMassimoMs;
    const RunResult esito = RunAndWait(Programma(), Argomenti(), opzioni);
    if (!esito.Started)
        ErroreZoreZaru(QStringLiteral("CreateProcess Error"));
    // The time limit is tested before the error output, so that whatever a stopped program had
    // already printed does not hide the real cause.
    if (esito.TimedOut)
        ErroreTempoScaduto(Programma(), TempoMassimoMs);
    const QString errore = QString::fromLocal8Bit(esito.ErrorOutput);
    // Any text on the error output counts as a failure; the exit code is not consulted.
    if (!errore.isEmpty())
        ErroreZoreZaru(errore);
}

// ---- running a service

QStringList ArgomentiInteropZoreZaru(int servizio, const QString& fileRichiesta, const QString& fileRisposta,
    const QString& nomeUtente, const QString& password)
{
    QStringList argomenti;
    // The program takes its values by position, so this order is part of the interface: service 1
    // starts the list with "\ValidateFile".
    for (const QString& valore : {NomeServizioZoreZaru(servizio), fileRichiesta, fileRisposta, nomeUtente, password})
        argomenti << u'\\' + valore;
    return argomenti;
}

QString TFTE_AccessoZoreZaru::Programma() const
{
    return CartellaConSeparatore(CartellaProgrammi)
        + QLatin1String(UsaClient ? kProgrammaClientZoreZaru : kProgrammaInteropZoreZaru);
}

void TFTE_AccessoZoreZaru::EseguiServizio(int servizio, const QString& fileRichiesta, const QString& fileRisposta) const
{
    if (UsaClient) {
        TFTE_ZoreZaruClientExe client;
        client.CartellaProgrammi = CartellaProgrammi;
        client.TempoMassimoMs = TempoMassimoMs;
        // The two numberings differ by one: here 0 is test and 1 production, while ImpostaAmbiente
        // wants 1 and 2. Any other value becomes 0 and leaves the environment empty.
        client.Params.ImpostaAmbiente(TipoAmbiente == 0 ? 1 : TipoAmbiente == 1 ? 2 : 0);
        client.Params.ImpostaServizio(servizio);
        client.Params.Input = fileRichiesta;
        client.Params.Output = fileRisposta;
        client.Params.UserName = NomeUtente;
        client.Params.Password = Password;
        client.Esegui();
        return;
    }
    RunOptions opzioni;
    opzioni.ProcessEvents = true;
    opzioni.TimeLimitMs = TempoMassimoMs;
    const RunResult esito = RunAndWait(Programma(), ArgomentiInteropZoreZaru(servizio, fileRichiesta, fileRisposta,
        NomeUtente, Password), opzioni);
    // On this path just the start and the time limit are checked. An error of the service itself
    // shows in the reply file, so the caller must still read and verify it.
    if (!esito.Started)
        ErroreZoreZaru(QStringLiteral("Errore generico durante l'esecuzione di %1").arg(TraVirgolette(Programma())));
    if (esito.TimedOut)
        ErroreTempoScaduto(Programma(), TempoMassimoMs);
}
