/*
 * Drives a batch of invoice files through an external program, exchanging request and reply files
 * with it in CartellaLavoro. Invia runs the whole chain; Valida, PrenotaNomeFile and InviaFile are
 * its remote steps, and all three go through Servizio, which turns a failed step into text in
 * errore. The steps share file_: booking fills NomeAssegnato, Invia copies the invoice under that
 * name, and CreaZip uses the name to find the copy. CreaZip and Base64 report failure by throwing,
 * which Invia catches. giaInviati_ blocks a second sending until the list changes.
 */
#include "documents/einvoice/InvioZoreZaru.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <stdexcept>
#include <zip.h>

#include "platform/sys/RunAndWait.h"
#include "session/File.h"

namespace {

const QString kACapo = QStringLiteral("\r\n");

QString Tra(const QString& percorso)
{
    return u'"' + percorso + u'"';
}

QString IntestazioneFile(const QString& file)
{
    return QStringLiteral("File ") + Tra(file) + kACapo;
}

// An object is shown as compact JSON, while a plain string or number is shown as its own text, so
// Valida can print either form of error on one line.
QString TestoErrore(const QJsonValue& errore)
{
    if (errore.isObject())
        return QString::fromUtf8(QJsonDocument(errore.toObject()).toJson(QJsonDocument::Compact));
    return errore.toVariant().toString();
}

[[noreturn]] void ErroreZip(const QString& archivio, zip_error_t* errore)
{
    // The text is copied into a QString before zip_error_fini, because the string returned by
    // zip_error_strerror belongs to the error being released.
    const QString motivo = QString::fromUtf8(zip_error_strerror(errore));
    zip_error_fini(errore);
    throw std::runtime_error(QStringLiteral("Impossibile creare l'archivio %1: %2").arg(Tra(archivio), motivo).toStdString());
}

}  // namespace

TFTE_InvioZoreZaru::TFTE_InvioZoreZaru(QObject* owner)
    : QObject(owner)
{
}

TFTE_InvioZoreZaru::~TFTE_InvioZoreZaru() = default;

// Reopens sending for the whole list, including files already sent, so a new batch has to start
// with SvuotaFile.
void TFTE_InvioZoreZaru::AggiungiFile(const QString& percorso)
{
    file_ << TFTE_FileDaInviareZoreZaru{percorso, QString()};
    giaInviati_ = false;
}

void TFTE_InvioZoreZaru::SvuotaFile()
{
    file_.clear();
    giaInviati_ = false;
}

TFTE_AccessoZoreZaru TFTE_InvioZoreZaru::Accesso() const
{
    // The values are positional and must keep the order TFTE_AccessoZoreZaru expects. They are
    // taken afresh at each step, so a changed field counts from the next call of Servizio.
    return {NomeUtente, Password, CartellaProgrammi, UsaClient, TipoAmbiente, TempoMassimoMs};
}

QString TFTE_InvioZoreZaru::Lavoro(const QString& nome) const
{
    // QDir::filePath returns an absolute name unchanged; only relative names land in
    // CartellaLavoro.
    return QDir(CartellaLavoro).filePath(nome);
}

