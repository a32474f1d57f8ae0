// The journal form's tools menu.

#include "accounting/journal/PartitaForm.h"

#include <QLineEdit>

#include "accounting/journal/Insolut.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "duedates/IntScadForm.h"
#include "session/EditData.h"
#include "session/TabXForm.h"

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

    const qint64 id = -qint64(hub_->GetNumUser());
    Query profilo(&hub_->IBDatabase1, &hub_->IBTransaction1);
    try {
        profilo.SetSQL(QStringList {"SELECT", "  COUNT(*) AS TOT", "FROM", "  INTSCAC", "WHERE", "  ID=:ID"});
        profilo.ParamByName("ID").SetInt64(id);
        profilo.Open();
        const bool esiste = profilo.FieldByName("TOT").AsInteger() > 0;
        profilo.Close();
        if (!esiste) {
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
            profilo.SetSQL(QStringList {"UPDATE INTSCAC SET", "DATASCADENZAINIZIALE=:DATA,", "DATASCADENZAFINALE=NULL,",
                "CODICECLIFOR=:CLIENTE", "WHERE", "  ID=:ID"});
        }
        profilo.ParamByName("ID").SetInt64(id);
        if (inizio.isValid())
            profilo.ParamByName("DATA").SetDate(inizio);
        else
            profilo.ParamByName("DATA").SetNull();
        profilo.ParamByName("CLIENTE").SetString(cliente);
        profilo.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& errore) {
        hub_->IBTransaction1.RollbackRetaining();
        const auto* db = dynamic_cast<const DbError*>(&errore);
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il settaggio dell'interrogazione scadenze\r"
                + (db ? db->Message() : QString::fromUtf8(errore.what())));
        return;
    }
    {
        TIntScadForm scadenze(this, false, 0, hub_);
        scadenze.IntScad_InterrogaPerInsoluti(QString::number(id));
        Dialogs().ExecModal(scadenze);
    }
    AggiornaVisualizzazione();
}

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
        Transaction privata(&hub_->IBDatabase1);
        Query esistente(&hub_->IBDatabase1, &privata);
        esistente.SetSQL(QStringList {"SELECT", "  NREGISTRAZIONE", "FROM", "  PNOTA", "WHERE", "  DATAREGISTRAZIONE=:DATA",
            "  AND", "  CAUSALE=:CAUSALE", "  AND", "  IMPORTO=:IMPORTO"});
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
    DataModuleContab->OttieniMovimentiPNota(CodiceCorrente.toString(), movimenti);
    TRegistrazione giro;
    DataModuleContab->ResetPNota(giro.PNota);
    TPNota& testata = giro.PNota;
    testata.DataRegistrazione = data;
    testata.Esercizio = QueryPNota.FieldText("ESERCIZIO");
    testata.Importo = importo.toDouble();
    testata.NRigaBollato = QueryPNota.FieldValue("NRIGABOLLATO").toInt();
    testata.NumeroPartita = QueryPNota.FieldText("NUMEROPARTITA");
    testata.Causale = causaleGiro.trimmed();
    const QDate dataDocumento = QueryPNota.FieldValue("DATADOCUMENTO").toDate();
    testata.DescrizioneSupplementare = documento.isEmpty() || !dataDocumento.isValid()
        ? QStringLiteral("GCTO DDT.DOG.")
        : "GCTO DDT.DOG. " + documento + " " + dataDocumento.toString("dd/MM/yy");
    for (const TPNotaMov& riga : movimenti) {
        if (!riga.CodiceIva.isEmpty())
            continue;
        TPNotaMov girata;
        girata.Conto = riga.Conto;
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
    CodiceCorrente = testata.CodiceInterno;
    ImpostaRicercaRegistrazioneSingola(QString::number(testata.CodiceInterno));
    Dialogs().ShowMessage(MessageKind::Information, "Giro effettuato");
}
