// Registration dates, registration numbers and VAT protocol numbers of the
// journal entries.

#include "dataservices/DataModuleContabF.h"

#include "platform/format/Formats.h"
#include "session/BloccoInAttesa.h"
#include "session/Utilita.h"

namespace {

// How long an assignment waits for the register another session is
// numbering, or editing, before it gives up and says so.
constexpr int NumerazioneAttesaMs = 30000;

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

void NumerazioneToken(Database& database, Transaction& transazione)
{
    Query query(&database, &transazione);
    query.SetSQL({"SELECT", "  GEN_ID(GENSUPPNPROTOCOLLOPNOTA,1) AS VALORE", "FROM", "  RDB$DATABASE"});
    query.Open();
    query.Close();
}

void NumerazioneEsegui(Transaction& transazione, const QString& sql)
{
    Query query(transazione.DefaultDatabase(), &transazione);
    query.SetSQL(sql);
    query.ExecQuery();
}

// Undoes the assignment's own update on the caller's transaction and
// nothing else of what the caller has pending there.
void NumerazioneAnnulla(Transaction& transazione)
{
    try {
        NumerazioneEsegui(transazione, "ROLLBACK TO SAVEPOINT ASSEGNAPROTOCOLLO");
    } catch (const std::exception& error) {
        qWarning("Undoing a protocol number: %s", error.what());
    }
}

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
    // The first entry of a descending index of the journal.
    query.SetSQL({"SELECT", "  COALESCE(DATAREGISTRAZIONE,CURRENT_DATE) AS DATA", "FROM", "  PNOTA", "ORDER BY",
        modo == "UltimaRegistrazione" ? "  DATAREGISTRAZIONE DESC" : "  CODICEINTERNO DESC", "ROWS 1"});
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

namespace {

// The protocol order of the VAT registers, as the index PNOTA_PROTOCOLLO
// keeps it: a register and year, then the number (any integer, as ten digits
// that sort as it does), an entry without a number last. A register's code
// stored with trailing blanks is the same register, as the engine compares
// texts.
const char* const ProtocolloChiave = "TRIM(TRAILING FROM TIPOREGISTROIVA) || ASCII_CHAR(1) || NREGISTROIVA || ASCII_CHAR(1) ||"
                                     " EXTRACT(YEAR FROM DATAREGISTRAZIONE) || ASCII_CHAR(1) ||"
                                     " COALESCE(LPAD(NPROTOCOLLO + 2147483648, 10, '0'), '')";

QString ProtocolloRegistro(const QString& tipo, int numero, int anno)
{
    const QChar separatore(1);
    return TogliSpaziFinali(tipo) + separatore + QString::number(numero) + separatore + QString::number(anno) + separatore;
}

QString ProtocolloNumero(int32_t protocollo)
{
    return QString::number(qint64(protocollo) + 2147483648LL).rightJustified(10, '0');
}

} // namespace

QList<OggettoSchema> TDataModuleContabF::IndiciNumerazione()
{
    return {{OggettoSchema::Tipo::Indice, "PNOTA_NREGISTRAZIONE",
                {"CREATE DESCENDING INDEX PNOTA_NREGISTRAZIONE ON PNOTA (DATAREGISTRAZIONE, NREGISTRAZIONE)"}},
        {OggettoSchema::Tipo::Indice, "PNOTA_PROTOCOLLO",
            {"CREATE DESCENDING INDEX PNOTA_PROTOCOLLO ON PNOTA COMPUTED BY (", QString(ProtocolloChiave) + ")"}},
        {OggettoSchema::Tipo::Indice, "PNOTA_ULTIMO_CODICE", {"CREATE DESCENDING INDEX PNOTA_ULTIMO_CODICE ON PNOTA (CODICEINTERNO)"}}};
}

QVariant TDataModuleContabF::UltimoProtocollo(const QString& tipo, int numero, int anno, std::optional<qint64> escluso)
{
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    // The top entry of the register's year in its index; a company without
    // the index reads the register's entries of every year.
    const QString chiave = ProtocolloChiave;
    query.SetSQL({"SELECT FIRST 1 NPROTOCOLLO FROM PNOTA", "WHERE " + chiave + " STARTING WITH :REGISTRO",
        escluso ? "AND CODICEINTERNO<>:ESCLUSO" : "", "ORDER BY " + chiave + " DESC"});
    if (!protocolloNavigato_)
        protocolloNavigato_ = query.Plan() == "PLAN (PNOTA ORDER PNOTA_PROTOCOLLO)";
    if (*protocolloNavigato_) {
        query.ParamByName("REGISTRO").SetString(ProtocolloRegistro(tipo, numero, anno));
    } else {
        query.SetSQL({"SELECT MAX(NPROTOCOLLO) FROM PNOTA", "WHERE TIPOREGISTROIVA=:TIPO AND NREGISTROIVA=:NUMERO",
            "AND EXTRACT(YEAR FROM DATAREGISTRAZIONE)=:ANNO", escluso ? "AND CODICEINTERNO<>:ESCLUSO" : ""});
        query.ParamByName("TIPO").SetString(tipo);
        query.ParamByName("NUMERO").SetInteger(numero);
        query.ParamByName("ANNO").SetInteger(anno);
    }
    if (escluso)
        query.ParamByName("ESCLUSO").SetInt64(*escluso);
    query.Open();
    return query.Eof() ? QVariant() : query.Fields(0).Value();
}

int32_t TDataModuleContabF::ProssimoProtocollo(const QString& tipo, int numero, int anno, qint64 escluso, int32_t proprio)
{
    const int32_t prossimo = UltimoProtocollo(tipo, numero, anno, escluso).toInt() + 1;
    if (proprio < 1 || proprio > prossimo)
        return prossimo;
    // The entry keeps its number where no other entry of the register's year
    // holds it.
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    if (*protocolloNavigato_) {
        const QString chiave = ProtocolloChiave;
        query.SetSQL({"SELECT FIRST 1 1 FROM PNOTA", "WHERE " + chiave + "=:PROTOCOLLO", "AND CODICEINTERNO<>:ESCLUSO",
            "ORDER BY " + chiave + " DESC"});
        query.ParamByName("PROTOCOLLO").SetString(ProtocolloRegistro(tipo, numero, anno) + ProtocolloNumero(proprio));
    } else {
        query.SetSQL({"SELECT FIRST 1 1 FROM PNOTA", "WHERE TIPOREGISTROIVA=:TIPO AND NREGISTROIVA=:NUMERO",
            "AND EXTRACT(YEAR FROM DATAREGISTRAZIONE)=:ANNO AND NPROTOCOLLO=:PROPRIO AND CODICEINTERNO<>:ESCLUSO"});
        query.ParamByName("TIPO").SetString(tipo);
        query.ParamByName("NUMERO").SetInteger(numero);
        query.ParamByName("ANNO").SetInteger(anno);
        query.ParamByName("PROPRIO").SetInteger(proprio);
    }
    query.ParamByName("ESCLUSO").SetInt64(escluso);
    query.Open();
    return query.Eof() ? proprio : prossimo;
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
    int32_t attuale = 0;
    if (numerico) {
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL({"SELECT", "  DATAREGISTRAZIONE,", "  TIPOREGISTROIVA,", "  NREGISTROIVA,", "  NPROTOCOLLO", "FROM",
            "  PNOTA", "WHERE", "  CODICEINTERNO=:CODICE"});
        query.ParamByName("CODICE").SetInt64(codice);
        query.Open();
        if (!query.Eof()) {
            data = query.FieldByName("DATAREGISTRAZIONE").AsDate();
            tipo = query.FieldByName("TIPOREGISTROIVA").AsString();
            numero = query.FieldByName("NREGISTROIVA").AsString();
            attuale = query.FieldByName("NPROTOCOLLO").AsInteger();
        }
    }
    if (tipo.isEmpty() || numero.isEmpty())
        NumerazioneErrore("Registrazione non trovata");
    const int registro = numero.toInt();
    const int anno = data.isValid() ? data.year() : QDate::currentDate().year();

    // The register's row is held from the reading of its last number to the
    // commit of this one: nobody else can give a number of the register
    // meanwhile, and the next one sees this number committed. Other
    // registers are not held up.
    TBloccoInAttesa blocco(hub_->IBDatabase1);
    const auto esito = blocco.Blocca({"UPDATE REGIVA SET", "  NUMERO=NUMERO", "WHERE", "  CODICE=:CODICE", "  AND",
                                         "  NUMERO=:NUMERO"},
        [&](Query& query) {
            query.ParamByName("CODICE").SetString(tipo);
            query.ParamByName("NUMERO").SetInteger(registro);
        },
        NumerazioneAttesaMs);
    if (esito != TBloccoInAttesa::Esito::Preso)
        NumerazioneErrore(QString("%1registro IVA %2 %3 %4")
                              .arg(NumerazioneErroreAssegnazione, tipo)
                              .arg(registro)
                              .arg(esito == TBloccoInAttesa::Esito::Assente ? "non trovato" : "in uso da un altro utente"));
    // Programs that number by watching the token alone still see this
    // assignment; the register's lock makes watching it needless here.
    NumerazioneToken(hub_->IBDatabase1, hub_->IBTransaction1);
    // A number the entry already holds, alone in its register and year, is
    // kept: numbering it again leaves no gap behind.
    const int32_t protocollo = ProssimoProtocollo(tipo, registro, anno, codice, attuale);

    // The entry's number and the register's counter are committed together
    // or not at all: the counter waits in the lock's transaction until the
    // entry is committed, and a failure before that undoes the entry's
    // update alone, leaving what the caller has pending as it was.
    try {
        NumerazioneEsegui(transazione, "SAVEPOINT ASSEGNAPROTOCOLLO");
        Query update(&hub_->IBDatabase1, &transazione);
        update.SetSQL({"UPDATE PNOTA SET", "NPROTOCOLLO=:PROTOCOLLO", "WHERE", "  CODICEINTERNO=:CODICE"});
        update.ParamByName("PROTOCOLLO").SetInteger(protocollo);
        update.ParamByName("CODICE").SetInt64(codice);
        update.ExecQuery();
    } catch (const std::exception& error) {
        NumerazioneAnnulla(transazione);
        NumerazioneErrore(NumerazioneErroreAssegnazione + NumerazioneMessaggio(error));
    }
    if (aggiornaRegistro) {
        try {
            Query contatore(&hub_->IBDatabase1, &blocco.Transazione());
            contatore.SetSQL({"UPDATE REGIVA SET", "NUMEROULTIMOPROTOCOLLO=:PROTOCOLLO", "WHERE", "  CODICE=:CODICE",
                "  AND", "  NUMERO=:NUMERO"});
            contatore.ParamByName("PROTOCOLLO").SetInteger(protocollo);
            contatore.ParamByName("CODICE").SetString(tipo);
            contatore.ParamByName("NUMERO").SetInteger(registro);
            contatore.ExecQuery();
        } catch (const std::exception& error) {
            NumerazioneAnnulla(transazione);
            NumerazioneErrore(NumerazioneErroreAggiornamento + NumerazioneMessaggio(error));
        }
    }
    try {
        transazione.CommitRetaining();
    } catch (const std::exception& error) {
        NumerazioneAnnulla(transazione);
        NumerazioneErrore(NumerazioneErroreAssegnazione + NumerazioneMessaggio(error));
    }
    try {
        blocco.Conferma();
    } catch (const std::exception& error) {
        // The entry is committed, the counter is not: the entry gets back
        // the number it had, so that the failure changes nothing.
        try {
            Query ripristino(&hub_->IBDatabase1, &transazione);
            ripristino.SetSQL({"UPDATE PNOTA SET", "NPROTOCOLLO=:PROTOCOLLO", "WHERE", "  CODICEINTERNO=:CODICE"});
            if (attuale == 0)
                ripristino.ParamByName("PROTOCOLLO").SetNull();
            else
                ripristino.ParamByName("PROTOCOLLO").SetInteger(attuale);
            ripristino.ParamByName("CODICE").SetInt64(codice);
            ripristino.ExecQuery();
            transazione.CommitRetaining();
        } catch (const std::exception& ripristino) {
            qWarning("Entry %lld keeps protocol number %d: %s", codice, protocollo, ripristino.what());
        }
        NumerazioneErrore(NumerazioneErroreAggiornamento + NumerazioneMessaggio(error));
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
