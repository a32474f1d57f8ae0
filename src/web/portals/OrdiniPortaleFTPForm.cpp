/*
 * Receives web orders left as quoted CSV files in an FTP folder and turns them into reserved
 * barcodes, a customer, a portal order and an ERP order. The constructor reads the settings,
 * connects and lists the files; ScaricaOrdine then downloads and parses one, runs one pass, or two
 * when special brands are set, and moves the file to the done folder. A pass leaves its writes
 * pending on the shared main transaction until confirmation, so a failure before that rolls them
 * back together. The free functions serve the FFW form too, for its log, its checks and the start
 * of the synchronisation program.
 */
#include "web/portals/OrdiniPortaleFTPForm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "dataservices/DataModuleCliForF.h"
#include "documents/core/DataModuleDocF.h"
#include "platform/format/Cp1252.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/RunAndWait.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/SegnalazImmagineForm.h"
#include "session/SegnalazZuvuvoForm.h"
#include "session/TabXForm.h"
#include "SiblingAbi.h"
#include "web/portals/OrdiniPortaleForm.h"
#include "web/import/OrdiniWebForm.h"
#include "web/portals/ZurWebForm.h"

namespace {

// The fields an article row must have (the quantity is the last one read).
constexpr int FtpCampiMinimi = 15;
// More pieces than any single web order row asks for: a larger number is a
// broken file, not an order.
constexpr double FtpQuantitaMassima = 100000;

// The apostrophe becomes an acute accent, one character for one, so "D'Angelo" keeps its length.
// The cut to `lunghezza` comes after and leaves shorter texts whole.
QString FtpAccento(QString testo, int lunghezza)
{
    return testo.replace('\'', QChar(0x00B4)).left(lunghezza);
}

// A number written with "." as decimal separator, as the files carry them.
std::optional<double> FtpNumero(const QString& testo)
{
    bool ok = false;
    // The C locale reads "1.5" as one and a half whatever the language of the machine.
    const double valore = QLocale::c().toDouble(testo.trimmed(), &ok);
    // NaN must be stopped here: comparisons with it are false, so the quantity range test in
    // LeggiOrdineFileFTP would let it through.
    if (!ok || !std::isfinite(valore))
        return std::nullopt;
    return valore;
}

// Nearest integer, halves to the even neighbour.
int FtpArrotondaPari(double valore) { return int(std::nearbyint(valore)); }

// The mark that CompletaOrdine puts in an order's notes and MarcaGruppo searches for. The closing
// ">" keeps number 12 from being found inside the mark of 123.
QString FtpSegnaRif(qint64 numero) { return QStringLiteral("<rif ord on-line: %1>").arg(numero); }

// A LIKE pattern that finds `testo` anywhere, its wildcards taken literally.
QString FtpLikeContiene(const QString& testo)
{
    QString escaped = testo;
    // The backslash has to be doubled first, or those added before "%" and "_" would be doubled
    // too: "5%_a" becomes "5\%\_a". The query must declare ESCAPE '\' for this to work.
    escaped.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return '%' + escaped + '%';
}

// The local name of a listed remote file: the listed name without "&". A
// name that would leave the local folder is refused (empty result).
QString FtpNomeLocale(const QString& nomeRemoto)
{
    // The "&" goes before the checks, because removing it can itself make a forbidden name: ".&."
    // becomes "..".
    QString nome = nomeRemoto;
    nome.remove('&');
    if (nome.isEmpty() || nome == "." || nome == ".." || nome.contains('/') || nome.contains('\\') ||
        nome.contains(QChar(0)))
        return {};
    return nome;
}

// A whole synchronisation of a large warehouse may take hours.
constexpr int FtpLimiteSincroMs = 6 * 60 * 60 * 1000;

} // namespace

// Fields are counted from 1, and a number out of range gives an empty string. Splitting on the
// three characters quote, comma, quote leaves the opening quote on the first piece and the closing
// one on the last: the row "12","AB","x" gives "12 then AB then x", and the trimming below turns
// them into 12, AB and x. A comma inside a field does not split it.
QString CampoRigaCsv(const QString& riga, int numero)
{
    const QStringList campi = riga.split(QStringLiteral("\",\""));
    if (numero < 1 || numero > campi.size())
        return {};
    QString campo = campi[numero - 1];
    // TogliDelimitatore, then the quotes.
    if (campo.startsWith(','))
        campo.remove(0, 1);
    // At most one comma and then one quote are taken from each end; the quotes are tested second,
    // since a comma may stand outside them.
    if (campo.endsWith(','))
        campo.chop(1);
    if (campo.startsWith('"'))
        campo.remove(0, 1);
    if (campo.endsWith('"'))
        campo.chop(1);
    return campo;
}

// Reads the file whole and throws at the first fault, so a caller gets either a complete order or
// none. The first row that is not blank is the header and sets the number of fields; the rows
// after it are articles and must have the same number.
OrdineFileFTP LeggiOrdineFileFTP(const QString& percorso)
{
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("impossibile aprire il file " + percorso).toStdString());
    const QByteArray bytes = file.readAll();
    // UTF-8 when it is; otherwise the Windows code page the shop may write.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Being stateless, the decoder also reports a sequence cut off at the end of the data. A lone
    // byte E8, "è" in the Windows code page, is not valid UTF-8 and so leads to the second
    // decoding.
    QString testo = decoder.decode(bytes);
    if (decoder.hasError())
        testo = FromCp1252(bytes);
    // A byte order mark left in place would make the header fail the test for an opening quote.
    if (testo.startsWith(QChar(0xFEFF)))
        testo.remove(0, 1);
    QStringList righe = testo.split('\n');
    // Builds the exception without throwing it; the callers throw. The row number lets the user
    // find the fault in the file.
    const auto errore = [](int riga, const QString& causa) {
        return std::runtime_error(QStringLiteral("riga %1: %2").arg(riga).arg(causa).toStdString());
    };

    OrdineFileFTP ordine;
    // Zero means that the header has not been met yet.
    int campiTestata = 0;
    for (int i = 0; i < righe.size(); ++i) {
        QString riga = righe[i];
        if (riga.endsWith('\r'))
            riga.chop(1);
        // Blank rows are skipped but still counted, so the number in an error matches the line
        // seen in an editor.
        if (riga.trimmed().isEmpty())
            continue;
        const int numeroRiga = i + 1;
        // There is one separator fewer than there are fields: 14 separators make 15 fields.
        const int campi = int(riga.count(QStringLiteral("\",\""))) + 1;
        // The length test catches a row made of a single quote, which both starts and ends with
        // one.
        if (!riga.startsWith('"') || !riga.endsWith('"') || riga.size() < 2)
            throw errore(numeroRiga, "riga incompleta o senza virgolette");
        if (campiTestata == 0) {
            // The header's titles are not read: columns are taken by position, and the highest
            // position used below is 15.
            if (campi < FtpCampiMinimi)
                throw errore(numeroRiga, QStringLiteral("la testata ha %1 campi, ne servono almeno %2").arg(campi).arg(FtpCampiMinimi));
            campiTestata = campi;
            continue;
        }
        // With a field missing or added, the later positions would shift and a value would be read
        // as another one, a telephone as a country for instance.
        if (campi != campiTestata)
            throw errore(numeroRiga, QStringLiteral("%1 campi invece di %2").arg(campi).arg(campiTestata));
        // Number and reference come from the first article row and hold for the whole file. A
        // number written "#1001" is read as 1001.
        if (ordine.Righe.isEmpty()) {
            QString numero = CampoRigaCsv(riga, 1);
            numero.remove('#');
            bool ok = false;
            ordine.Numero = numero.trimmed().toLongLong(&ok);
            // The upper bound is the largest signed 32-bit integer; zero and negative numbers are
            // refused as well.
            if (!ok || ordine.Numero <= 0 || ordine.Numero > 2147483647)
                throw errore(numeroRiga, "numero ordine non valido \"" + CampoRigaCsv(riga, 1) + "\"");
            ordine.Riferimento = CampoRigaCsv(riga, 2);
        }
        OrdineFileFTP::Riga r;
        r.NumeroRiga = numeroRiga;
        r.Codice = CampoRigaCsv(riga, 8).trimmed();
        if (r.Codice.isEmpty())
            throw errore(numeroRiga, "codice articolo mancante");
        const auto quantita = FtpNumero(CampoRigaCsv(riga, 15));
        // Zero is accepted: such a row asks for no barcodes in EseguiPassata. The test for a
        // missing value comes first because the others read it.
        if (!quantita || *quantita < 0 || *quantita > FtpQuantitaMassima)
            throw errore(numeroRiga, "quantità non valida \"" + CampoRigaCsv(riga, 15) + "\"");
        r.Quantita = *quantita;
        // Customer data are kept with the article row they came from; EseguiPassata takes those of
        // the last row in its pass.
        r.Email = FtpAccento(CampoRigaCsv(riga, 4), 200);
        r.Nome = FtpAccento(CampoRigaCsv(riga, 5), 64);
        r.Indirizzo = FtpAccento(CampoRigaCsv(riga, 10), 64);
        r.Citta = FtpAccento(CampoRigaCsv(riga, 11), 64);
        r.Cap = FtpAccento(CampoRigaCsv(riga, 12), 10);
        r.Telefono = FtpAccento(CampoRigaCsv(riga, 13), 20);
        r.Nazione = FtpAccento(CampoRigaCsv(riga, 14), 32);
        ordine.Righe << r;
    }
    // Two kinds of emptiness are told apart: no rows at all here, and a header without articles
    // below.
    if (campiTestata == 0)
        throw std::runtime_error("file vuoto");
    if (ordine.Righe.isEmpty())
        throw std::runtime_error("nessuna riga articolo");
    return ordine;
}