// Runs one step: request, program, reply, check. Empty with the step's
// message in errore when anything fails.
std::optional<QJsonObject> TFTE_InvioZoreZaru::Servizio(int servizio, const QString& fase, const QString& file,
    const TJsonOrdinato& richiesta, const QString& parolaRichiesta, const QString& parolaRisposta, QString& errore)
{
    const TFTE_AccessoZoreZaru accesso = Accesso();
    // The word distinguishes the steps that work on the same invoice: ValidateIn and ValidateOut
    // for the check, BookXMLIn and BookXMLOut for the name.
    const QString fileRichiesta = FileScambioZoreZaru(CartellaLavoro, parolaRichiesta, file);
    const QString fileRisposta = FileScambioZoreZaru(CartellaLavoro, parolaRisposta, file);
    try {
        ScriviRichiestaZoreZaru(fileRichiesta, richiesta, fileRisposta);
        accesso.EseguiServizio(servizio, fileRichiesta, fileRisposta);
    } catch (const std::exception& e) {
        errore = IntestazioneFile(file) + QStringLiteral("> Errore durante l'esecuzione (%1) ").arg(fase)
            + Tra(accesso.Programma()) + u':' + kACapo + QString::fromStdString(e.what());
        return std::nullopt;
    }
    // The outcome is read from the reply file. A reply that cannot be understood is reported with
    // its path, so that the file can be inspected.
    const std::optional<QJsonObject> risposta = LeggiRispostaZoreZaru(fileRisposta);
    if (!risposta) {
        errore = IntestazioneFile(file) + QStringLiteral("> Output %1 non riconosciuto ").arg(fase) + Tra(fileRisposta);
        return std::nullopt;
    }
    try {
        // A readable reply can still be a refusal, which arrives here as an exception; its text
        // becomes the second line of the message.
        VerificaRispostaZoreZaru(*risposta);
    } catch (const std::exception& e) {
        const QString fallito = servizio == zsSendFile ? QStringLiteral("> SendFile fallito (success: false)")
                                                       : QStringLiteral("> %1 fallito").arg(fase);
        errore = IntestazioneFile(file) + fallito + kACapo + QString::fromStdString(e.what());
        return std::nullopt;
    }
    return risposta;
}

bool TFTE_InvioZoreZaru::Valida(const QString& file, QString& errore)
{
    const auto risposta = Servizio(zsValidateFile, "Validate", file, TJsonOrdinato().Testo("FullFileName", file),
        "ValidateIn", "ValidateOut", errore);
    if (!risposta)
        return false;
    const QJsonObject dati = risposta->value("Data").toObject();
    const QJsonArray errori = dati.value("Errors").toArray();
    // Both conditions are needed: Result true with one entry in Errors is still a refusal. A reply
    // without Data gives an empty object, hence Result false, and is refused with no error lines.
    if (dati.value("Result").toBool() && errori.isEmpty())
        return true;
    errore = IntestazioneFile(file) + QStringLiteral("> Validate fallito") + kACapo;
    for (const QJsonValue& voce : errori)
        errore += QStringLiteral("> ") + TestoErrore(voce) + kACapo;
    return false;
}

bool TFTE_InvioZoreZaru::PrenotaNomeFile(const QString& file, int tipo, QString& nomeAssegnato, QString& errore)
{
    // tipo only chooses the exchange file names. The request carries just country and tax id, so
    // file need not exist yet: Invia books the archive's name before creating the archive.
    const QString parola = tipo == 0 ? QStringLiteral("XML") : QStringLiteral("ZIP");
    const auto risposta = Servizio(zsBookFileName, "BookFileName", file,
        TJsonOrdinato().Testo("CountryCode", CodicePaese).Testo("TaxId", IdFiscale), "Book" + parola + "In",
        "Book" + parola + "Out", errore);
    if (!risposta)
        return false;
    nomeAssegnato = risposta->value("Data").toString();
    // A booked name is a bare file name: anything else would place the copy
    // somewhere the archive does not look.
    if (nomeAssegnato.isEmpty() || nomeAssegnato.contains(u'/') || nomeAssegnato.startsWith(u'.')) {
        errore = IntestazioneFile(file) + QStringLiteral("> Output BookFileName non riconosciuto ")
            + Tra(FileScambioZoreZaru(CartellaLavoro, "Book" + parola + "Out", file));
        return false;
    }
    return true;
}

