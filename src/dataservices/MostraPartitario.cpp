/*
 * Computes an account's ledger and writes it row by row to PARTITARI under a session code drawn
 * from a generator. Esegui first lets Azzera delete the rows of the previous code, then draws a
 * new one and has TCalcolaPartitario call back for each row, which MostraScrittura inserts within
 * a single transaction. codiceSessione_ links these steps: Azzera and the destructor act on it, so
 * it must keep the old code until the old rows are gone. ImpostaOrdinamentoGriglia is separate and
 * works in the caller's transaction.
 */
#include "dataservices/MostraPartitario.h"

#include <QCoreApplication>
#include <optional>

#include "dataservices/CalcolaPartitario.h"
#include "session/ComunicazioneForm.h"

namespace {

QString MostraMessaggio(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

void MostraData(Param& parametro, const QDate& data)
{
    if (data.isValid())
        parametro.SetDate(data);
    else
        parametro.SetNull();
}

// Zero stands for a missing number and is stored as null, not as 0.
void MostraIntero(Param& parametro, qint64 valore)
{
    if (valore == 0)
        parametro.SetNull();
    else
        parametro.SetInt64(valore);
}

void MostraTesto(Param& parametro, const QString& testo)
{
    if (testo.isEmpty())
        parametro.SetNull();
    else
        parametro.SetString(testo);
}

// Amounts above zero are stored, anything else becomes null: 12.5 is written as it is, while 0
// leaves the column empty. The running balance does not pass through here, so a zero or negative
// SALDOPROG keeps its value.
void MostraImporto(Param& parametro, double importo)
{
    if (importo > 0)
        parametro.SetFloat(importo);
    else
        parametro.SetNull();
}

// The work table's insert, its parameters found once: a ledger writes a row
// for each of its lines.
class MostraScrittura {
public:
    MostraScrittura(Query& insert, qint64 sessione)
        : insert_(Prepara(insert, sessione))
    {
    }

    void Scrivi(int nriga, const TPartitario_Riga& riga)
    {
        nriga_.SetInteger(nriga);
        MostraData(data_, riga.DataRegistrazione);
        MostraIntero(nregistrazione_, riga.NRegistrazione);
        MostraIntero(protocollo_, riga.NProtocollo);
        MostraIntero(codiceInterno_, riga.CodiceInternoReg);
        MostraData(dataDocumento_, riga.DataDocumento);
        MostraTesto(causale_, riga.Causale);
        MostraTesto(supplementare_, riga.DescrizioneSupplementare);
        MostraTesto(controPartita_, riga.ControPartita);
        MostraTesto(operazione_, riga.DescrizioneOperazione);
        MostraTesto(documento_, riga.NumeroDocumento);
        MostraImporto(dare_, riga.Dare);
        MostraImporto(avere_, riga.Avere);
        saldo_.SetFloat(riga.SaldoProg);
        insert_.ExecQuery();
    }

private:
    static Query& Prepara(Query& insert, qint64 sessione)
    {
        insert.SetSQL({"INSERT INTO PARTITARI(", "CODICESESSIONE,", "NRIGA,", "DATAREGISTRAZIONE,", "NREGISTRAZIONE,",
            "CAUSALE,", "DESCRIZIONESUPPLEMENTARE,", "DARE,", "AVERE,", "CONTROPARTITA,", "DESCRIZIONEOPERAZIONE,",
            "NPROTOCOLLO,", "SALDOPROG,", "CODICEINTERNOREG,", "DATADOCUMENTO,", "NUMERODOCUMENTO", ")", "VALUES(",
            ":CODICESESSIONE,", ":NRIGA,", ":DATAREGISTRAZIONE,", ":NREGISTRAZIONE,", ":CAUSALE,",
            ":DESCRIZIONESUPPLEMENTARE,", ":DARE,", ":AVERE,", ":CONTROPARTITA,", ":DESCRIZIONEOPERAZIONE,",
            ":NPROTOCOLLO,", ":SALDOPROG,", ":CODICEINTERNOREG,", ":DATADOCUMENTO,", ":NUMERODOCUMENTO", ")"});
        insert.Prepare();
        // The session code is the same in each row, so it is set once here and Scrivi leaves it
        // alone.
        insert.ParamByName("CODICESESSIONE").SetInt64(sessione);
        return insert;
    }

    // Must stay the first member: members are initialised in declaration order, and Prepara, run
    // while insert_ is set, gives the statement its parameters before the references below look
    // them up.
    Query& insert_;
    Param& nriga_ = insert_.ParamByName("NRIGA");
    Param& data_ = insert_.ParamByName("DATAREGISTRAZIONE");
    Param& nregistrazione_ = insert_.ParamByName("NREGISTRAZIONE");
    Param& protocollo_ = insert_.ParamByName("NPROTOCOLLO");
    Param& codiceInterno_ = insert_.ParamByName("CODICEINTERNOREG");
    Param& dataDocumento_ = insert_.ParamByName("DATADOCUMENTO");
    Param& causale_ = insert_.ParamByName("CAUSALE");
    Param& supplementare_ = insert_.ParamByName("DESCRIZIONESUPPLEMENTARE");
    Param& controPartita_ = insert_.ParamByName("CONTROPARTITA");
    Param& operazione_ = insert_.ParamByName("DESCRIZIONEOPERAZIONE");
    Param& documento_ = insert_.ParamByName("NUMERODOCUMENTO");
    Param& dare_ = insert_.ParamByName("DARE");
    Param& avere_ = insert_.ParamByName("AVERE");
    Param& saldo_ = insert_.ParamByName("SALDOPROG");
};

} // namespace

TMostraPartitario::TMostraPartitario(QWidget* owner, TDataModuleContabF& modulo)
    : owner_(owner)
    , modulo_(modulo)
{
    modulo_.ResetPartitario(partitario_);
}

// An exception leaving a destructor would end the program, so a failed deletion is only logged.
TMostraPartitario::~TMostraPartitario()
{
    if (!codiceSessione_.isEmpty()) {
        try {
            Azzera();
        } catch (const std::exception& error) {
            qWarning("Removing the ledger rows of session %s: %s", qPrintable(codiceSessione_), error.what());
        }
    }
    modulo_.ResetPartitario(partitario_);
}

bool TMostraPartitario::Esegui(const QString& conto)
{
    TComunicazioneForm finestra(owner_, QStringLiteral("Calcolo partitario in corso"), true);
    finestra.show();
    // Lets the window paint before the computation occupies this thread.
    QCoreApplication::processEvents();
    if (!codiceSessione_.isEmpty()) {
        try {
            Azzera();
        } catch (const std::exception& error) {
            throw std::runtime_error(
                ("Errore durante l'azzeramento della sessione\r" + MostraMessaggio(error)).toStdString());
        }
    }
    // From here on the destructor and the next Esegui delete under the new code, even when the
    // computation below fails.
    codiceSessione_ = modulo_.Hub().ValoreGeneratore("SESSIONE_PARTITARI_COUNTER");
    modulo_.ResetPartitario(partitario_);
    partitario_.Conto = conto;

    // Each row goes to the work table as it is computed: the grid reads it
    // back in pages, so no ledger is ever whole in memory.
    Transaction transazione(&modulo_.Hub().IBDatabase1);
    try {
        Query insert(&modulo_.Hub().IBDatabase1, &transazione);
        TCalcolaPartitario calcolo(modulo_);
        calcolo.DataInizio = DataInizio;
        calcolo.DataFine = DataFine;
        calcolo.TotaliIniziali = TotaliIniziali;
        calcolo.BarraProgresso = finestra.BarraProgresso;
        int nriga = 0;
        // Built at the first row, so a ledger without rows prepares no statement.
        std::optional<MostraScrittura> scrittura;
        calcolo.Calcola(partitario_, [&](const TPartitario_Riga& riga) {
            if (!scrittura)
                scrittura.emplace(insert, codiceSessione_.toLongLong());
            // Caught inside the callback, so that only a failed insert gets this heading; errors
            // of the computation itself pass through unchanged.
            try {
                scrittura->Scrivi(++nriga, riga);
            } catch (const std::exception& error) {
                throw std::runtime_error(
                    ("Errore durante la composizione del partitario\r" + MostraMessaggio(error)).toStdString());
            }
        });
        if (transazione.Active()) // started by the first row
            transazione.Commit();
    } catch (...) {
        // Rows already inserted go with the rollback, so a failed ledger leaves nothing half
        // written.
        if (transazione.Active())
            transazione.Rollback();
        throw;
    }
    return true;
}

// Removes this object's last ledger and every ledger 500 or more sessions
// older than it, whoever wrote it: forms that ended without removing
// their own leave them behind.
void TMostraPartitario::Azzera()
{
    Transaction transazione(&modulo_.Hub().IBDatabase1);
    Query cancella(&modulo_.Hub().IBDatabase1, &transazione);
    cancella.SetSQL({"DELETE FROM PARTITARI", "WHERE", "  CODICESESSIONE=:SESSIONE", "  OR",
        "  CODICESESSIONE<=:LIMITE"});
    cancella.ParamByName("SESSIONE").SetInt64(codiceSessione_.toLongLong());
    // For session 1200 this is 700: rows of 1200 and of 700 or below go, those of 701 to 1199 stay
    // because their forms may still be open.
    cancella.ParamByName("LIMITE").SetInt64(codiceSessione_.toLongLong() - 500);
    try {
        cancella.ExecQuery();
        transazione.Commit();
    } catch (...) {
        if (transazione.Active())
            transazione.Rollback();
        throw;
    }
}

// A transaction already active is used as it stands, so the retaining commit also saves what the
// caller had pending in it, and a failure rolls that back too. Retaining keeps the transaction
// open for the caller in both cases.
void TMostraPartitario::ImpostaOrdinamentoGriglia(int situazione, Transaction& transazione)
{
    if (!transazione.Active())
        transazione.StartTransaction();
    try {
        const QStringList condizioni {"WHERE", "  CODICEPROGETTO=:PROGETTO", "  AND", "  CODICESITUAZIONE=:SITUAZIONE",
            "  AND", "  CODICEUTENTE=:UTENTE"};
        // The order matters: the first pass sets ORDINAMENTO to null for all fields of this
        // project, situation and user, the second gives 10 to NRIGA alone. Reversed, the 10 would
        // be wiped.
        for (const bool nriga : {false, true}) {
            Query update(&modulo_.Hub().IBDatabase1, &transazione);
            update.SetSQL(QStringList {"UPDATE STOASP1 SET", nriga ? "ORDINAMENTO=10" : "ORDINAMENTO=NULL"}
                << condizioni);
            if (nriga)
                update.SQL() << "  AND" << "  NOMECAMPO='NRIGA'";
            update.ParamByName("PROGETTO").SetInteger(modulo_.CodiceProgetto());
            update.ParamByName("SITUAZIONE").SetInteger(situazione);
            update.ParamByName("UTENTE").SetInteger(modulo_.Hub().GetNumUser());
            update.ExecQuery();
        }
        transazione.CommitRetaining();
    } catch (...) {
        if (transazione.Active())
            transazione.RollbackRetaining();
        throw;
    }
}
