#include "web/ExportWorkers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QMap>
#include <stdexcept>

#include "dataservices/DataModuleCliForF.h"
#include "documents/core/DataModuleDocF.h"
#include "host/CallFrame.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/odbc/OdbcConnection.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/DatabaseLocation.h"
#include "session/SemaforiSituazioni.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/acquisition/AcqOrdiniOrder.h"
#include "web/acquisition/AcquisisciOrder.h"
#include "web/AggiornamentoArchivio.h"
#include "web/OggettiDelModulo.h"
#include "web/settings/ClientiWebForm.h"
#include "web/settings/ImpoInternetForm.h"
#include "web/portals/OrdiniPortaleForm.h"
#include "web/import/OrdiniWebForm.h"
#include "web/shops/ConnessionePropria.h"
#include "web/settings/ZerodoDidForm.h"

namespace {

const QList<QPair<QString, QString>> WorkerBaseValues = {
    {"Archivio", "Archivio"},
    {"BinDir", "Directory bin"},
};

} // namespace

std::shared_ptr<TTabXForm> CreaSessioneUtente(int user, const QList<QPair<QString, QString>>& values)
{
    auto hub = std::make_shared<TTabXForm>(0);
    hub->SetUserPerNum(user);
    const QString number = QString::number(user);
    for (const auto& [name, parameter] : values)
        hub->Inserisci("SFT", name, {}, hub->CaricaParametro(parameter), {}, {}, {}, {}, number);
    hub->ConnettiDatabase1("Archivio");
    // The user has been told why the company cannot be opened: every step
    // after would fail again on the closed connection, in words that hide why.
    if (!hub->IBDatabase1.Connected())
        throw ESessioneNonAvviabile("Errore apertura archivio");
    return hub;
}

void ApriImpoInternetForm(int user, int windowId)
{
    auto hub = CreaSessioneUtente(user, WorkerBaseValues);
    AggiornaArchivioAllApertura(*hub);
    auto documents = std::make_shared<TDataModuleDocF>(hub);
    auto* form = new TImpoInternetForm(nullptr, documents);
    hub->ScritturaHandleDiApertura(windowId, qint64(form->winId()));
    const QString icon = ProgramFolder() + "Grafica/VELMOMAG.ICO";
    if (QFileInfo::exists(icon))
        form->setWindowIcon(QIcon(icon));
    form->ApertoDaEntryPoint = true;
    form->show();
}

namespace {

// The checks of the web settings, in the order the user is told about them.
struct ImportCheck {
    const char* key;
    const char* warning;
    QString TOrdineWebForm::*copy;
};

const ImportCheck ImportConnectionChecks[] = {
    {"HOSTDB", "Immettere l' Host del Database nelle impostazioni Web", nullptr},
    {"USERDB", "Immettere la Username del Database nelle impostazioni Web", nullptr},
    {"PWDDB", "Immettere la Password del Database nelle impostazioni Web", nullptr},
    {"COMMERCEDB", "Immettere il Database Commerce nelle impostazioni Web", nullptr},
    {"JOOMLADB", "Immettere il Database Joomla nelle impostazioni Web", nullptr},
};

const ImportCheck ImportOrderChecks[] = {
    {"WEBLINEAORDINI", "Selezionare la Linea nelle impostazioni Ordini Web", &TOrdineWebForm::Linea},
    {"WEBTIPOORDINI", "Selezionare Tipo Documenti nelle impostazioni Ordini Web", &TOrdineWebForm::TipoDoc},
    {"WEBGIORNIASSENZAORDINI", "Selezionare i giorni di assenza nelle impostazioni Ordini Web", &TOrdineWebForm::GiorniAssenza},
};

const ImportCheck ImportTakingsChecks[] = {
    {"WEBLINEACORRISP", "Selezionare la Linea nelle impostazioni Corrispettivi Web", &TOrdineWebForm::Linea},
    {"WEBTIPOCORRISP", "Selezionare Tipo Documenti nelle impostazioni Corrispettivi Web", &TOrdineWebForm::TipoDoc},
    {"WEBGIORNIASSENZACORR", "Selezionare i giorni di assenza nelle impostazioni Corrispettivi Web", &TOrdineWebForm::GiorniAssenza},
};

// Checks each key in turn; the first empty one is reported and ends the checks.
template <size_t N>
bool ImportSettingsFilled(const ImportCheck (&checks)[N], TDataModuleDocF& documents, TOrdineWebForm* form,
    QMap<QString, QString>& values)
{
    for (const ImportCheck& check : checks) {
        const QString value = documents.ValoreTabX(check.key, true);
        values[check.key] = value;
        if (check.copy)
            form->*check.copy = value;
        if (value.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning, check.warning);
            return false;
        }
    }
    return true;
}

