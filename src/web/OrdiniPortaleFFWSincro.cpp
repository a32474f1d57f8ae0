// The FFW order form's side of the stock synchronisation: the external
// program, its outcome file, the checks before it may start, the log, and
// the stuck serials shown when the form opens.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>

#include "platform/format/Formats.h"
#include "platform/sys/RunAndWait.h"
#include "web/OrdiniPortaleFTPForm.h"
#include "platform/ui/Dialogs.h"
#include "session/SegnalazZuvuvoOkForm.h"
#include "session/TabXForm.h"
#include "web/OrdiniPortaleFFWForm.h"

namespace {

// Shown by EsitoSincroMancante when percorsoFileExport_ is empty, since the outcome file cannot be
// located without it.
const char* const FfwPercorsoMancante = "Impostare parametro \"Percorso file FFW\" su impostazioni internet uguale a "
                                        "parametro PERCORSOFILE su file ini export ffw";

// A full synchronisation of a large warehouse can take hours: the wait is
// bounded only so that a hung program cannot hold the session for ever.
constexpr int FfwLimiteSincroMs = 12 * 60 * 60 * 1000;

// A process's exit status keeps only its low eight bits here: the
// program's 1000, 1002 and 1005 arrive as 232, 234 and 237.
constexpr int FfwUscita(int codice) { return codice & 0xFF; }

} // namespace

// Opens, appends one dated line and closes at each call, so earlier lines are kept. Without an
// export folder there is nowhere to write and the call does nothing.
void TOrdiniPortaleFFWForm::AppendLog(const QString& testoLog)
{
    if (percorsoFileExport_.isEmpty())
        return;
    QString cartella = percorsoFileExport_;
    // The separator is added when the setting lacks it: "/srv/ffw" and "/srv/ffw/" both give
    // "/srv/ffw/logFFW.txt".
    if (!cartella.endsWith('/'))
        cartella += '/';
    QFile file(cartella + "logFFW.txt");
    // A log that cannot be written must not stop the orders.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QDateTime adesso = QDateTime::currentDateTime();
    QTextStream out(&file);
    out << DateToStr(adesso.date()) << ' ' << TimeToStr(adesso.time()) << "  " << testoLog << '\n';
}

void TOrdiniPortaleFFWForm::Avviso(const QString& testo)
{
    TSegnalazZuvuvoOkForm avviso(this);
    avviso.LabelAvviso->setText(testo);
    Dialogs().ExecModal(avviso);
}

// Lists in the memo the serials that an active cart row of a confirmed, authorised or parked
// portal order still holds while no ERP order row carries them. It changes no data, and
// EscludiSegnalazIncagli skips the search but not the log line.
void TOrdiniPortaleFFWForm::FormShow()
{
    AppendLog("OrdiniPortaleFFWForm: Show");
    if (EscludiSegnalazIncagli)
        return;
    QueryAux1.Close();
    // The inner A takes the cart rows; its test on B1.STATUS drops those the LEFT JOIN left
    // without an order. B counts each serial's rows in ERP orders whose line has TIPOORDINE 0 or
    // null, so a serial found just on lines of another type still counts as stuck.
    QueryAux1.SetSQL(QStringList{"SELECT A.DATAORAORDINE, A.IDSESSIONE, A.NUMEROORDINE, A.STATUS, A.NOTEORDINE, "
                                 "A.RIFIDORDCONFERMA, A.CODICEBARCODE ",
        "FROM ( ",
        "SELECT A1.CODICEBARCODE,A1.IDSESSIONE,B1.NUMEROORDINE,B1.STATUS,B1.DATAORAORDINE,B1.NOTEORDINE,B1.RIFIDORDCONFERMA ",
        "FROM P_STOINSCAR A1 LEFT JOIN P_ORDINI B1 ON A1.IDSESSIONE=B1.IDSESSIONE AND B1.MAGAZZINO=:MAGAZZINO",
        "WHERE A1.STATUS=1 AND (B1.STATUS='CONFERMA AGE' OR B1.STATUS='AUTORIZZATO' OR (B1.STATUS='PARCHEGGIATO' AND "
        "DATEDIFF(HOUR FROM CAST(B1.DATAORAORDINE AS DATE) TO CURRENT_DATE)>=3))",
        ") A LEFT JOIN( ", "SELECT C2.SERIALE, COUNT(*) AS RICORRENZE ",
        "FROM ORDC A2 INNER JOIN LINEE B2 ON B2.NOME=A2.LINEA AND COALESCE(B2.TIPOORDINE,0)=0 INNER JOIN RIGHEORDC C2 ON "
        "C2.CODICEDOCUMENTO=A2.ID AND C2.SERIALE IS NOT NULL ",
        "GROUP BY C2.SERIALE ", ") B ON B.SERIALE=A.CODICEBARCODE LEFT JOIN ORDC C ON C.ID=A.RIFIDORDCONFERMA ",
        "WHERE COALESCE(B.RICORRENZE,0)=0 ", "ORDER BY A.DATAORAORDINE, A.CODICEBARCODE "});
    // Text that is not a number becomes 0 here, so the search then runs for warehouse 0.
    QueryAux1.ParamByName("MAGAZZINO").SetInt64(MagazzinoFFW.toLongLong());
    for (QueryAux1.Open(); !QueryAux1.Eof(); QueryAux1.Next())
        Memo("Seriale P_STOINSCAR incagliato " + QueryAux1.FieldByName("CODICEBARCODE").AsString() +
             " idSessione: " + QueryAux1.FieldByName("IDSESSIONE").AsString());
    QueryAux1.Close();
}

