// The journal form's tools menu.

#include "accounting/journal/PartitaForm.h"

#include <QLineEdit>

#include "accounting/intra/FtFornIntra.h"
#include "accounting/intra/RevChar.h"
#include "accounting/journal/Insolut.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "duedates/form/IntScadForm.h"
#include "session/EditData.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

// Starts from the registration selected in the journal and carries out special operations on it:
// listing a customer's due dates for an unpaid item, reversing a customs bill, preparing a reverse
// charge and entering intra-community supplier invoices. Each handler gathers its data from
// QueryPNota and the settings in hub_, and gives up with a message before anything is written if a
// check fails. The handlers that end with a registration to show hand its code to
// ImpostaRicercaRegistrazioneSingola, which moves the list onto it. Queries that merely check run
// in private transactions, while writes go through the shared IBTransaction1 or are left to the
// dialogs.
void TPartitaForm::Nuovaregistrazioneinsoluto1Click()
{
    TInsolutForm scelta(this, DataModuleContab);
    if (QueryPNota.Active() && !QueryPNota.IsEmpty()) {
        ChiaveCorrente(); // the list on the grid's row
        scelta.EditCliente->setText(QueryPNota.FieldText("CODICECLIENTE"));
    }
    if (Dialogs().ExecModal(scelta) != QDialog::Accepted)
        return;
    const QString cliente = scelta.EditCliente->text();
    const QDate inizio = scelta.EditDataScadInizio->Data();
    AggiornaVisualizzazione();

    // The negated user number is the key of a row reserved to that user: user 7 works on row -7.
    // The row is created once and then reused, so users do not overwrite each other's query.
    const qint64 id = -qint64(hub_->GetNumUser());
    Query profilo(&hub_->IBDatabase1, &hub_->IBTransaction1);
    try {
        profilo.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  INTSCAC", "WHERE", "  ID=:ID"});
        profilo.ParamByName("ID").SetInt64(id);
        // COUNT(*) returns one row even when nothing matches, so the field can be read without
        // testing for the end.
        profilo.Open();
        const bool esiste = profilo.FieldByName("TOT").AsInteger() > 0;
        profilo.Close();
        if (!esiste) {
            // Takes the first payment type, by description, whose rules contain the RiBa entry;
            // the ordering makes the choice repeatable. If there is none the profile is still
            // created, with a null payment type.
            Query tipo(&hub_->IBDatabase1, &hub_->IBTransaction1);
            tipo.SetSQL(QStringList {"SELECT FIRST 1", "  CODICE", "FROM", "  TIPIPAG", "WHERE",
                "  REGOLE CONTAINING 'TipoPagamentoRiba=SI'", "ORDER BY", "  DESCRIZIONE"});
            tipo.Open();
            const QVariant riba = tipo.Eof() ? QVariant() : tipo.FieldByName("CODICE").Value();
            tipo.Close();
            profilo.SetSQL(QStringList {"INSERT INTO INTSCAC(", "ID,", "TITOLO,", "DATASCADENZAINIZIALE,", "CODICECLIFOR,",
                "CODICETIPOPAGAMENTO,", "TIPOREPORT,", "SELEZIONE,", "SELEZIONE1,", "ORDINAMENTO,", "NOTECREDITODETR", ")",
                "VALUES(", ":ID,", ":TITOLO,", ":DATA,", ":CLIENTE,", ":TIPO,", "1,", "2,", "0,", "0,", "0", ")"});
            profilo.ParamByName("TITOLO").SetString("Insoluti (utente " + hub_->GetNomeUser() + ")");
            if (riba.isNull())
                profilo.ParamByName("TIPO").SetNull();
            else
                profilo.ParamByName("TIPO").SetInt64(riba.toLongLong());
        } else {
            // An existing row keeps its title, payment type and other options. Just the customer
            // and the start date are replaced, and the end date is cleared so that an old limit
            // does not hide due dates.
            profilo.SetSQL(QStringList {"UPDATE INTSCAC SET", "DATASCADENZAINIZIALE=:DATA,", "DATASCADENZAFINALE=NULL,",
                "CODICECLIFOR=:CLIENTE", "WHERE", "  ID=:ID"});
        }
        // These parameters have the same names in both statements and are set once for the two.
        // TITOLO and TIPO exist only in the insert, so they are set in its branch.
        profilo.ParamByName("ID").SetInt64(id);
        if (inizio.isValid())
            profilo.ParamByName("DATA").SetDate(inizio);
        else
            profilo.ParamByName("DATA").SetNull();
        profilo.ParamByName("CLIENTE").SetString(cliente);
        profilo.ExecQuery();
        // The retaining forms end the work but keep the shared transaction usable for the form's
        // other queries. They also settle whatever else is pending in it, here and in the rollback
        // below.
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        hub_->IBTransaction1.RollbackRetaining();
        const auto* db = dynamic_cast<const DbError*>(&errore);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il settaggio dell'interrogazione scadenze\r"
                + (db ? db->Message() : QString::fromUtf8(errore.what())));
        return;
    }
    {
        // The braces destroy the due-date form before the registration list is refreshed.
        TIntScadForm scadenze(this, false, 0, hub_);
        scadenze.IntScad_InterrogaPerInsoluti(QString::number(id));
        Dialogs().ExecModal(scadenze);
    }
    AggiornaVisualizzazione();
}