// The shop's server could not be reached, was lost or refused the login:
// the failure the log's words of a lost connection are for.
bool ConnessioneNegozioFallita(const std::exception& error)
{
    const auto* odbc = dynamic_cast<const OdbcError*>(&error);
    return odbc
        && (negozio::ServerAssente(*odbc) || odbc->SqlState().startsWith("08") || odbc->SqlState() == "28000"
            || odbc->NativeCode() == 1045);
}

// Work a reader left pending is undone first, and the log row goes in a
// transaction of its own. A log that cannot be written (no company database)
// leaves the failure to be shown. Every other failure is logged by its own
// reason.
void ImportLogError(TTabXForm& hub, const std::exception& error, const QString& failure)
{
    try {
        if (hub.IBTransaction1.Active())
            hub.IBTransaction1.RollbackRetaining();
        ScriviLogErrori(hub.IBDatabase1, ConnessioneNegozioFallita(error)
                ? "Durante l operazione di lettura ordini è saltata la connessione " + failure
                : "Durante l operazione di lettura ordini: " + failure);
    } catch (const std::exception& logError) {
        qWarning("LOGERRORI not written: %s", logError.what());
    }
}

// What an operator must know of a run: the orders it could not import (those
// a later run takes again apart from those that wait for the operator), those
// that failed earlier and have now left the look-back window, and how many
// older orders wait beyond the run's cap. Headless the notice goes to the
// error output.
QStringList ImportReport(const TOrdineWebForm& form)
{
    QStringList parts;
    auto keys = [](const QList<TOrdineWebForm::OrdineWebFallito>& orders) {
        QStringList keys;
        for (const auto& order : orders)
            keys << order.chiave;
        return keys.join(", ");
    };
    const auto& failed = form.OrdiniFalliti();
    if (!failed.isEmpty())
        parts << QString("Ordini web non importati: %1 (%2).\rIl motivo di ciascuno è nel registro errori (LOGERRORI);"
                         " saranno importati di nuovo alla prossima importazione.")
                     .arg(failed.size())
                     .arg(keys(failed));
    const auto& waiting = form.OrdiniWebInAttesaOperatore();
    if (!waiting.isEmpty())
        parts << QString("Ordini web non importati, in attesa dell'operatore: %1 (%2).\rIl motivo di ciascuno è nel registro"
                         " errori (LOGERRORI); nessuna importazione li importerà come il negozio li registra: inserirli a"
                         " mano e segnarli come tali (ImportOrdiniWebESingolo con numero, data e la scelta MANO), o"
                         " toglierli nel negozio dallo stato da importare.")
                     .arg(waiting.size())
                     .arg(keys(waiting));
    const auto& moved = form.OrdiniWebSpostati();
    if (!moved.isEmpty()) {
        QStringList orders;
        for (const auto& order : moved)
            orders << "ordine web " + order.chiave + ": " + order.motivo;
        parts << QString("Ordini web non importati perché il negozio li ha tolti dallo stato da importare durante"
                         " l'importazione: %1.\r%2")
                     .arg(moved.size())
                     .arg(orders.join("\r"));
    }
    if (!form.AvvisiWeb().isEmpty())
        parts << QString("Ordini web importati con avvisi: %1.\r%2\rIl dettaglio è nel registro errori (LOGERRORI).")
                     .arg(form.OrdiniConAvvisi())
                     .arg(form.AvvisiWeb().join("\r"));
    const auto& left = form.OrdiniWebUsciti();
    if (!left.isEmpty()) {
        QStringList orders;
        for (const auto& order : left)
            orders << order.chiave + " del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", order.data);
        parts << QString("Ordini web non importati e ora più vecchi di %1 giorni: %2 (%3).\rNon saranno più importati"
                         " automaticamente: importarli uno per uno con l'importazione del singolo ordine"
                         " (ImportOrdiniWebESingolo), indicando numero e data dell'ordine web.")
                     .arg(form.GiorniAssenza)
                     .arg(left.size())
                     .arg(orders.join(", "));
    }
    const auto& changed = form.OrdiniWebDataCambiata();
    if (!changed.isEmpty()) {
        QStringList orders;
        for (const auto& order : changed)
            orders << order.chiave + " importato con la data " + FormatDateTime("dd/mm/yyyy hh:nn:ss", order.importata)
                    + (order.documento.isEmpty() ? QString() : " nel " + order.documento) + ", nel negozio del "
                    + FormatDateTime("dd/mm/yyyy hh:nn:ss", order.negozio);
        parts << QString("Ordini web con un numero già importato e un'altra data, non importati: %1 (%2).\rPuò essere lo"
                         " stesso ordine con la data cambiata (da un modulo del negozio), o un ordine nuovo con un numero"
                         " riusato (negozio ripristinato da una copia): confrontare cliente, totale e righe dell'ordine"
                         " importato con quelli dell'ordine ora nel negozio. Con l'importazione del singolo ordine"
                         " (ImportOrdiniWebESingolo), indicando numero e data del negozio: la scelta STESSO registra la"
                         " data nuova sull'ordine importato, la scelta REIMPORTA importa l'ordine nuovo.")
                     .arg(changed.size())
                     .arg(orders.join("; "));
    }
    if (form.OrdiniWebOltreIlLimite() > 0)
        parts << QString("Ordini web più vecchi ancora in attesa: %1; saranno importati dalle prossime importazioni"
                         " (al massimo 1000 per importazione).")
                     .arg(form.OrdiniWebOltreIlLimite());
    return parts;
}

