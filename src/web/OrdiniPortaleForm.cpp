/*
 * Turns an order received from the portal into an ERP customer order. ConfermaOrdineFunc first
 * settles line and document type, from LINEEORDINI through CalcolaLineeOrdini or from the line B
 * settings read at construction. It then writes header, rows and portal status, and commits after
 * the last of them; a failure on the way deletes what was written and restores the order ids. The
 * queries share the hub's transaction, and QueryAux1 serves one step after another, so its values
 * must be copied out before the next step. ImpegnaOrd is a separate step that passes an order id
 * to an external library.
 */
#include "web/OrdiniPortaleForm.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <optional>

#include "documents/DataModuleDocF.h"
#include "platform/format/Formats.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "SiblingAbi.h"
#include "web/OrdiniWebForm.h"

namespace {

// Puts an acute accent in place of each apostrophe, so "L'AQUILA" is stored as "L´AQUILA". The
// length stays the same, and the caller's text is untouched because the argument is a copy.
QString PortaleAccento(QString text) { return text.replace('\'', QChar(0x00B4)); }

// A numeric key from outside: the integer, or nothing.
std::optional<qint64> PortaleIntero(const QString& text)
{
    // toLongLong gives 0 on failure, so ok is what tells a bad key from a real 0: " 12 " gives 12,
    // while "", "12a" and "1.5" give nothing.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Members are built in the order the class declares them, so hub_ must stay declared above the two
// queries that take its database and transaction.
TOrdiniPortaleForm::TOrdiniPortaleForm(QWidget* owner, TDataModuleDocF& docF, TDataModuleCliForF* cliForF)
    : QDialog(owner), hub_(docF.Hub()), docF_(docF), cliForF_(cliForF),
      QueryAux1(&hub_->IBDatabase1, &hub_->IBTransaction1), QueryAux2(&hub_->IBDatabase1, &hub_->IBTransaction1)
{
    setObjectName("OrdiniPortaleForm");
    ComboLineaRicFFW = new QComboBox(this);
    ComboLineaRicFFW->setObjectName("ComboLineaRicFFW");
    ComboLineaRicFFW->addItems({"LINEA METODO STD", "LINEA B"});
    // ConfermaOrdineFunc looks at the index, not at the text: 0 finds the line by warehouse,
    // anything else uses line B. Reordering the entries would swap the two methods.
    ComboLineaRicFFW->setCurrentIndex(0);
    // This switch changes two things in a confirmation: the customer must have a usual VAT code,
    // which goes on the rows, and INFO1 is not written on the header.
    StoreBelvio = hub_->ValoreTabX("WEBMODALITASTOREORDINI", true) == "1";
    InizializzaLinee();
}

TOrdiniPortaleForm::~TOrdiniPortaleForm() = default;

// Reads line B, its document type and its warehouse once, at construction; a setting changed later
// is seen by the next form. With no line B the warehouse stays empty.
void TOrdiniPortaleForm::InizializzaLinee()
{
    LineaB = hub_->ValoreTabX("WEBLINEABORDINI", true);
    TipoDocB = hub_->ValoreTabX("WEBTIPOBORDINI", true);
    MagazzinoLineaB.clear();
    if (LineaB.isEmpty())
        return;
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT", "  MAGAZZINOCOLLEGATO", "FROM", "  LINEE", "WHERE", "  NOME=:NOME"});
    QueryAux1.ParamByName("NOME").SetString(LineaB);
    QueryAux1.Open();
    if (!QueryAux1.Eof())
        MagazzinoLineaB = QueryAux1.FieldByName("MAGAZZINOCOLLEGATO").AsString();
    QueryAux1.Close();
    // Covers both a line that is not in LINEE and one with no linked warehouse: the current
    // warehouse stands in.
    if (MagazzinoLineaB.isEmpty())
        MagazzinoLineaB = hub_->CaricaParametro("MagazzinoCorrente");
}

// Builds the text and shows nothing, so that a caller can choose how to present it.
QString TOrdiniPortaleForm::AvvisoMagazzinoLineaB(const QString& magazzinoOrdine) const
{
    return "La linea " + LineaB + " fa riferimento al " + "magazzino " + MagazzinoLineaB +
           ", mentre l'ordine selezionato fa " + "riferimento al magazzino " + magazzinoOrdine;
}

// A log that cannot be opened throws. ConfermaOrdineFunc logs as its very first step, so in that
// case it stops before it has written anything to the database.
void TOrdiniPortaleForm::AppendLog(const QString& testoLog)
{
    QFile file(QDir(ProgramFolder()).filePath("logOrdiniPortale.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw std::runtime_error(("Errore di scrittura del file " + file.fileName()).toStdString());
    const QDateTime now = QDateTime::currentDateTime();
    QTextStream out(&file);
    out << DateToStr(now.date()) << ' ' << TimeToStr(now.time()) << "  " << testoLog << '\n';
}

// Finds line and document type for a warehouse in two steps: the row that fits the order's origin,
// then the warehouse's single row if there is just one. Both outputs are emptied first, and empty
// outputs are how the caller learns that nothing was found. An empty warehouse counts as "1"; one
// that is not a number finds nothing.
void TOrdiniPortaleForm::CalcolaLineeOrdini(QString magazzino, const QString& natura, const QString& idRifOrig,
    QString lineaOrigine, QString& tipoDoc, QString& linea)
{
    linea.clear();
    tipoDoc.clear();
    if (magazzino.isEmpty())
        magazzino = "1";
    const auto numeroMagazzino = PortaleIntero(magazzino);
    if (!numeroMagazzino)
        return;
    Query& q = QueryAux1;
    // The fallback accepts a row only when it is the sole candidate: with two, TOT is 2 and the
    // outputs stay empty rather than take one by chance. With TOT at 1, MIN simply returns that
    // row's values. A count without GROUP BY yields a row even when nothing matches, so no Eof
    // test is needed.
    const auto unicaLinea = [&](bool soloSenzaOrigine) {
        q.Close();
        q.SetSQL(QStringList{"SELECT COALESCE(COUNT(*),0) TOT, MIN(LINEA) LINEA, MIN(TIPODOC) TIPODOC ",
            "FROM LINEEORDINI ", "WHERE MAGAZZINO=:MAGAZZINO"});
        if (soloSenzaOrigine)
            q.SQL() << " AND COALESCE(LINEAORIGINE,'')=''";
        q.ParamByName("MAGAZZINO").SetInt64(*numeroMagazzino);
        q.Open();
        if (q.FieldByName("TOT").AsInteger() == 1) {
            linea = q.FieldByName("LINEA").AsString();
            tipoDoc = q.FieldByName("TIPODOC").AsString();
        }
        q.Close();
    };
    // An order with a natura is matched by its line of origin; when the caller has none, it comes
    // from the simulation the order refers to. Without a numeric simulation id the search cannot
    // be made, and the exception leaves before any write.
    if (!natura.isEmpty() && lineaOrigine.isEmpty()) {
        const auto idSimulazione = PortaleIntero(idRifOrig);
        if (!idSimulazione)
            throw std::runtime_error(("Ordine di natura " + natura + " senza simulazione di origine").toStdString());
        q.Close();
        q.SetSQL("SELECT LINEASIMULAZIONE FROM SIMULAEVASIONIAT WHERE ID=:ID");
        q.ParamByName("ID").SetInt64(*idSimulazione);
        q.Open();
        if (!q.Eof())
            lineaOrigine = q.FieldByName("LINEASIMULAZIONE").AsString();
        q.Close();
    }
    q.Close();
    q.SetSQL(QStringList{"SELECT LINEA,TIPODOC ", "FROM LINEEORDINI ", "WHERE MAGAZZINO=:MAGAZZINO"});
    // The same test on natura must guard the parameter below, since LINEAORIGINE exists in the
    // statement only on the second branch.
    if (natura.isEmpty())
        q.SQL() << " AND COALESCE(LINEAORIGINE,'')=''";
    else
        q.SQL() << " AND LINEAORIGINE=:LINEAORIGINE";
    q.ParamByName("MAGAZZINO").SetInt64(*numeroMagazzino);
    if (!natura.isEmpty())
        q.ParamByName("LINEAORIGINE").SetString(lineaOrigine);
    q.Open();
    const QString trovata = q.Eof() ? QString() : q.FieldByName("LINEA").AsString();
    // A row with an empty LINEA is treated as no match and falls through to the single-row search.
    if (!trovata.isEmpty()) {
        linea = trovata;
        tipoDoc = q.FieldByName("TIPODOC").AsString();
        q.Close();
        return;
    }
    // With a natura, the fallback looks at rows without a line of origin. Without one, those rows
    // have just been tried, so the filter is lifted: if warehouse 3 has one row and it is tied to
    // an origin, an order with no natura still gets it.
    unicaLinea(!natura.isEmpty());
}

// Only saves and reports: the caller must set its own result to false. The file is written before
// the message that sends the user to it. "Directory bin" is joined as it stands, so it has to end
// with a separator.
void TOrdiniPortaleForm::ErroreConferma(const Query& query, const QString& prefisso, const QString& idSessione)
{
    const QString bin = hub_->CaricaParametro("Directory bin");
    TOrdineWebForm::SalvaSqlWeb(bin + "OrdiniPortale.sql", query);
    Dialogs().ShowMessage(MessageKind::Error, prefisso + idSessione + " proveninente dal portale. Controllare il file " +
                                                  bin + "OrdiniPortale.sql");
}

// The checks up to the reading of P_ORDINI return false with nothing written. From the header on,
// a failure sets risultato to false instead of returning, so that the later steps are skipped and
// control still reaches the clean-up at the end. A new step after the header must follow the same
// pattern.
bool TOrdiniPortaleForm::ConfermaOrdineFunc(const QString& idSessione, QString magazzino, const QString& codCliente,
    const QString& ordineSap, const QString& documentoSap, const QString& dataDocumentoSap, const QString& natura,
    const QString& idRifOrig, QString lineaOrigine)
{
    AppendLog("ConfermaOrdineFunc " + idSessione + " " + magazzino + " " + codCliente + " " + ordineSap);
    Linea.clear();
    if (magazzino.isEmpty())
        magazzino = "1";
    if (ComboLineaRicFFW->currentIndex() == 0) {
        CalcolaLineeOrdini(magazzino, natura, idRifOrig, lineaOrigine, TipoDoc, Linea);
        if (Linea.isEmpty() || TipoDoc.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Information,
                "Errore: Linea documento e/o Tipo documento non trovati per il magazzino " + magazzino);
            return false;
        }
    } else {
        Linea = LineaB;
        TipoDoc = TipoDocB;
        if (Linea.isEmpty() || TipoDoc.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Information,
                "Errore: Linea documento e/o Tipo documento non configurati nella sezione \"Parametri Ordini Web\" delle impostazioni");
            return false;
        }
        // Line B belongs to one warehouse, and an order of another would be booked on the wrong
        // one. The comparison is on text, after an empty warehouse has become "1".
        if (MagazzinoLineaB != magazzino) {
            Dialogs().ShowMessage(MessageKind::Warning, AvvisoMagazzinoLineaB(magazzino));
            return false;
        }
    }
    AppendLog("ConfermaOrdineFunc 2 " + Linea + " " + TipoDoc);

    QString codIva;
    // Checked before the header exists, so a customer without a VAT code leaves nothing to undo.
    // In the other mode codIva stays empty, and that is what keeps CODIVA out of the rows.
    if (StoreBelvio) {
        QueryAux1.Close();
        QueryAux1.SetSQL("SELECT CODIVAABITUALE FROM CLIENTI WHERE CODICE=:CODICE");
        QueryAux1.ParamByName("CODICE").SetString(codCliente);
        QueryAux1.Open();
        codIva = QueryAux1.Eof() ? QString() : QueryAux1.FieldByName("CODIVAABITUALE").AsString();
        QueryAux1.Close();
        if (codIva.isEmpty()) {
            Dialogs().ShowMessage(MessageKind::Information,
                "Errore: Cliente " + codCliente + " senza un codice iva abituale impostato");
            return false;
        }
    }
    AppendLog("ConfermaOrdineFunc 3 " + codIva);

    // The key is bound as an integer in the statements below, so text that is not a number is
    // refused here.
    const auto chiave = PortaleIntero(idSessione);
    if (!chiave) {
        Dialogs().ShowMessage(MessageKind::Warning, "Ordine del portale non valido: " + idSessione);
        return false;
    }
    Query ordine(&hub_->IBDatabase1, &hub_->IBTransaction1);
    ordine.SetSQL("SELECT * FROM P_ORDINI WHERE IDSESSIONE = :IDSESSIONE");
    ordine.ParamByName("IDSESSIONE").SetInt64(*chiave);
    ordine.Open();
    AppendLog("ConfermaOrdineFunc 4");
    if (ordine.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Ordine del portale non trovato: " + idSessione);
        return false;
    }
    // Reads the current row of ordine, which therefore has to stay open until the header has been
    // filled in.
    const auto testo = [&ordine](const char* campo) { return ordine.FieldByName(campo).AsString(); };

    // The header stays pending with its rows until the whole order is
    // written: a failure (or a killed process) leaves no half order.
    const QString primoPrima = PrimoIdOrdC;
    // Kept for the clean-up: after a failure both ids go back to what they were, as if this order
    // had not been tried.
    const QString ultimoPrima = UltimoIdOrdC;
    bool risultato = docF_.InserisciOrdC(UltimoIdOrdC, Linea, QDate::currentDate(), TipoDoc, false);
    // Over a series of confirmations the first id stays and the last one moves: after orders 501
    // and 502 the pair is 501 and 502.
    if (PrimoIdOrdC.isEmpty())
        PrimoIdOrdC = UltimoIdOrdC;
    const QString nuovoId = UltimoIdOrdC;

    QueryAux1.Close();
    // ID=ID changes nothing; it lets each optional column begin with a comma. Every condition that
    // adds a column here is repeated below where its parameter is set, and the two must change
    // together.
    QStringList testata{"UPDATE ORDC SET ID=ID", ", CODICECLIENTE=:CODICECLIENTE"};
    if (!StoreBelvio)
        testata << ", INFO1=:INFO1";
    QDate dataDocumento;
    if (!documentoSap.isEmpty())
        testata << ", NUMEROORDINECLI=:NUMEROORDINECLI";
    if (!dataDocumentoSap.isEmpty()) {
        testata << ", DATAORDINECLI=:DATAORDINECLI";
        // A text that is not a date leaves dataDocumento invalid; the check around ExecQuery deals
        // with it.
        TryStrToDate(dataDocumentoSap, dataDocumento);
    }
    // A payment code that is empty or not a number is left out of the update, so it does not stop
    // the order.
    const auto pagamento = PortaleIntero(testo("CODICEPAGAMENTO"));
    if (!testo("IDAGENTE").isEmpty())
        testata << ", AGENTE=:AGENTE";
    if (!ordine.FieldByName("DATAORAORDINE").IsNull())
        testata << ", RIFDATAWEB=:RIFDATAWEB";
    testata << ", RIFIDWEB=:RIFIDWEB";
    if (!testo("NUMEROORDINE").isEmpty())
        testata << ", RIFNUMWEB=:RIFNUMWEB";
    if (!testo("NOTEORDINE").isEmpty())
        testata << ", NOTE=:NOTE";
    if (pagamento)
        testata << ",CODICEPAGAMENTO=:CODICEPAGAMENTO";
    if (!testo("INFO3").isEmpty())
        testata << ",INFO3=:INFO3";
    testata << "WHERE ID=:ID";
    QueryAux1.SetSQL(testata);
    try {
        QueryAux1.ParamByName("CODICECLIENTE").SetString(codCliente);
        if (!StoreBelvio)
            QueryAux1.ParamByName("INFO1").SetString(ordineSap);
        if (!documentoSap.isEmpty())
            QueryAux1.ParamByName("NUMEROORDINECLI").SetString(documentoSap);
        if (!dataDocumentoSap.isEmpty())
            QueryAux1.ParamByName("DATAORDINECLI").SetDate(dataDocumento);
        if (!testo("IDAGENTE").isEmpty())
            QueryAux1.ParamByName("AGENTE").SetString(testo("IDAGENTE"));
        if (!ordine.FieldByName("DATAORAORDINE").IsNull())
            QueryAux1.ParamByName("RIFDATAWEB").SetDateTime(ordine.FieldByName("DATAORAORDINE").AsDateTime());
        QueryAux1.ParamByName("RIFIDWEB").SetString(testo("IDSESSIONE"));
        if (!testo("NUMEROORDINE").isEmpty())
            QueryAux1.ParamByName("RIFNUMWEB").SetString(testo("NUMEROORDINE"));
        if (!testo("NOTEORDINE").isEmpty())
            QueryAux1.ParamByName("NOTE").SetString(PortaleAccento(testo("NOTEORDINE")));
        if (pagamento)
            QueryAux1.ParamByName("CODICEPAGAMENTO").SetInt64(*pagamento);
        if (!testo("INFO3").isEmpty())
            QueryAux1.ParamByName("INFO3").SetString(testo("INFO3"));
        QueryAux1.ParamByName("ID").SetString(nuovoId);
        // Goes straight to the handler, which stays silent in this case because risultato is
        // already false.
        if (!risultato)
            throw std::runtime_error("no header");
        // With an unreadable date the update is not run and the next test throws, so the order is
        // refused rather than saved without its date. The test on the affected rows catches an id
        // that matches no header.
        if (dataDocumentoSap.isEmpty() || dataDocumento.isValid())
            QueryAux1.ExecQuery();
        if (QueryAux1.RowsAffected() != 1 || (!dataDocumentoSap.isEmpty() && !dataDocumento.isValid()))
            throw std::runtime_error("header not updated");
    } catch (const std::exception&) {
        // A header that could not be created has had its own error box.
        if (risultato)
            ErroreConferma(QueryAux1, "Errore interno durante l'inserimento dell'ordine ID ", idSessione);
        risultato = false;
    }
    AppendLog("ConfermaOrdineFunc 5 " + nuovoId);

    QueryAux2.Close();
    // The inner joins leave out barcodes that have no serial record or no article. COALESCE makes
    // a null extension equal to an empty one, and the order by IDINSERIMENTO decides the row
    // numbers.
    QueryAux2.SetSQL(QStringList{
        "SELECT P.CODICEBARCODE, P.QUANTITA, P.PREZZOUNITARIO, P.CODICECARTONE, P.SERIALECARTONE,",
        "  P.SERIALECARTONEASSEGNATO, A.CODICE, A.ESTENSIONE, A.DESCRIZIONE1, A.UDM",
        "FROM P_STOINSCAR P JOIN ANASERMAG S ON (P.CODICEBARCODE=S.CODICEBARCODE)",
        "JOIN ANAMAG A ON A.CODICE=S.CODICEARTICOLO AND COALESCE(A.ESTENSIONE,'')=COALESCE(S.ESTENSIONECODICE,'')",
        "WHERE IDSESSIONE=:IDSESSIONE AND P.STATUS='1'", "ORDER BY P.IDINSERIMENTO"});
    QueryAux2.ParamByName("IDSESSIONE").SetInt64(*chiave);
    // Not opened without a valid header; the loop below tests risultato before Eof for the same
    // reason.
    if (risultato)
        QueryAux2.Open();
    Query riga(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // Numbers the rows from 1 and stops at the first one that fails. The whole order is then taken
    // back, so writing further rows would be wasted.
    for (int n = 1; risultato && !QueryAux2.Eof(); ++n, QueryAux2.Next()) {
        const auto campo = [this](const char* nome) { return QueryAux2.FieldByName(nome).AsString(); };
        const double valorePrezzo = QueryAux2.FieldByName("PREZZOUNITARIO").IsNull() ? 0 : QueryAux2.FieldByName("PREZZOUNITARIO").AsFloat();
        riga.Close();
        // The row is first created with its key alone and then completed by an update, which can
        // leave out the columns that have no value.
        riga.SetSQL(QStringList{"INSERT INTO RIGHEORDC(CODICEDOCUMENTO,NRIGA)", "VALUES(:ID,:NRIGA)"});
        riga.ParamByName("ID").SetString(nuovoId);
        riga.ParamByName("NRIGA").SetInteger(n);
        try {
            riga.ExecQuery();
        } catch (const std::exception&) {
            ErroreConferma(riga, "Errore interno durante l'inserimento righe dell'ordine ID ", idSessione);
            risultato = false;
        }
        QStringList aggiorna{"UPDATE RIGHEORDC SET CODICEDOCUMENTO=CODICEDOCUMENTO", ", CODICEARTICOLO=:CODICEARTICOLO",
            ", ESTENSIONECODICE=:ESTENSIONECODICE", ", DESCRIZIONE=:DESCRIZIONE", ", QUANTITAINCIFRE=:QUANTITAINCIFRE",
            ", SERIALE=:SERIALE"};
        // A null or zero price leaves both price and amount out of the update, instead of writing
        // 0.
        const bool conPrezzo = valorePrezzo != 0;
        if (conPrezzo)
            aggiorna << ", PREZZOUNITARIO=:PREZZOUNITARIO" << ", IMPORTO=:IMPORTO";
        if (!codIva.isEmpty())
            aggiorna << ", CODIVA=:CODIVA";
        const char* facoltativi[] = {"CODICECARTONE", "SERIALECARTONE", "SERIALECARTONEASSEGNATO", "UDM"};
        // Each name serves as source field, target column and parameter, so UDM becomes
        // ",UDM=:UDM". The loop that sets the parameters uses the same list and the same test, as
        // a parameter missing from the statement could not be bound.
        for (const char* nome : facoltativi)
            if (!campo(nome).isEmpty())
                aggiorna << QStringLiteral(",%1=:%1").arg(nome);
        aggiorna << "WHERE CODICEDOCUMENTO=:ID AND NRIGA=:NRIGA";
        riga.Close();
        riga.SetSQL(aggiorna);
        try {
            riga.ParamByName("CODICEARTICOLO").SetString(PortaleAccento(campo("CODICE")));
            riga.ParamByName("ESTENSIONECODICE").SetString(PortaleAccento(campo("ESTENSIONE")));
            riga.ParamByName("DESCRIZIONE").SetString(PortaleAccento(campo("DESCRIZIONE1")));
            riga.ParamByName("QUANTITAINCIFRE").SetFloat(QueryAux2.FieldByName("QUANTITA").AsFloat());
            // A comma in the barcode is stored as a dot: "12,5" becomes "12.5".
            riga.ParamByName("SERIALE").SetString(campo("CODICEBARCODE").replace(',', '.'));
            if (conPrezzo) {
                riga.ParamByName("PREZZOUNITARIO").SetFloat(valorePrezzo);
                riga.ParamByName("IMPORTO").SetFloat(valorePrezzo);
            }
            if (!codIva.isEmpty())
                riga.ParamByName("CODIVA").SetString(codIva);
            for (const char* nome : facoltativi)
                if (!campo(nome).isEmpty())
                    riga.ParamByName(nome).SetString(campo(nome));
            riga.ParamByName("ID").SetString(nuovoId);
            riga.ParamByName("NRIGA").SetInteger(n);
            riga.ExecQuery();
        } catch (const std::exception&) {
            // A row whose insert failed has already shown its error, so the update that follows it
            // does not show another.
            if (risultato)
                ErroreConferma(riga, "Errore interno durante l'inserimento righe dell'ordine ID ", idSessione);
            risultato = false;
        }
    }
    QueryAux2.Close();

    // The portal order changes status last and in the same transaction, so the commit makes
    // header, rows and "AUTORIZZATO" permanent together. RIFIDORDCONFERMA ties the portal order to
    // the ERP one.
    if (risultato) {
        QueryAux1.Close();
        QueryAux1.SetSQL("UPDATE P_ORDINI SET STATUS='AUTORIZZATO', RIFIDORDCONFERMA=:ID WHERE IDSESSIONE=:IDSESSIONE");
        QueryAux1.ParamByName("ID").SetString(nuovoId);
        QueryAux1.ParamByName("IDSESSIONE").SetInt64(*chiave);
        try {
            QueryAux1.ExecQuery();
            hub_->IBTransaction1.CommitRetaining();
        } catch (const std::exception&) {
            ErroreConferma(QueryAux1, "Errore interno durante l'inserimento dell'ordine ID ", idSessione);
            risultato = false;
        }
    }
    // An empty id or "0" means that no header was created and there is nothing to delete.
    if (!risultato && !nuovoId.isEmpty() && nuovoId != "0") {
        // Take back the header and whatever rows it got.
        Query elimina(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // Rows go before the header, so that none is left pointing to an order that no longer
        // exists.
        elimina.SetSQL("DELETE FROM RIGHEORDC WHERE CODICEDOCUMENTO=:ID");
        elimina.ParamByName("ID").SetString(nuovoId);
        elimina.ExecQuery();
        elimina.Close();
        elimina.SetSQL("DELETE FROM ORDC WHERE ID=:ID");
        elimina.ParamByName("ID").SetString(nuovoId);
        elimina.ExecQuery();
        PrimoIdOrdC = primoPrima;
        UltimoIdOrdC = ultimoPrima;
    }
    ordine.Close();
    return risultato;
}

// Loads the library for this one call and releases it afterwards. If the file or the function is
// missing, the user is told and the order is left as it is.
void TOrdiniPortaleForm::ImpegnaOrd(const QString& idOrdC)
{
    SiblingLibrary library("ZezarElab");
    if (!library.Loaded()) {
        Dialogs().ShowMessage(MessageKind::Error, SiblingLibrary::MissingFileText("ZezarElab.dll"));
        return;
    }
    const auto impegna = library.Resolve<SiblingAnteImpegnoArticoliOrdC>("AnteImpegnoArticoliOrdC");
    if (!impegna) {
        Dialogs().ShowMessage(MessageKind::Error,
            SiblingLibrary::MissingFunctionText("AnteImpegnoArticoliOrdC") + " nel file ZezarElab.dll");
        return;
    }
    // The function pointer is valid only while the library is loaded, so the call must come before
    // Unload. An id that is not a number would be passed as 0.
    impegna(hub_->GetNumUser(), idOrdC.toInt(), 1);
    QString error;
    // Reached after the call has been made, so a failure here is reported and undoes nothing.
    if (!library.Unload(error))
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno nella DLL esterna per l'impegno di magazzino");
}