// The result is read by NessunDocumentoInSospeso, where 1 and 2 block the synchronisation.
// QueryAux1 is lent to the check, so a caller must not count on a result it left open there. The
// two switches are on at exactly "1".
int TOrdiniPortaleFFWForm::ControllloOrdini()
{
    return ControlloPrimaDelSincroFFW(QueryAux1,
        {forzaSincro_ == "1", disabilitaControlloDDT_ == "1", lineaRiceviWeb_, lineaDDTControllo_},
        [this] { return AnteprimaOrdini(); }, [this](const QString& testo) { AppendLog(testo); });
}

// True means there is no path and the user has already been told, so callers just leave. The
// argument is filled in only when the answer is false.
bool TOrdiniPortaleFFWForm::EsitoSincroMancante(QString& file)
{
    if (percorsoFileExport_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, FfwPercorsoMancante);
        return true;
    }
    file = percorsoFileExport_ + "ultimoEsito.txt";
    return false;
}

// Returns 1 when a synchronisation may start and 0 when it must not. The time of the last one is
// the modification time of its outcome file, so touching or copying that file restarts the wait.
int TOrdiniPortaleFFWForm::ControllloTempoUltimoSincro()
{
    QString file;
    if (EsitoSincroMancante(file))
        return 0;
    const QFileInfo esito(file);
    // No outcome file means no known run to wait for: the first synchronisation must be able to
    // start, so this is a note and not a refusal.
    if (!esito.exists()) {
        Memo("Nota: impossibile recuperare data ora ultimo sincro, file \"ultimoEsito.txt\" mancante");
        return 1;
    }
    // The limit is in seconds: a file written 599 seconds ago stops the run, one written 600
    // seconds ago lets it go. A file dated in the future gives a negative age and stops it too.
    if (esito.lastModified().secsTo(QDateTime::currentDateTime()) < 600) {
        Memo("Impossibile procedere con il sincro - attendere almeno 10 minuti da ultimo sincro");
        Avviso("Attendere almeno 10 minuti da ultimo sincro");
        return 0;
    }
    return 1;
}

// Copies the outcome file to the memo line by line and judges the run by it. With silenzioso a
// file that cannot be opened passes without a word; anomalies found in a readable file are shown
// all the same.
void TOrdiniPortaleFFWForm::CaricaEsitoUltimoSincroFFW(bool silenzioso)
{
    QString percorso;
    if (EsitoSincroMancante(percorso))
        return;
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (!silenzioso) {
            Memo("Errore impossibile trovare file " + percorso);
            Avviso("Errore: Impossibile recuperare esito ultimo sincro");
        }
        return;
    }
    bool anomalie = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString riga = in.readLine();
        Memo(riga);
        // One KO line marks the whole run, whatever follows it. The match is case sensitive and
        // needs the whole tag on one line.
        anomalie = anomalie || riga.contains("<ack>KO</ack>");
    }
    if (anomalie)
        Avviso(QString::fromUtf8("L'aggiornamento non si è concluso correttamente\nCi sono state anomalie."));
    else
        Memo(QString::fromUtf8("L'aggiornamento si è concluso correttamente."));
}

// Returns once the program has ended, with its exit code as the system gives it; callers that
// compare it must go through FfwUscita. The parameters are cut at spaces, so "-TOTALE /f" arrives
// as two arguments and a single argument cannot contain a space.
int TOrdiniPortaleFFWForm::AvviaEseguibile(const QString& eseguibile, const QString& parametri)
{
    RunOptions opzioni;
    opzioni.ProcessEvents = true;
    opzioni.TimeLimitMs = FfwLimiteSincroMs;
    const RunResult esito = RunAndWait(eseguibile, parametri.split(' ', Qt::SkipEmptyParts), opzioni);
    // Thrown before the exit code is read, as a program that never started has none. The exception
    // also keeps the callers from reading an outcome file left by an earlier run.
    if (!esito.Started)
        throw std::runtime_error(("Errore generico durante l'esecuzione di \"" + eseguibile + "\"").toStdString());
    return esito.ExitCode;
}

