// Saving the document's instalments: the grouping check, then the stored
// rows replaced by the window's rows in one transaction.

#include <QHash>

#include "duedates/editor/ViduRoz.h"
#include "platform/db/DbError.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "ui_ViduRoz.h"

namespace {

// Indexed by tipo_, so the order must follow the Tipo codes of TViduRozInfo: 0 is SCADCLI, 3 is
// SCADFORO. The name also goes into the generator's name further down, e.g.
// CODICEINTERNOSCADCLIOCOUNTER for 2.
const char* const Tabelle[] {"SCADCLI", "SCADFOR", "SCADCLIO", "SCADFORO"};

// A header text as the statement's value: NULL when empty.
QVariant Testo(const QString& testo)
{
    return testo.isEmpty() ? QVariant() : QVariant(testo);
}

// Turns a code typed in the header into the statement's value. " 12 " gives 12; an empty text,
// "abc", "0" and "-3" all give NULL, so a missing code is not stored as 0.
QVariant Codice(const QString& testo)
{
    int valore = 0;
    return TryStrToInt(testo.trimmed(), valore) && valore > 0 ? QVariant(valore) : QVariant();
}

// The working rows use 0 for "no link"; it is stored as NULL, as is a negative id.
QVariant Id(int32_t valore)
{
    return valore > 0 ? QVariant(valore) : QVariant();
}

} // namespace