// Builds the window, reads the settings, connects and fills the list of files. A missing FTP
// server or orders folder ends the constructor early: zurWeb_ then stays null and the list empty,
// which the methods using the connection check for.
TOrdiniPortaleFTPForm::TOrdiniPortaleFTPForm(TOrdiniPortaleForm& owner, std::shared_ptr<TTabXForm> hub)
    : QDialog(&owner), portale_(owner), hub_(std::move(hub)), docF_(std::make_unique<TDataModuleDocF>(hub_)),
      cliForF_(std::make_unique<TDataModuleCliForF>(hub_)), QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1),
      QueryAux2(&hub_->IBDatabase1, &hub_->IBTransaction1)
{
    setObjectName("OrdiniPortaleFTPForm");
    setWindowTitle("Ordini FTP - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setTabChangesFocus(true);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    MemoFtp = new QPlainTextEdit(this);
    MemoFtp->setTabChangesFocus(true);
    MemoFtp->setObjectName("MemoFtp");
    MemoFtp->setReadOnly(true);
    // Hidden, but still needed: it collects the messages of the FTP connection.
    MemoFtp->hide();
    const auto bottone = [this](QPushButton*& button, const char* name, const QString& caption) {
        button = new QPushButton(caption, this);
        button->setObjectName(name);
    };
    bottone(ButtonRicevi, "ButtonRicevi", "Scarica ordini");
    bottone(ButtonChiudi, "ButtonChiudi", "Chiudi");
    bottone(ButtonSyncTotale, "ButtonSyncTotale", "Sincro massivo");
    bottone(ButtonAggGiornaliero, "ButtonAggGiornaliero", "Sincro giornaliero");
    // Hidden because its handler can do no more than say that the function does not exist in FTP
    // mode.
    ButtonAggGiornaliero->hide();
    auto* layout = new QVBoxLayout(this);
    auto* titolo = new QLabel("Ordini dal portale FTP:", this);
    titolo->setStyleSheet("font-weight: bold; color: teal;");
    layout->addWidget(titolo);
    layout->addWidget(MemoLog, 1);
    layout->addWidget(MemoFtp);
    auto* comandi = new QHBoxLayout;
    comandi->addWidget(ButtonSyncTotale);
    comandi->addWidget(ButtonAggGiornaliero);
    comandi->addStretch();
    comandi->addWidget(ButtonRicevi);
    comandi->addWidget(ButtonChiudi);
    layout->addLayout(comandi);
    resize(640, 420);
    const auto gestore = [this](QPushButton* button, void (TOrdiniPortaleFTPForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    gestore(ButtonRicevi, &TOrdiniPortaleFTPForm::ButtonRiceviClick);
    gestore(ButtonSyncTotale, &TOrdiniPortaleFTPForm::ButtonSyncTotaleClick);
    gestore(ButtonAggGiornaliero, &TOrdiniPortaleFTPForm::ButtonAggGiornalieroClick);
    // Closing a visible dialog passes through reject() and done(), so FormClose still runs and
    // drops the connection.
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { close(); });

    codAgente_ = docF_->ValoreTabX("FFWCODAGENTE", true);
    hostFtp_ = docF_->ValoreTabX("HOSTFTP", true);
    cartellaOrdini_ = docF_->ValoreTabX("FTPSCARICAORDPERCFTP", true);
    cartellaLocale_ = docF_->ValoreTabX("FTPSCARICAORDPERCLOCALE", true);
    cartellaFatti_ = docF_->ValoreTabX("FTPSCARICATIORDPERCFTP", true);
    lineaRiceviWeb_ = docF_->ValoreTabX("FFWLINEARICEVIWEB", true);
    percorsoEseguibile_ = docF_->ValoreTabX("FFWEXEEXPORTOTALE", true);
    // A missing agent code is reported without stopping: the orders are then written with no
    // agent.
    if (codAgente_.isEmpty())
        Dialogs().ShowMessage(MessageKind::Information, "Impostare Codice Agente nelle impostazioni internet");
    if (hostFtp_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Impostare FtpServer nelle impostazioni internet");
        return;
    }
    if (cartellaOrdini_.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, "Impostare FTPSCARICAORDPERCFTP nelle impostazioni internet");
        return;
    }
    if (cartellaFatti_.isEmpty())
        Dialogs().ShowMessage(MessageKind::Information, "Impostare FTPSCARICATIORDPERCFTP nelle impostazioni internet");
    if (lineaRiceviWeb_.isEmpty())
        Dialogs().ShowMessage(MessageKind::Information, "Impostare Linea ricevi web nelle impostazioni internet");

    zurWeb_ = std::make_unique<TZurWebForm>(this);
    zurWeb_->Backend = 1;
    // "host:port" reaches a server on another port than 21.
    static const QRegularExpression conPorta("^(.+):(\\d{1,5})$");
    // The last colon followed by one to five digits marks the port: "host:2121" gives server
    // "host" and port 2121, while plain "host" keeps 21.
    const auto porta = conPorta.match(hostFtp_);
    zurWeb_->ServerFTP = porta.hasMatch() ? porta.captured(1) : hostFtp_;
    zurWeb_->PortaFTP = porta.hasMatch() ? porta.captured(2).toInt() : 21;
    zurWeb_->ServerHTTP = zurWeb_->ServerFTP;
    zurWeb_->UtenteFTP = docF_->ValoreTabX("USERFTP", true);
    zurWeb_->PasswordFTP = docF_->ValoreTabX("PWDFTP", true);
    if (zurWeb_->Connetti(MemoFtp)) {
        try {
            // Download and Rename later name the files without a folder, so they depend on this
            // being the current remote folder. An error goes to the hidden memo and the form still
            // opens.
            zurWeb_->CambiaDir(cartellaOrdini_, MemoFtp);
        } catch (const std::exception& error) {
            MemoFtp->appendPlainText(QString::fromUtf8(error.what()));
        }
    }

    MagazzinoFFW = MagazzinoDiLinea(lineaRiceviWeb_);
    // The warehouse used is that of the receiving line; when the setting names another one, the
    // user is warned and the work goes on.
    if (MagazzinoFFW != docF_->ValoreTabX("FFWMAGAZZINO", true))
        Dialogs().ShowMessage(MessageKind::Warning, "Stai lavorando sulla linea ordini errata");
    // A comma-separated list of two-character code prefixes. When empty, a file is handled in one
    // pass; otherwise in two.
    marcheSpeciali_ = docF_->ValoreTabX("FTPSCARICATIORDCODMARSPE", true);
    AnteprimaOrdini();
}

// Defaulted here, where the types held by the unique_ptr members are complete and can be
// destroyed.
TOrdiniPortaleFTPForm::~TOrdiniPortaleFTPForm() = default;

// Looks up the warehouse tied to an order line. An unknown line and one without a warehouse both
// give "1". It uses QueryAux1, so a caller must not be in the middle of reading it.
QString TOrdiniPortaleFTPForm::MagazzinoDiLinea(const QString& linea)
{
    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT MAGAZZINO FROM LINEEORDINI WHERE LINEA=:LINEA");
    QueryAux1.ParamByName("LINEA").SetString(linea);
    QueryAux1.Open();
    QString magazzino = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("MAGAZZINO").AsString();
    QueryAux1.Close();
    return magazzino.isEmpty() ? QStringLiteral("1") : magazzino;
}

// For what the user must see and the log must keep; AppendLog alone writes to the file.
void TOrdiniPortaleFTPForm::Messaggio(const QString& testo)
{
    MemoLog->appendPlainText(testo);
    AppendLog(testo);
}

// The last argument makes a log that cannot be opened throw, so the failure reaches the calling
// method. With no folder set, nothing is written and nothing is thrown.
void TOrdiniPortaleFTPForm::AppendLog(const QString& testoLog)
{
    // Read at every line: the settings page may set the folder while the form is open.
    ScriviLogFFW(hub_->ValoreTabX("FFWPERCORSOFILEEXPORT", true), testoLog, true);
}

// Lists the remote files again and returns their number. A failed listing shows an error and
// returns 0.
int TOrdiniPortaleFTPForm::AnteprimaOrdini()
{
    ElencoOrdiniFTP.clear();
    AppendLog(QString(8, '\n') + "AnteprimaOrdini: ");
    try {
        if (!zurWeb_)
            throw std::runtime_error("Connessione assente");
        zurWeb_->ElencoTuttiFileRemoti(ElencoOrdiniFTP);
        Messaggio(QStringLiteral("Trovati %1 ordini da scaricare").arg(ElencoOrdiniFTP.size()));
    } catch (const std::exception& error) {
        // A list broken off halfway is dropped, so the receive does not work on part of it.
        ElencoOrdiniFTP.clear();
        Dialogs().ShowMessage(MessageKind::Error, "Impossibile recuperare elenco ordini \n" + QString::fromUtf8(error.what()));
    }
    return int(ElencoOrdiniFTP.size());
}

// The frame of a manual receive: `riceviTutti` does the work and tells whether the whole list
// succeeded.
void RiceviOrdiniPortale(bool nessuno, TDataModuleDocF& docF, QPushButton* bottone, QPlainTextEdit* memo,
    const std::function<bool()>& riceviTutti)
{
    if (nessuno) {
        Dialogs().ShowMessage(MessageKind::Information, "Nessun ordine da scaricare");
        return;
    }
    bottone->setEnabled(false);
    if (riceviTutti()) {
        // The date of the last receive moves forward after a complete success; one failed order
        // leaves the old date.
        docF.SettaValoreTabX("FFWDATAULTIMOSINCRO", DateToStr(QDate::currentDate()), true);
        memo->appendPlainText("Ordini scaricati");
    } else {
        memo->appendPlainText("Impossibile scaricare gli ordini");
    }
}

void TOrdiniPortaleFTPForm::ButtonRiceviClick()
{
    RiceviOrdiniPortale(ElencoOrdiniFTP.isEmpty(), *docF_, ButtonRicevi, MemoLog, [this] {
        bool tutti = true;
        for (qsizetype i = ElencoOrdiniFTP.size() - 1; i >= 0; --i) {
            AppendLog("Ricevi " + ElencoOrdiniFTP[i]);
            // The call stands before `&& tutti` on purpose: the other way round, the first failure
            // would stop the remaining files from being received.
            tutti = ScaricaOrdine(ElencoOrdiniFTP[i]) != 0 && tutti;
        }
        return tutti;
    });
}

// Downloads, checks and imports one file. Returns the id of the last order made or found, 0 on
// failure; `ordini`, when given, gets the ids from both passes. The file leaves the orders folder
// only after success, so a failed one can be received again.
int TOrdiniPortaleFTPForm::ScaricaOrdine(const QString& nomeFileOrdine, QList<int>* ordini)
{
    const QString nomeLocale = FtpNomeLocale(nomeFileOrdine);
    if (nomeLocale.isEmpty()) {
        Messaggio("Errore: nome del file ordine non valido \"" + nomeFileOrdine + "\"");
        return 0;
    }
    if (!zurWeb_) {
        Messaggio("Errore: Ordine " + nomeFileOrdine + " non scaricato: Connessione assente");
        return 0;
    }
    const QString percorsoLocale = PercorsoInCartella(cartellaLocale_, nomeLocale);
    try {
        zurWeb_->IdFTP1().Download(nomeFileOrdine, percorsoLocale);
    } catch (const std::exception& error) {
        Messaggio("Errore: impossibile scaricare il file " + nomeFileOrdine + ": " + QString::fromUtf8(error.what()));
        return 0;
    }

    // The whole file is checked before a pass writes anything.
    std::optional<OrdineFileFTP> ordine;
    try {
        ordine = LeggiOrdineFileFTP(percorsoLocale);
    } catch (const std::exception& error) {
        Messaggio("Errore: file ordine " + nomeFileOrdine + " non valido, " + QString::fromUtf8(error.what()));
    }
    // The local copy is removed whether or not it could be read; its contents are already in
    // `ordine`.
    QFile::remove(percorsoLocale);
    bool riuscito = ordine.has_value();
    QList<int> creati;
    if (ordine) {
        // Pass 0 takes the whole file. With special brands set, pass 1 takes their rows and pass 2
        // the others, and the two may give two separate orders.
        const QList<int> passate = marcheSpeciali_.isEmpty() ? QList<int>{0} : QList<int>{1, 2};
        for (int passata : passate) {
            const int esito = ScaricaOrdineEsegui(*ordine, passata);
            // A pass gives an id, 0 when it had nothing to do, or -1 on failure. Zero is no
            // failure: a file without special rows gives 0 and then, say, 57, and counts as
            // received.
            riuscito = riuscito && esito >= 0;
            if (esito > 0)
                creati << esito;
        }
    }
    // Two ids mean that both passes made or found an order, so `ordine` surely holds a value here.
    if (!marcheSpeciali_.isEmpty() && creati.size() > 1) {
        try {
            // A failure is just reported, because the orders themselves are already committed.
            MarcaGruppo(ordine->Numero);
        } catch (const std::exception& error) {
            Messaggio("Errore: ordini " + QString::number(ordine->Numero) + " non marcati come gruppo: " +
                      QString::fromUtf8(error.what()));
        }
    }
    if (ordini)
        *ordini = creati;
    // With no failure but no order either, as when the quantities are all zero, the file still
    // counts as not received.
    if (!riuscito || creati.isEmpty()) {
        // What a failed file made is gone with its pass; the file stays in
        // the orders folder to be received again.
        Messaggio("Errore: ordine " + nomeFileOrdine + " non scaricato, il file resta in " + cartellaOrdini_);
        return 0;
    }
    if (!cartellaFatti_.isEmpty()) {
        try {
            // The file is renamed under its remote name, with any "&" still in it, not under the
            // local one. A failed move does not undo the receive: if the file is read again,
            // OrdineGiaRicevuto finds its orders.
            zurWeb_->IdFTP1().Rename(nomeFileOrdine, PercorsoInCartella(cartellaFatti_, nomeFileOrdine));
        } catch (const std::exception& error) {
            Messaggio("Errore: impossibile spostare il file " + nomeFileOrdine + " in " + cartellaFatti_ + ": " +
                      QString::fromUtf8(error.what()));
        }
    }
    // Reopened so that the owner form's query shows the new orders.
    portale_.QueryOrdini.Close();
    portale_.QueryOrdini.Open();
    return creati.last();
}

// Adds the group mark to the ERP orders that carry this order number in their notes. It works on a
// transaction of its own, so a failure leaves the main one untouched.
void TOrdiniPortaleFTPForm::MarcaGruppo(qint64 numero)
{
    Transaction privata;
    AvviaTransazioneNoWait(privata, hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &privata);
    query.SetSQL(QStringList{"SELECT COALESCE(COUNT(*),0) TOT", "FROM ORDC", "WHERE NOTE LIKE :RIF ESCAPE '\\'"});
    query.ParamByName("RIF").SetString(FtpLikeContiene(FtpSegnaRif(numero)));
    query.Open();
    const int totale = query.FieldByName("TOT").AsInteger();
    query.Close();
    // An order that stands alone is not a group, and its notes stay as they are.
    if (totale <= 1)
        return;
    // A file received again after a stop marks only what is not marked yet.
    query.SetSQL(QStringList{"UPDATE ORDC SET NOTE = NOTE||' <ordine tipo: gruppo>'",
        "WHERE NOTE LIKE :RIF ESCAPE '\\' AND NOT (NOTE LIKE '%<ordine tipo: gruppo>%')"});
    query.ParamByName("RIF").SetString(FtpLikeContiene(FtpSegnaRif(numero)));
    query.ExecQuery();
    privata.CommitRetaining();
}

// Finds the ERP order already made from this number, or returns 0. Warehouse and customer line are
// part of the search because the two passes of a file share the number; without them, the order of
// pass 1 could be taken for that of pass 2.
int TOrdiniPortaleFTPForm::OrdineGiaRicevuto(qint64 numero, const QString& magazzino, const QString& linea)
{
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT FIRST 1 O.RIFIDORDCONFERMA FROM P_ORDINI O",
        "INNER JOIN CLIENTI C ON (C.CODICE=O.CODDEST)",
        "WHERE O.NATURA='WEBFFW' AND O.STATUS='AUTORIZZATO' AND O.ID_RIF_ORIG=:NUMERO AND O.MAGAZZINO=:MAGAZZINO",
        "AND C.INFO1=:LINEA AND O.RIFIDORDCONFERMA IS NOT NULL"});
    QueryAux1.ParamByName("NUMERO").SetInt64(numero);
    QueryAux1.ParamByName("MAGAZZINO").SetInt64(magazzino.toLongLong());
    QueryAux1.ParamByName("LINEA").SetString(linea);
    QueryAux1.Open();
    // The query asks for a confirmed reference that is not null, so no row means that the order
    // has yet to be made.
    const int id = QueryAux1.Eof() ? 0 : QueryAux1.FieldByName("RIFIDORDCONFERMA").AsInteger();
    QueryAux1.Close();
    return id;
}