// Every entry of file_ must already have its NomeAssegnato and its copy in CartellaLavoro, as
// Invia arranges. An archive already at this path is replaced.
bool TFTE_InvioZoreZaru::CreaZip(const QString& archivio)
{
    int codice = 0;
    zip_t* zip = zip_open(QFile::encodeName(archivio).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codice);
    zip_error_t errore;
    if (!zip) {
        // With no archive handle there is no error object to query, only the code from zip_open,
        // so one is built for ErroreZip.
        zip_error_init_with_code(&errore, codice);
        ErroreZip(archivio, &errore);
    }
    for (const TFTE_FileDaInviareZoreZaru& file : file_) {
        const QString nome = file.NomeAssegnato + QStringLiteral(".xml");
        // Start 0 and length -1 mean the whole file. libzip reads the contents at zip_close, so
        // the copies must stay in place until then.
        zip_source_t* sorgente = zip_source_file(zip, QFile::encodeName(Lavoro(nome)).constData(), 0, -1);
        const zip_int64_t indice = sorgente
            ? zip_file_add(zip, nome.toUtf8().constData(), sorgente, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
            : -1;
        // Entries are stored without compression. ZIP_FL_OVERWRITE means that two files with the
        // same assigned name would leave a single entry.
        if (indice < 0 || zip_set_file_compression(zip, indice, ZIP_CM_STORE, 0) < 0) {
            // zip_file_add takes ownership of the source only when it succeeds. After a failed add
            // it must be freed here; after a failed compression setting it belongs to the archive,
            // and freeing it would release it twice.
            if (sorgente && indice < 0)
                zip_source_free(sorgente);
            // The codes are copied into a local error because zip_discard destroys the archive
            // together with its own error.
            zip_error_init(&errore);
            zip_error_set(&errore, zip_error_code_zip(zip_get_error(zip)), zip_error_code_system(zip_get_error(zip)));
            zip_discard(zip);
            ErroreZip(archivio, &errore);
        }
    }
    // The archive is actually written here, so a missing copy or a full disk shows up at this
    // point. A failed close leaves the handle open, hence the discard.
    if (zip_close(zip) < 0) {
        zip_error_init(&errore);
        zip_error_set(&errore, zip_error_code_zip(zip_get_error(zip)), zip_error_code_system(zip_get_error(zip)));
        zip_discard(zip);
        ErroreZip(archivio, &errore);
    }
    return true;
}

bool TFTE_InvioZoreZaru::InviaFile(const QString& archivio, const QString& base64, QString& archiveId, QString& errore)
{
    // The contents travel inside the request as text; archivio supplies the name and labels the
    // exchange files and messages.
    const TJsonOrdinato richiesta = TJsonOrdinato()
                                        .Numero("SendMode", 0)
                                        .Testo("filename", archivio)
                                        .Testo("file", base64)
                                        .Oggetto("AdditionalInfo", TJsonOrdinato().Testo("EMAIL", Mail).Testo("APP", ""));
    const auto risposta = Servizio(zsSendFile, "SendFile", archivio, richiesta, "SendFileIn", "SendFileOut", errore);
    if (!risposta)
        return false;
    archiveId = risposta->value("Data").toObject().value("ArchiveId").toString();
    return true;
}

// The archive as base64 text, through Debian's converter: one line, no
// wrapping.
QString TFTE_InvioZoreZaru::Base64(const QString& archivio, const QString& fileTesto)
{
    const QString programma = QStandardPaths::findExecutable("base64");
    RunOptions opzioni;
    opzioni.StandardOutputFile = fileTesto;
    opzioni.ProcessEvents = true;
    opzioni.TimeLimitMs = TempoMassimoMs;
    // Without -w 0 the converter would wrap at 76 characters, and the single readLine below would
    // return just the first 76. When the program is not found, a default RunResult stands for a
    // run that never started.
    const RunResult esito = programma.isEmpty() ? RunResult{} : RunAndWait(programma, {"-w", "0", archivio}, opzioni);
    if (!esito.Started)
        throw std::runtime_error(QStringLiteral("Errore generico durante l'esecuzione di %1")
                                     .arg(Tra(programma.isEmpty() ? QStringLiteral("base64") : programma))
                                     .toStdString());
    if (esito.TimedOut || esito.ExitCode != 0)
        throw std::runtime_error(QStringLiteral("%1 terminato senza convertire il file: %2")
                                     .arg(Tra(programma), QString::fromLocal8Bit(esito.ErrorOutput).trimmed())
                                     .toStdString());
    QFile testo(fileTesto);
    if (!testo.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Impossibile leggere il file %1: %2")
                                     .arg(Tra(fileTesto), testo.errorString())
                                     .toStdString());
    return QString::fromLatin1(testo.readLine()).trimmed();
}

// Files the sent archive; the problem's text, or empty.
QString TFTE_InvioZoreZaru::Archivia(const QString& archivio, const QString& copia)
{
    // The move is a copy followed by a delete, so each phase has its own message and a failed copy
    // leaves the source in place.
    QDir().mkpath(CartellaInviati);
    try {
        // The filed name comes from archivio: a precautionary X_Copia.zip is filed as X.zip.
        TFile::Copy(copia, QDir(CartellaInviati).filePath(QFileInfo(archivio).fileName()));
    } catch (const std::exception&) {
        return QStringLiteral("Errore durante lo spostamento del file %1 in %2 (fase di copia)")
            .arg(Tra(copia), Tra(CartellaInviati));
    }
    if (!TFile::TryDelete(copia))
        return QStringLiteral("Errore durante lo spostamento del file %1 in %2 (fase di eliminazione)")
            .arg(Tra(copia), Tra(CartellaInviati));
    // Without CopiaPreventiva, copia was the archive itself and is already gone. With it, the
    // original still lies in the work folder.
    if (CopiaPreventiva && QFileInfo::exists(archivio) && !TFile::TryDelete(archivio))
        return QStringLiteral("Errore durante la cancellazione del file temporaneo %1 dopo l'invio (copia già fatta in %2)")
            .arg(Tra(archivio), Tra(CartellaInviati));
    return QString();
}

bool TFTE_InvioZoreZaru::Invia(QString& errore)
{
    // This test comes before the clearing below, so ArchiveId still holds the earlier sending's
    // value for the message.
    if (giaInviati_) {
        errore = QStringLiteral("I file sono già stati inviati a ZoreZaru (archivio %1)").arg(ArchiveId);
        return false;
    }
    errore.clear();
    ZipInviato.clear();
    ArchiveId.clear();
    if (file_.isEmpty()) {
        errore = QStringLiteral("Nessun file da inviare");
        return false;
    }
    QDir().mkpath(CartellaLavoro);

    // The loop needs a reference: the booked name must be stored in the list for CreaZip. The
    // first file that fails stops the batch before anything is sent.
    for (TFTE_FileDaInviareZoreZaru& file : file_) {
        if (!Valida(file.NomeFile, errore) || !PrenotaNomeFile(file.NomeFile, 0, file.NomeAssegnato, errore))
            return false;
        const QString copiaPrenotata = Lavoro(file.NomeAssegnato + QStringLiteral(".xml"));
        try {
            TFile::Copy(file.NomeFile, copiaPrenotata);
        } catch (const std::exception&) {
            errore = QStringLiteral("Copia file %1 in %2 fallita").arg(Tra(file.NomeFile), Tra(copiaPrenotata));
            return false;
        }
    }

    // The last invoice lends its name to the work files: for fattura.xml the booking uses
    // fattura.zip and the base64 text goes to fattura.txt.
    const QString ultimo = QFileInfo(file_.last().NomeFile).completeBaseName();
    QString nomeArchivio;
    if (!PrenotaNomeFile(Lavoro(ultimo + QStringLiteral(".zip")), 1, nomeArchivio, errore))
        return false;
    const QString archivio = Lavoro(nomeArchivio + QStringLiteral(".zip"));
    const QString copia = CopiaPreventiva ? Lavoro(nomeArchivio + QStringLiteral("_Copia.zip")) : archivio;

    try {
        CreaZip(archivio);
    } catch (const std::exception& e) {
        errore = IntestazioneFile(archivio) + QStringLiteral("> ") + QString::fromStdString(e.what());
        return false;
    }
    QString base64;
    try {
        base64 = Base64(archivio, Lavoro(ultimo + QStringLiteral(".txt")));
    } catch (const std::exception& e) {
        errore = IntestazioneFile(archivio) + QStringLiteral("> Errore durante la conversione in base64:") + kACapo
            + QString::fromStdString(e.what());
        return false;
    }

    // Made before sending, so a failed copy can still stop the batch with nothing delivered.
    if (CopiaPreventiva) {
        try {
            TFile::Copy(archivio, copia);
        } catch (const std::exception&) {
            errore = QStringLiteral("Errore durante la copia preventiva del file %1 in %2").arg(Tra(archivio), Tra(copia));
            return false;
        }
    }

    if (!InviaFile(archivio, base64, ArchiveId, errore))
        return false;
    // Set before filing, so a problem in Archivia cannot open the way to a second delivery. From
    // here on errore is only a warning and the result stays true.
    giaInviati_ = true;
    ZipInviato = archivio;
    errore = Archivia(archivio, copia);
    return true;
}