// Returns true after the commit has gone through. A grouped instalment, a refused confirmation or
// a database error gives false, and righe_ is left as it was, so the user's work is still in the
// window.
bool TViduRozForm::Salva()
{
    // A tipo_ outside 0-3 falls back to SCADCLI, here and in the generator's name: the two must
    // pick the same table.
    const QString tabella = QString("  ") + Tabelle[tipo_ < 4 ? tipo_ : 0];
    const bool fornitore = info_.TipoPersona == "F";
    // One condition serves the grouping count, the reading of the marks and the delete, so the
    // three work on the same rows. Change it here and not in a single statement.
    const QStringList condizione = [&] {
        QStringList righe {"  DATADOCUMENTO=:DATADOCUMENTO", "  AND", "  NUMERODOCUMENTO=:NUMERODOCUMENTO", "  AND", "  (",
            "    LINEADOCUMENTO=:LINEADOCUMENTO", "    OR", "    LINEADOCUMENTO='NO LINEA'", "  )"};
        // Without the supplier's code, another supplier's document with the same date, number and
        // line would be counted and deleted along with this one.
        if (fornitore)
            righe << "  AND" << "  CODICEPERSONA=:CODICEPERSONA";
        return righe;
    }();
    // Fills the parameters named in the condition. The insert calls it too, so the new rows carry
    // the same key values the delete looked for and the next save finds them again.
    const auto documento = [&](Query& query) {
        query.ParamByName("DATADOCUMENTO").SetDate(info_.DataDocumento);
        query.ParamByName("NUMERODOCUMENTO").SetString(ui->EditNumeroDoc->text());
        query.ParamByName("LINEADOCUMENTO").SetString(ui->EditLineaDoc->text());
        if (fornitore)
            query.ParamByName("CODICEPERSONA").SetString(ui->EditPersona->text());
    };

    {
        // The check has a read transaction of its own, closed with this block, so it does not stay
        // open while the confirmation waits for the user.
        PrivateTransaction lettura(&hub_->IBDatabase1, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
        Query conta(&hub_->IBDatabase1, &*lettura);
        conta.SetSQL(QStringList {"SELECT", "  COALESCE(COUNT(*),0) AS TOT", "FROM", tabella, "WHERE"} + condizione
            + QStringList {"  AND", "  (", "     COALESCE(RAGGRUPPATO,0)>0", "     OR", "     COALESCE(CODICEINTRAGGRUPP,0)>0", "  )"});
        documento(conta);
        conta.Open();
        // One grouped row is enough to refuse. The insert below writes neither RAGGRUPPATO nor
        // CODICEINTRAGGRUPP and gives new codes, so replacing such a row would lose its grouping.
        if (conta.FieldByName("TOT").AsInteger() >= 1) {
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: esistono delle rate raggruppate. Non è pertanto permesso di procedere con il salvataggio delle modifiche");
            return false;
        }
    }
    if (!Dialogs().Confirm("Confermi di voler aggiornare lo scadenzario?"))
        return false;

    // No wait: an instalment held by an editing session is reported at once
    // instead of freezing the window until that session ends.
    PrivateTransaction transazione(&hub_->IBDatabase1, {"isc_tpb_write", "isc_tpb_concurrency", "isc_tpb_nowait"});
    try {
        // The reissue mark is not the window's to change: it stays with the
        // rows that were stored.
        QHash<int32_t, QVariant> riemissioni;
        // Must come before the delete: once the rows are gone, their RIEMISSIONE values can no
        // longer be read. They are kept by CODICEINTERNO, which the working rows still remember.
        Query lettura(&hub_->IBDatabase1, &*transazione);
        lettura.SetSQL(QStringList {"SELECT", "  CODICEINTERNO,", "  RIEMISSIONE", "FROM", tabella, "WHERE"} + condizione);
        documento(lettura);
        for (lettura.Open(); !lettura.Eof(); lettura.Next())
            riemissioni.insert(lettura.Fields(0).AsInteger(), lettura.Fields(1).Value());
        lettura.Close();

        // Removes the stored rows as a whole, including those the user deleted in the window, so
        // no comparison between old and new rows is needed.
        Query cancella(&hub_->IBDatabase1, &*transazione);
        cancella.SetSQL(QStringList {"DELETE FROM", tabella, "WHERE"} + condizione);
        documento(cancella);
        cancella.ExecQuery();

        // With no working rows the delete is the whole save, and the document is left without
        // instalments.
        if (!righe_.isEmpty()) {
            // This list produces both the column names and the VALUES part, so the two cannot get
            // out of step. A column added here also needs its value set in the loop below, under
            // the same condition.
            QStringList colonne {"DATADOCUMENTO", "NUMERODOCUMENTO", "LINEADOCUMENTO", "NUMERORATA", "IDDOCUMENTO", "CODICEPERSONA",
                "TOTALERATE", "DATASCADENZA", "CODICEINTERNO", "CODICEPAGAMENTO", "TIPOPAGAMENTO", "IMPORTORATA", "IMPORTODOCUMENTO",
                "CODICEBANCAAPPOGGIO", "DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE", "NOTE",
                "EMESSARICHIESTAPAGAMENTO", "PAGATO", "CODICENSBANCA", "CONTABILIZZATO", "TIPODOC", "CIN", "CODICEIBAN"};
            if (info_.TipoPersona == "C")
                colonne << "CODICEPERSONAALTERNATIVO";
            colonne << "ID_CONTABILIZZATO" << "CONTABILIZZATO_INS" << "ID_CONTABILIZZATO_INS" << "CONTABILIZZATO_PAGINS"
                    << "ID_CONTABILIZZATO_PAGINS";
            if (tipo_ == 0)
                colonne << "ID_GIRO_EFFETTO_A_BANCA";
            colonne << "RIEMISSIONE";
            QStringList sql {"INSERT INTO", tabella, "("};
            for (int i = 0; i < colonne.size(); ++i)
                sql << "  " + colonne[i] + (i + 1 < colonne.size() ? "," : "");
            sql << ")" << "VALUES(";
            // The database numbers the new rows, so CODICEINTERNO has no parameter and a saved
            // instalment does not keep its old code.
            const QString generatore = QString("GEN_ID(CODICEINTERNO%1COUNTER,1)").arg(Tabelle[tipo_ < 4 ? tipo_ : 0]);
            for (int i = 0; i < colonne.size(); ++i)
                sql << "  " + (colonne[i] == "CODICEINTERNO" ? generatore : ":" + colonne[i]) + (i + 1 < colonne.size() ? "," : "");
            sql << ")";

            // "Tot. doc." as shown: thousands points out, decimal comma to point.
            QString totale = ui->EditTotaleDocumento->text();
            // The points must go before the comma is changed, or the new decimal point would be
            // removed too: "1.234,56" becomes "1234,56", then "1234.56".
            totale.remove('.');
            const int virgola = int(totale.indexOf(','));
            if (virgola >= 0)
                totale[virgola] = '.';
            bool numero = false;
            const double importoDocumento = totale.toDouble(&numero);

            // The statement is set once and run again for each row with new parameter values.
            Query inserisci(&hub_->IBDatabase1, &*transazione);
            inserisci.SetSQL(sql);
            const auto valore = [&](const char* nome, const QVariant& v) { inserisci.ParamByName(nome).SetValue(v); };
            for (const Riga& r : righe_) {
                documento(inserisci);
                valore("CODICEPERSONA", ui->EditPersona->text());
                valore("NUMERORATA", r.NRata);
                valore("IDDOCUMENTO", Codice(ui->EditIDDoc->text()));
                // The number of rows in the window, repeated on each of them: three instalments
                // all store 3.
                valore("TOTALERATE", int(righe_.size()));
                inserisci.ParamByName("DATASCADENZA").SetDate(r.DataScadenza);
                valore("CODICEPAGAMENTO", Codice(ui->EditPagamento->text()));
                valore("TIPOPAGAMENTO", Codice(ui->EditTipoPagamento->text()));
                valore("IMPORTORATA", r.Importo.toDouble());
                // An empty or unreadable total is stored as NULL, not as 0.
                valore("IMPORTODOCUMENTO", totale.isEmpty() || !numero ? QVariant() : QVariant(importoDocumento));
                valore("CODICEBANCAAPPOGGIO", Codice(ui->EditBanca->text()));
                valore("DESCRIZIONEBANCA", Testo(ui->EditDescrizioneBanca->text()));
                valore("CODICEBANCAABI", Testo(ui->EditABI->text()));
                valore("CODICESPORTELLOCAB", Testo(ui->EditCAB->text()));
                valore("NCONTOCORRENTE", Testo(ui->EditContoCorrente->text()));
                valore("NOTE", Testo(r.Note));
                valore("EMESSARICHIESTAPAGAMENTO", r.EmessaRichPagamento);
                valore("PAGATO", r.Pagato);
                // Unlike Id, this turns just 0 into NULL; a negative code would be written as it
                // is.
                valore("CODICENSBANCA", r.CodiceNsBanca != 0 ? QVariant(r.CodiceNsBanca) : QVariant());
                valore("CONTABILIZZATO", r.Contabilizzato);
                // Index 1 is stored as 1; any other state, including no selection (-1), as 0.
                valore("TIPODOC", ui->ComboTipoDoc->currentIndex() == 1 ? 1 : 0);
                valore("CIN", Testo(ui->EditCIN->text()));
                valore("CODICEIBAN", Testo(ui->EditIBAN->text()));
                if (info_.TipoPersona == "C")
                    valore("CODICEPERSONAALTERNATIVO", Testo(ui->EditCodPersAlternativo->text()));
                valore("ID_CONTABILIZZATO", Id(r.ID_Contabilizzato));
                valore("CONTABILIZZATO_INS", r.Contabilizzato_Ins);
                valore("ID_CONTABILIZZATO_INS", Id(r.ID_Contabilizzato_Ins));
                valore("CONTABILIZZATO_PAGINS", r.Contabilizzato_PagIns);
                valore("ID_CONTABILIZZATO_PAGINS", Id(r.ID_Contabilizzato_PagIns));
                if (tipo_ == 0)
                    valore("ID_GIRO_EFFETTO_A_BANCA", Id(r.ID_Giro_Effetto_A_Banca));
                // A row added in the window has CodiceInterno 0, which is not in the map: value()
                // then returns a null QVariant and the mark is stored as NULL.
                valore("RIEMISSIONE", riemissioni.value(r.CodiceInterno));
                inserisci.ExecQuery();
            }
        }
        // Delete and inserts become visible together; an error before this point leaves the old
        // instalments in place.
        transazione->Commit();
    } catch (const DbError& errore) {
        // Rolled back before the message is shown, so the rows are not held while the user reads
        // it.
        transazione->Rollback();
        if (errore.IsLockConflict()) {
            Dialogs().ShowMessage(MessageKind::Warning,
                "Attenzione: una o più scadenze del documento sono in editazione da parte di un altro utente");
            return false;
        }
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante il salvataggio delle scadenze:\r" + errore.Message());
        return false;
    }
    return true;
}