// The notice of a run that reached its end.
void ImportReportFailed(const TOrdineWebForm& form)
{
    const QStringList parts = ImportReport(form);
    if (!parts.isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, parts.join("\r"));
}

// The web orders come from the portal forms: OpenCart and PrestaShop keep
// their readers whatever the portal switch says.
bool PortaleWeb(TTabXForm& hub, const QString& mode)
{
    return mode == "3" || hub.ValoreTabX("UsaFTPECommerce", true) == "1";
}

// The own shop and the spare-parts portal alone use the record of the
// imported orders.
bool UsaRegistroWeb(TTabXForm& hub)
{
    const QString mode = hub.ValoreTabX("WEBMODOORDINI", true);
    int kind = 0;
    return !(TryStrToInt(mode, kind) && (kind == 2 || kind == 5)) && !PortaleWeb(hub, mode);
}

// A refusal's row in the log. A company without the log (the empty
// database a first call made) is told by the refusal alone.
void LogRifiuto(Database& database, const QString& refusal)
{
    try {
        const QStringList erp = OggettiErpMancanti(database);
        if (erp.contains("LOGERRORI") || erp.contains("IDLOGERRORI"))
            return;
        ScriviLogErrori(database, refusal);
    } catch (const std::exception& logError) {
        qWarning("LOGERRORI not written: %s", logError.what());
    }
}

// The company is judged before any module opens it: the modules read their
// tables as they start, and a table missing there would fail in the
// engine's words. A refusal names what lacks and what to run, to the
// operator and in the log. An import's record is asked for where its
// reader uses it.
bool ArchivioPronto(TTabXForm& hub, bool importazione)
{
    const QStringList erp = OggettiErpMancanti(hub.IBDatabase1);
    const QStringList upgrade =
        erp.isEmpty() ? OggettiArchivioMancanti(hub.IBDatabase1, importazione && UsaRegistroWeb(hub)) : QStringList();
    if (erp.isEmpty() && upgrade.isEmpty())
        return true;
    const QString refusal = !erp.isEmpty() ? ArchivioIncompleto(hub.IBDatabase1, erp) : ArchivioDaAggiornare(upgrade);
    LogRifiuto(hub.IBDatabase1, refusal);
    Dialogs().ShowMessage(MessageKind::Error, refusal);
    return false;
}

