// Registration dates, registration numbers and VAT protocol numbers of the
// journal entries.

#include "dataservices/DataModuleContabF.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

#include "platform/format/Formats.h"
#include "session/Utilita.h"

namespace {

// How long an assignment waits for the register another session is
// numbering (or editing) before it gives up and says so.
constexpr int NumerazioneAttesaRegistroMs = 10000;
// Repetitions allowed when other assignments keep moving the token.
constexpr int NumerazioneTentativiMassimi = 100;

const char* const NumerazioneErroreAssegnazione = "Errore interno durante l'assegnazione del numero protocollo:\r";
const char* const NumerazioneErroreAggiornamento = "Errore interno durante l'aggiornamento del numero protocollo:\r";

[[noreturn]] void NumerazioneErrore(const QString& testo)
{
    throw std::runtime_error(testo.toStdString());
}

QString NumerazioneMessaggio(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

// A VAT register number as the statements need it; the user is told when
// the text is not one.
int NumerazioneNumeroRegistro(const QString& numero)
{
    bool ok = false;
    const int valore = numero.trimmed().toInt(&ok);
    if (!ok)
        throw EAvviso(QString("\"%1\" non è un numero di registro IVA valido").arg(numero));
    return valore;
}

qint64 NumerazioneToken(Database& database, Transaction& transazione, int passo)
{
    Query query(&database, &transazione);
    query.SetSQL({"SELECT", "  GEN_ID(GENSUPPNPROTOCOLLOPNOTA," + QString::number(passo) + ") AS VALORE", "FROM",
        "  RDB$DATABASE"});
    query.Open();
    return query.FieldByName("VALORE").AsInt64();
}

// Holds the register's REGIVA row for the length of one assignment, in a
// transaction of its own: every other assignment on the register waits for
// it, and sees the number this one committed before it computes its own.
// Freed without Rilascia, the row is let go and nothing of it is kept.
class NumerazioneBloccoRegistro {
public:
    NumerazioneBloccoRegistro(Database& database, const QString& tipo, int numero)
        : transazione_(&database)
        , blocco_(&database, &transazione_)
    {
        transazione_.SetParameterSet(132);
        blocco_.SetSQL({"UPDATE REGIVA SET", "  NUMERO=NUMERO", "WHERE", "  CODICE=:CODICE", "  AND",
            "  NUMERO=:NUMERO"});
        blocco_.ParamByName("CODICE").SetString(tipo);
        blocco_.ParamByName("NUMERO").SetInteger(numero);
        const QDeadlineTimer scadenza(NumerazioneAttesaRegistroMs);
        for (;;) {
            try {
                transazione_.StartTransaction();
                blocco_.ExecQuery();
                if (blocco_.RowsAffected() == 0)
                    NumerazioneErrore(QString("%1registro IVA %2 %3 non trovato")
                                          .arg(NumerazioneErroreAssegnazione, tipo)
                                          .arg(numero));
                return;
            } catch (const DbError& error) {
                transazione_.Rollback();
                if (!error.IsLockConflict())
                    throw;
            } catch (...) {
                transazione_.Rollback();
                throw;
            }
            if (scadenza.hasExpired())
                NumerazioneErrore(QString("%1registro IVA %2 %3 in uso da un altro utente")
                                      .arg(NumerazioneErroreAssegnazione, tipo)
                                      .arg(numero));
            // A short wait of varying length, so that two sessions do not
            // keep knocking at the same moment.
            QThread::msleep(1 + QRandomGenerator::global()->bounded(8));
        }
    }
    ~NumerazioneBloccoRegistro()
    {
        try {
            if (transazione_.Active())
                transazione_.Rollback();
        } catch (const std::exception& error) {
            qWarning("Releasing a VAT register: %s", error.what());
        }
    }
    NumerazioneBloccoRegistro(const NumerazioneBloccoRegistro&) = delete;
    NumerazioneBloccoRegistro& operator=(const NumerazioneBloccoRegistro&) = delete;

    // The register's counter moves with the row lock's own transaction: the
    // row is already this transaction's, and committing lets it go.
    void AggiornaContatore(int32_t protocollo)
    {
        Query update(transazione_.DefaultDatabase(), &transazione_);
        update.SetSQL({"UPDATE REGIVA SET", "NUMEROULTIMOPROTOCOLLO=:PROTOCOLLO", "WHERE", "  CODICE=:CODICE",
            "  AND", "  NUMERO=:NUMERO"});
        update.ParamByName("PROTOCOLLO").SetInteger(protocollo);
        update.ParamByName("CODICE").SetValue(blocco_.ParamByName("CODICE").Value());
        update.ParamByName("NUMERO").SetValue(blocco_.ParamByName("NUMERO").Value());
        update.ExecQuery();
        transazione_.Commit();
    }

private:
    Transaction transazione_;
    Query blocco_;
};

} // namespace

QDate TDataModuleContabF::ProponiDataRegistrazione(const QDate& data)
{
    const QString modo = hub_->ValoreTabX("DataRegistrazione", false);
    if (modo == "GiornoCorrente")
        return QDate::currentDate();
    if (modo == "UltimaRegistrazioneScherm")
        return data;
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  COALESCE(DATAREGISTRAZIONE,CURRENT_DATE) AS DATA", "FROM", "  PNOTA", "ORDER BY",
        modo == "UltimaRegistrazione" ? "  DATAREGISTRAZIONE DESC" : "  CODICEINTERNO DESC"});
    query.Open();
    // An empty journal has no last date: today is the sensible proposal.
    return query.Eof() ? QDate::currentDate() : query.FieldByName("DATA").AsDate();
}

