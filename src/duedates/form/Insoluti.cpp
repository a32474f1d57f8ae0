// Unpaid bills of the session: marking an instalment (or a grouping) as an
// unpaid bill and posting it, the bank's charge shared over its instalments.

#include <QLabel>
#include <QPlainTextEdit>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/posting/ContabInsolut.h"
#include "framework/RIVAvod.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

QString Virgolette(const QString& testo)
{
    return "\"" + testo + "\"";
}

// One instalment to post.
struct TScadDaContab {
    int NumeroRata = 0;
    QDate DataScadenza;
    // Amount of the instalment alone; its share of the bank's charge is added later, when the
    // entry is built.
    double ImportoRata = 0;
    QString NumeroDocumento;
    QDate DataDocumento;
    QString LineaDocumento;
    QString IdDocumento;
    QString CodiceInterno;
    int TipoDoc = 0;
    // True when an earlier run already posted the row: it still counts in the division of the
    // charge but gets no new entry.
    bool Contabilizzata = false;
};

} // namespace

// Makes sure the current row can be worked on as a whole. A free row or a group head passes as it
// is; for a member the user is asked to move to the head, whose CODICEINTERNO the member carries
// in CODICEINTRAGGRUPP. The current row may therefore have changed on return, so callers must read
// their fields afterwards and stop on false.
bool TIntScadForm::PosizionaSuCapogruppo(const QString& domanda)
{
    if (!EditaScad_Query.Active() || EditaScad_Query.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna scadenza selezionata");
        return false;
    }
    if (EditaScad_Query.FieldText("RAGGRUPPATO") != "1")
        return true;
    if (!Dialogs().Confirm(domanda))
        return false;
    RigaSessioneCorrente = EditaScad_Query.FieldText("CODICEINTRAGGRUPP");
    // While the grid searches, EditaScad_QueryBeforeOpen keeps the search's statement, and the
    // head might not be among its rows. The search is dropped first so that the reopening reads
    // the whole session.
    EditaScad_Grid->AnnullaRicerca();
    if (!EditaScad_Riapri(RigaSessioneCorrente)) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: la scadenza raggruppata " + Virgolette(RigaSessioneCorrente)
                + " di riferimento non è stata trovata " + "in questa interrogazione");
        return false;
    }
    return true;
}

// Accepts a payment code when its row in PAGAMENT has MP12 as MODALITAPAGAMENTO. An unknown code
// is ruled out first, since without a row there is no field to compare.
bool TIntScadForm::PagamentoRiba(const QString& pagamento)
{
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL(QStringList { "SELECT", "  MODALITAPAGAMENTO", "FROM", "  PAGAMENT", "WHERE", "  CODICE=:CODICE" });
    query.ParamByName("CODICE").SetInt64(pagamento.toLongLong());
    query.Open();
    const QString inizio = "La scadenza selezionata ha il pagamento " + Virgolette(pagamento) + " che ";
    if (query.Eof()) {
        Dialogs().ShowMessage(MessageKind::Warning, inizio + "non risulta codificato");
        return false;
    }
    if (query.FieldByName("MODALITAPAGAMENTO").AsString() != "MP12") {
        Dialogs().ShowMessage(MessageKind::Warning, inizio + "non è di tipo Riba (MP12)");
        return false;
    }
    return true;
}