// Returns the characters written into `result`; `esito` stays "failed"
// unless the run reaches its end.
int ImportOrdiniWebSessione(const std::shared_ptr<TTabXForm>& hub, char* result, int user, const QString& kind,
    const FiltroOrdineSingolo* filter, EsitoImportazione& esito)
{
    if (!ArchivioPronto(*hub, true))
        return 0;
    const QString number = QString::number(user);
    hub->Inserisci("LST", "StOrdCLST", {}, PercorsoInCartella(hub->GetV("BinDir"), "Report/ORDC.LST"), {}, {}, {}, {}, number);
    auto documents = std::make_shared<TDataModuleDocF>(hub);
    auto customers = std::make_shared<TDataModuleCliForF>(hub);
    customers->LeggiImpostazioniUnaVolta();
    for (const char* key : {"InizioRangeClienti1", "FineRangeClienti1", "InizioRangeClienti2", "FineRangeClienti2"})
        hub->Inserisci({}, key, {}, hub->ValoreTabX(key, false), {}, {}, {}, {}, number);
    TOrdineWebForm form(documents, customers);

    const bool orders = kind == "ordini";
    QMap<QString, QString> settings;
    if (!ImportSettingsFilled(ImportConnectionChecks, *documents, &form, settings))
        return 0;
    form.TabTestata = orders ? "ORDC" : "CORRISP";
    form.TabRighe = orders ? "RIGHEORDC" : "RCORRISP";
    if (!(orders ? ImportSettingsFilled(ImportOrderChecks, *documents, &form, settings)
                 : ImportSettingsFilled(ImportTakingsChecks, *documents, &form, settings)))
        return 0;
    const QString mode = documents->ValoreTabX("WEBMODOORDINI", true);
    if (mode.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Selezionare Modo Funzionamento nelle impostazioni Odini Web");
        return 0;
    }

    const QString password = settings["PWDDB"];
    int length = 0;
    try {
        const QString host = settings["HOSTDB"];
        const QString userName = settings["USERDB"];
        const QString commerce = StringaConnessioneNegozio(host, settings["COMMERCEDB"], userName, password);
        form.ConnessioneJoomla.SetConnectionString(
            StringaConnessioneNegozio(host, settings["JOOMLADB"], userName, password));
        form.ConnessioneCommerce.SetConnectionString(commerce);
        form.ConnessioneCommerceR.SetConnectionString(commerce);

        // Every kind but OpenCart and PrestaShop follows the portal switch.
        const int shopKind = StrToInt(mode);
        const bool portal = PortaleWeb(*hub, mode);
        // Only the OpenCart and PrestaShop readers leave an order to be
        // entered by hand; another reader would import it.
        if (filter && filter->InseritoAMano && shopKind != 2 && shopKind != 5)
            throw std::runtime_error("Ordine web non segnato: la scelta MANO vale solo per i negozi OpenCart e PrestaShop");
        // One import of a kind at a time on a company database: a second one
        // would take the orders the first is importing for new ones.
        TSemaforiSituazioni semaphore(&hub->IBDatabase1, qint16(user));
        const QString situation = orders ? "IMPORTAZIONE_ORDINI_WEB" : "IMPORTAZIONE_CORRISP_WEB";
        const QString detail = !orders ? "ImportCorrispettiviWebE" : filter ? "ImportOrdiniWebESingolo" : "ImportOrdiniWebE";
        if (!semaphore.OccupaSituazione(situation, detail)) {
            const QString refusal = orders
                ? "Importazione degli ordini web già in corso in un'altra sessione: riprovare più tardi"
                : "Importazione dei corrispettivi web già in corso in un'altra sessione: riprovare più tardi";
            // The operator reads the plain refusal; the database's words go to the log.
            try {
                ScriviLogErrori(hub->IBDatabase1, refusal + " (" + semaphore.MotivoRifiuto() + ")");
            } catch (const std::exception& logError) {
                qWarning("LOGERRORI not written: %s", logError.what());
            }
            Dialogs().ShowMessage(MessageKind::Warning, refusal);
            return 0;
        }
        const TDataModuleDocF::SerieNumerazioni series(*documents);
        if (shopKind == 2) {
            length = form.ottieniOrdineOC(result, user, kind, filter);
        } else if (shopKind == 5) {
            length = form.ottieniOrdinePrestashop(result, user, kind, filter);
        } else if (portal) {
            length = RiceviOrdiniPortale(*documents, customers.get(), form.Linea, form.TipoDoc, result);
        } else if (shopKind == 7) {
            length = form.ottieniOrdineDravolino4Commerce(result, user, kind, filter);
        } else {
            length = form.ottieniOrdineBrovestCommerce(result, user, kind, filter);
        }
        semaphore.LiberaSituazione();
        ImportReportFailed(form);
        esito = form.ImportazioneRifiutata() ? ImportazioneFallita
            : form.ImportazioneIncompleta()    ? ImportazioneIncompleta
                                               : ImportazioneRiuscita;
        const QString sound = documents->ValoreTabX(orders ? "WEBSUONOORDINI" : "WEBSUONOCORR", true);
        if (length > 0 && !sound.isEmpty())
            documents->StockAudioPlayer.PlayAndWait(sound);
    } catch (const std::exception& error) {
        QString text = QString::fromUtf8(error.what());
        if (!password.isEmpty())
            text.replace(password, "****");
        ImportLogError(*hub, error, text);
        // What the run did before it failed is told with the failure: the
        // orders imported and left unmarked in the shop among the rest.
        Dialogs().ShowMessage(MessageKind::Error, (QStringList {text} + ImportReport(form)).join("\r"));
        // The orders committed before the failure stay: the result names them.
        if (length == 0 && !form.RisultatoWeb().isEmpty())
            length = CopiaRisultato(result, form.RisultatoWeb());
    }
    return length;
}

} // namespace