// The steps that follow a committed order: the reference mark, when special brands are in use, and
// the stock commitment. It can be called again on the same order, as happens when a file is
// received twice, because the mark is not added a second time.
void TOrdiniPortaleFTPForm::CompletaOrdine(int id, qint64 numero)
{
    if (!marcheSpeciali_.isEmpty()) {
        QueryAux1.Close();
        // Joining a text to NULL gives NULL in SQL, so notes still empty are read as an empty text
        // first.
        QueryAux1.SetSQL("UPDATE ORDC SET NOTE = COALESCE(NOTE,'')||:RIF WHERE ID =:ID AND NOT (COALESCE(NOTE,'') LIKE :CERCA ESCAPE '\\')");
        QueryAux1.ParamByName("RIF").SetString(" " + FtpSegnaRif(numero));
        QueryAux1.ParamByName("ID").SetInteger(id);
        QueryAux1.ParamByName("CERCA").SetString(FtpLikeContiene(FtpSegnaRif(numero)));
        QueryAux1.ExecQuery();
        // Committed before the stock step, so the mark remains even if that step throws.
        hub_->IBTransaction1.CommitRetaining();
    }
    portale_.ImpegnaOrd(QString::number(id));
}

// Turns an exception from a pass into a rollback, a message and -1, so ScaricaOrdine can go on
// with the next pass and the next file.
int TOrdiniPortaleFTPForm::ScaricaOrdineEsegui(const OrdineFileFTP& ordine, int passata)
{
    try {
        return EseguiPassata(ordine, passata);
    } catch (const std::exception& error) {
        // Nothing of a pass outlives its failure.
        hub_->IBTransaction1.RollbackRetaining();
        Messaggio("Errore: Ordine id " + QString::number(ordine.Numero) + " (" + ordine.Riferimento + ") non scaricato: " +
                  QString::fromUtf8(error.what()));
        return -1;
    }
}