// Writes stato into PAGATO for the current row and, if it is a group head, for its members too. A
// row already in that state, one without a payment code or one whose payment is not Riba is
// refused before the question is asked, with nothing written.
void TIntScadForm::AssegnaStatoInsoluto(int stato, const QString& gia, const QString& confermaGruppo,
    const QString& confermaSingola, const QString& errore)
{
    if (!PosizionaSuCapogruppo("Scadenza raggruppata: impossibile assegnare insoluto alla singola scadenza. Mi posiziono "
                               "sulla scadenza capogruppo?"))
        return;
    if (EditaScad_Query.FieldText("PAGATO") == QString::number(stato)) {
        Dialogs().ShowMessage(MessageKind::Warning, gia);
        return;
    }
    const QString pagamento = EditaScad_Query.FieldText("CODICEPAGAMENTO");
    if (pagamento.isEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "La scadenza selezionata non ha un pagamento assegnato");
        return;
    }
    if (!PagamentoRiba(pagamento))
        return;
    // Members are already excluded at this point, so a negative value tells a group head from a
    // free row; here it only chooses the question.
    const bool capogruppo = EditaScad_Query.FieldText("CODICEINTRAGGRUPP").toLongLong() < 0;
    if (!Dialogs().Confirm(capogruppo ? confermaGruppo : confermaSingola))
        return;
    RigaSessioneCorrente = EditaScad_Query.FieldText("CODICEINTERNO");
    try {
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // One statement serves both cases: the CODICEINTERNO condition picks the row itself, and
        // for a head the other one adds the rows that point to it with RAGGRUPPATO at 1. The
        // session filter is part of the key, because other sessions have their rows in the same
        // table.
        query.SetSQL(QStringList { "UPDATE EDITASCA SET", "PAGATO=:STATO", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
            "  (", "    CODICEINTERNO=:CODICE", "    OR", "    (CODICEINTRAGGRUPP=:CODICE AND RAGGRUPPATO=1)", "  )" });
        query.ParamByName("STATO").SetInteger(stato);
        query.ParamByName("SESSIONE").SetInt64(Sessione.Codice.toLongLong());
        query.ParamByName("CODICE").SetInt64(RigaSessioneCorrente.toLongLong());
        query.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
    } catch (const std::exception& eccezione) {
        // The method leaves before SessioneModificata is set, so a failed update does not count as
        // a change to the session.
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, errore + ":\r" + QString::fromUtf8(eccezione.what()));
        return;
    }
    SessioneModificata = true;
    EditaScad_Riapri(RigaSessioneCorrente);
}

void TIntScadForm::FrameEditaScadEdit1_1ButtonSegnaInsolutoClick()
{
    AssegnaStatoInsoluto(2, "La scadenza selezionata risulta già insoluta",
        "Scadenza capogruppo: assegnare lo stato di insoluto alla scadenza corrente ed anche alle singole scadenze "
        "raggruppate?",
        "Settare insoluta la scadenza selezionata?", "Errore interno durante l'assegnazione insoluto");
}