int EseguiImportOrdiniWeb(char* result, int user, const QString& kind, const FiltroOrdineSingolo* filter,
    EsitoImportazione* esito)
{
    auto hub = CreaSessioneUtente(user, WorkerBaseValues);
    try {
        EsitoImportazione fine = ImportazioneFallita;
        const int length = ImportOrdiniWebSessione(hub, result, user, kind, filter, fine);
        if (esito)
            *esito = fine;
        return length;
    } catch (const std::exception& error) {
        // A failure before the shop is read (a module or a setting that
        // cannot be read) is logged as well, then reported by the export.
        ImportLogError(*hub, error, QString::fromUtf8(error.what()));
        throw;
    }
}

int EseguiImportOrdineSingolo(char* result, int user, const QString& kind, const QString& choice,
    const QString& orderKey, const QString& start, EsitoImportazione* esito)
{
    // The key is an order number of the shop: anything else cannot match.
    QDateTime moment;
    bool numeric = false;
    orderKey.trimmed().toLongLong(&numeric);
    if (!numeric || !TryStrToDateTime(start, moment)) {
        const QString refusal = QString("Ordine web non importato: numero \"%1\" o data \"%2\" non validi").arg(orderKey, start);
        // A refusal is logged as every other; the shop is not opened.
        try {
            LogRifiuto(CreaSessioneUtente(user, WorkerBaseValues)->IBDatabase1, refusal);
        } catch (const std::exception& sessionError) {
            qWarning("LOGERRORI not written: %s", sessionError.what());
        }
        Dialogs().ShowMessage(MessageKind::Error, refusal);
        return 0;
    }
    const auto scelta = [&](const char* word) { return choice.trimmed().compare(word, Qt::CaseInsensitive) == 0; };
    const FiltroOrdineSingolo filter {orderKey, moment, scelta("REIMPORTA"), scelta("MANO"), scelta("STESSO")};
    try {
        return EseguiImportOrdiniWeb(result, user, kind, &filter, esito);
    } catch (...) {
        return 0;
    }
}

