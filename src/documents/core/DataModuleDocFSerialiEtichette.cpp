// New serial numbers and the labels printed for them.

#include "documents/core/DataModuleDocF.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include "platform/format/Cp1252.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/RawPrint.h"
#include "session/Utilita.h"

namespace {

// The template's lines, each ended by CR LF (the last one too), whatever
// line ends the file has. The template is a Windows text file.
QString LeggiModelloEtichetta(const QString& percorso)
{
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        throw EAvviso(file.errorString());
    QByteArray contenuto = file.readAll();
    QByteArrayList righe = contenuto.split('\n');
    if (contenuto.endsWith('\n'))
        righe.removeLast();
    QString testo;
    for (QByteArray& riga : righe) {
        if (riga.endsWith('\r'))
            riga.chop(1);
        testo += FromCp1252(riga) + QStringLiteral("\r\n");
    }
    return testo;
}

// The print queue of a Windows-style device string "name,driver,port".
QString CodaStampante(const QString& dispositivo)
{
    return dispositivo.section(',', 0, 0).trimmed();
}

// Puts the composed label on the clipboard when the caller asked for it,
// however the print ends.
class AppuntiEtichetta {
public:
    AppuntiEtichetta(bool attivo, const QString& testo) : attivo_(attivo), testo_(testo) { }
    ~AppuntiEtichetta()
    {
        if (attivo_ && qGuiApp)
            QGuiApplication::clipboard()->setText(testo_);
    }
    AppuntiEtichetta(const AppuntiEtichetta&) = delete;
    AppuntiEtichetta& operator=(const AppuntiEtichetta&) = delete;

private:
    bool attivo_;
    const QString& testo_;
};

} // namespace

void TDataModuleDocF::GeneraSeriale(const QString& prefisso, QString& seriale)
{
    const int cifre = StrToIntDef(hub_->ValoreTabX("CifreSeriali", false), 0);
    seriale = hub_->ValoreGeneratore("SERIALE_COUNTER");
    if (seriale.length() < cifre)
        seriale = QString(cifre - seriale.length(), '0') + seriale;
    switch (StrToIntDef(hub_->ValoreTabX("TipoPrefissoSeriale", false), 0)) {
    case 1: seriale = hub_->ValoreTabX("Prefisso_Seriale", false).trimmed() + seriale; break;
    case 2: seriale = prefisso + seriale; break;
    default: break;
    }
}

void TDataModuleDocF::StampaSeriale(const QString& seriale, const QString& stampante, bool appunti, bool lotto)
{
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL(QStringList{"SELECT B.CODICEARTICOLO, B.ESTENSIONE, C.DESCRIZIONE1, A.DATACREAZIONE, B.CODICELOTTO,",
        "B.DATASCADENZA", "FROM SERIALI A LEFT JOIN LOTTI B ON A.IDLOTTO=B.ID",
        "LEFT JOIN ANAMAG C ON B.CODICEARTICOLO=C.CODICE AND B.ESTENSIONE IS NOT DISTINCT FROM C.ESTENSIONE",
        "WHERE A.SERIALE=:SERIALE"});
    query.ParamByName("SERIALE").SetString(seriale);
    query.Open();
    if (query.Eof())
        throw EAvviso("Seriale " + QM + seriale + QM + " non trovato");
    const QString articolo = query.FieldByName("CODICEARTICOLO").AsString();
    const QString estensione = query.FieldByName("ESTENSIONE").AsString();
    const QString descrizione = query.FieldByName("DESCRIZIONE1").AsString();
    const QString dataCreazione = query.FieldByName("DATACREAZIONE").AsString();
    const QString codiceLotto = lotto ? query.FieldByName("CODICELOTTO").AsString() : QString();
    const QString dataScadenza = lotto ? query.FieldByName("DATASCADENZA").AsString() : QString();
    query.Close();

    const QString modello = PercorsoInCartella(hub_->GetV("BinDir"), "Report/Seriale-lotto.txt");
    if (!QFile::exists(modello))
        throw EAvviso("File report\r" + QM + modello + QM + "\rnon trovato");
    // Only the queue name of the device string matters: the job goes to that
    // queue by name, so the system's default printer is never switched.
    const QString coda = CodaStampante(stampante);
    if (coda.isEmpty())
        throw EAvviso("Manca l'impostazione della stampante");

    QString testo;
    AppuntiEtichetta copia(appunti, testo);
    // A raw job needs a queue that takes one: a queue unknown to the print
    // system (or no print system at all) is a printer not set up here.
    switch (RawQueueStatus(coda)) {
    case RawQueueState::Ready: break;
    case RawQueueState::Missing: throw EAvviso("Manca l'impostazione della stampante");
    case RawQueueState::NotAccepting:
        throw EAvviso("La stampante selezionata\r" + stampante + "\rnon supporta i comandi Escape");
    }
    QString composto = LeggiModelloEtichetta(modello);
    composto.replace("<ARTICOLO>", articolo);
    composto.replace("<ESTENSIONE>", estensione);
    composto.replace("<DESCRIZIONE>", descrizione);
    composto.replace("<SERIALE>", seriale);
    composto.replace("<DATACREAZIONE>", dataCreazione);
    composto.replace("<LOTTO>", codiceLotto);
    composto.replace("<DATASCADENZA>", dataScadenza);
    testo = composto;
    // The whole label goes as one job, however long.
    QString errore;
    if (!PrintRaw(coda, "Seriale " + seriale, ToCp1252(testo), errore))
        throw EAvviso("La stampante selezionata\r" + stampante + "\rnon supporta i comandi Escape\r" + errore);
}