// Writes a new registration that turns round the first two movements without a VAT code of the
// current customs bill, after checking the causal, looking for an earlier giro and asking for
// confirmation.
void TPartitaForm::Girobolladoganale1Click()
{
    if (!ControllaRegistrazione(true, true))
        return;
    const QString causaleBolla = hub_->ValoreTabX("CausaleBolleDoga", false);
    const QString causaleGiro = hub_->ValoreTabX("CausaleGiroBolleDoga", false);
    bool numero = false;
    const qint64 codiceGiro = causaleGiro.trimmed().toLongLong(&numero);
    // A giro causal that is not a code is no setting at all.
    if (causaleBolla.isEmpty() || causaleGiro.isEmpty() || !numero) {
        Dialogs().ShowMessage(MessageKind::Warning, "Mancano le impostazioni di parametrizzazione");
        return;
    }
    if (QueryPNota.FieldText("CAUSALE") != causaleBolla) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "La registrazione corrente non è compatibile con la causale parametrizzata per le bolle doganali");
        return;
    }
    const QDate data = QueryPNota.FieldValue("DATAREGISTRAZIONE").toDate();
    const QString documento = QueryPNota.FieldText("NDOCUMENTO");
    const QVariant importo = QueryPNota.FieldValue("IMPORTO");
    {
        // The private transaction ends with this block, before the confirmation is asked, so it is
        // not held open while the user decides.
        Transaction privata(&hub_->IBDatabase1);
        Query esistente(&hub_->IBDatabase1, &privata);
        esistente.SetSQL(QStringList {"SELECT", "  NREGISTRAZIONE", "FROM", "  PNOTA", "WHERE", "  DATAREGISTRAZIONE=:DATA",
            "  AND", "  CAUSALE=:CAUSALE", "  AND", "  IMPORTO=:IMPORTO"});
        // The cast gives the parameter a length of its own. Otherwise it would take that of the
        // column, and a longer document number would raise an error instead of finding nothing.
        // The binding below repeats this condition, because the parameter exists only if the
        // clause was added.
        if (!documento.isEmpty())
            esistente.SQL() << "  AND" << "  DESCRIZIONESUPPLEMENTARE CONTAINING CAST(:DOCUMENTO AS VARCHAR(1024))";
        esistente.ParamByName("DATA").SetDate(data);
        esistente.ParamByName("CAUSALE").SetInt64(codiceGiro);
        esistente.ParamByName("IMPORTO").SetFloat(importo.toDouble());
        if (!documento.isEmpty())
            esistente.ParamByName("DOCUMENTO").SetString(documento);
        esistente.Open();
        if (!esistente.Eof()) {
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: è già presente il giro conto\r(NRegistrazione: "
                    + esistente.FieldByName("NREGISTRAZIONE").AsString() + ")");
            return;
        }
    }
    if (!Dialogs().Confirm("Confermare il giro bolla doganale?\r(Verranno girati solo i primi 2 movimenti della registrazione)"))
        return;

    TMovimenti movimenti;
    // The movements come from CodiceCorrente, the header from QueryPNota. Both have to stand on
    // the same registration, or the new one would mix two of them.
    DataModuleContab->OttieniMovimentiPNota(CodiceCorrente.toString(), movimenti);
    TRegistrazione giro;
    // Gives the header its starting values, so it must come before the assignments below, which it
    // could otherwise undo.
    DataModuleContab->ResetPNota(giro.PNota);
    TPNota& testata = giro.PNota;
    testata.DataRegistrazione = data;
    testata.Esercizio = QueryPNota.FieldText("ESERCIZIO");
    testata.Importo = importo.toDouble();
    testata.NRigaBollato = QueryPNota.FieldValue("NRIGABOLLATO").toInt();
    testata.NumeroPartita = QueryPNota.FieldText("NUMEROPARTITA");
    testata.Causale = causaleGiro.trimmed();
    const QDate dataDocumento = QueryPNota.FieldValue("DATADOCUMENTO").toDate();
    // Document 45 of 3 February 2024 gives "GCTO DDT.DOG. 45 03/02/24". The number written here is
    // what the search for an existing giro looks for. If the number or the date is missing, the
    // fixed text stands alone.
    testata.DescrizioneSupplementare = documento.isEmpty() || !dataDocumento.isValid()
        ? QStringLiteral("GCTO DDT.DOG.")
        : "GCTO DDT.DOG. " + documento + " " + dataDocumento.toString("dd/MM/yy");
    for (const TPNotaMov& riga : movimenti) {
        // VAT rows are passed over without being counted, so the two rows turned round are the
        // first two that carry no VAT code.
        if (!riga.CodiceIva.isEmpty())
            continue;
        TPNotaMov girata;
        girata.Conto = riga.Conto;
        // 100 in Dare on an account becomes 100 in Avere on the same account, which brings its
        // balance back to where it was before the bill.
        girata.DareAvere = riga.DareAvere == "A" ? "D" : "A";
        girata.ImportoTotale = riga.ImportoTotale;
        giro.Movimenti.append(girata);
        if (giro.Movimenti.size() == 2)
            break;
    }
    try {
        TScriviDBRegistrazione scrittore(hub_->IBTransaction1, *DataModuleContab);
        scrittore.Scrivi(giro);
    } catch (const std::exception& errore) {
        const auto* db = dynamic_cast<const DbError*>(&errore);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il salvataggio della registrazione:\r"
                + (db ? db->Message() : QString::fromUtf8(errore.what())));
        return;
    }
    // testata is a reference into giro.PNota, so after Scrivi it shows the code held by the
    // registration just written. Reading it earlier would not give that code.
    CodiceCorrente = testata.CodiceInterno;
    ImpostaRicercaRegistrazioneSingola(QString::number(testata.CodiceInterno));
    Dialogs().ShowMessage(MessageKind::Information, "Giro effettuato");
}

