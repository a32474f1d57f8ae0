/*
 * Turns an exported CSV file into a workbook by one of two routes. ConvertiTestoInFoglio
 * re-encodes the text with iconv, hands it to a function of the Vidazi library and reports the
 * outcome in message boxes. TSofficeConvertTo is filled in through its public fields, then
 * Converti checks them and runs LibreOffice in temporary folders, copying the workbook out at the
 * end. Failures of iconv and of the suite travel as exceptions: the first route catches them
 * itself, the second leaves them to its caller.
 */
#include "query/export/ConversioneFoglio.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <stdexcept>

#include "SiblingAbi.h"
#include "platform/sys/RunAndWait.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "query/export/QIBEsp.h"
#include "session/File.h"

namespace {

// The text goes into the exception as UTF-8, so whoever shows what() must read it back with
// fromUtf8, as ConvertiTestoInFoglio does.
[[noreturn]] void ErroreConversione(const QString& testo)
{
    throw std::runtime_error(testo.toStdString());
}

// What a program wrote on its error output, without the lines that only
// warn (the suite always warns about its Java runtime).
QString ErroriDiUscita(const QByteArray& uscita)
{
    QStringList righe;
    for (const QString& riga : QString::fromLocal8Bit(uscita).split(u'\n', Qt::SkipEmptyParts)) {
        // Lines are trimmed before the test, so an indented warning or a trailing CR makes no
        // difference. An empty result counts as "no error" in EseguiConversione, which is why
        // harmless warnings have to go.
        if (!riga.trimmed().startsWith(QLatin1String("Warning:")))
            righe << riga.trimmed();
    }
    return righe.join(u'\n');
}

} // namespace

QString CambiaEstensione(const QString& nome, const QString& estensione)
{
    const qsizetype punto = nome.lastIndexOf(u'.');
    const qsizetype barra = nome.lastIndexOf(u'/');
    // A dot before the last "/" belongs to a folder: "/a.b/rep" with ".xls" gives "/a.b/rep.xls",
    // not "/a.xls". With neither dot nor slash both positions are -1 and the extension is simply
    // added.
    return (punto > barra ? nome.left(punto) : nome) + estensione;
}

QString LetteraColonna(int numero)
{
    QString lettere;
    while (numero > 0) {
        // Letters come out from the last to the first, in a base 26 without a zero, hence the two
        // "- 1". For 28, 27 % 26 = 1 gives "B", then 27 / 26 = 1 gives "A": "AB". For 26, 25 gives
        // "Z" and 25 / 26 = 0 ends the loop.
        lettere.prepend(QChar(u'A' + (numero - 1) % 26));
        numero = (numero - 1) / 26;
    }
    return lettere;
}

QString CartellaLibreOffice()
{
    // The default program of the export form comes first; the search path is tried only when that
    // file does not exist.
    const QString programma = QFileInfo(TQIBEspForm::ProgrammaCalcPredefinito()).exists()
        ? TQIBEspForm::ProgrammaCalcPredefinito()
        : QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (programma.isEmpty())
        return {};
    // Symbolic links are resolved, so a "soffice" link found in the search path leads to the
    // folder of the real program.
    return QFileInfo(programma).canonicalPath() + u'/';
}

void ConvertiTestoInUtf8(const QString& sorgente, const QString& destinazione)
{
    // The output file is replaced: a copy left by an earlier run that
    // stopped midway must not end up in the workbook twice.
    RunOptions opzioni;
    opzioni.StandardOutputFile = destinazione;
    opzioni.TimeLimitMs = 60 * 1000;
    // With no output option iconv writes to its standard output, which the run options send to
    // `destinazione`.
    const RunResult esito = RunAndWait(QStringLiteral("iconv"),
        {QStringLiteral("-f"), QStringLiteral("CP1252"), QStringLiteral("-t"), QStringLiteral("UTF-8"), sorgente}, opzioni);
    if (!esito.Started)
        ErroreConversione(QStringLiteral("Impossibile avviare iconv: ") + esito.StartError);
    if (esito.TimedOut || esito.ExitCode != 0)
        ErroreConversione(QStringLiteral("Conversione in UTF-8 di \"%1\" fallita: %2")
                              .arg(sorgente, QString::fromLocal8Bit(esito.ErrorOutput).trimmed()));
}