// One pass over the order: choose the rows, look for an earlier receive, reserve barcodes, add
// customer and portal order, confirm, commit. Returns the ERP order id, 0 when the pass has
// nothing to do, or -1 after rolling back. An exception may also leave it; ScaricaOrdineEsegui
// handles that.
int TOrdiniPortaleFTPForm::EseguiPassata(const OrdineFileFTP& ordine, int passata)
{
    const QString numeroTesto = QString::number(ordine.Numero);
    QString magazzino = MagazzinoFFW;
    const QStringList marche = marcheSpeciali_.split(',', Qt::SkipEmptyParts);
    const QString lineaSpeciale = docF_->ValoreTabX("FTPSCARICATIORDSPELINEA", true);
    // Pass 1 works on the warehouse of the special line; the other passes keep that of the
    // receiving line.
    if (!marcheSpeciali_.isEmpty() && passata == 1)
        magazzino = MagazzinoDiLinea(lineaSpeciale);
    const QString lineaCliente = passata == 1 ? lineaSpeciale : lineaRiceviWeb_;
    QList<OrdineFileFTP::Riga> righe;
    for (const OrdineFileFTP::Riga& riga : ordine.Righe) {
        // The first two characters of a code are its brand: with "AB,CD" set, AB1234 is special
        // and EF1234 is not. In pass 0 the list is empty, so no row is special and none is
        // skipped.
        const bool speciale = marche.contains(riga.Codice.left(2));
        if ((passata == 1 && !speciale) || (passata == 2 && speciale))
            continue;
        righe << riga;
    }
    // Normal for a file with special rows only, or with none: the pass ends before a session
    // number is drawn.
    if (righe.isEmpty())
        return 0;
    if (const int giaFatto = OrdineGiaRicevuto(ordine.Numero, magazzino, lineaCliente)) {
        Messaggio("Ordine id " + numeroTesto + " (" + ordine.Riferimento + ") già ricevuto: ordine " + QString::number(giaFatto));
        // The earlier receive may have stopped after the commit, so the mark and the stock
        // commitment are attempted again.
        CompletaOrdine(giaFatto, ordine.Numero);
        return giaFatto;
    }

    // Everything of the pass stays pending on the main transaction until the
    // confirmation commits it whole; any failure before rolls it all back.
    const auto fallita = [this] {
        // Used as `return fallita();` at the points of failure, so the rollback cannot be
        // separated from the -1.
        hub_->IBTransaction1.RollbackRetaining();
        return -1;
    };
    // With "2", the last three characters of a file code are its extension; otherwise the code is
    // compared whole with CODICE2.
    const bool codiceEstensione = docF_->ValoreTabX("FFWSCARICATIPORICCODICI", true) == "2";
    // Generator values are not given back by a rollback, so a failed pass leaves gaps in both
    // numberings.
    const qint64 idSessione = hub_->ValoreGeneratore("P_STOSESSIONGEN").toLongLong();
    const qint64 numeroPortale = hub_->ValoreGeneratore("P_ORDINIGEN").toLongLong();
    QString utenteAgente, emailAgente;
    bool agenteNumerico = false;
    const qint64 agente = codAgente_.trimmed().toLongLong(&agenteNumerico);
    // An agent code that is not a number skips the lookup; user and e-mail stay empty and IDAGENTE
    // is written as NULL.
    if (agenteNumerico) {
        QueryAux1.Close();
        QueryAux1.SetSQL("SELECT * FROM AGENTI WHERE CODICE=:CODICE");
        QueryAux1.ParamByName("CODICE").SetInt64(agente);
        QueryAux1.Open();
        if (!QueryAux1.Eof()) {
            utenteAgente = QueryAux1.FieldByName("USERNAME").AsString();
            emailAgente = QueryAux1.FieldByName("EMAIL").AsString();
        }
        QueryAux1.Close();
    }

    // Points into `righe`, which is not changed after this and lives as long as the method. After
    // the loop it stands on the last row of the pass.
    const OrdineFileFTP::Riga* cliente = nullptr;
    int scritte = 0;
    for (const OrdineFileFTP::Riga& riga : righe) {
        // Halves go to the even neighbour: 2.5 asks for 2 pieces and 3.5 for 4.
        const int richiesti = FtpArrotondaPari(riga.Quantita);
        cliente = &riga;
        // FIRST limits the result to the pieces wanted, and the ordering by barcode makes the
        // choice repeatable. Fewer rows come back when the stock is short, which is tested after
        // the insert.
        QStringList sql{QStringLiteral("SELECT FIRST %1 DISTINCT A.CODICEBARCODE").arg(richiesti),
            "FROM ANASERMAG A INNER JOIN ANAMAG B ON (A.CODICEARTICOLO=B.CODICE AND A.ESTENSIONECODICE=B.ESTENSIONE) "
            "INNER JOIN LINEE L ON (A.RIFLINEADOCINGRESSO=L.NOME)",
            "WHERE L.MAGAZZINOCOLLEGATO=:MAGAZZINO "};
        if (codiceEstensione)
            sql << "AND B.CODICE=:CODICE " << "AND B.ESTENSIONE=:ESTENSIONE ";
        else
            sql << "AND B.CODICE2=:CODICE ";
        // A barcode already taken by an earlier row of this order is not free.
        sql << "AND A.PRESENTE=1 AND" << "(SELECT COALESCE(COUNT(*),0) TOT"
            << "FROM P_STOINSCAR S INNER JOIN P_ORDINI O ON (S.IDSESSIONE = O.IDSESSIONE AND O.MAGAZZINO=:MAGAZZINO) "
               "INNER JOIN ORDC OC ON (O.IDSESSIONE=OC.RIFIDWEB)"
            << "WHERE A.CODICEBARCODE=S.CODICEBARCODE AND"
            << "S.STATUS=1 AND (O.STATUS='CONFERMA AGE' OR O.STATUS='AUTORIZZATO' OR (O.STATUS='PARCHEGGIATO' AND "
               "datediff(hour from cast(O.DATAORAORDINE as date) to DATE 'NOW')<=3 ))"
            << ")=0"
            << "AND NOT EXISTS (SELECT 1 FROM P_STOINSCAR Q WHERE Q.IDSESSIONE=:IDSESSIONE AND Q.CODICEBARCODE=A.CODICEBARCODE)"
            << "ORDER BY CODICEBARCODE";
        // A barcode counts as held when an order confirmed by the agent, authorised or parked has
        // it. For a parked order both ends of the hour count are cut to midnight, so the result is
        // 0 on the same day and 24 the day after: with a limit of 3, parking holds a barcode for
        // that day only.
        QueryAux1.Close();
        QueryAux1.SetSQL(sql);
        QueryAux1.ParamByName("MAGAZZINO").SetInt64(magazzino.toLongLong());
        if (codiceEstensione) {
            // For example 1234567042 is looked up as code 1234567 with extension 042.
            QueryAux1.ParamByName("CODICE").SetString(riga.Codice.left(riga.Codice.size() - 3));
            QueryAux1.ParamByName("ESTENSIONE").SetString(riga.Codice.right(3));
        } else {
            QueryAux1.ParamByName("CODICE").SetString(riga.Codice);
        }
        QueryAux1.ParamByName("IDSESSIONE").SetInt64(idSessione);
        AppendLog("ScaricaOrdine " + QueryAux1.Text());
        QStringList barcode;
        // A row that rounds to no pieces does not run the query.
        if (richiesti > 0) {
            QueryAux1.Open();
            for (; !QueryAux1.Eof(); QueryAux1.Next())
                barcode << QueryAux1.FieldByName("CODICEBARCODE").AsString();
            QueryAux1.Close();
        }
        // The rows are written before the next article is searched: that is how the session
        // condition in the query keeps two rows with the same code from getting the same barcode.
        for (const QString& codiceBarcode : barcode) {
            QueryAux2.Close();
            QueryAux2.SetSQL(QStringList{"INSERT INTO P_STOINSCAR(IDINSERIMENTO, IDSESSIONE, DATAORA, CODICEBARCODE, QUANTITA, STATUS) VALUES(",
                "GEN_ID(P_STOINSCAR,1), :IDSESSIONE, 'NOW', :CODICEBARCODE, 1, 1)"});
            QueryAux2.ParamByName("IDSESSIONE").SetInt64(idSessione);
            QueryAux2.ParamByName("CODICEBARCODE").SetString(codiceBarcode);
            QueryAux2.ExecQuery();
            ++scritte;
        }
        // A shortage on one article fails the pass as a whole: with 3 pieces asked and 2 found,
        // the barcodes of the earlier rows are given up too.
        if (barcode.size() < riga.Quantita) {
            Messaggio("Errore: Ordine id " + numeroTesto + " (" + ordine.Riferimento + ") trovati " +
                      QString::number(barcode.size()) + " barcode su " + QString::number(richiesti) + " richiesti - " + riga.Codice);
            return fallita();
        }
    }
    // Nothing was inserted, so there is nothing to roll back and no customer is created.
    if (scritte == 0)
        return 0;

    QString codiceCliente;
    QueryAux1.Close();
    // The statement is set before the try block, so the handler has it to save even when no
    // customer code could be obtained. A new customer is added for each pass; existing ones are
    // not searched.
    QueryAux1.SetSQL(QStringList{"INSERT INTO CLIENTI (CODICE, CODIVAABITUALE, RAGSOC, INDIRIZZO, CAP, CITTA,",
        "NAZIONE, TELEFONO1, INFO1, EMAIL) VALUES (", ":CODICE, 22, :RAGSOC, :INDIRIZZO, :CAP, :CITTA, :NAZIONE, :TELEFONO1, :INFO1, :EMAIL)"});
    try {
        cliForF_->NuovoCodiceClienteTipo(1, codiceCliente);
        if (codiceCliente.isEmpty())
            throw std::runtime_error("nessun codice cliente libero");
        QueryAux1.ParamByName("CODICE").SetString(codiceCliente);
        QueryAux1.ParamByName("RAGSOC").SetString(cliente->Nome);
        QueryAux1.ParamByName("INDIRIZZO").SetString(cliente->Indirizzo);
        QueryAux1.ParamByName("CAP").SetString(cliente->Cap);
        QueryAux1.ParamByName("CITTA").SetString(cliente->Citta);
        QueryAux1.ParamByName("NAZIONE").SetString(cliente->Nazione);
        QueryAux1.ParamByName("TELEFONO1").SetString(cliente->Telefono);
        // OrdineGiaRicevuto compares this field with the line of the pass, so a different value
        // here would let the order be received twice.
        QueryAux1.ParamByName("INFO1").SetString(lineaCliente);
        QueryAux1.ParamByName("EMAIL").SetString(cliente->Email);
        QueryAux1.ExecQuery();
    } catch (const std::exception& error) {
        TOrdineWebForm::SalvaSqlWeb("errore2.sql", QueryAux1);
        Messaggio("Errore: Ordine id " + numeroTesto + " (" + ordine.Riferimento + ") cliente non inserito: " +
                  QString::fromUtf8(error.what()));
        return fallita();
    }

    const QString testo = "ORDINE FFW ID " + numeroTesto + " - " + ordine.Riferimento;
    QueryAux1.Close();
    // The portal number comes from the generator, while the number in the file goes to
    // ID_RIF_ORIG, the column searched for repeated receives. Mail text and notes share one
    // parameter and hold the same sentence.
    QueryAux1.SetSQL(QStringList{"INSERT INTO P_ORDINI (IDSESSIONE, IDUTENTE, IDAGENTE, CODDEST, DATAORAORDINE,",
        "EMAILUTENTE, TESTOMAIL, NOTEORDINE, NUMEROORDINE, STATUS, MAGAZZINO, NATURA, ID_RIF_ORIG, SESSIONERIPR) VALUES (",
        ":IDSESSIONE, :IDUTENTE, :IDAGENTE, :CODDEST, 'NOW', :EMAILUTENTE, :TESTO, :TESTO, :NUMEROORDINE, 'CONFERMA AGE', "
        ":MAGAZZINO, 'WEBFFW', :ID_RIF_ORIG, NULL)"});
    try {
        QueryAux1.ParamByName("IDSESSIONE").SetInt64(idSessione);
        QueryAux1.ParamByName("IDUTENTE").SetString(utenteAgente);
        if (agenteNumerico)
            QueryAux1.ParamByName("IDAGENTE").SetInt64(agente);
        else
            QueryAux1.ParamByName("IDAGENTE").SetNull();
        QueryAux1.ParamByName("CODDEST").SetString(codiceCliente);
        QueryAux1.ParamByName("EMAILUTENTE").SetString(emailAgente);
        QueryAux1.ParamByName("TESTO").SetString(testo);
        QueryAux1.ParamByName("NUMEROORDINE").SetInt64(numeroPortale);
        QueryAux1.ParamByName("MAGAZZINO").SetInt64(magazzino.toLongLong());
        QueryAux1.ParamByName("ID_RIF_ORIG").SetInt64(ordine.Numero);
        QueryAux1.ExecQuery();
    } catch (const std::exception& error) {
        TOrdineWebForm::SalvaSqlWeb("errore1.sql", QueryAux1);
        Messaggio("Errore: Ordine id " + numeroTesto + " (" + ordine.Riferimento + ") ordine portale non inserito: " +
                  QString::fromUtf8(error.what()));
        return fallita();
    }
    portale_.EditCodiceCli->setText(codiceCliente);
    portale_.EditOrdSap->setText(numeroTesto);

    QString lineaOrigine, natura;
    // A special order also needs the line it originates from. If there is none, the pass fails
    // here and the barcodes, customer and portal order still pending are rolled back.
    if (passata == 1) {
        QueryAux1.Close();
        QueryAux1.SetSQL("SELECT LINEAORIGINE FROM LINEEORDINI WHERE LINEA=:LINEA");
        QueryAux1.ParamByName("LINEA").SetString(lineaSpeciale);
        QueryAux1.Open();
        lineaOrigine = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("LINEAORIGINE").AsString();
        QueryAux1.Close();
        natura = "ORDINISPECIALI";
        if (lineaOrigine.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Warning,
                "Impossibile trovare LINEAORIGINE su tabella LINEEORDINI, controllare impostazioni internet");
            return fallita();
        }
    }
    // Stays false when the confirmation throws, so a refusal and an exception end in the same
    // rollback below.
    bool confermato = false;
    try {
        confermato = portale_.ConfermaOrdineFunc(QString::number(idSessione), magazzino, codiceCliente, numeroTesto, {}, {},
            natura, {}, lineaOrigine);
    } catch (const std::exception& error) {
        Messaggio("Errore: Ordine id " + numeroTesto + " (" + ordine.Riferimento + ") non confermato: " +
                  QString::fromUtf8(error.what()));
    }
    if (!confermato)
        return fallita();
    // Read straight after the confirmation, since a later one in the same form may replace it.
    const int id = portale_.UltimoIdOrdC.toInt();
    // From here the order is permanent. That is why an error in the steps below is reported but
    // the id is still returned: -1 would announce a rollback that can no longer happen.
    hub_->IBTransaction1.CommitRetaining();
    try {
        CompletaOrdine(id, ordine.Numero);
    } catch (const std::exception& error) {
        // The order is made; a receive after the fault completes it.
        Messaggio("Errore: Ordine id " + numeroTesto + " (" + ordine.Riferimento + ") ordine " + QString::number(id) +
                  " non completato: " + QString::fromUtf8(error.what()));
    }
    return id;
}

