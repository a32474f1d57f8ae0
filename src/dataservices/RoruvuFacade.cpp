/*
 * Checks the parameters of an import run and starts the external program as a child process,
 * turning failures into exceptions. The caller fills the public fields, then calls Verifica and
 * after it Esegui. The order matters because Verifica also fills an empty Cartella, from which
 * Programma builds the path that Esegui starts.
 */
#include "dataservices/RoruvuFacade.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

#include "platform/sys/ProgramFolder.h"

namespace {

std::runtime_error RoruvuErrore(const QString& message)
{
    return std::runtime_error(message.toStdString());
}

// An import fetches one company: ten minutes mean the program hangs.
constexpr int RoruvuTempoMassimoMs = 10 * 60 * 1000;

} // namespace

void TRoruvuFacade::Verifica()
{
    const auto mancante = [](const char* name) {
        return RoruvuErrore(QString("Errore di sistema, parametro \"%1\" non specificato").arg(name));
    };
    if (Utente == 0)
        throw mancante("UTENTE");
    if (Ditta.isEmpty())
        throw mancante("DITTA");
    if (TipoSoggetto == QChar(0))
        throw mancante("TIPOSOGGETTO");
    if (PIva.isEmpty())
        throw mancante("PIVA");
    if (ApiToken.isEmpty())
        throw mancante("APITOKEN");
    // The default stays in the object, so the two checks below and the later Esegui use the same
    // folder.
    if (Cartella.isEmpty())
        Cartella = ProgramFolder() + "Roruvu";
    if (!QFileInfo(Cartella).isDir())
        throw RoruvuErrore(QString("Directory \"%1\" non trovata").arg(Cartella));
    if (!QFileInfo::exists(Programma()))
        throw RoruvuErrore(QString("File \"%1\" non trovato").arg(Programma()));
}

QString TRoruvuFacade::Programma() const
{
    return QDir(Cartella).filePath(NomeProgramma);
}

QStringList TRoruvuFacade::RigaComando() const
{
    // Names and values are separate items, so a value with spaces stays one argument without
    // quoting. CodiceSoggetto is not among the fields Verifica requires; an empty one goes in as
    // an empty argument.
    return { "-UTENTE", QString::number(Utente), "-DITTA", Ditta, "-TIPOSOGGETTO", QString(TipoSoggetto), "-PIVA",
        PIva, "-CODICESOGGETTO", CodiceSoggetto };
}

void TRoruvuFacade::Esegui()
{
    QProcess process;
    process.setProgram(Programma());
    process.setArguments(RigaComando());
    process.setWorkingDirectory(QDir::currentPath());
    // The environment set here replaces the inherited one, so the token is added to a full copy;
    // alone it would leave the child without PATH and the rest.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(VariabileToken, ApiToken);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        throw RoruvuErrore(QString("Fallita esecuzione %1:\r%2").arg(NomeProgramma, process.errorString()));

    QDeadlineTimer deadline(RoruvuTempoMassimoMs);
    // Waits in slices of 50 ms and handles pending events in between. User input is among them, so
    // other handlers can run before Esegui returns.
    while (!process.waitForFinished(50)) {
        QCoreApplication::processEvents();
        if (deadline.hasExpired()) {
            process.kill();
            // Collects the killed child before the QProcess object is destroyed by the exception.
            process.waitForFinished();
            throw RoruvuErrore(QString("%1 non ha terminato entro %2 minuti").arg(NomeProgramma).arg(RoruvuTempoMassimoMs / 60000));
        }
    }
    // A crash and a non-zero exit code both count as failure; what the program wrote to standard
    // error, when not blank, is added to the message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString reason = QString::fromUtf8(process.readAllStandardError()).trimmed();
        throw RoruvuErrore(QString("%1 terminato con codice %2%3")
                               .arg(NomeProgramma)
                               .arg(process.exitCode())
                               .arg(reason.isEmpty() ? QString() : "\r" + reason));
    }
}