// Posts the unpaid bill of the current row, or of each member when the row is a group head. It
// checks the row, then the linked records, reads the instalments, prepares all entries in memory,
// asks for confirmation with the registration date and at last writes the entries one at a time.
// Up to the acceptance of the dialog nothing is written to the database, so returning before it
// needs no undoing.
void TIntScadForm::FrameEditaScadEdit1_1ButtonContabilizzaInsolutoClick()
{
    if (!PosizionaSuCapogruppo("Scadenza raggruppata: impossibile contabilizzare l'insoluto della singola scadenza. Mi "
                               "posiziono sulla scadenza capogruppo?"))
        return;
    const auto rifiuta = [](const QString& testo) {
        Dialogs().ShowMessage(MessageKind::Warning, testo);
    };
    const auto campo = [this](const char* nome) { return EditaScad_Query.FieldText(nome); };
    // The order decides which message appears when several apply. A head marked as posted stops
    // here, so a group can be run again just as long as its head is unmarked.
    if (campo("PAGATO") != "2")
        return rifiuta("La scadenza selezionata non risulta insoluta");
    if (campo("CONTABILIZZATO_INS") == "1")
        return rifiuta("La scadenza selezionata ha già l'insoluto contabilizzato");
    if (campo("CODICEPAGAMENTO").isEmpty())
        return rifiuta("La scadenza selezionata non ha un pagamento assegnato");
    if (campo("CODICENSBANCA").isEmpty())
        return rifiuta("La scadenza selezionata non ha la ns. banca impostata");
    RigaSessioneCorrente = campo("CODICEINTERNO");
    const bool capogruppo = campo("CODICEINTRAGGRUPP").toLongLong() < 0;
    const QString P = campo("CODICEPAGAMENTO"), C = campo("CODICEPERSONA"), B = campo("CODICENSBANCA");
    const qint64 sessione = Sessione.Codice.toLongLong();

    Query dati(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // The LEFT JOINs keep the instalment's row even when a linked record is missing: the CODICE of
    // that table then comes back null and shows which link is broken. The links go from the
    // instalment to payment, customer and bank, from the bank to its cause, and from customer and
    // cause to their accounts in PCONTI.
    dati.SetSQL(QStringList { "SELECT", "  B.CODICE AS PAGAMENT_CODICE,", "  B.MODALITAPAGAMENTO,", "  C.CODICE AS BANCHE_CODICE,",
        "  C.CAUSALECONTABILEINSOLUTO,", "  C.SPESEINSOLUTO,", "  D.CODICE AS CAUSALI_CODICE,",
        "  D.DATADOCUMENTO AS CAUSALI_DATADOCUMENTO,", "  D.NUMERODOCUMENTO AS CAUSALI_NUMERODOCUMENTO,",
        "  D.CLIENTE AS CAUSALI_CLIENTE,", "  D.DACLIFOR AS CAUSALI_DACLIFOR,",
        "  D.DESCRIZIONEAGGIUNTIVA AS CAUSALI_DESCRIZIONEAGGIUNTIVA,", "  D.CONTROLLOIMPORTI AS CAUSALI_CONTROLLOIMPORTI,",
        "  D.CONTO1 AS CAUSALI_CONTO1,", "  D.DA1 AS CAUSALI_DA1,", "  E.CODICE AS CLIENTI_CODICE,", "  E.CONTO AS CLIENTI_CONTO,",
        "  F.CODICE AS CLIENTI_CONTO_CODICE,", "  G.CODICE AS CAUSALI_CONTO1_CODICE,", "  D.CONTO2 AS CAUSALI_CONTO2,",
        "  H.CODICE AS CAUSALI_CONTO2_CODICE,", "  E.RAGSOC AS CLIENTI_RAGSOC", "FROM", "  EDITASCA A",
        "  LEFT JOIN PAGAMENT B ON A.CODICEPAGAMENTO=B.CODICE", "  LEFT JOIN BANCHE C ON A.CODICENSBANCA=C.CODICE",
        "  LEFT JOIN CAUSALI D ON C.CAUSALECONTABILEINSOLUTO=D.CODICE", "  LEFT JOIN CLIENTI E ON A.CODICEPERSONA=E.CODICE",
        "  LEFT JOIN PCONTI F ON E.CONTO=F.CODICE", "  LEFT JOIN PCONTI G ON D.CONTO1=G.CODICE",
        "  LEFT JOIN PCONTI H ON D.CONTO2=H.CODICE", "WHERE", "  A.CODICESESSIONE=:SESSIONE", "  AND",
        "  A.CODICEINTERNO=:CODICE" });
    dati.ParamByName("SESSIONE").SetInt64(sessione);
    dati.ParamByName("CODICE").SetInt64(RigaSessioneCorrente.toLongLong());
    dati.Open();
    const auto d = [&](const char* nome) { return dati.FieldByName(nome).AsString(); };
    // An empty result counts as null, so if the row is no longer in the session the first check
    // already refuses the posting.
    const auto nullo = [&](const char* nome) { return dati.Eof() || dati.FieldByName(nome).IsNull(); };
    const QString X = d("CAUSALECONTABILEINSOLUTO");
    const QString pag = "La scadenza selezionata ha il pagamento " + Virgolette(P) + " che ";
    const QString cli = "La scadenza selezionata ha il cliente " + Virgolette(C) + " che ";
    const QString banca = "La scadenza selezionata ha la ns. banca " + Virgolette(B);
    const QString N = "La causale " + Virgolette(X) + " impostata nella ";
    const QString M = N + "ns. banca per gli insoluti non prevede la visualizzazione ";
    // All conditions are evaluated first and the loop then reports the first one that is true, so
    // the order matters. With a missing bank the checks on its cause are true as well, but the
    // user reads the message about the bank, which is the origin.
    const struct {
        bool rifiutata;
        QString testo;
    } controlli[] = {
        { nullo("PAGAMENT_CODICE"), pag + "non risulta codificato" },
        { d("MODALITAPAGAMENTO") != "MP12", pag + "non è di tipo Riba (MP12)" },
        { nullo("CLIENTI_CODICE"), cli + "non risulta codificato" },
        { d("CLIENTI_CONTO").isEmpty(), cli + "non ha un conto impostato" },
        { nullo("CLIENTI_CONTO_CODICE"), cli + "ha il conto " + Virgolette(d("CLIENTI_CONTO")) + " che " + "non è codificato" },
        { nullo("BANCHE_CODICE"), banca + " che non risulta " + "codificata" },
        { X.isEmpty(), banca + " che " + "non ha una causale contabile configurata per gli insoluti" },
        { nullo("CAUSALI_CODICE"), banca + " che " + "ha una causale contabile configurata per gli insoluti " + Virgolette(X)
                + " che non è codificata" },
        { d("CAUSALI_DATADOCUMENTO") != "1", "La causale " + Virgolette(X) + " impostata "
                + "nella ns. banca per gli insoluti non prevede la " + "visualizzazione della data documento" },
        { d("CAUSALI_NUMERODOCUMENTO") != "1", M + "del numero documento" },
        { d("CAUSALI_CLIENTE") != "1", M + "del cliente" },
        { d("CAUSALI_DACLIFOR") != "D", N + "ns. banca per gli insoluti non prevede il segno Dare nel " + "cliente" },
        { d("CAUSALI_DESCRIZIONEAGGIUNTIVA") != "1", M + "della descrizione aggiuntiva" },
        { d("CAUSALI_CONTROLLOIMPORTI") != "1", N + "ns. banca per gli insoluti non prevede il controllo sugli " + "importi nulli" },
        { d("CAUSALI_CONTO1").isEmpty(), N + "ns. banca per gli insoluti non ha il conto 1 impostato" },
        { d("CAUSALI_DA1") != "A", N + "ns. banca per gli insoluti non ha il segno Avere per il " + "conto 1" },
        { nullo("CAUSALI_CONTO1_CODICE"), N + "ns. banca per gli insoluti ha il conto 1 " + Virgolette(d("CAUSALI_CONTO1"))
                + " che non è codificato" },
        { !d("CAUSALI_CONTO2").isEmpty() && nullo("CAUSALI_CONTO2_CODICE"), N + "ns. banca per gli insoluti ha il conto 2 "
                + Virgolette(d("CAUSALI_CONTO2")) + " che non è codificato" },
    };
    for (const auto& controllo : controlli)
        if (controllo.rifiutata)
            return rifiuta(controllo.testo);
    const double spese = dati.FieldByName("SPESEINSOLUTO").IsNull() ? 0 : dati.FieldByName("SPESEINSOLUTO").AsFloat();
    const QString contoCliente = d("CLIENTI_CONTO"), codiceCliente = d("CLIENTI_CODICE"), ragSoc = d("CLIENTI_RAGSOC");
    const QString conto1 = d("CAUSALI_CONTO1"), conto2 = d("CAUSALI_CONTO2");
    dati.Close();

    // Must not grow once the entries are being built: registrazioni keeps pointers to its
    // elements, and a push_back could move them and leave the pointers dangling.
    std::vector<TScadDaContab> scadenze;
    {
        Query rate(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // For a head the rows linked to it are read and not the head itself, since each instalment
        // gets its own entry; a free row gives a list of one. Rows already posted are read too,
        // because the charge is divided over the full count.
        rate.SetSQL(QStringList { "SELECT", "  NUMERORATA,", "  DATASCADENZA,", "  IMPORTORATA,", "  DATADOCUMENTO,",
            "  NUMERODOCUMENTO,", "  LINEADOCUMENTO,", "  IDDOCUMENTO,", "  CODICEINTERNO,", "  TIPODOC,",
            "  CONTABILIZZATO_INS", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
            capogruppo ? "  CODICEINTRAGGRUPP=:CODICE" : "  CODICEINTERNO=:CODICE", "ORDER BY", "  NUMERORATA" });
        rate.ParamByName("SESSIONE").SetInt64(sessione);
        rate.ParamByName("CODICE").SetInt64(RigaSessioneCorrente.toLongLong());
        for (rate.Open(); !rate.Eof(); rate.Next()) {
            TScadDaContab s;
            s.NumeroRata = rate.FieldByName("NUMERORATA").AsInteger();
            s.DataScadenza = rate.FieldByName("DATASCADENZA").AsDate();
            s.ImportoRata = rate.FieldByName("IMPORTORATA").AsFloat();
            s.DataDocumento = rate.FieldByName("DATADOCUMENTO").AsDate();
            s.NumeroDocumento = rate.FieldByName("NUMERODOCUMENTO").AsString();
            s.LineaDocumento = rate.FieldByName("LINEADOCUMENTO").AsString();
            s.IdDocumento = rate.FieldByName("IDDOCUMENTO").AsString();
            s.CodiceInterno = rate.FieldByName("CODICEINTERNO").AsString();
            s.TipoDoc = rate.FieldByName("TIPODOC").AsInteger();
            s.Contabilizzata = rate.FieldByName("CONTABILIZZATO_INS").AsInteger() == 1;
            scadenze.push_back(s);
        }
    }
    // A group row whose members are not in the session has nothing to post
    // the charge on.
    if (scadenze.empty())
        return rifiuta("Attenzione: la scadenza capogruppo non ha scadenze raggruppate da contabilizzare");

    // The shares follow the position in the whole group, so that members a
    // failed run left unposted receive, on a retry, just what they would have.
    double quota = 0, resto = 0;
    // quota is the share of each instalment and resto what the last one takes on top. With a quota
    // of 3.33 and a resto of 0.01 over three instalments, the shares are 3.33, 3.33 and 3.34.
    RipartisciSpeseInsoluto(spese, int(scadenze.size()), quota, resto);

    TDataModuleContabF contab(hub_);
    TCausale causale;
    contab.DecodificaCausale(X, causale);
    std::vector<std::pair<const TScadDaContab*, TRegistrazione>> registrazioni;
    TContabInsolutForm dialogo(this);
    dialogo.StaticCausaleCodice->setText(X);
    dialogo.StaticCausaleDescrizione->setText(causale.Descrizione);
    dialogo.StaticClienteCodice->setText(codiceCliente);
    dialogo.StaticClienteRagSoc->setPlainText(ragSoc);
    QStringList riepilogo;
    const auto colonna = [](double importo) { return AllineaADestra(FormatFloat("##,###,##0.00", importo), 13); };
    for (size_t i = 0; i < scadenze.size(); ++i) {
        const TScadDaContab& s = scadenze[i];
        // Posted rows keep their place in the count but appear neither in the summary nor among
        // the entries. If only the head was left unmarked, the summary is empty and accepting the
        // dialog goes straight to marking it.
        if (s.Contabilizzata)
            continue;
        // The last place is judged on the whole list and not on the rows still to post: if just
        // the second of three is left, it does not take the resto.
        const double spesa = Arrotonda(quota + (i + 1 == scadenze.size() ? resto : 0), 2);
        const double totale = Arrotonda(static_cast<long double>(s.ImportoRata) + spesa, 2);
        TRegistrazione r;
        contab.ResetPNota(r.PNota);
        r.PNota.Esercizio = "C";
        r.PNota.Causale = X;
        r.PNota.NDocumento = s.NumeroDocumento;
        r.PNota.DataDocumento = s.DataDocumento;
        r.PNota.Importo = totale;
        r.PNota.CodiceCliente = codiceCliente;
        r.PNota.DescrizioneSupplementare = "*INS" + QString::number(s.NumeroRata) + "*";
        const auto riga = [&](const QString& conto, const char* segno, double importo) {
            contab.AggiungiMovimento(r.Movimenti);
            r.Movimenti.last().Conto = conto;
            r.Movimenti.last().DareAvere = segno;
            r.Movimenti.last().ImportoTotale = importo;
        };
        // The customer is debited with the total. For an instalment of 100.00 and a share of 3.33,
        // that is 103.33; conto1 is credited with 100.00 and conto2 with 3.33, or conto1 with the
        // whole 103.33 when the cause has no conto2, so the two sides agree either way.
        riga(contoCliente, "D", totale);
        riga(conto1, "A", conto2.isEmpty() ? totale : s.ImportoRata);
        if (!conto2.isEmpty())
            riga(conto2, "A", spesa);

        QString documento = "Documento n° " + s.NumeroDocumento + " del " + s.DataDocumento.toString("dd/MM/yyyy");
        if (!s.LineaDocumento.isEmpty() && s.LineaDocumento != "NO LINEA")
            documento += " (linea " + s.LineaDocumento + ")";
        if (s.TipoDoc == 1) {
            documento += "    *** NOTA CREDITO ***";
            dialogo.SegnalaNotaCredito();
        }
        riepilogo << documento
                  << "Rata n° " + QString::number(s.NumeroRata) + " in scadenza al " + s.DataScadenza.toString("dd/MM/yyyy")
                  << QString() << "Descrizione aggiuntiva: " + r.PNota.DescrizioneSupplementare
                  << "Conto              Dare           Avere";
        for (const TPNotaMov& m : r.Movimenti) {
            // Works on a copy of the account code, so whatever the decoding does to it affects the
            // summary and not the entry.
            QString codice = m.Conto, descrizione;
            contab.DecodificaConto(codice, descrizione);
            const bool dare = m.DareAvere == "D";
            riepilogo << AllineaASinistra(codice, 11) + " | " + (dare ? colonna(m.ImportoTotale) : QString(13, ' ')) + " | "
                    + (dare ? QString(13, ' ') : colonna(m.ImportoTotale)) + " | " + descrizione;
        }
        riepilogo << QString(77, '_');
        registrazioni.emplace_back(&s, r);
    }
    dialogo.MemoRiepilogo->setPlainText(riepilogo.join('\n'));
    dialogo.ImpostaDataRegistrazione(contab.ProponiDataRegistrazione(DataLavoro));
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;
    // Kept on the form, so the next posting starts its proposal from the date accepted here.
    DataLavoro = dialogo.LeggiDataRegistrazione();

    // Each instalment is marked with its entry's code in the entry's own
    // commit: when a later entry fails, the marks say exactly which were
    // posted and a retry posts only the others.
    Query marca(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // The COALESCE condition lets a row be marked just once: a null or zero flag is updated, while
    // a row already at 1 gives no match.
    marca.SetSQL(QStringList { "UPDATE EDITASCA SET", "CONTABILIZZATO_INS=1,", "ID_CONTABILIZZATO_INS=:ID_CONTABILIZZATO_INS",
        "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND", "  CODICEINTERNO=:CODICEINTERNO", "  AND",
        "  COALESCE(CONTABILIZZATO_INS,0)=0" });
    // Marks one row and throws unless exactly one was updated. When this happens while an entry is
    // being written, the exception reaches the handler that rolls back, so the entry is not kept
    // without its mark.
    const auto segna = [&](const QString& codice, const QVariant& entry) {
        marca.ParamByName("SESSIONE").SetInt64(sessione);
        marca.ParamByName("CODICEINTERNO").SetInt64(codice.toLongLong());
        marca.ParamByName("ID_CONTABILIZZATO_INS").SetValue(entry);
        marca.ExecQuery();
        if (marca.RowsAffected() != 1)
            throw std::runtime_error(
                QString("la scadenza cod.int. %1 risulta già contabilizzata").arg(codice).toStdString());
    };
    TScriviDBRegistrazione scrittore(hub_->IBTransaction1, contab);
    for (auto& [s, r] : registrazioni) {
        r.PNota.DataRegistrazione = DataLavoro;
        try {
            scrittore.Scrivi(r, [&](const TPNota& pnota) { segna(s->CodiceInterno, qint64(pnota.CodiceInterno)); });
        } catch (const std::exception& errore) {
            // The transaction may have ended by the time the exception arrives, and then there is
            // nothing to roll back.
            if (hub_->IBTransaction1.Active())
                hub_->IBTransaction1.RollbackRetaining();
            Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il salvataggio della registrazione insoluto "
                                                      "per la scadenza cod.Int. "
                    + s->CodiceInterno + ":\r" + QString::fromUtf8(errore.what()));
            // Entries written earlier in the loop remain posted, so the list is reread even after
            // a failure. The head has not been marked yet, which lets the user start the command
            // again for the remaining members.
            EditaScad_Riapri(RigaSessioneCorrente);
            return;
        }
        SessioneModificata = true;
    }
    // The head is marked last, after its members, because its flag blocks a new run. It has no
    // entry of its own, hence the null entry code. A failure here is reported without undoing the
    // members' entries; a new run then has just this step left.
    if (capogruppo) {
        try {
            segna(RigaSessioneCorrente, QVariant());
            // segna does not commit by itself. In the loop its update goes with the entry being
            // written; here there is no entry, so the commit is explicit.
            hub_->IBTransaction1.CommitRetaining();
        } catch (const std::exception& errore) {
            hub_->IBTransaction1.RollbackRetaining();
            Dialogs().ShowMessage(MessageKind::Error,
                "Errore interno durante l'aggiornamento delle scadenze:\r" + QString::fromUtf8(errore.what()));
        }
    }
    SessioneModificata = true;
    EditaScad_Riapri(RigaSessioneCorrente);
}
