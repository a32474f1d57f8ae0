#include "dataservices/MostraPartitario.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <cmath>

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

void MostraImporto(Param& parametro, double importo)
{
    if (importo > 0)
        parametro.SetFloat(importo);
    else
        parametro.SetNull();
}

} // namespace

TMostraPartitario::TMostraPartitario(QWidget* owner, TDataModuleContabF& modulo)
    : owner_(owner)
    , modulo_(modulo)
{
    modulo_.ResetPartitario(partitario_);
}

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
    QCoreApplication::processEvents();
    {
        TCalcolaPartitario calcolo(modulo_);
        calcolo.DataInizio = DataInizio;
        calcolo.DataFine = DataFine;
        calcolo.TotaliIniziali = TotaliIniziali;
        calcolo.BarraProgresso = finestra.BarraProgresso;
        modulo_.ResetPartitario(partitario_);
        partitario_.Conto = conto;
        calcolo.Calcola(partitario_);
    }
    finestra.ImpostaMessaggio(QStringLiteral("Preparazione della visualizzazione"));
    finestra.ImpostaPosizione(0);
    return Scrivi(finestra.BarraProgresso);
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

bool TMostraPartitario::Scrivi(QProgressBar* barra)
{
    if (!codiceSessione_.isEmpty()) {
        try {
            Azzera();
        } catch (const std::exception& error) {
            throw std::runtime_error(
                ("Errore durante l'azzeramento della sessione\r" + MostraMessaggio(error)).toStdString());
        }
    }
    codiceSessione_ = modulo_.Hub().ValoreGeneratore("SESSIONE_PARTITARI_COUNTER");

    Transaction transazione(&modulo_.Hub().IBDatabase1);
    Query insert(&modulo_.Hub().IBDatabase1, &transazione);
    insert.SetSQL({"INSERT INTO PARTITARI(", "CODICESESSIONE,", "NRIGA,", "DATAREGISTRAZIONE,", "NREGISTRAZIONE,",
        "CAUSALE,", "DESCRIZIONESUPPLEMENTARE,", "DARE,", "AVERE,", "CONTROPARTITA,", "DESCRIZIONEOPERAZIONE,",
        "NPROTOCOLLO,", "SALDOPROG,", "CODICEINTERNOREG,", "DATADOCUMENTO,", "NUMERODOCUMENTO", ")", "VALUES(",
        ":CODICESESSIONE,", ":NRIGA,", ":DATAREGISTRAZIONE,", ":NREGISTRAZIONE,", ":CAUSALE,",
        ":DESCRIZIONESUPPLEMENTARE,", ":DARE,", ":AVERE,", ":CONTROPARTITA,", ":DESCRIZIONEOPERAZIONE,",
        ":NPROTOCOLLO,", ":SALDOPROG,", ":CODICEINTERNOREG,", ":DATADOCUMENTO,", ":NUMERODOCUMENTO", ")"});
    try {
        insert.Prepare();
        insert.ParamByName("CODICESESSIONE").SetInt64(codiceSessione_.toLongLong());
        auto p = [&insert](const char* nome) -> Param& { return insert.ParamByName(nome); };
        const int righe = int(partitario_.Righe.size());
        for (int i = 1; i <= righe; ++i) {
            const TPartitario_Riga& riga = partitario_.Righe[i - 1];
            if (barra)
                barra->setValue(int(std::lround(i * 100.0 / righe)));
            p("NRIGA").SetInteger(i);
            MostraData(p("DATAREGISTRAZIONE"), riga.DataRegistrazione);
            MostraIntero(p("NREGISTRAZIONE"), riga.NRegistrazione);
            MostraIntero(p("NPROTOCOLLO"), riga.NProtocollo);
            MostraIntero(p("CODICEINTERNOREG"), riga.CodiceInternoReg);
            MostraData(p("DATADOCUMENTO"), riga.DataDocumento);
            MostraTesto(p("CAUSALE"), riga.Causale);
            MostraTesto(p("DESCRIZIONESUPPLEMENTARE"), riga.DescrizioneSupplementare);
            MostraTesto(p("CONTROPARTITA"), riga.ControPartita);
            MostraTesto(p("DESCRIZIONEOPERAZIONE"), riga.DescrizioneOperazione);
            MostraTesto(p("NUMERODOCUMENTO"), riga.NumeroDocumento);
            MostraImporto(p("DARE"), riga.Dare);
            MostraImporto(p("AVERE"), riga.Avere);
            p("SALDOPROG").SetFloat(riga.SaldoProg);
            insert.ExecQuery();
        }
        transazione.Commit();
    } catch (const std::exception& error) {
        if (transazione.Active())
            transazione.Rollback();
        throw std::runtime_error(
            ("Errore durante la composizione del partitario\r" + MostraMessaggio(error)).toStdString());
    }
    return true;
}

void TMostraPartitario::ImpostaOrdinamentoGriglia(int situazione, Transaction& transazione)
{
    if (!transazione.Active())
        transazione.StartTransaction();
    try {
        const QStringList condizioni {"WHERE", "  CODICEPROGETTO=:PROGETTO", "  AND", "  CODICESITUAZIONE=:SITUAZIONE",
            "  AND", "  CODICEUTENTE=:UTENTE"};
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