// Tries to create the summary table at each automatic receive. A failure is expected when the
// table exists already, so the exception ends in a rollback and goes no further.
void CreaLogScarFFW(Database& database, Transaction& ddl)
{
    Query crea(&database, &ddl);
    crea.SetSQL(QStringList{"CREATE TABLE LOGSCARFFW(", "ID INTEGER NOT NULL PRIMARY KEY,", "DATAORASCARICAMENTO TIMESTAMP,",
        "TOTALESCAR INTEGER,", "TOTALEERRORISCAR INTEGER,", "TOTALEIMP INTEGER,", "TOTALEERRORIIMP INTEGER,",
        "LISTAORIDINIERRORI VARCHAR(255))"});
    try {
        crea.ExecQuery();
        ddl.Commit();
    } catch (const std::exception&) {
        ddl.Rollback();
    }
}

// Writes the summary of an automatic receive; the commit is left to the caller. No list at all is
// stored as NULL, unlike an empty list, which says that files were received without failures.
void InserisciLogScarFFW(Query& query, int ricevuti, int falliti, int impegni, int erroriImpegno,
    const std::optional<QString>& lista)
{
    // The column name LISTAORIDINIERRORI must stay spelled as in CreaLogScarFFW, or the insert
    // would not find it.
    query.SetSQL(QStringList{"INSERT INTO LOGSCARFFW(ID,DATAORASCARICAMENTO,TOTALESCAR,TOTALEERRORISCAR,TOTALEIMP,"
                             "TOTALEERRORIIMP,LISTAORIDINIERRORI) ",
        "VALUES(GEN_ID(IDDATICOUNTER,1),'NOW',:RICEVUTI,:FALLITI,:IMPEGNI,:ERRORI,:LISTA)"});
    query.ParamByName("RICEVUTI").SetInteger(ricevuti);
    query.ParamByName("FALLITI").SetInteger(falliti);
    query.ParamByName("IMPEGNI").SetInteger(impegni);
    query.ParamByName("ERRORI").SetInteger(erroriImpegno);
    // A long list is cut to the column rather than losing the whole summary.
    if (lista)
        query.ParamByName("LISTA").SetString(lista->left(255));
    else
        query.ParamByName("LISTA").SetNull();
    query.ExecQuery();
}

