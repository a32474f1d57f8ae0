// Historisation of a due-date profile: its settings and the instalments it
// selects, copied under a new history header.

#include <QApplication>

#include "dataservices/DataModuleViduRozF.h"
#include "duedates/form/IntScadForm.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "session/ComunicazioneForm.h"
#include "session/RUDIVEvediro.h"
#include "session/TabXForm.h"

namespace {

// The profile columns a history header keeps.
const QStringList ColonneTestata { "DATASTAMPA", "DATASCADENZAINIZIALE", "DATASCADENZAFINALE", "CODICEBANCA",
    "CODICECLIFOR", "CODICEPAGAMENTO", "CODICETIPOPAGAMENTO", "TIPOREPORT", "CODICENSBANCA", "SELEZIONE",
    "SELEZIONE1", "DATADOCUMENTOINIZIALE", "DATADOCUMENTOFINALE", "ORDINAMENTO", "NOTECREDITODETR" };

// The instalment columns a history row keeps, as the live table names them.
QStringList ColonneRighe(unsigned char tipo)
{
    // Both halves of the row copy are built from this one list, so a value lands in the column of
    // the same name whatever the order here. A name added here has to exist in the live table and
    // in the history table alike.
    QStringList colonne { "DATADOCUMENTO", "NUMERODOCUMENTO", "LINEADOCUMENTO", "NUMERORATA", "IDDOCUMENTO",
        "CODICEPERSONA", "TOTALERATE", "DATASCADENZA", "CODICEPAGAMENTO", "TIPOPAGAMENTO", "IMPORTORATA",
        "IMPORTODOCUMENTO", "CODICEBANCAAPPOGGIO", "DESCRIZIONEBANCA", "CODICEBANCAABI", "CODICESPORTELLOCAB",
        "NCONTOCORRENTE", "NOTE", "EMESSARICHIESTAPAGAMENTO", "PAGATO", "CODICENSBANCA", "CONTABILIZZATO",
        "RIEMISSIONE", "TIPODOC", "RAGGRUPPATO", "CODICEINTRAGGRUPP", "CIN", "CODICEIBAN" };
    // The customer list has two names that the supplier list leaves out: this one and
    // ID_GIRO_EFFETTO_A_BANCA, added last.
    if (tipo == ScadenzeClienti)
        colonne << "CODICEPERSONAALTERNATIVO";
    colonne << "CONTABILIZZATO_INS" << "CONTABILIZZATO_PAGINS" << "ID_CONTABILIZZATO" << "ID_CONTABILIZZATO_INS"
            << "ID_CONTABILIZZATO_PAGINS";
    if (tipo == ScadenzeClienti)
        colonne << "ID_GIRO_EFFETTO_A_BANCA";
    return colonne;
}

// Turns column names into SQL lines: with a two-space indent, A and B become "  A," and "  B". The
// list must hold at least one name, because last() needs an element to work on.
QStringList Rientrate(const QStringList& colonne, const QString& rientro)
{
    QStringList righe;
    for (const QString& colonna : colonne)
        righe << rientro + colonna + ",";
    // A closing bracket or FROM follows the list directly, and a comma left before either would be
    // a syntax error.
    righe.last().chop(1);
    return righe;
}

} // namespace