bool ConvertiTestoInFoglio(const QString& percorso, bool numerico, const QString& colonneNumeriche, int risultato,
    QString& foglio)
{
    // For "/d/rep.xls" the names are "/d/rep.csv" (read), "/d/reputf8.csv" (in between) and
    // "/d/rep.xls" (result). `foglio` is set before any check, so the caller gets the name even
    // when the conversion does not take place.
    const QString base = CambiaEstensione(percorso, QString());
    const QString testo = base + QStringLiteral(".csv");
    const QString utf8 = base + QStringLiteral("utf8.csv");
    foglio = base + QStringLiteral(".xls");
    const char* funzione = numerico ? "CSVToXLSNum" : "CSVToXLS";
    bool convertito = false;
    {
        // The inner block ends the library object's life before the closing messages; the two
        // resolved functions must not be called after it.
        SiblingLibrary vidazi(QStringLiteral("Vidazi"));
        if (!vidazi.Loaded()) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: file \"" + SiblingLibrary::FileNameFor(QStringLiteral("Vidazi")) + "\" mancante");
            return false;
        }
        const auto conNumeri = vidazi.Resolve<SiblingCSVToXLSNum>("CSVToXLSNum");
        const auto soloTesto = vidazi.Resolve<SiblingCSVToXLS>("CSVToXLS");
        // Only the function this kind needs has to be there; the absence of the other one is no
        // obstacle.
        if (numerico ? !conNumeri : !soloTesto) {
            Dialogs().ShowMessage(MessageKind::Warning,
                QStringLiteral("Attenzione: funzione \"%1\" non trovata nel file \"%2\"").arg(QLatin1String(funzione), SiblingLibrary::FileNameFor(QStringLiteral("Vidazi"))));
            return false;
        }
        // An exception from iconv leaves `convertito` false, so its own text is shown first and
        // the general export error after it.
        try {
            ConvertiTestoInUtf8(testo, utf8);
            // The encoded names are kept in variables because the library receives bare pointers
            // into them, which must stay valid during the call.
            const QByteArray in = QFile::encodeName(utf8), out = QFile::encodeName(foglio);
            // Only a return value of 1 counts as success.
            convertito = (numerico ? conNumeri(in.constData(), out.constData(), ";", colonneNumeriche.toUtf8().constData())
                                   : soloTesto(in.constData(), out.constData(), ";"))
                == 1;
        } catch (const std::exception& errore) {
            Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
        }
    }
    if (!convertito)
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("ERRORE NELL' EXPORT SU FILE EXCEL!!!"));
    else if (risultato != TQIBEspForm::ApriFoglioCalcolo)
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("EXPORT SU FILE EXCEL TERMINATO !!!"));
    // Reached after success and failure alike; the two early returns above leave the exported CSV
    // where it is.
    TFile::TryDelete(testo);
    TFile::TryDelete(utf8);
    return true;
}

TSofficeConvertTo::TSofficeConvertTo()
    : DirectoryBin(CartellaLibreOffice())
{
}

void TSofficeConvertTo::Converti()
{
    // EseguiConversione does not repeat these checks, so a direct call to it must come after
    // Verifica.
    Verifica();
    EseguiConversione();
}

void TSofficeConvertTo::Verifica()
{
    // Each field is tested for being empty before the disk is asked about it, so the message tells
    // a value that was not given from one that was not found.
    if (DirectoryBin.isEmpty())
        ErroreConversione(QStringLiteral("Directory bin LibreOffice non specificata"));
    if (!QFileInfo(DirectoryBin).isDir())
        ErroreConversione(QStringLiteral("Directory bin LibreOffice \"%1\" non trovata").arg(DirectoryBin));
    if (FileInput.isEmpty())
        ErroreConversione(QStringLiteral("File Input non specificato"));
    if (!TFile::Exists(FileInput))
        ErroreConversione(QStringLiteral("File Input \"%1\" non trovato").arg(FileInput));
    if (TFile::IsInUse(FileInput))
        ErroreConversione(QStringLiteral("File %1 aperto in un'altra sessione").arg(FileInput));
    if (FileOutput.isEmpty())
        ErroreConversione(QStringLiteral("File Output non specificato"));
    if (TFile::IsInUse(FileOutput))
        ErroreConversione(QStringLiteral("File %1 aperto in un'altra sessione").arg(FileOutput));
    if (QuotedAsText && TextDelimiter.isNull())
        ErroreConversione(QStringLiteral("Text Delimiter non specificato"));
}