// Checks everything the reverse charge needs and then opens TRevCharForm; this method itself
// writes nothing. Settings come first, then the document and supplier, then the earlier
// generation, and last the accounts of supplier and customer. The first failed check ends the
// method.
void TPartitaForm::Reversecharge1Click()
{
    if (!ControllaRegistrazione(true, true))
        return;
    // Returns void, so "return avviso(...)" can warn and leave the handler in one statement.
    const auto avviso = [](const QString& testo) { Dialogs().ShowMessage(MessageKind::Warning, testo); };
    // An empty causal setting is reported, then refused as a code like any
    // other that is not in the table.
    const auto causale = [&](const char* nome, const char* ruolo, const char* manca, TCausale& letta) {
        const QString codice = hub_->ValoreTabX(nome, false);
        if (codice.isEmpty())
            avviso(QString("Attenzione: manca la configurazione della causale di ") + manca + " Reverse Charge");
        if (DataModuleContab->DecodificaCausale(codice, letta))
            return true;
        avviso("Attenzione: la causale " + QM + codice + QM + " (" + ruolo + " Reverse Charge) non è codificata");
        return false;
    };
    // DecodificaConto may rewrite the code it is given. Comparing the result with the original
    // accepts only a code that stands in the settings exactly as the account is coded.
    const auto conto = [&](const QString& codice) {
        QString decodificato = codice, descrizione;
        if (DataModuleContab->DecodificaConto(decodificato, descrizione) && decodificato == codice)
            return true;
        avviso("Attenzione: il conto " + QM + codice + QM + " (ricavi Reverse Charge) non è codificato");
        return false;
    };

    TCausale acquisto, vendita, giro;
    if (!causale("CausaleAcqRevChar", "acquisto", "acquisto", acquisto))
        return;
    if (QueryPNota.FieldText("CAUSALE") != hub_->ValoreTabX("CausaleAcqRevChar", false))
        return avviso("Attenzione: la registrazione corrente non ha la causale di acquisto Reverse Charge");
    if (!causale("CausaleVenCompRevChar", "vendita compensativa", "vendita compensativa", vendita))
        return;
    QString contoIva;
    // The first slot that has an account and amount type 5 is taken; the warning below calls that
    // type IVA IMPONIBILE. Slots without an account are passed over even if the type matches.
    for (const TContoCausale& slot : vendita.Conti)
        if (!slot.Conto.isEmpty() && slot.TipoImporto == 5) {
            contoIva = slot.Conto;
            break;
        }
    if (contoIva.isEmpty())
        return avviso("Attenzione: la causale " + QM + vendita.Codice + QM
            + " (vendita compensativa Reverse Charge) non ha nessun conto configurato di tipo " + QM + "IVA IMPONIBILE" + QM);
    if (!conto(contoIva))
        return;
    if (!causale("CausaleGiroRevChar", "giro compensativo", "giro compensativo", giro))
        return;
    const QString campo = hub_->ValoreTabX("CampoRifCliRevChar", false);
    if (campo.isEmpty())
        return avviso("Attenzione: non è stato impostato il nome del campo nei fornitori che indica il cliente di riferimento per "
                      "il giro compensativo Reverse Charge");
    // The setting names a column: only one that FORNITO has enters the
    // statement.
    const QString colonna = ColonnaFornitori(*hub_, campo);
    if (colonna.isEmpty())
        return avviso(AvvisoColonnaFornitori(campo));
    const QString ricavi = hub_->ValoreTabX("ContoRicaviRevChar", false);
    if (ricavi.isEmpty())
        return avviso("Attenzione: manca la configurazione del conto ricavi Reverse Charge");
    if (!conto(ricavi))
        return;
    const QString documento = QueryPNota.FieldText("NDOCUMENTO");
    const QDate dataDocumento = QueryPNota.FieldValue("DATADOCUMENTO").toDate();
    if (documento.isEmpty() || !dataDocumento.isValid())
        return avviso("Attenzione: la registrazione corrente non ha i riferimenti ad un documento");
    const QString fornitore = QueryPNota.FieldText("CODICEFORNITORE");
    if (fornitore.isEmpty())
        return avviso("Attenzione: la registrazione corrente non ha i riferimenti ad un fornitore");

    // The compensating sale carries the reference customer and the giro no
    // subject, so the purchase is known by their description. Only both
    // written make a generation done: the form completes one that stopped
    // half way.
    {
        std::unique_ptr<Transaction> privata = NuovaTransazione(hub_->IBDatabase1, 0);
        Query generata(&hub_->IBDatabase1, privata.get());
        // RDB$DATABASE has exactly one row, so the count is 1 when both registrations exist and 0
        // when either is missing.
        generata.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  RDB$DATABASE", "WHERE", "  EXISTS(SELECT 1 FROM PNOTA",
            "    WHERE CAUSALE=:VENDITA AND DESCRIZIONESUPPLEMENTARE=:DESCRIZIONE1)", "  AND",
            "  EXISTS(SELECT 1 FROM PNOTA", "    WHERE CAUSALE=:GIRO AND DESCRIZIONESUPPLEMENTARE=:DESCRIZIONE2)"});
        // The comparison is for equality, so the text must be built as it is stored: apostrophes
        // replaced first, then cut to 30 characters. A change in how the description is written
        // has to be repeated here, or finished generations would no longer be recognised.
        const QString descrizione = ApiceInAccento(DescrizioneRevChar(documento, DateToStr(dataDocumento))).left(30);
        generata.ParamByName("VENDITA").SetInt64(vendita.Codice.toLongLong());
        generata.ParamByName("GIRO").SetInt64(giro.Codice.toLongLong());
        generata.ParamByName("DESCRIZIONE1").SetString(descrizione);
        generata.ParamByName("DESCRIZIONE2").SetString(descrizione);
        generata.Open();
        if (generata.FieldByName("TOT").AsInteger() > 0)
            return avviso("Attenzione: per la fattura n° " + documento + " del " + DateToStr(dataDocumento)
                + " risulta già presente una registrazione Reverse Charge");
    }

    QString clienteRiferimento;
    {
        // The subjects as they are now, whatever the form's snapshot holds.
        std::unique_ptr<Transaction> privata = NuovaTransazione(hub_->IBDatabase1, 0);
        Query soggetto(&hub_->IBDatabase1, privata.get());
        // A column name cannot be a bound parameter, so it is joined into the text, which is why
        // it had to pass ColonnaFornitori above. The left join keeps the supplier's row when its
        // account is not in PCONTI, so a missing supplier, an empty account and an uncoded account
        // each get their own message.
        soggetto.SetSQL(QStringList {"SELECT", "  A." + colonna + " AS RIF_CLI,", "  A.CONTO,", "  B.CODICE AS CONTO_CODICE", "FROM",
            "  FORNITO A", "  LEFT JOIN PCONTI B ON", "  A.CONTO=B.CODICE", "WHERE", "  A.CODICE=:FORNITORE"});
        soggetto.ParamByName("FORNITORE").SetString(fornitore);
        soggetto.Open();
        const QString riferimento = "Attenzione: la registrazione fa riferimento al fornitore " + QM + fornitore + QM;
        if (soggetto.Eof())
            return avviso(riferimento + " che non è codificato");
        const QString contoFornitore = soggetto.FieldByName("CONTO").AsString();
        if (contoFornitore.isEmpty())
            return avviso(riferimento + " che non ha un conto impostato");
        if (soggetto.FieldByName("CONTO_CODICE").AsString().isEmpty())
            return avviso(riferimento + " che ha il conto " + QM + contoFornitore + QM + " non codificato");
        clienteRiferimento = soggetto.FieldByName("RIF_CLI").AsString();
        soggetto.Close();
        // A supplier without a reference customer is accepted, and the customer checks are
        // skipped. The value was copied before the query was closed, because the same query is now
        // given another statement.
        if (!clienteRiferimento.isEmpty()) {
            soggetto.SetSQL(QStringList {"SELECT", "  A.CONTO,", "  B.CODICE AS CONTO_CODICE", "FROM", "  CLIENTI A",
                "  LEFT JOIN PCONTI B ON", "  A.CONTO=B.CODICE", "WHERE", "  A.CODICE=:CLIENTE"});
            soggetto.ParamByName("CLIENTE").SetString(clienteRiferimento);
            soggetto.Open();
            const QString compensativo = "Attenzione: il cliente compensativo di riferimento " + QM + clienteRiferimento + QM;
            if (soggetto.Eof())
                return avviso(compensativo + " non è codificato");
            // An empty account finds no match in the join either, so this one test covers both a
            // customer without an account and one whose account is not coded.
            if (soggetto.FieldByName("CONTO_CODICE").AsString().isEmpty())
                return avviso(compensativo + " ha il conto " + QM + soggetto.FieldByName("CONTO").AsString() + QM
                    + " che non è codificato");
        }
    }

    // The dialog receives just the registration's code and the data module, not the values checked
    // above. Both private transactions have ended by now.
    TRevCharForm reverse(this, CodiceCorrente.toString(), DataModuleContab);
    Dialogs().ExecModal(reverse);
}

void TPartitaForm::FatturefornitoreINTRA1Click()
{
    // The dialog's result is read only after it has been accepted and is used as the registration
    // code to search for. A cancelled dialog leaves the list as it was.
    TFtFornIntraForm intra(this, DataModuleContab->ProponiDataRegistrazione(UltimaDataVideo.date()), DataModuleContab);
    if (Dialogs().ExecModal(intra) == QDialog::Accepted)
        ImpostaRicercaRegistrazioneSingola(intra.Risultato());
}