// Nothing is inserted until a title has been accepted, so cancelling the title question simply
// returns. The customer or supplier side, fixed by tipo_, decides which header, row and live
// tables are used throughout.
void TIntScadForm::FrameIntScadEdit1_1ButtonStoricizzaClick()
{
    if (!IntScad_Query.Active() || IntScad_Query.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Warning, "Nessuna interrogazione selezionata");
        return;
    }
    if (EditaSca_ConteggioInterrogazione(false) == 0) {
        Dialogs().ShowMessage(MessageKind::Warning,
            "Non sono state trovate scadenze con i criteri impostati nell'interrogazione corrente");
        return;
    }
    const bool clienti = tipo_ == ScadenzeClienti;
    QString titolo;
    for (;;) {
        // Each round offers the profile's own title again, not the one just refused.
        titolo = IntScad_Query.FieldText("TITOLO");
        if (!Dialogs().InputQuery("Storicizzazione", "Inserire il titolo", titolo))
            return;
        // The tests that need no database go first. A title of 40 characters passes and one of 41
        // is refused; a nonzero ID from the lookup means the title is already taken on this side.
        if (titolo.isEmpty())
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: è necessario inserire un titolo");
        else if (titolo.size() > 40)
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il titolo inserito è troppo lungo (max 40 car.)");
        else if ((clienti ? modulo_->IDStoScaCliT(titolo) : modulo_->IDStoScaForT(titolo)) != 0)
            Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: il titolo inserito è già stato usato");
        else
            break;
    }
    // The same ID is bound below as PROFILO, so the header is copied from the profile that is
    // current now.
    IDInterrogazioneCorrente = IntScad_Query.FieldText("ID");
    TTestoSQL interrogazione;
    ComponiSQLInterrogazione(interrogazione);

    TComunicazioneForm avviso(this, "Storicizzazione in corso", false);
    avviso.show();
    // The database work below does not return to the event loop, so the notice gets its chance to
    // be painted here.
    QApplication::processEvents();

    // Header and rows are one unit: a failure anywhere undoes both.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    try {
        // One generator numbers the headers of both sides.
        const qint64 idTestata = hub_->ValoreGeneratore("IDSTOSCACLITCOUNTER").toLongLong();
        Query testata(&hub_->IBDatabase1, transazione.get());
        // The profile's settings are copied by the server, straight from its row in tabella_; just
        // the new ID and the title are supplied from here.
        testata.SetSQL(QStringList { clienti ? "INSERT INTO STOSCACLIT(" : "INSERT INTO STOSCAFORT(", "ID,", "TITOLO," }
            << Rientrate(ColonneTestata, "") << ")" << "SELECT" << "  :ID," << "  :TITOLO,"
            << Rientrate(ColonneTestata, "  ") << "FROM" << "  " + tabella_ << "WHERE" << "  ID=:PROFILO");
        testata.ParamByName("ID").SetInt64(idTestata);
        testata.ParamByName("TITOLO").SetString(titolo);
        testata.ParamByName("PROFILO").SetInt64(IDInterrogazioneCorrente.toLongLong());
        testata.ExecQuery();

        // The rows are numbered here, in the order of the profile's SELECT:
        // a count inside one INSERT ... SELECT does not see the rows that
        // statement itself adds, and would number them all 1.
        QList<qint64> codici;
        // The codes are read in the transaction that also inserts the rows, and the whole list is
        // in memory before the first insert.
        Query selezione(&hub_->IBDatabase1, transazione.get());
        selezione.SetSQL(interrogazione.Righe);
        interrogazione.Lega(selezione);
        for (selezione.Open(); !selezione.Eof(); selezione.Next())
            codici << selezione.FieldByName("CODICEINTERNO").AsInt64();
        selezione.Close();

        const QStringList colonne = ColonneRighe(tipo_);
        // The statement is set once and executed once per code; each run copies the one live row
        // that has that code.
        Query righe(&hub_->IBDatabase1, transazione.get());
        righe.SetSQL(QStringList { clienti ? "INSERT INTO STOSCACLIR(" : "INSERT INTO STOSCAFORR(", "CODICETESTATA,",
                         "CODICEINTERNO,", "NRIGA," }
            << Rientrate(colonne, "") << ")" << "SELECT" << "  :CODICETESTATA," << "  CODICEINTERNO," << "  :NRIGA,"
            << Rientrate(colonne, "  ") << "FROM" << (clienti ? "  SCADCLI" : "  SCADFOR") << "WHERE"
            << "  CODICEINTERNO=:CODICEINTERNO");
        // If the SELECT yields codes 70, 12 and 45, they are stored with NRIGA 1, 2 and 3, which
        // keeps the profile's order in the history.
        for (qsizetype i = 0; i < codici.size(); ++i) {
            righe.ParamByName("CODICETESTATA").SetInt64(idTestata);
            righe.ParamByName("NRIGA").SetInt64(i + 1);
            righe.ParamByName("CODICEINTERNO").SetInt64(codici[i]);
            righe.ExecQuery();
        }
        transazione->Commit();
    } catch (const std::exception& errore) {
        transazione->Rollback();
        // Closed before the error is shown, so that the notice of work in progress does not stay
        // up beside the message.
        avviso.close();
        Dialogs().ShowMessage(MessageKind::Error,
            "Errore interno durante la storicizzazione:\r" + QString::fromUtf8(errore.what()));
        return;
    }
    avviso.close();
    Dialogs().ShowMessage(MessageKind::Information, "Storicizzazione effettuata");
}