void TDataModuleContabF::CalcolaNRegistrazione(QString& numero, const QDate& data)
{
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NREGISTRAZIONE", "FROM", "  PNOTA", "WHERE",
        "  DATAREGISTRAZIONE=:DATA"});
    query.ParamByName("DATA").SetDate(data);
    query.Open();
    numero = query.FieldByName("NREGISTRAZIONE").AsString();
}

int32_t TDataModuleContabF::ProssimoProtocollo(const QString& tipo, int numero, int anno, qint64 escluso)
{
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  COALESCE(MAX(NPROTOCOLLO),0) AS MASSIMO", "FROM", "  PNOTA", "WHERE",
        "  TIPOREGISTROIVA=:TIPO", "  AND", "  NREGISTROIVA=:NUMERO", "  AND",
        "  EXTRACT(YEAR FROM DATAREGISTRAZIONE)=:ANNO", "  AND", "  CODICEINTERNO<>:ESCLUSO"});
    query.ParamByName("TIPO").SetString(tipo);
    query.ParamByName("NUMERO").SetInteger(numero);
    query.ParamByName("ANNO").SetInteger(anno);
    query.ParamByName("ESCLUSO").SetInt64(escluso);
    query.Open();
    return query.FieldByName("MASSIMO").AsInteger() + 1;
}

int32_t TDataModuleContabF::CalcolaNProtocolloDaPNota(const QString& tipo, const QString& numero, const QString& data)
{
    const int anno = data.isEmpty() ? QDate::currentDate().year() : StrToDate(data).year();
    return ProssimoProtocollo(tipo, NumerazioneNumeroRegistro(numero), anno, 0);
}

int32_t TDataModuleContabF::CalcolaNumProtocolloDaRegistro(const QString& tipo, const QString& numero)
{
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  NUMEROULTIMOPROTOCOLLO", "FROM", "  REGIVA", "WHERE", "  CODICE=:CODICE", "  AND",
        "  NUMERO=:NUMERO"});
    query.ParamByName("CODICE").SetString(tipo);
    query.ParamByName("NUMERO").SetInteger(NumerazioneNumeroRegistro(numero));
    query.Open();
    return query.Eof() ? 1 : query.FieldByName("NUMEROULTIMOPROTOCOLLO").AsInteger() + 1;
}

int32_t TDataModuleContabF::AssegnaNProtocolloPNota(
    const QString& codiceInterno, bool aggiornaRegistro, Transaction& transazione)
{
    bool numerico = false;
    const qint64 codice = codiceInterno.trimmed().toLongLong(&numerico);
    QDate data;
    QString tipo, numero;
    if (numerico) {
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL({"SELECT", "  DATAREGISTRAZIONE,", "  TIPOREGISTROIVA,", "  NREGISTROIVA", "FROM", "  PNOTA",
            "WHERE", "  CODICEINTERNO=:CODICE"});
        query.ParamByName("CODICE").SetInt64(codice);
        query.Open();
        if (!query.Eof()) {
            data = query.FieldByName("DATAREGISTRAZIONE").AsDate();
            tipo = query.FieldByName("TIPOREGISTROIVA").AsString();
            numero = query.FieldByName("NREGISTROIVA").AsString();
        }
    }
    if (tipo.isEmpty() || numero.isEmpty())
        NumerazioneErrore("Registrazione non trovata");
    const int registro = numero.toInt();
    const int anno = data.isValid() ? data.year() : QDate::currentDate().year();

    // The committed entries decide the number: while this session holds the
    // register nobody else can commit a number of it, and what it commits
    // is there for the next one to see.
    NumerazioneBloccoRegistro blocco(hub_->IBDatabase1, tipo, registro);
    int32_t protocollo = 0;
    for (int tentativo = 1;; ++tentativo) {
        if (tentativo > NumerazioneTentativiMassimi)
            NumerazioneErrore(QString(NumerazioneErroreAssegnazione) + "troppi tentativi concorrenti");
        // Programs that number without the register's lock still watch
        // this token, and so does this loop for them.
        const qint64 token = NumerazioneToken(hub_->IBDatabase1, hub_->IBTransaction1, 1);
        // The entry's own earlier number does not count: a repeated run
        // gives it the same number again instead of leaving a gap.
        protocollo = ProssimoProtocollo(tipo, registro, anno, codice);
        try {
            Query update(&hub_->IBDatabase1, &transazione);
            update.SetSQL({"UPDATE PNOTA SET", "NPROTOCOLLO=:PROTOCOLLO", "WHERE", "  CODICEINTERNO=:CODICE"});
            update.ParamByName("PROTOCOLLO").SetInteger(protocollo);
            update.ParamByName("CODICE").SetInt64(codice);
            update.ExecQuery();
            transazione.CommitRetaining();
        } catch (const std::exception& error) {
            NumerazioneErrore(NumerazioneErroreAssegnazione + NumerazioneMessaggio(error));
        }
        if (NumerazioneToken(hub_->IBDatabase1, hub_->IBTransaction1, 0) == token)
            break;
    }
    if (aggiornaRegistro) {
        try {
            blocco.AggiornaContatore(protocollo);
        } catch (const std::exception& error) {
            NumerazioneErrore(NumerazioneErroreAggiornamento + NumerazioneMessaggio(error));
        }
    }
    return protocollo;
}

int32_t TDataModuleContabF::EstraiNProtocolloDaNDocumento(const QString& numeroDocumento) const
{
    int cifre = 0;
    while (cifre < numeroDocumento.size() && numeroDocumento[cifre] >= '0' && numeroDocumento[cifre] <= '9')
        ++cifre;
    bool ok = false;
    const int32_t valore = numeroDocumento.left(cifre).toInt(&ok);
    return ok ? valore : 0;
}