// Shows the reason itself, so callers only have to return on false. Results other than 1 and 2 let
// the synchronisation go on.
bool TOrdiniPortaleFFWForm::NessunDocumentoInSospeso()
{
    const int controllo = ControllloOrdini();
    if (controllo == 1) {
        Memo("Impossibile procedere con il sincro - presenza di ordini non scaricati o non impegnati");
        Avviso("Presenza di ordini non scaricati o non impegnati");
    } else if (controllo == 2) {
        Memo("Impossibile procedere con il sincro - presenza di DDT non scaricati o non impegnati");
        Avviso("Presenza di DDT non scaricati o non impegnati");
    }
    return controllo != 1 && controllo != 2;
}

// The FTP run skips the checks on pending documents and on the ten minutes, and does not read
// ultimoEsito.txt. Its final memo line says that the program ended, not how.
void TOrdiniPortaleFFWForm::SincroFTP()
{
    if (exeExportTotale_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare prima percorso exe");
        return;
    }
    if (!Dialogs().Confirm("Avviare il sincro totale magazzino FTP?"))
        return;
    // Disabled after the confirmation, so that a refusal leaves the button usable.
    ButtonSyncTotale->setEnabled(false);
    Memo("Sincro avviato");
    AvviaEseguibile(exeExportTotale_, forzaSincro_ == "1" ? "-TOTALEFTP /f" : "-TOTALEFTP");
    Memo("Sincro terminato");
}

// The checks come before the question, so the user is asked to confirm only a run that can start.
// FTP mode leaves first, because it follows its own path in SincroFTP.
void TOrdiniPortaleFFWForm::ButtonSyncTotaleClick()
{
    if (hub_->ValoreTabX("UsaFTPECommerce", true) == "1") {
        SincroFTP();
        return;
    }
    if (!NessunDocumentoInSospeso())
        return;
    if (ControllloTempoUltimoSincro() != 1)
        return;
    if (exeExportTotale_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare prima percorso exe");
        return;
    }
    if (!Dialogs().Confirm("Avviare il sincro totale magazzino FFW?"))
        return;
    ButtonSyncTotale->setEnabled(false);
    Memo("Sincro avviato");
    const int codice = AvviaEseguibile(exeExportTotale_, forzaSincro_ == "1" ? "-TOTALE /f" : "-TOTALE");
    bool silenzioso = false;
    // Code and labels are both reduced to eight bits, so 1000 matches whether it arrives whole or
    // as 232.
    switch (FfwUscita(codice)) {
    case FfwUscita(1000):
        Memo("Sincro terminato");
        break;
    case FfwUscita(1002):
        Memo("Sincro - Impossibile procedere: trovati ordini da scaricare");
        Avviso("Impossibile effettuare sincro: trovati ordini da scaricare.");
        // This code has just had its own warning; a missing outcome file would only add a second
        // box. The file is still copied to the memo if it is there.
        silenzioso = true;
        break;
    case FfwUscita(1005):
        Memo("Sincro - Errori dati Velmora");
        Avviso("Errori dati Velmora");
        silenzioso = true;
        break;
    // Success is 1000 alone: an exit code of 0 lands here as well.
    default:
        Memo("Sincro fallito");
    }
    CaricaEsitoUltimoSincroFFW(silenzioso);
}

// Unlike the full run it does not ask for ten minutes since the last one, and it takes the result
// from the outcome file, leaving the exit code aside.
void TOrdiniPortaleFFWForm::ButtonAggGiornalieroClick()
{
    if (hub_->ValoreTabX("UsaFTPECommerce", true) == "1") {
        Dialogs().ShowMessage(MessageKind::Warning, "Funzione attualmente non implementata in modo FTP");
        return;
    }
    if (!NessunDocumentoInSospeso())
        return;
    if (exeExportTotale_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare prima percorso exe");
        return;
    }
    if (!Dialogs().Confirm("Avviare il sincro giornaliero magazzino FFW?"))
        return;
    Memo("Sincro avviato");
    // The daily update is the program started with no arguments: the empty text splits into an
    // empty list.
    AvviaEseguibile(exeExportTotale_, {});
    Memo("Sincro terminato");
    CaricaEsitoUltimoSincroFFW(false);
}