void ApriClientiWebForm(int user, int windowId)
{
    auto hub = CreaSessioneUtente(user, {
        {"Archivio", "Archivio"},
        {"ArchivioListino", "Directory listino"},
        {"BinDir", "Directory bin"},
        {"TempDir", "Directory tabelle temporanee"},
        {"LavoroDir", "Directory di lavoro"},
    });
    hub->ConnettiDatabase2("ArchivioListino");
    AggiornaArchivioAllApertura(*hub);
    auto customers = std::make_shared<TDataModuleCliForF>(hub);
    const QString number = QString::number(user);
    for (const char* key : {"CaratteriRiempimentoClienti", "NomeRangeClienti1", "InizioRangeClienti1", "FineRangeClienti1",
             "NomeRangeClienti2", "InizioRangeClienti2", "FineRangeClienti2", "NomeRangeClienti3", "InizioRangeClienti3",
             "FineRangeClienti3", "RangeDefaultCli", "ModoRapidoCarRiempiCliFor"}) {
        QString value;
        customers->ValoreTabX(key, QString(key) == "RangeDefaultCli", value);
        hub->Inserisci("TBX", key, {}, value, {}, {}, {}, {}, number);
    }
    auto* form = new TClientiWebForm(nullptr, customers);
    hub->ScritturaHandleDiApertura(windowId, qint64(form->winId()));
    form->ApertoDaEntryPoint = true;
    form->show();
}

namespace {

// The ORDER acquisition of one call: the form of the sessions, then, on the
// operator's choice, the acquisition of the session or the rebuild of its
// order's rows. The result is the order's id, 0 when nothing was done;
// `esito` says whether the operator chose nothing or the work failed.
int AcquisizioneOrder(int user, int sessione, const QString& linea, EsitoAcquisizione& esito)
{
    auto hub = CreaSessioneUtente(user, WorkerBaseValues);
    if (!ArchivioPronto(*hub, false))
        return 0;
    TDataModuleDocF documents(hub);
    TAcquisisciOrderForm form(nullptr, documents, sessione);
    esito = AcquisizioneAnnullata;
    if (Dialogs().ExecModal(form) != QDialog::Accepted)
        return 0;
    try {
        if (form.Scelta == 1) {
            const int ordine = AcquisisciOrdineOrder(documents, form.IdSessioneCorrente(), linea);
            esito = AcquisizioneRiuscita;
            return ordine;
        }
        if (form.Scelta == 2 && sessione != 0) {
            const int ordine = form.IdOrdCAcquisito();
            RiacquisisciRigheOrder(documents, form.IdSessioneCorrente(), ordine);
            esito = AcquisizioneRiuscita;
            return ordine;
        }
    } catch (const std::exception& error) {
        esito = AcquisizioneFallita;
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(error.what()));
    }
    return 0;
}

} // namespace

int EseguiAcquisisciOrder(int user, const QString& documentLine, EsitoAcquisizione* esito)
{
    EsitoAcquisizione fine = AcquisizioneFallita;
    const int ordine = AcquisizioneOrder(user, 0, documentLine, fine);
    if (esito)
        *esito = fine;
    return ordine;
}

int EseguiRiacquisisciOrder(int user, int sessionId, const QString& documentLine, EsitoAcquisizione* esito)
{
    EsitoAcquisizione fine = AcquisizioneFallita;
    const int ordine = AcquisizioneOrder(user, sessionId, documentLine, fine);
    if (esito)
        *esito = fine;
    return ordine;
}

void ApriZerodoDidForm(int user, int windowId)
{
    auto hub = CreaSessioneUtente(user, {{"Archivio", "Archivio"}});
    AggiornaArchivioAllApertura(*hub);
    auto* form = new TZerodoDidForm(nullptr, hub);
    hub->ScritturaHandleDiApertura(windowId, qint64(form->winId()));
    form->ApertoDaEntryPoint = true;
    form->show();
}