// Commits the stock of the given orders through a function of the ZezarElab library and counts the
// outcomes. If the library or the function cannot be found, the orders all count as errors: three
// orders give 0 commitments and 3 errors.
ImpegniFFW ImpegnaOrdiniFFW(const QList<int>& ordini, int utente)
{
    ImpegniFFW esito;
    SiblingLibrary libreria("ZezarElab");
    const auto impegna =
        libreria.Loaded() ? libreria.Resolve<SiblingAnteImpegnoArticoliOrdC>("AnteImpegnoArticoliOrdC") : nullptr;
    for (const int id : ordini) {
        // A negative result means failure; zero and above count as a commitment.
        if (impegna && impegna(utente, id, 1) >= 0)
            ++esito.impegni;
        else
            ++esito.errori;
    }
    return esito;
}

// The receive without a user at the screen: files are taken from the last to the first, and the
// outcome ends in one row of LOGSCARFFW instead of a message.
void TOrdiniPortaleFTPForm::RiceviOrdiniAutomatico()
{
    {
        // The inner block ends this transaction before the summary opens its own.
        Transaction ddl;
        AvviaTransazioneNoWait(ddl, hub_->IBDatabase1);
        CreaLogScarFFW(hub_->IBDatabase1, ddl);
    }
    // On a transaction of its own: one started before the table was created
    // does not know it.
    const auto riepilogo = [this](int ricevuti, int falliti, const ImpegniFFW& impegni, const std::optional<QString>& lista) {
        Transaction privata;
        AvviaTransazioneNoWait(privata, hub_->IBDatabase1);
        Query query(&hub_->IBDatabase1, &privata);
        InserisciLogScarFFW(query, ricevuti, falliti, impegni.impegni, impegni.errori, lista);
        privata.Commit();
    };
    if (ElencoOrdiniFTP.isEmpty()) {
        // With no files there is still a row of zeros, which shows that the receive ran; the date
        // of the last receive is left alone.
        riepilogo(0, 0, {}, std::nullopt);
        return;
    }
    ButtonRicevi->setEnabled(false);
    QStringList falliti;
    QList<int> ordini;
    int ricevuti = 0;
    for (qsizetype i = ElencoOrdiniFTP.size() - 1; i >= 0; --i) {
        const QString nome = ElencoOrdiniFTP[i];
        AppendLog("Ricevi " + nome);
        QList<int> ids;
        // A file that fails in one of its passes is listed as failed by name, and its ids are not
        // added to those committed below.
        if (ScaricaOrdine(nome, &ids) < 1) {
            falliti << nome;
        } else {
            // Each order of a two-pass file is committed on its own.
            ordini << ids;
            ++ricevuti;
        }
    }
    // Here the date moves forward even when some files failed; the summary row keeps their names.
    docF_->SettaValoreTabX("FFWDATAULTIMOSINCRO", DateToStr(QDate::currentDate()), true);
    // The first count is of files and the commitments are of orders, so a file that gave two
    // orders adds 1 to one and 2 to the other.
    riepilogo(ricevuti, int(falliti.size()), ImpegnaOrdiniFFW(ordini, hub_->GetNumUser()), falliti.join(','));
}