QStringList TSofficeConvertTo::Argomenti(const QString& profilo, const QString& cartellaUscita) const
{
    // With the default fields the options read "59,34,76,1,0,1040,true": 59 and 34 are the
    // character codes of ";" and the double quote. The suite reads them by position, so the order
    // must not change.
    const QString filtro = QStringLiteral("Text - txt - csv (StarCalc):%1,%2,%3,%4,0,%5,%6")
                               .arg(Separatore.unicode())
                               .arg(TextDelimiter.unicode())
                               .arg(CharacterSet)
                               .arg(PrimaRiga)
                               .arg(Lingua)
                               .arg(QuotedAsText ? QStringLiteral("true") : QStringLiteral("false"));
    // The profile is passed as a file URL, the form this setting expects, while the output folder
    // and the input are plain paths.
    return {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profilo).toString(),
        QStringLiteral("--convert-to"),
        FormatoOutput == 0 ? QStringLiteral("xls:MS Excel 97") : QStringLiteral("xlsx:Calc MS Excel 2007 XML"),
        QStringLiteral("--infilter=") + filtro, QStringLiteral("--outdir"), cartellaUscita,
        FileInput};
}

void TSofficeConvertTo::EseguiConversione()
{
    const QString programma = QDir(DirectoryBin).filePath(QStringLiteral("soffice"));
    const QString estensione = FormatoOutput == 0 ? QStringLiteral(".xls") : QStringLiteral(".xlsx");
    // The suite names its result after the input file, so "/d/rep.csv" is awaited as "rep.xls".
    // The extension here must match the format that Argomenti asks for.
    const QString nome = CambiaEstensione(QFileInfo(FileInput).fileName(), estensione);
    constexpr int tentativiSeInterrotta = 2;
    for (int tentativo = 1;; ++tentativo) {
        // A profile of its own: a suite already open for the user, or another
        // conversion running, cannot take the run over or lock it out. The
        // suite writes into a folder of its own too: it cuts an output folder
        // at a ";".
        QTemporaryDir profilo, uscita;
        // Both folders vanish with their content at the end of each pass, so the workbook must be
        // copied out before the loop is left.
        if (!profilo.isValid() || !uscita.isValid())
            ErroreConversione(QStringLiteral("Impossibile creare le cartelle temporanee della conversione LibreOffice"));
        RunOptions opzioni;
        opzioni.TimeLimitMs = TempoMassimoMs;
        const RunResult esito = RunAndWait(programma, Argomenti(profilo.path(), uscita.path()), opzioni);
        if (!esito.Started)
            ErroreConversione(QStringLiteral("CreateProcess Error: ") + esito.StartError);
        // A run that could not start or ran out of time is told at once; only an abnormal exit
        // status earns a second try.
        if (esito.TimedOut)
            ErroreConversione(QStringLiteral("Conversione LibreOffice interrotta dopo %1 secondi").arg(TempoMassimoMs / 1000));
        const QString prodotto = uscita.filePath(nome);
        const QString errori = ErroriDiUscita(esito.ErrorOutput);
        // Status 0 alone proves nothing, so silence on the error output and the presence of the
        // file are required too.
        if (errori.isEmpty() && esito.ExitCode == 0 && TFile::Exists(prodotto)) {
            // The extension follows the format, not the name given: with FormatoOutput 1,
            // "rep.xls" is delivered as "rep.xlsx".
            TFile::Copy(prodotto, CambiaEstensione(FileOutput, estensione));
            return;
        }
        // The suite tells what it could not convert on its error output, with
        // status 0. Any other status is the suite itself ending abnormally
        // (an exception of its own it did not catch, as on the start of a
        // busy machine: "Unspecified Application Error", status 1): that run
        // is tried once more, on a fresh profile, before it is told.
        if (esito.ExitCode == 0) {
            ErroreConversione(errori.isEmpty()
                    ? QStringLiteral("Conversione LibreOffice fallita (codice 0): file \"%1\" non creato").arg(prodotto)
                    : errori);
        }
        // After the first abnormal end the loop goes round again; after the second it throws, so
        // the loop is left only by the return above or by an exception.
        if (tentativo == tentativiSeInterrotta) {
            ErroreConversione(QStringLiteral("LibreOffice si è interrotto in modo anomalo (codice %1) a ognuno dei %2 "
                                             "tentativi di convertire \"%3\": il file \"%4\" non è stato creato%5")
                                  .arg(esito.ExitCode)
                                  .arg(tentativo)
                                  .arg(FileInput, CambiaEstensione(FileOutput, estensione),
                                      errori.isEmpty() ? QString() : QStringLiteral(". LibreOffice ha scritto: ") + errori));
        }
    }
}
