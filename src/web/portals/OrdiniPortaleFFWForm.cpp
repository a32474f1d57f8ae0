/*
 * Downloads the orders of the FFW web service and turns them into orders of the program. The
 * constructor reads the settings, builds the request address and lists at once: AnteprimaOrdini
 * fetches the XML, checks it and keeps the reply together with the ids still to import. The
 * receive button or RiceviOrdiniAutomatico then passes those orders one by one to ScaricaOrdine,
 * which finds the barcodes, writes the cart and the portal order, and has the owner form confirm
 * them. The form's queries share the hub's main transaction, so each commit also saves whatever
 * else is pending on it.
 */
#include "web/portals/OrdiniPortaleFFWForm.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

#include "documents/core/DataModuleDocF.h"
#include "platform/db/Transaction.h"
#include "platform/format/Formats.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/portals/OrdiniPortaleFTPForm.h"
#include "web/portals/OrdiniPortaleForm.h"
#include "web/import/OrdiniWebForm.h"

namespace {

// The widest article code the alternative-code column holds: a longer one
// can match nothing.
constexpr int FfwCodiceMassimo = 30;
// The width of ORDC.RAGSOCDEST.
constexpr int FfwDestinatarioMassimo = 64;
// A row asking more pieces than this is taken for a broken number.
constexpr double FfwQuantitaMassima = 100000;

const char* const FfwUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/52.0.2743.116 Safari/537.36";

// A missing child and an empty one both give an empty text; a caller that must tell them apart
// tests isNull() itself.
QString FfwTesto(const QDomElement& padre, const QString& nome) { return padre.firstChildElement(nome).text(); }

// The value of an element's first child node (its text), as the reply's
// name fields and article codes are read.
QString FfwPrimoFiglio(const QDomElement& elemento) { return elemento.firstChild().nodeValue(); }

// A text from outside, cut for a message.
QString FfwCitazione(const QString& testo) { return "\"" + (testo.size() > 40 ? testo.left(40) + "..." : testo) + "\""; }

// A key of the reply: a positive integer that fits the integer columns it goes to.
bool FfwChiaveValida(const QString& testo)
{
    bool ok = false;
    const qint64 valore = testo.toLongLong(&ok);
    // Comparing with the number written back refuses 007, which converts to 7 but would be a
    // different text key in INFO1. The largest id that passes is 2147483647.
    return ok && valore > 0 && valore <= std::numeric_limits<qint32>::max() && QString::number(valore) == testo;
}

// A quantity written with "." before the decimals, as the service writes it.
bool FfwQuantita(const QString& testo, double& quantita)
{
    bool ok = false;
    quantita = testo.trimmed().toDouble(&ok);
    return ok && std::isfinite(quantita) && quantita >= 0 && quantita <= FfwQuantitaMassima;
}

// An empty code counts as all digits, since no character fails the test.
bool FfwSoloCifre(const QString& codice)
{
    for (const QChar c : codice)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Child elements in document order, without texts and comments. A null parent gives an empty list,
// so callers need no test of their own.
QList<QDomElement> FfwFigli(const QDomElement& padre)
{
    QList<QDomElement> figli;
    for (QDomElement e = padre.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        figli << e;
    return figli;
}

} // namespace

QString IndirizzoRichiestaFFW(const QString& base, bool ordiniVecchi, bool recuperaOrdini, const QString& ultimoSincro,
    const QDate& oggi)
{
    QDate ultimo;
    // A last sync date that is empty or cannot be read does not stop the request: the 1899 date
    // takes its place and the range simply starts far back.
    if (!TryStrToDate(ultimoSincro.trimmed(), ultimo))
        ultimo = QDate(1899, 12, 30);
    QString indirizzo = base + "?details=medium&documenti_tipo_ID=13";
    indirizzo += ordiniVecchi ? "&documenti_stati_ID=30" : "&documenti_stati_ID=17";
    // The recovery request gives only a starting day, while the other one covers the last sync day
    // to today, both included. The %20 is a space already escaped for the address.
    if (recuperaOrdini)
        return indirizzo + "&last_upd=" + ultimo.toString("yyyyMMdd") + "000001";
    return indirizzo + "&data_dal=" + ultimo.toString("dd/MM/yyyy") + "%2000:00:00&data_al=" + oggi.toString("dd/MM/yyyy") +
           "%2023:59:59";
}

// Returns an empty text for an order that can be imported, otherwise the reason, ready for a
// message. AnteprimaOrdini refuses the whole reply on the first reason; ScaricaOrdine asks again,
// because it then uses the quantities without testing them.
QString VerificaOrdineFFW(const QDomElement& ordine)
{
    const QString id = FfwTesto(ordine, "ord_ID").trimmed();
    if (ordine.firstChildElement("ord_ID").isNull())
        return "ordine senza ord_ID";
    if (!FfwChiaveValida(id))
        return "ord_ID non valido " + FfwCitazione(id);
    const QDomElement articoli = ordine.firstChildElement("articoli");
    const QList<QDomElement> righe = FfwFigli(articoli);
    // An order without the articoli element ends here too, as its list of rows is also empty.
    if (righe.isEmpty())
        return "ordine " + id + " senza articoli";
    for (int n = 0; n < righe.size(); ++n) {
        // Rows are counted from 1 in the message, so the second article of order 15 is reported as
        // "ordine 15, articolo 2: ".
        const QString riga = QStringLiteral("ordine %1, articolo %2: ").arg(id).arg(n + 1);
        double quantita = 0;
        if (righe[n].firstChildElement("art_qta").isNull())
            return riga + "art_qta mancante";
        if (!FfwQuantita(FfwTesto(righe[n], "art_qta"), quantita))
            return riga + "quantita' non valida " + FfwCitazione(FfwTesto(righe[n], "art_qta"));
        // A missing CodArticolo reads as an empty code and is not refused by this length test.
        if (FfwPrimoFiglio(righe[n].firstChildElement("CodArticolo")).size() > FfwCodiceMassimo)
            return riga + "codice articolo troppo lungo";
    }
    return {};
}

// Building the form already calls the web service, so it can take time and show boxes before the
// form is visible. The order inside matters: settings first, then the address and the warehouse,
// and the listing last.
TOrdiniPortaleFFWForm::TOrdiniPortaleFFWForm(TOrdiniPortaleForm& owner, std::shared_ptr<TTabXForm> hub)
    : QDialog(&owner), portale_(owner), hub_(std::move(hub)), QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1),
      QueryAux2(&hub_->IBDatabase1, &hub_->IBTransaction1)
{
    setObjectName("OrdiniPortaleFFWForm");
    setWindowTitle("Ordini FFW - Utente: " + hub_->GetNomeUser() + " - Ditta: " + hub_->GetDitta());
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setTabChangesFocus(true);
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    const auto bottone = [this](QPushButton*& button, const char* name, const QString& caption,
                             void (TOrdiniPortaleFFWForm::*handler)()) {
        button = new QPushButton(caption, this);
        button->setObjectName(name);
        // The slot keeps its own copy of the member pointer, because the parameter is gone by the
        // time the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    bottone(ButtonRicevi, "ButtonRicevi", "Scarica ordini", &TOrdiniPortaleFFWForm::ButtonRiceviClick);
    bottone(ButtonSyncTotale, "ButtonSyncTotale", "Sincro massivo", &TOrdiniPortaleFFWForm::ButtonSyncTotaleClick);
    bottone(ButtonAggGiornaliero, "ButtonAggGiornaliero", "Sincro giornaliero",
        &TOrdiniPortaleFFWForm::ButtonAggGiornalieroClick);
    bottone(ButtonChiudi, "ButtonChiudi", "Chiudi", &TOrdiniPortaleFFWForm::ButtonChiudiClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoLog, 1);
    auto* comandi = new QHBoxLayout;
    comandi->addWidget(ButtonRicevi);
    comandi->addWidget(ButtonSyncTotale);
    comandi->addWidget(ButtonAggGiornaliero);
    comandi->addStretch();
    comandi->addWidget(ButtonChiudi);
    layout->addLayout(comandi);
    resize(760, 480);

    // Must exist before impostazione is first called, since every setting is read through it.
    docF_ = std::make_unique<TDataModuleDocF>(hub_);
    const auto impostazione = [this](const char* chiave) { return docF_->ValoreTabX(chiave, true); };
    codAgente_ = impostazione("FFWCODAGENTE");
    codCliente_ = impostazione("FFWCODCLIENTE");
    tipoRicCodici_ = impostazione("FFWTIPORICCODICI");
    utente_ = impostazione("FFWWEBSERVICEUTENTE");
    password_ = impostazione("FFWWEBSERVICEPWD");
    lineaRiceviWeb_ = impostazione("FFWLINEARICEVIWEB");
    lineaB_ = impostazione("WEBLINEABORDINI");
    exeExportTotale_ = impostazione("FFWEXEEXPORTOTALE");
    forzaSincro_ = impostazione("ForzaSincroConOrdNonScar");
    percorsoFileExport_ = impostazione("FFWPERCORSOFILEEXPORT");
    lineaDDTControllo_ = impostazione("LineaDDTControlloFFW");
    disabilitaControlloDDT_ = impostazione("DisabilitaControlloDDTFFW");
    const QString url = impostazione("FFWWEBSERVICEURL");
    // Each of these missing settings gets its own box and none stops the form. Without an address
    // IndirizzoRichiesta stays empty, and the listing at the end reports that as its own error.
    if (codAgente_.isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare Codice Agente nelle impostazioni internet");
    if (codCliente_.isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare Codice cliente nelle impostazioni internet");
    if (url.isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare URL webservice nelle impostazioni internet");
    if (lineaRiceviWeb_.isEmpty())
        Dialogs().ShowMessage(MessageKind::Warning, "Impostare Linea ricevi web nelle impostazioni internet");
    if (!url.isEmpty())
        IndirizzoRichiesta = IndirizzoRichiestaFFW(url, impostazione("FFWSCARICAORDVECCHI") == "1",
            impostazione("FFWRECUPERAORDINI") == "1", impostazione("FFWDATAULTIMOSINCRO"), QDate::currentDate());

    QueryAux1.Close();
    QueryAux1.SetSQL("SELECT MAGAZZINO FROM LINEEORDINI WHERE LINEA=:LINEA");
    QueryAux1.ParamByName("LINEA").SetString(lineaRiceviWeb_);
    QueryAux1.Open();
    // The warehouse comes from the receiving line. An unknown line and an empty field both give an
    // empty text, which the next step turns into warehouse 1. The value then limits the barcode
    // search and is written on each portal order.
    MagazzinoFFW = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("MAGAZZINO").AsString();
    QueryAux1.Close();
    if (MagazzinoFFW.isEmpty())
        MagazzinoFFW = "1";
    // The line's warehouse is compared as text with the one in the settings; a difference only
    // warns.
    if (MagazzinoFFW != impostazione("FFWMAGAZZINO"))
        Dialogs().ShowMessage(MessageKind::Warning, "Stai lavorando sulla linea ordini errata");
    AnteprimaOrdini();
}

TOrdiniPortaleFFWForm::~TOrdiniPortaleFFWForm()
{
    // Covers a form destroyed without having been closed; otherwise done() has already run
    // FormClose.
    if (!chiuso_)
        RunHandler([this] { FormClose(); });
}

void TOrdiniPortaleFFWForm::Memo(const QString& riga) { MemoLog->appendPlainText(riga); }

QString TOrdiniPortaleFFWForm::IndirizzoVisibile() const
{
    QString indirizzo = IndirizzoRichiesta;
    static const QRegularExpression credenziali(R"(^([A-Za-z][A-Za-z0-9+.-]*://[^/@]*?:)[^/@]*@)");
    return indirizzo.replace(credenziali, "\\1********@");
}

int TOrdiniPortaleFFWForm::AnteprimaOrdini()
{
    // The ids and the document belong together: both are emptied here and again in the catch
    // block, so a failed listing leaves nothing to import from an earlier one.
    ElencoOrdiniFFW.clear();
    XMLDocumentFFW.clear();
    AppendLog(QString(8, '\n') + "AnteprimaOrdini: " + IndirizzoVisibile());
    try {
        if (IndirizzoRichiesta.isEmpty())
            throw std::runtime_error("Indirizzo del webservice non impostato");
        HttpClient http;
        http.User = utente_;
        http.Password = password_;
        http.UserAgent = FfwUserAgent;
        const HttpReply reply = http.Get(IndirizzoRichiesta);
        // Any status outside 200 to 299 is a failure, so the body of an error page is not read as
        // a list of orders.
        if (reply.Status < 200 || reply.Status > 299)
            throw std::runtime_error(QStringLiteral("Il server ha risposto HTTP %1").arg(reply.Status).toStdString());
        AppendLog("Response: " + QString::fromUtf8(reply.Body));
        QDomDocument documento;
        QString errore;
        int riga = 0;
        int colonna = 0;
        if (!documento.setContent(reply.Body, &errore, &riga, &colonna))
            throw std::runtime_error(
                QStringLiteral("Risposta XML non valida (riga %1, colonna %2): %3").arg(riga).arg(colonna).arg(errore).toStdString());
        const QList<QDomElement> ordini = FfwFigli(documento.documentElement());
        // The whole reply is checked before any order is looked up. One bad order refuses them
        // all, the good ones included.
        for (const QDomElement& ordine : ordini) {
            const QString motivo = VerificaOrdineFFW(ordine);
            if (!motivo.isEmpty())
                throw std::runtime_error(("Risposta XML non valida: " + motivo).toStdString());
        }
        // An order counts as already imported when ORDC holds its id in INFO1 for this customer on
        // either of the two lines; ScaricaOrdine writes that key. The statement is set once, and
        // the loop only closes the query and fills the parameters again.
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"SELECT COALESCE(COUNT(*),0) TOT FROM ORDC WHERE (LINEA=:LINEA OR ",
            "LINEA=:LINEAB) AND INFO1=:ID", " AND CODICECLIENTE = :CODICECLIENTE "});
        // Goes from the last order of the reply to the first. OrdiniDaRicevere walks the same way,
        // so the orders are imported in the sequence logged here.
        for (auto ordine = ordini.crbegin(); ordine != ordini.crend(); ++ordine) {
            const QString id = FfwTesto(*ordine, "ord_ID").trimmed();
            QueryAux1.Close();
            QueryAux1.ParamByName("LINEA").SetString(lineaRiceviWeb_);
            QueryAux1.ParamByName("LINEAB").SetString(lineaB_);
            QueryAux1.ParamByName("ID").SetString(id);
            QueryAux1.ParamByName("CODICECLIENTE").SetString(codCliente_);
            QueryAux1.Open();
            // An order listed twice in one reply is imported once.
            if (QueryAux1.FieldByName("TOT").AsInteger() == 0 && !ElencoOrdiniFFW.contains(id)) {
                ElencoOrdiniFFW << id;
                AppendLog("Trovato " + id + " ordine da scaricare");
            }
        }
        QueryAux1.Close();
        // Stored only after every check and lookup has succeeded; the import later reads the
        // orders from this document.
        XMLDocumentFFW = documento;
    } catch (const std::exception& error) {
        QueryAux1.Close();
        ElencoOrdiniFFW.clear();
        XMLDocumentFFW.clear();
        QString testo = QString::fromUtf8(error.what());
        // An exception's text may quote the password, so it is masked before it reaches the log
        // and the box. The test for an empty password is needed because replacing an empty string
        // would insert the asterisks all through the text.
        if (!password_.isEmpty())
            testo.replace(password_, "********");
        AppendLog("Impossibile recuperare elenco ordini " + testo);
        Dialogs().ShowMessage(
            MessageKind::Error, "Impossibile recuperare elenco ordini \n" + IndirizzoVisibile() + "\n" + testo);
        return 0;
    }
    const QString trovati = QStringLiteral("Trovati %1 ordini da scaricare").arg(ElencoOrdiniFFW.size());
    Memo(trovati);
    AppendLog(trovati);
    return ElencoOrdiniFFW.size();
}

// The elements of the orders still to import, each id once. As the walk is backwards, an id that
// appears twice is taken from its place nearest the end of the reply. The result is a separate
// list, so the loops over it do not depend on later changes to ElencoOrdiniFFW.
QList<QDomElement> TOrdiniPortaleFFWForm::OrdiniDaRicevere() const
{
    QList<QDomElement> elenco;
    QStringList visti;
    const QList<QDomElement> ordini = FfwFigli(XMLDocumentFFW.documentElement());
    for (auto ordine = ordini.crbegin(); ordine != ordini.crend(); ++ordine) {
        const QString id = FfwTesto(*ordine, "ord_ID").trimmed();
        if (ElencoOrdiniFFW.contains(id) && !visti.contains(id)) {
            visti << id;
            elenco << *ordine;
        }
    }
    return elenco;
}

void TOrdiniPortaleFFWForm::ButtonRiceviClick()
{
    // The function handed over returns true only if every order went in. A failed order does not
    // stop the ones after it.
    RiceviOrdiniPortale(ElencoOrdiniFFW.isEmpty(), *docF_, ButtonRicevi, MemoLog, [this] {
        bool tutti = true;
        for (const QDomElement& ordine : OrdiniDaRicevere()) {
            AppendLog("Ricevi " + FfwTesto(ordine, "ord_ID").trimmed());
            if (ScaricaOrdine(ordine) == 0)
                tutti = false;
        }
        return tutti;
    });
}

// Looks for up to richiesti barcodes of one article in the warehouse, in barcode order and without
// those in esclusi. Finding fewer is no error here: the caller compares the count. With 2 wanted
// and 3 excluded the query may return 5 rows, so 2 remain even if the excluded ones come first.
QStringList TOrdiniPortaleFFWForm::BarcodeLiberi(const QString& codice, int richiesti, const QStringList& esclusi)
{
    // Barcodes already taken by an earlier row of the same order are asked
    // for again and skipped, so that two rows never share a serial.
    QStringList sql{QStringLiteral("SELECT FIRST %1 DISTINCT A.CODICEBARCODE").arg(richiesti + esclusi.size()),
        "FROM ANASERMAG A INNER JOIN ANAMAG B ON (A.CODICEARTICOLO=B.CODICE AND A.ESTENSIONECODICE=B.ESTENSIONE) INNER JOIN "
        "LINEE L ON (A.RIFLINEADOCINGRESSO=L.NOME)",
        "WHERE L.MAGAZZINOCOLLEGATO=:MAGAZZINO "};
    // A code made only of digits is searched in CODICE2, unless FFWTIPORICCODICI is 1. Any other
    // code is cut into parts and matched against the two classifications and the barcode itself.
    // The same choice decides below which parameters exist and must be filled.
    const bool perCodice2 = tipoRicCodici_ != "1" && FfwSoloCifre(codice);
    if (perCodice2) {
        sql << "AND B.CODICE2=:CODICE2 ";
    } else {
        sql << "AND B.CLASSIFICAZIONE1=:CLASSIFICAZIONE1 AND B.CLASSIFICAZIONE2=:CLASSIFICAZIONE2 AND"
            << "SUBSTRING(A.CODICEBARCODE FROM 5 FOR 4)=:SEGMENTO1 AND SUBSTRING(A.CODICEBARCODE FROM 9 FOR 4)=:SEGMENTO2 AND "
               "SUBSTRING(A.CODICEBARCODE FROM 14 FOR 3)=:SEGMENTO3 ";
    }
    // A barcode is free when it is present and no live cart row holds it. A row holds it when its
    // order belongs to this warehouse, is linked to an ORDC row through RIFIDWEB, and is CONFERMA
    // AGE, AUTORIZZATO or PARCHEGGIATO within the limit given.
    sql << "AND A.PRESENTE=1 AND"
        << "(SELECT COALESCE(COUNT(*),0) TOT"
        << "FROM P_STOINSCAR S INNER JOIN P_ORDINI O ON (S.IDSESSIONE = O.IDSESSIONE AND O.MAGAZZINO=:MAGAZZINO) INNER JOIN "
           "ORDC OC ON (O.IDSESSIONE=OC.RIFIDWEB)"
        << "WHERE A.CODICEBARCODE=S.CODICEBARCODE AND"
        << "S.STATUS=1 AND (O.STATUS='CONFERMA AGE' OR O.STATUS='AUTORIZZATO' OR (O.STATUS='PARCHEGGIATO' AND datediff(hour "
           "from cast(O.DATAORAORDINE as date) to DATE 'NOW')<=3 ))"
        << ")=0"
        << "ORDER BY CODICEBARCODE";
    QueryAux2.Close();
    QueryAux2.SetSQL(sql);
    QueryAux2.ParamByName("MAGAZZINO").SetInt64(MagazzinoFFW.toLongLong());
    QString valori;
    if (perCodice2) {
        QueryAux2.ParamByName("CODICE2").SetString(codice);
        valori = "CODICE2=" + codice;
    } else {
        // AABBCCCCDDDD-EEE gives AA, BB, CCCC, DDDD and EEE; the 13th character is skipped. The
        // last three parts are compared with the barcode at the same places, characters 5 to 8, 9
        // to 12 and 14 to 16, so these cuts and the SUBSTRING calls above must change together.
        const QString parti[] = {codice.mid(0, 2), codice.mid(2, 2), codice.mid(4, 4), codice.mid(8, 4), codice.mid(13, 3)};
        const char* nomi[] = {"CLASSIFICAZIONE1", "CLASSIFICAZIONE2", "SEGMENTO1", "SEGMENTO2", "SEGMENTO3"};
        for (int i = 0; i < 5; ++i) {
            QueryAux2.ParamByName(nomi[i]).SetString(parti[i]);
            valori += QStringLiteral(" %1=%2").arg(nomi[i], parti[i]);
        }
    }
    AppendLog("ScaricaOrdine " + QueryAux2.Text() + " [MAGAZZINO=" + MagazzinoFFW + " " + valori.trimmed() + "]");
    QStringList trovati;
    // The count is tested before each row is read, so a request for 0 pieces gives an empty list.
    for (QueryAux2.Open(); !QueryAux2.Eof() && trovati.size() < richiesti; QueryAux2.Next()) {
        const QString barcode = QueryAux2.FieldByName("CODICEBARCODE").AsString();
        if (!esclusi.contains(barcode))
            trovati << barcode;
    }
    QueryAux2.Close();
    return trovati;
}

// Imports one order and returns the id of its ORDC row, or 0 when it did not go in. Standard
// exceptions are caught and reported here, so the callers' loops can go on with the next order.
int TOrdiniPortaleFFWForm::ScaricaOrdine(const QDomElement& nodo)
{
    const QString id = FfwTesto(nodo, "ord_ID").trimmed();
    const QString codiceWeb = FfwTesto(nodo, "ord_codiceweb");
    const QString motivo = VerificaOrdineFFW(nodo);
    if (!motivo.isEmpty()) {
        Memo("Errore: " + motivo);
        AppendLog("Errore: " + motivo);
        return 0;
    }
    Transaction& principale = hub_->IBTransaction1;
    try {
        QString destinatario;
        const QDomElement indirizzo = nodo.firstChildElement("IndirizzoSpedizione");
        const QDomElement nome = indirizzo.firstChildElement("nome");
        const QDomElement cognome = indirizzo.firstChildElement("cognome");
        // A missing name or surname is only logged: the order goes on with an empty recipient.
        if (indirizzo.isNull() || nome.isNull() || cognome.isNull())
            AppendLog("Errore: Impossibile estrarre nome cognome da indirizzo spedizione - ordine " + id);
        else
            destinatario = FfwPrimoFiglio(nome) + " " + FfwPrimoFiglio(cognome);

        // Every row must find its barcodes before anything is written.
        QStringList barcode;
        for (const QDomElement& articolo : FfwFigli(nodo.firstChildElement("articoli"))) {
            double quantita = 0;
            // The result needs no test, because VerificaOrdineFFW has accepted this same quantity
            // above.
            FfwQuantita(FfwTesto(articolo, "art_qta"), quantita);
            const int richiesti = static_cast<int>(std::rint(quantita));
            const QString codice = FfwPrimoFiglio(articolo.firstChildElement("CodArticolo"));
            const QStringList trovati = BarcodeLiberi(codice, richiesti, barcode);
            // One row short of barcodes gives up the whole order. Nothing has been written yet, so
            // there is nothing to roll back.
            if (trovati.size() < quantita) {
                const QString errore = QStringLiteral("Errore: Ordine id %1 (%2) trovati %3 barcode su %4 richiesti - %5")
                                           .arg(id, codiceWeb)
                                           .arg(trovati.size())
                                           .arg(richiesti)
                                           .arg(codice);
                Memo(errore);
                AppendLog(errore);
                return 0;
            }
            // Passed to the next rows as excluded barcodes, and written to the cart once all the
            // rows are satisfied.
            barcode << trovati;
        }

        // This number ties the cart rows to the portal order and is what the owner form is later
        // asked to confirm.
        const QString idSessione = hub_->ValoreGeneratore("P_STOSESSIONGEN");
        const QString numeroOrdine = hub_->ValoreGeneratore("P_ORDINIGEN");
        QueryAux1.Close();
        QueryAux1.SetSQL("SELECT * FROM AGENTI WHERE CODICE=:CODICE");
        QueryAux1.ParamByName("CODICE").SetString(codAgente_);
        // Both stay empty when the agent is not found, and the portal order is written all the
        // same.
        QString agente, email;
        try {
            QueryAux1.Open();
            if (!QueryAux1.Eof()) {
                agente = QueryAux1.FieldByName("USERNAME").AsString();
                email = QueryAux1.FieldByName("EMAIL").AsString();
            }
        } catch (const std::exception&) {
            // An agent code that is no number names no agent.
        }
        QueryAux1.Close();

        Query scrivi(&hub_->IBDatabase1, &principale);
        scrivi.SetSQL("INSERT INTO P_STOINSCAR(IDINSERIMENTO, IDSESSIONE, DATAORA, CODICEBARCODE, QUANTITA, STATUS) "
                      "VALUES(GEN_ID(P_STOINSCAR,1),:IDSESSIONE, 'NOW', :CODICEBARCODE, 1, 1)");
        // One cart row of quantity 1 for each barcode: an order with rows of 2 and 3 pieces writes
        // five.
        for (const QString& b : barcode) {
            scrivi.ParamByName("IDSESSIONE").SetString(idSessione);
            scrivi.ParamByName("CODICEBARCODE").SetString(b);
            scrivi.ExecQuery();
        }
        const QString testo = "ORDINE FFW ID " + id + " - " + codiceWeb;
        scrivi.SetSQL(QStringList{"INSERT INTO P_ORDINI (IDSESSIONE, IDUTENTE, IDAGENTE, CODDEST, DATAORAORDINE,",
            "EMAILUTENTE, TESTOMAIL, NOTEORDINE, NUMEROORDINE, STATUS, MAGAZZINO, NATURA, ID_RIF_ORIG, SESSIONERIPR) VALUES (",
            ":IDSESSIONE, :IDUTENTE, :IDAGENTE, :CODDEST, 'NOW', :EMAILUTENTE, :TESTOMAIL, :NOTEORDINE, :NUMEROORDINE, "
            "'CONFERMA AGE', :MAGAZZINO, 'WEBFFW', :ID_RIF_ORIG, NULL)"});
        scrivi.ParamByName("IDSESSIONE").SetString(idSessione);
        scrivi.ParamByName("IDUTENTE").SetString(agente);
        scrivi.ParamByName("IDAGENTE").SetString(codAgente_);
        scrivi.ParamByName("CODDEST").SetString(codCliente_);
        scrivi.ParamByName("EMAILUTENTE").SetString(email);
        scrivi.ParamByName("TESTOMAIL").SetString(testo);
        scrivi.ParamByName("NOTEORDINE").SetString(testo);
        scrivi.ParamByName("NUMEROORDINE").SetString(numeroOrdine);
        scrivi.ParamByName("MAGAZZINO").SetString(MagazzinoFFW);
        scrivi.ParamByName("ID_RIF_ORIG").SetString(id);
        // This statement has its own catch because scrivi, which holds the failing SQL to save, no
        // longer exists in the outer one.
        try {
            scrivi.ExecQuery();
        } catch (const std::exception& error) {
            // The cart rows of this order go with it: nothing is left half written.
            principale.RollbackRetaining();
            TOrdineWebForm::SalvaSqlWeb("errore1.sql", scrivi);
            Memo("Errore: Ordine id " + id + " (" + codiceWeb + ") non inserito: " + QString::fromUtf8(error.what()));
            AppendLog("Errore: Ordine id " + id + " non inserito: " + QString::fromUtf8(error.what()));
            return 0;
        }
        // The cart and the portal order become permanent here, before the confirmation. The
        // rollbacks further down undo only what came after this point.
        principale.CommitRetaining();

        portale_.EditCodiceCli->setText(codCliente_);
        portale_.EditOrdSap->setText(id);
        // Commit really ends the transaction, unlike CommitRetaining, so the owner's list is
        // closed before it and opened again once a new one has started.
        portale_.QueryOrdini.Close();
        principale.Commit();
        principale.StartTransaction();
        portale_.QueryOrdini.Open();

        if (!portale_.ConfermaOrdineFunc(idSessione, MagazzinoFFW, codCliente_, id, {}, {}, {}, {}, {})) {
            principale.RollbackRetaining();
            return 0;
        }
        // The id the owner form holds after the confirmation. It is the key of the update below
        // and the value returned.
        const int risultato = portale_.UltimoIdOrdC.toInt();
        principale.CommitRetaining();
        // The key of the already-imported test goes on the order in every
        // mode: the store mode's confirmation leaves INFO1 empty, and the
        // order would be imported again at every listing.
        scrivi.SetSQL("UPDATE ORDC SET RAGSOCDEST=:RAGSOCDEST, INFO1=:INFO1 WHERE ID = :ID");
        // Quotes are replaced before the cut, so the 64 characters are counted on the text that is
        // really stored.
        scrivi.ParamByName("RAGSOCDEST").SetString(ApiceInAccento(destinatario).left(FfwDestinatarioMassimo));
        scrivi.ParamByName("INFO1").SetString(id);
        scrivi.ParamByName("ID").SetInteger(risultato);
        scrivi.ExecQuery();
        principale.CommitRetaining();
        // Called only once the order and its INFO1 key are committed.
        portale_.ImpegnaOrd(QString::number(risultato));
        return risultato;
    } catch (const std::exception& error) {
        // If starting the new transaction fails after Commit() has ended the old one, none is
        // active and there is nothing to roll back.
        if (principale.Active())
            principale.RollbackRetaining();
        const QString testo = "Errore: Ordine id " + id + " (" + codiceWeb + "): " + QString::fromUtf8(error.what());
        Memo(testo);
        AppendLog(testo);
        return 0;
    }
}

// Imports what the last listing found without going through the button's handler, leaves one row
// in the log table and returns how many orders went in.
int TOrdiniPortaleFFWForm::RiceviOrdiniAutomatico()
{
    Transaction& principale = hub_->IBTransaction1;
    QueryAux1.Close();
    // The database's own catalogue tells whether the log table exists. It is created when missing,
    // in a separate transaction, so the main one is not involved in the change of structure.
    QueryAux1.SetSQL("SELECT COUNT(*) N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='LOGSCARFFW'");
    QueryAux1.Open();
    const bool presente = QueryAux1.FieldByName("N").AsInteger() > 0;
    QueryAux1.Close();
    if (!presente) {
        Transaction ddl(&hub_->IBDatabase1);
        CreaLogScarFFW(hub_->IBDatabase1, ddl);
    }
    Query log(&hub_->IBDatabase1, &principale);
    // A run with nothing to import still logs a row of zeros. A failed listing ends here as well,
    // since it leaves the list empty.
    if (ElencoOrdiniFFW.isEmpty()) {
        InserisciLogScarFFW(log, 0, 0, 0, 0, std::nullopt);
        principale.CommitRetaining();
        return 0;
    }
    ButtonRicevi->setEnabled(false);
    QStringList falliti;
    QList<int> ricevuti;
    for (const QDomElement& ordine : OrdiniDaRicevere()) {
        const QString id = FfwTesto(ordine, "ord_ID").trimmed();
        AppendLog("Ricevi " + id);
        const int valore = ScaricaOrdine(ordine);
        // ScaricaOrdine returns 0 for a failure. Failed orders are remembered by their web id, for
        // the log, and received ones by their ORDC id, which ImpegnaOrdiniFFW needs.
        if (valore < 1)
            falliti << id;
        else
            ricevuti << valore;
    }
    docF_->SettaValoreTabX("FFWDATAULTIMOSINCRO", DateToStr(QDate::currentDate()), true);
    const ImpegniFFW impegni = ImpegnaOrdiniFFW(ricevuti, hub_->GetNumUser());
    // If three orders are tried and 12 fails, the row says 2 received and 1 failed, with 12 as its
    // text; several failed ids are joined by commas.
    InserisciLogScarFFW(log, ricevuti.size(), falliti.size(), impegni.impegni, impegni.errori, falliti.join(','));
    principale.CommitRetaining();
    return ricevuti.size();
}

void TOrdiniPortaleFFWForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs at each show event, so also when a hidden form is shown again.
    RunHandler([this] { FormShow(); });
}

void TOrdiniPortaleFFWForm::done(int result)
{
    // However the dialog is closed, its caller gets Accepted. The flag keeps FormClose from
    // running again if done() is reached twice.
    Q_UNUSED(result);
    if (!chiuso_)
        RunHandler([this] { FormClose(); });
    QDialog::done(QDialog::Accepted);
}

// QDialog turns close() on a visible dialog into a reject, which ends in done(), so this button
// and the window's own close box take the same path.
void TOrdiniPortaleFFWForm::ButtonChiudiClick() { close(); }

void TOrdiniPortaleFFWForm::FormClose()
{
    // Set before anything else, so that done() and the destructor do not run this again even if a
    // later step throws.
    chiuso_ = true;
    AppendLog("OrdiniPortaleFFWForm: Close");
    ElencoOrdiniFFW.clear();
}