// Runs the checks from the database outwards and stops at the first that finds something: 1 for
// orders, 2 for delivery notes, 3 for orders still to download, 0 for none. The waiting orders
// come last because counting them means asking the remote service.
int ControlloPrimaDelSincroFFW(Query& query, const ControlliSincroFFW& controlli, const std::function<int()>& ordiniInAttesa,
    const std::function<void(const QString&)>& log)
{
    // Both queries take a line and return one row with TOT. `primo` may be null, and must be when
    // the query has no ID column, as with the orders.
    auto conta = [&query](const QStringList& sql, const QString& linea, QString* primo) {
        query.Close();
        query.SetSQL(sql);
        query.ParamByName("LINEA").SetString(linea);
        query.Open();
        const int totale = query.FieldByName("TOT").AsInteger();
        if (primo)
            *primo = query.FieldByName("ID").AsString();
        query.Close();
        return totale;
    };
    // Forcing skips the check on orders and nothing else. A SCARICATO that is NULL counts like 0,
    // as not yet committed.
    if (!controlli.forza
        && conta({"SELECT COALESCE(COUNT(*),0) TOT",
                     "FROM ORDC WHERE (LINEA=:LINEA OR (LINEA=:LINEA AND ID_DOC_AGGREGAZIONE IS NULL)) AND (SCARICATO IS NULL OR "
                     "SCARICATO = 0) "},
               controlli.lineaOrdini, nullptr)
            > 0) {
        log(QString(8, '\n') + "ExportFFW: Trovati ordini non impegnati");
        return 1;
    }
    QString primoDDT;
    if (!controlli.senzaControlloDDT
        && conta({"SELECT COALESCE(COUNT(*),0) TOT, MIN(ID) ID",
                     "FROM DDT WHERE LINEA=:LINEA AND (SCARICATO IS NULL OR SCARICATO = 0) "},
               controlli.lineaDDT, &primoDDT)
            > 0) {
        // The lowest id among the notes found is logged as a place to start looking.
        log(QString(8, '\n') + "ExportFFW: Trovati DDT non impegnati " + primoDDT);
        return 2;
    }
    if (ordiniInAttesa() > 0) {
        log(QString(8, '\n') + "ExportFFW: Trovati ordini da scaricare");
        return 3;
    }
    return 0;
}

// Appends one line with date and time to logFFW.txt, creating the file if needed. `obbligatorio`
// decides whether a file that cannot be opened throws or is passed over; an empty folder is passed
// over in both cases.
void ScriviLogFFW(const QString& cartella, const QString& testo, bool obbligatorio)
{
    if (cartella.isEmpty())
        return;
    QString nome = cartella;
    // Either kind of slash is accepted at the end of the folder; "/" is added when there is none.
    if (!nome.endsWith('/') && !nome.endsWith('\\'))
        nome += '/';
    QFile file(nome + "logFFW.txt");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (obbligatorio)
            throw std::runtime_error(("Errore di scrittura del file " + file.fileName()).toStdString());
        return;
    }
    const QDateTime adesso = QDateTime::currentDateTime();
    QTextStream out(&file);
    out << DateToStr(adesso.date()) << ' ' << TimeToStr(adesso.time()) << "  " << testo << '\n';
}

