// Payment of unpaid bills in the session: marking an unpaid bill (or a
// grouping) as later paid and posting that payment, one entry per instalment.

#include <QLineEdit>
#include <QPlainTextEdit>

#include "dataservices/DataModuleContabF.h"
#include "dataservices/ScriviDBRegistrazione.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/posting/ContPag.h"
#include "duedates/posting/PagInsolut.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "session/EditData.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"

namespace {

QString VirgolettePagIns(const QString& testo)
{
    return "\"" + testo + "\"";
}

// An invalid date gives an empty string here, so a row without a document date reads "del " with
// nothing after it in the summary.
QString DataPagIns(const QDate& data)
{
    return data.toString("dd/MM/yyyy");
}

// One instalment whose payment is to be posted.
struct TScadPagInsoluto {
    int NumeroRata = 0;
    QDate DataScadenza;
    double ImportoRata = 0;
    QString NumeroDocumento;
    QDate DataDocumento;
    QString LineaDocumento;
    QString IdDocumento;
    QString CodiceInterno;
    int TipoDoc = 0;
    // Rows read as already posted are dropped while loading, so in the list that reaches the
    // dialog and the posting loop this is false.
    bool Contabilizzata = false;
    QString Note;
};

// The marking of a posted instalment failed (not the entry's write).
struct ErroreMarcaPagIns : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

// State 3 is the PAGATO value that the posting command below asks for, so an unpaid bill has to go
// through this marking before its payment can be posted.
void TIntScadForm::FrameEditaScadEdit1_1ButtonSegnaPagInsolutoClick()
{
    AssegnaStatoInsoluto(3, "Per la scadenza selezionata risulta già pagato l'insoluto",
        "Scadenza capogruppo: assegnare lo stato di insoluto pagato alla scadenza corrente ed anche alle singole "
        "scadenze raggruppate?",
        "Settare insoluto pagato della scadenza selezionata?", "Errore interno durante l'assegnazione insoluto pagato");
}

// Works in stages: refusals read from the current row, refusals from the linked tables, loading of
// the instalments, the dialog, then one entry per instalment. Nothing is written before the dialog
// is accepted. A run that stops half way can be started again from the same row, because the
// posted instalments are skipped at loading and the group row is marked last.
void TIntScadForm::FrameEditaScadEdit1_1ButtonContabPagInsolutoClick()
{
    // The fields tested below belong to whichever row is current after this call, so it has to
    // come before them.
    if (!PosizionaSuCapogruppo("Scadenza raggruppata: impossibile contabilizzare ilpagamento insoluto della singola "
                               "scadenza. Mi posiziono sulla scadenza capogruppo?"))
        return;
    const auto rifiuta = [](const QString& testo) { Dialogs().ShowMessage(MessageKind::Warning, testo); };
    const auto campo = [this](const char* nome) { return EditaScad_Query.FieldText(nome); };
    if (campo("PAGATO") != "3")
        return rifiuta("Per la scadenza selezionata non risulta pagato l'insoluto");
    if (campo("CONTABILIZZATO_PAGINS") == "1")
        return rifiuta("La scadenza selezionata ha già il pagamento dell'insoluto contabilizzato");
    if (campo("CODICEPAGAMENTO").isEmpty())
        return rifiuta("La scadenza selezionata non ha un pagamento assegnato");
    // Kept as the row's key for the whole command: it is bound in both queries, marks the group
    // row and repositions the grid at the end.
    RigaSessioneCorrente = campo("CODICEINTERNO");
    // A negative CODICEINTRAGGRUPP denotes a group row, while a member holds there the
    // CODICEINTERNO of its group. An empty field converts to 0 and counts as an ordinary row: "-1"
    // gives true, "" and "15" give false.
    const bool capogruppo = campo("CODICEINTRAGGRUPP").toLongLong() < 0;
    const QString P = campo("CODICEPAGAMENTO"), C = campo("CODICEPERSONA");
    const qint64 sessione = Sessione.Codice.toLongLong();

    Query dati(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // The left joins keep the instalment's row even when the payment, the customer or the account
    // is missing, and the null key of the joined table then tells which link is broken. Inner
    // joins would return no row and lose that distinction.
    dati.SetSQL(QStringList { "SELECT", "  B.CODICE AS PAGAMENT_CODICE,", "  B.MODALITAPAGAMENTO,",
        "  E.CODICE AS CLIENTI_CODICE,", "  E.CONTO AS CLIENTI_CONTO,", "  F.CODICE AS CLIENTI_CONTO_CODICE,",
        "  E.RAGSOC AS CLIENTI_RAGSOC", "FROM", "  EDITASCA A", "  LEFT JOIN PAGAMENT B ON A.CODICEPAGAMENTO=B.CODICE",
        "  LEFT JOIN CLIENTI E ON A.CODICEPERSONA=E.CODICE", "  LEFT JOIN PCONTI F ON E.CONTO=F.CODICE", "WHERE",
        "  A.CODICESESSIONE=:SESSIONE", "  AND", "  A.CODICEINTERNO=:CODICE" });
    dati.ParamByName("SESSIONE").SetInt64(sessione);
    dati.ParamByName("CODICE").SetInt64(RigaSessioneCorrente.toLongLong());
    dati.Open();
    // Both helpers also answer when the query found no row, with an empty text and with true, so
    // the checks below then refuse instead of reading a field that is not there.
    const auto d = [&](const char* nome) { return dati.Eof() ? QString() : dati.FieldByName(nome).AsString(); };
    const auto nullo = [&](const char* nome) { return dati.Eof() || dati.FieldByName(nome).IsNull(); };
    const QString pag = "La scadenza selezionata ha il pagamento " + VirgolettePagIns(P) + " che ";
    const QString cli = "La scadenza selezionata ha il cliente " + VirgolettePagIns(C) + " che ";
    // The order matters because one cause can fail several checks and the first failure is the one
    // shown. A payment code with no PAGAMENT row also has an empty MODALITAPAGAMENTO, which
    // differs from MP12, yet the user must read that the code does not exist. The same holds for a
    // missing customer, whose account is empty too.
    const struct {
        bool rifiutata;
        QString testo;
    } controlli[] = {
        { nullo("PAGAMENT_CODICE"), pag + "non risulta codificato" },
        { d("MODALITAPAGAMENTO") != "MP12", pag + "non è di tipo Riba (MP12)" },
        { nullo("CLIENTI_CODICE"), cli + "non risulta codificato" },
        { d("CLIENTI_CONTO").isEmpty(), cli + "non ha un conto impostato" },
        { nullo("CLIENTI_CONTO_CODICE"), cli + "ha il conto " + VirgolettePagIns(d("CLIENTI_CONTO")) + " che " + "non è codificato" },
    };
    for (const auto& controllo : controlli)
        if (controllo.rifiutata)
            return rifiuta(controllo.testo);
    // Copied before the query closes, since the helpers read from its current row.
    const QString contoCliente = d("CLIENTI_CONTO"), codiceCliente = d("CLIENTI_CODICE"), ragSoc = d("CLIENTI_RAGSOC");
    dati.Close();

    std::vector<TScadPagInsoluto> scadenze;
    {
        Query rate(&hub_->IBDatabase1, &hub_->IBTransaction1);
        // For a group row the members are loaded and not the group itself: group 50 loads the rows
        // whose CODICEINTRAGGRUPP is 50. An ordinary row loads only itself. The order by
        // instalment number sets both the posting order and which due date the dialog proposes.
        rate.SetSQL(QStringList { "SELECT", "  NUMERORATA,", "  DATASCADENZA,", "  IMPORTORATA,", "  DATADOCUMENTO,",
            "  NUMERODOCUMENTO,", "  LINEADOCUMENTO,", "  IDDOCUMENTO,", "  CODICEINTERNO,", "  TIPODOC,",
            "  CONTABILIZZATO_PAGINS,", "  NOTE", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
            capogruppo ? "  CODICEINTRAGGRUPP=:CODICE" : "  CODICEINTERNO=:CODICE", "ORDER BY", "  NUMERORATA" });
        rate.ParamByName("SESSIONE").SetInt64(sessione);
        rate.ParamByName("CODICE").SetInt64(RigaSessioneCorrente.toLongLong());
        for (rate.Open(); !rate.Eof(); rate.Next()) {
            TScadPagInsoluto s;
            s.NumeroRata = rate.FieldByName("NUMERORATA").AsInteger();
            s.DataScadenza = rate.FieldByName("DATASCADENZA").AsDate();
            s.ImportoRata = rate.FieldByName("IMPORTORATA").AsFloat();
            s.DataDocumento = rate.FieldByName("DATADOCUMENTO").AsDate();
            s.NumeroDocumento = rate.FieldByName("NUMERODOCUMENTO").AsString();
            s.LineaDocumento = rate.FieldByName("LINEADOCUMENTO").AsString();
            s.IdDocumento = rate.FieldByName("IDDOCUMENTO").AsString();
            s.CodiceInterno = rate.FieldByName("CODICEINTERNO").AsString();
            s.TipoDoc = rate.FieldByName("TIPODOC").AsInteger();
            s.Contabilizzata = rate.FieldByName("CONTABILIZZATO_PAGINS").AsInteger() == 1;
            s.Note = rate.FieldByName("NOTE").AsString();
            // Members a failed run already posted are not posted again.
            if (!s.Contabilizzata)
                scadenze.push_back(s);
        }
    }
    // A group row whose members are not in the session has nothing to post
    // nor a date to propose.
    if (scadenze.empty())
        return rifiuta("Attenzione: la scadenza capogruppo non ha scadenze raggruppate da contabilizzare");

    TContPagInsForm dialogo(this, hub_);
    dialogo.StaticClienteCodice->setText(codiceCliente);
    dialogo.StaticClienteRagSoc->setPlainText(ragSoc);
    // The list is not empty at this point, so front() is valid. It is the lowest instalment number
    // still to be posted, which after a partial run may not be the group's first.
    dialogo.DataRegistraz = scadenze.front().DataScadenza;
    dialogo.EditDataRegistraz->SetData(dialogo.DataRegistraz);
    QStringList riepilogo;
    for (const TScadPagInsoluto& s : scadenze) {
        QString documento = "Documento n° " + s.NumeroDocumento + " del " + DataPagIns(s.DataDocumento);
        if (!s.LineaDocumento.isEmpty() && s.LineaDocumento != "NO LINEA")
            documento += " (linea " + s.LineaDocumento + ")";
        // One credit note among the instalments is enough to raise the dialog's notice.
        if (s.TipoDoc == 1) {
            documento += "    *** NOTA CREDITO ***";
            dialogo.SegnalaNotaCredito();
        }
        riepilogo << documento
                  << "Rata n° " + QString::number(s.NumeroRata) + " in scadenza al " + DataPagIns(s.DataScadenza)
                  << QString(77, '_');
    }
    dialogo.MemoRiepilogo->setPlainText(riepilogo.join('\n'));
    if (Dialogs().ExecModal(dialogo) != QDialog::Accepted)
        return;

    TDataModuleContabF contab(hub_);
    TScriviDBRegistrazione scrittore(hub_->IBTransaction1, contab);
    // Each instalment is marked with its entry's code in the entry's own
    // commit, and only when no one marked it meanwhile: the marks say exactly
    // which payments were posted.
    Query marca(&hub_->IBDatabase1, &hub_->IBTransaction1);
    // COALESCE makes a null mark count as not posted. The last condition leaves a row that is
    // already marked out of the update, which the caller sees as zero affected rows.
    marca.SetSQL(QStringList { "UPDATE EDITASCA SET", "CONTABILIZZATO_PAGINS=1,",
        "ID_CONTABILIZZATO_PAGINS=:ID_CONTABILIZZATO_PAGINS", "WHERE", "  CODICESESSIONE=:SESSIONE", "  AND",
        "  CODICEINTERNO=:CODICEINTERNO", "  AND", "  COALESCE(CONTABILIZZATO_PAGINS,0)=0" });
    // Throws its own exception type both when the update fails and when it does not touch exactly
    // one row. Thrown from inside the write of an entry, it stops the run before the next
    // instalment.
    const auto segna = [&](const QString& codice, const QVariant& entry) {
        try {
            marca.ParamByName("SESSIONE").SetInt64(sessione);
            marca.ParamByName("CODICEINTERNO").SetInt64(codice.toLongLong());
            marca.ParamByName("ID_CONTABILIZZATO_PAGINS").SetValue(entry);
            marca.ExecQuery();
        } catch (const std::exception& errore) {
            throw ErroreMarcaPagIns(errore.what());
        }
        if (marca.RowsAffected() != 1)
            throw ErroreMarcaPagIns(
                QString("il pagamento della scadenza cod.int. %1 risulta già contabilizzato").arg(codice).toStdString());
    };
    // Text that is not a number converts to 0 and selects the non-standard descriptions.
    const bool standard = hub_->ValoreTabX("StdContabScad", false).trimmed().toInt() == 1;
    // A zero or negative amount means no additional costs, so neither the third line nor the
    // increase of the opposite side is made.
    const double E = dialogo.ImportoSpeseAggiuntive > 0 ? dialogo.ImportoSpeseAggiuntive : 0;
    const QString segno1 = dialogo.SegnoPredefinito1;
    const bool duePredefiniti = !dialogo.ContoPredefinito2.isEmpty();
    // With a single default account the second line goes to the customer's account on the opposite
    // side: "D" gives "A", and any other sign gives "D".
    const QString segno2 = duePredefiniti ? dialogo.SegnoPredefinito2 : QString(segno1 == "D" ? "A" : "D");
    try {
        for (const TScadPagInsoluto& s : scadenze) {
            TRegistrazione r;
            contab.ResetPNota(r.PNota);
            r.PNota.DataRegistrazione = dialogo.DataRegistraz;
            r.PNota.Esercizio = "C";
            r.PNota.Causale = dialogo.CausaleContabile.Codice;
            if (dialogo.RipDataNum) {
                r.PNota.DataDocumento = s.DataDocumento;
                r.PNota.NDocumento = s.NumeroDocumento;
            }
            r.PNota.Importo = s.ImportoRata;
            if (dialogo.CausaleContabile.CliFor == 0)
                r.PNota.CodiceCliente = codiceCliente;
            // The standard setting takes the description composed from the session row; otherwise
            // the instalment's note is used, and the document date only when there is no note.
            if (dialogo.RipDataNumDesc) {
                if (standard)
                    r.PNota.DescrizioneSupplementare = "*PAG. INS.* "
                        + ComponiDescrizioneEffetti(hub_->IBDatabase1, Sessione.Codice, "SCADCLI", s.CodiceInterno.toLongLong());
                else if (!s.Note.isEmpty())
                    r.PNota.DescrizioneSupplementare = "*PAG. INS.* FT N° " + s.NumeroDocumento + " " + s.Note;
                else
                    r.PNota.DescrizioneSupplementare
                        = "*PAG. INS.* FT N° " + s.NumeroDocumento + " del " + DataPagIns(s.DataDocumento);
            }
            const auto riga = [&](const QString& conto, const QString& segno, double importo) {
                contab.AggiungiMovimento(r.Movimenti);
                r.Movimenti.last().Conto = conto;
                r.Movimenti.last().DareAvere = segno;
                r.Movimenti.last().ImportoTotale = importo;
            };
            // Additional costs are added to the line on the side opposite to their own, which
            // keeps the entry balanced when the two main lines have opposite signs. With an
            // instalment of 100.00, costs of 2.50 on "D" and a first sign of "D", the lines are D
            // 100.00, A 102.50 and D 2.50, so each side totals 102.50.
            const auto importo = [&](const QString& segno) {
                return E > 0 && segno != dialogo.SpeseAggiuntiveDa
                    ? Arrotonda(static_cast<long double>(s.ImportoRata) + E, 2)
                    : s.ImportoRata;
            };
            riga(dialogo.ContoPredefinito1, segno1, importo(segno1));
            riga(duePredefiniti ? dialogo.ContoPredefinito2 : contoCliente, segno2, importo(segno2));
            if (E > 0)
                riga(dialogo.ContoSpeseAggiuntive, dialogo.SpeseAggiuntiveDa, E);
            // The callback receives the entry's header with its code, which the mark stores. If
            // the third of three instalments fails, the first two stay posted and marked.
            scrittore.Scrivi(r, [&](const TPNota& pnota) { segna(s.CodiceInterno, qint64(pnota.CodiceInterno)); });
            SessioneModificata = true;
        }
        // Reached only when every loaded member has been posted. The group has no entry of its
        // own, hence the null code, and until this mark is set the command can be repeated on it.
        if (capogruppo)
            segna(RigaSessioneCorrente, QVariant());
        // The group's mark is written outside any entry, so it needs this commit.
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.CommitRetaining();
    } catch (const ErroreMarcaPagIns& errore) {
        // This handler must precede the general one, which would also catch the type because it
        // derives from std::runtime_error. The rollback discards only what is still uncommitted,
        // not the instalments of earlier passes.
        hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante l'aggiornamento della sessione di editazione "
                                                  "scadenze:\r"
                + QString::fromUtf8(errore.what()));
    } catch (const std::exception& errore) {
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(errore.what()));
    }
    // Set after a failure as well, since earlier passes of the loop may have posted and marked
    // some instalments.
    SessioneModificata = true;
    EditaScad_Riapri(RigaSessioneCorrente);
}
