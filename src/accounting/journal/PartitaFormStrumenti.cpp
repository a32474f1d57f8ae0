// The journal form's tools menu.

#include "accounting/journal/PartitaForm.h"
#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"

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