// Lists the barcodes reserved by a portal order of the warehouse but found in no row of an ERP
// order on a line of ordinary type. Such reservations keep pieces out of sale with no order behind
// them.
QStringList SerialiIncagliatiFFW(Query& query, const QString& magazzino)
{
    query.Close();
    // Parked orders appear from the day after: both dates are cut to midnight, so the difference
    // is 0 hours on the same day and 24 on the next, against a threshold of 3. A serial missing
    // from the inner count has no RICORRENZE, which COALESCE turns into 0.
    query.SetSQL(QStringList{
        "SELECT A.DATAORAORDINE, A.IDSESSIONE, A.NUMEROORDINE, A.STATUS, A.NOTEORDINE, A.RIFIDORDCONFERMA, A.CODICEBARCODE ",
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
    query.ParamByName("MAGAZZINO").SetInt64(magazzino.toLongLong());
    QStringList righe;
    for (query.Open(); !query.Eof(); query.Next())
        righe << "Seriale P_STOINSCAR incagliato " + query.FieldByName("CODICEBARCODE").AsString() +
                     " idSessione: " + query.FieldByName("IDSESSIONE").AsString();
    query.Close();
    return righe;
}

// Gives the path of the outcome file without checking that it exists. An empty result means that
// the folder is not set and the user has been told, so callers just stop.
QString FileEsitoSincroFFW(const QString& cartella, MessageKind tipo)
{
    if (cartella.isEmpty()) {
        Dialogs().ShowMessage(tipo, "Impostare parametro \"Percorso file FFW\" su impostazioni internet uguale a parametro "
                                    "PERCORSOFILE su file ini export ffw");
        return {};
    }
    return PercorsoInCartella(cartella, "ultimoEsito.txt");
}

// No value when the file cannot be opened, true when at least one line holds a KO, false
// otherwise, an empty file included.
std::optional<bool> LeggiEsitoSincroFFW(const QString& percorso, const std::function<void(const QString&)>& memo)
{
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool anomalie = false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString riga = in.readLine();
        memo(riga);
        // Reading goes on after the first KO, so that `memo` receives the file to its end.
        anomalie = anomalie || riga.contains("<ack>KO</ack>");
    }
    return anomalie;
}

// Takes the time at which the outcome file was last written as the time of the last
// synchronisation. 1 lets a new one start, 0 refuses it after calling `avvisa`.
int ControlloTempoSincroFFW(const QString& fileEsito, const QString& notaMancante,
    const std::function<void(const QString&)>& memo, const std::function<void()>& avvisa)
{
    const QFileInfo esito(fileEsito);
    // With no file there is nothing to wait for; an empty note means that the caller wants no
    // message about it.
    if (!esito.exists()) {
        if (!notaMancante.isEmpty())
            memo(notaMancante);
        return 1;
    }
    // At 599 seconds the start is refused, at 600 it is allowed. A file dated in the future gives
    // a negative difference and is refused too.
    if (esito.lastModified().secsTo(QDateTime::currentDateTime()) < 600) {
        memo("Impossibile procedere con il sincro - attendere almeno 10 minuti da ultimo sincro");
        avvisa();
        return 0;
    }
    return 1;
}

// Starts the program and waits for it, with the wait bounded by `limiteMs`. A program that does
// not start throws, so an exit status is returned only for one that did.
int AvviaSincroFFW(const QString& eseguibile, const QString& parametri, int limiteMs)
{
    RunOptions opzioni;
    // Keeps the windows alive during a wait that may last hours; callers disable their button
    // because clicks still arrive.
    opzioni.ProcessEvents = true;
    opzioni.TimeLimitMs = limiteMs;
    // Parameters are separated at spaces: "-TOTALE /f" becomes two arguments, so a value
    // containing a space cannot be passed this way.
    const RunResult esito = RunAndWait(eseguibile, parametri.split(' ', Qt::SkipEmptyParts), opzioni);
    if (!esito.Started)
        throw std::runtime_error(("Errore generico durante l'esecuzione di \"" + eseguibile + "\"").toStdString());
    return esito.ExitCode;
}

int TOrdiniPortaleFTPForm::ControllloOrdini()
{
    // The settings are read again at each call, so a change made while the form is open takes
    // effect. The order is fixed: force, skip delivery notes, order line, delivery note line.
    const ControlliSincroFFW controlli {docF_->ValoreTabX("ForzaSincroConOrdNonScar", true) == "1",
        docF_->ValoreTabX("DisabilitaControlloDDTFFW", true) == "1", lineaRiceviWeb_,
        docF_->ValoreTabX("LineaDDTControlloFFW", true)};
    return ControlloPrimaDelSincroFFW(
        QueryAux1, controlli, [this] { return AnteprimaOrdini(); }, [this](const QString& testo) { AppendLog(testo); });
}

void TOrdiniPortaleFTPForm::CaricaEsitoUltimoSincroFFW()
{
    const QString percorso = FileEsitoSincroFFW(hub_->ValoreTabX("FFWPERCORSOFILEEXPORT", true), MessageKind::Information);
    if (percorso.isEmpty())
        return;
    const auto anomalie = LeggiEsitoSincroFFW(percorso, [this](const QString& riga) { MemoLog->appendPlainText(riga); });
    // A missing file, a file with anomalies and a regular one are answered separately; the file's
    // lines are already in the memo by then.
    if (!anomalie) {
        MemoLog->appendPlainText("Errore impossibile trovare file " + percorso);
        Dialogs().ShowMessage(MessageKind::Error, "Errore: Impossibile recuperare esito ultimo sincro");
    } else if (*anomalie) {
        TSegnalazZuvuvoForm avviso(this);
        avviso.LabelAvviso->setText(QString::fromUtf8("L'aggiornamento non si è concluso correttamente") + "\r" +
                                    "Ci sono state anomalie.");
        Dialogs().ExecModal(avviso);
    } else {
        MemoLog->appendPlainText(QString::fromUtf8("L'aggiornamento si è concoluso correttamente."));
    }
}

int TOrdiniPortaleFTPForm::ControllloTempoUltimoSincro()
{
    const QString esito = FileEsitoSincroFFW(hub_->ValoreTabX("FFWPERCORSOFILEEXPORT", true), MessageKind::Information);
    if (esito.isEmpty())
        return 0;
    // The empty second argument keeps a missing outcome file silent, whereas the FFW form passes a
    // note.
    return ControlloTempoSincroFFW(
        esito, {}, [this](const QString& riga) { MemoLog->appendPlainText(riga); },
        [this] {
            TSegnalazImmagineForm avviso(this, 0);
            Dialogs().ExecModal(avviso);
        });
}

int TOrdiniPortaleFTPForm::AvviaEseguibile(const QString& eseguibile, const QString& parametri)
{
    return AvviaSincroFFW(eseguibile, parametri, FtpLimiteSincroMs);
}

// The full synchronisation in FTP mode, shared with the FFW form, which passes its own limit,
// button and memo. It checks the path before asking for confirmation, so the user does not confirm
// something that cannot start.
void SincroTotaleFTP(const QString& eseguibile, bool forza, MessageKind tipo, int limiteMs, QPushButton* bottone,
    QPlainTextEdit* memo)
{
    if (eseguibile.isEmpty()) {
        Dialogs().ShowMessage(tipo, "Impostare prima percorso exe");
        return;
    }
    if (!Dialogs().Confirm("Avviare il sincro totale magazzino FTP?"))
        return;
    bottone->setEnabled(false);
    memo->appendPlainText("Sincro avviato");
    // An exception on a failed start skips the closing line below, so the memo does not report an
    // end. The exit status is not looked at.
    AvviaSincroFFW(eseguibile, forza ? "-TOTALEFTP /f" : "-TOTALEFTP", limiteMs);
    memo->appendPlainText("Sincro terminato");
}

void TOrdiniPortaleFTPForm::ButtonSyncTotaleClick()
{
    SincroTotaleFTP(percorsoEseguibile_, docF_->ValoreTabX("ForzaSincroConOrdNonScar", true) == "1", MessageKind::Information,
        FtpLimiteSincroMs, ButtonSyncTotale, MemoLog);
}

void TOrdiniPortaleFTPForm::ButtonAggGiornalieroClick()
{
    Dialogs().ShowMessage(MessageKind::Warning, "Funzione attualmente non implementata in modo FTP");
}

void TOrdiniPortaleFTPForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RunHandler([this] { FormShow(); });
}

void TOrdiniPortaleFTPForm::FormShow()
{
    AppendLog("OrdiniPortaleFFWForm: Show");
    // The flag leaves out the list of stuck serials; the opening is logged in either case.
    if (EscludiSegnalazIncagli)
        return;
    for (const QString& riga : SerialiIncagliatiFFW(QueryAux1, MagazzinoFFW))
        MemoLog->appendPlainText(riga);
}

// Accepting, rejecting and closing a visible dialog meet here, so the log line and the
// disconnection come before the dialog ends.
void TOrdiniPortaleFTPForm::done(int result)
{
    RunHandler([this] { FormClose(); });
    QDialog::done(result);
}

void TOrdiniPortaleFTPForm::FormClose()
{
    AppendLog("OrdiniPortaleFFWForm: Close");
    // Null when the constructor stopped at a missing server or folder, in which case there is no
    // connection to close.
    if (zurWeb_)
        zurWeb_->Disconnetti(MemoFtp);
}
