// Document numbering: the next number of a line, from committed rows only.

#include "documents/core/DataModuleDocF.h"
#include "documents/core/DataModuleDocFLetture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QSet>
#include <QThread>

#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "session/RUDIVEvediro.h"
#include "session/SemaforiSituazioni.h"

// How one document table is numbered.
struct NumerazioneDoc {
    const char* tabella;
    bool almenoQuattroCifre;   // else the line's count as read, 0 giving "1"
    bool ripartePerNonNumerico; // a top number that is not numeric restarts at 1
    bool generatoreLinea;      // the line may name a generator (delivery notes)
    bool soloNumerati;         // rows without a number are not looked at
    bool generatoreListaPrel;  // numeric part from NDOCUMENTODDTCOUNTER
};

namespace {

// Leading digits of a document number: the part that counts.
QString numerazioneCifreIniziali(const QString& numero)
{
    int n = 0;
    while (n < numero.size() && numero[n].isDigit() && numero[n].unicode() < 128)
        ++n;
    return numero.left(n);
}

// How many characters of the top number are its count: the leading digits,
// stopping before the line's suffix where it follows them (whole, or cut with
// the number to 12 characters). A suffix starting with a digit would
// otherwise be counted as part of the number: 000124 on a line with suffix
// 24 is the number 1, not 124.
int numerazioneLunghezzaNumero(const QString& top, const QString& suffisso, int cifre)
{
    const int iniziali = int(numerazioneCifreIniziali(top).size());
    if (!suffisso.isEmpty()) {
        for (int n = std::min(cifre, iniziali); n < iniziali; ++n) {
            if (suffisso.startsWith(QStringView(top).mid(n)))
                return n;
        }
    }
    return iniziali;
}

// Whether a number was made with the line's suffix: the text after its count
// is the suffix, or the start of it where the number was cut to 12
// characters. Numbers of the line's earlier suffixes (or of none) belong to
// another count.
bool numerazioneDelSuffisso(const QString& numero, const QString& suffisso, int cifre)
{
    const QString coda = numero.mid(std::max(cifre, numerazioneLunghezzaNumero(numero, suffisso, cifre)));
    return coda == suffisso || (numero.size() == 12 && suffisso.startsWith(coda));
}

// The count of a top number as the ERP reads an integer, or a run of digits
// beyond 32 bits (at most 12 after the cut, well within 64).
bool numerazioneIntero(const QString& testo, qint64& valore)
{
    int corto = 0;
    if (TryStrToInt(testo, corto)) {
        valore = corto;
        return true;
    }
    if (testo.isEmpty() || numerazioneCifreIniziali(testo).size() != testo.size())
        return false;
    valore = testo.toLongLong();
    return true;
}

QString numerazionePadded(const QString& numero, int cifre)
{
    return numero.size() >= cifre ? numero : QString(cifre - numero.size(), '0') + numero;
}

// Firebird's date scale starts where Delphi's day zero is; a latest date on
// it, or the day before, stands for "no date".
bool numerazioneDataNulla(const QDate& data)
{
    return !data.isValid() || data == QDate(1899, 12, 30) || data == QDate(1899, 12, 29);
}

} // namespace

TDataModuleDocF::ImpostazioniNumerazione TDataModuleDocF::LeggiImpostazioniNumerazione(const QString& linea)
{
    if (serieId_) {
        const auto letta = numerazioniSerie_.constFind(linea);
        if (letta != numerazioniSerie_.constEnd())
            return *letta;
    }
    QueryAux3.Close();
    QueryAux3.SetSQL(QStringList{"SELECT NCIFRENUMDOC,ESTENSIONENUMERAZIONE,ABILITANUMERATORE,NOMENUMERATORE,",
        "INCREMENTONUMDOCDATAPIUREC", "FROM LINEE", "WHERE NOME=:NOME"});
    QueryAux3.ParamByName("NOME").SetString(linea);
    QueryAux3.Open();
    ImpostazioniNumerazione impostazioni;
    if (!QueryAux3.Eof()) {
        if (!QueryAux3.FieldByName("NCIFRENUMDOC").IsNull())
            impostazioni.cifre = QueryAux3.FieldByName("NCIFRENUMDOC").AsInteger();
        impostazioni.suffisso = QueryAux3.FieldByName("ESTENSIONENUMERAZIONE").AsString();
        impostazioni.perDataPiuRecente = QueryAux3.FieldByName("INCREMENTONUMDOCDATAPIUREC").AsInteger() == 1;
        if (QueryAux3.FieldByName("ABILITANUMERATORE").AsString() == "1")
            impostazioni.generatore = QueryAux3.FieldByName("NOMENUMERATORE").AsString();
    }
    QueryAux3.Close();
    if (serieId_)
        numerazioniSerie_.insert(linea, impostazioni);
    return impostazioni;
}

QString TDataModuleDocF::NumeroDocumento(const NumerazioneDoc& kind, const QString& linea, const QDate& dataDocumento)
{
    const ImpostazioniNumerazione impostazioni = LeggiImpostazioniNumerazione(linea);
    int cifre = impostazioni.cifre;
    const QString suffisso = impostazioni.suffisso;
    bool perDataPiuRecente = impostazioni.perDataPiuRecente;
    const QString generatore = kind.generatoreLinea ? impostazioni.generatore : QString();
    if (!generatore.isEmpty())
        perDataPiuRecente = false;
    if (kind.almenoQuattroCifre || kind.generatoreListaPrel)
        cifre = std::max(cifre, 4);
    else if (cifre <= 0)
        return (QString("1") + suffisso).left(12);

    QString numero;
    QString coda = suffisso;
    if (!generatore.isEmpty()) {
        // The name comes from a table row: it enters the statement only as a
        // plain identifier of an existing generator.
        const QString nome = NomeGeneratoreValido(generatore);
        if (!EsisteGeneratore(nome, hub_->IBDatabase1, Transazione2))
            throw DbError("Generatore inesistente: " + nome, 0, {});
        QueryAux3.SetSQL("SELECT GEN_ID(" + nome + ",1) FROM RDB$DATABASE");
        QueryAux3.Open();
        numero = QString::number(QueryAux3.Fields(0).AsInt64());
        QueryAux3.Close();
    } else {
        if (kind.generatoreListaPrel)
            numero = hub_->ValoreGeneratore("NDOCUMENTODDTCOUNTER");
        QString top;
        if (TopNumero(kind, linea, dataDocumento, perDataPiuRecente, suffisso, cifre, top)) {
            // A number longer than the line's count (after 9999) keeps all its digits.
            const int lunghezza = std::max(cifre, numerazioneLunghezzaNumero(top, suffisso, cifre));
            if (suffisso.isEmpty())
                coda = top.mid(lunghezza);
            if (!kind.generatoreListaPrel) {
                const QString cifreTop = top.left(lunghezza);
                qint64 valore = 0;
                if (!numerazioneIntero(cifreTop, valore)) {
                    // A top that is no number stops the numbering, except
                    // where the count restarts.
                    if (!kind.ripartePerNonNumerico)
                        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(cifreTop));
                    valore = 0;
                    coda = suffisso;
                }
                numero = QString::number(valore + 1);
            }
        } else if (!kind.generatoreListaPrel)
            numero = "1";
    }
    return (numerazionePadded(numero, cifre) + coda).left(12);
}

namespace {

// The order of the numbering indexes of the document tables (see the
// schema): within a line and year, rows with leading digits before rows
// without, the highest leading number first, then the text. A table without
// the index gives the same answer, only read less directly.
QString numerazioneChiave()
{
    QStringList chiave{"LINEA || ASCII_CHAR(1) || COALESCE(EXTRACT(YEAR FROM DATADOCUMENTO), 0) || ASCII_CHAR(1) ||",
        "COALESCE(CASE", "WHEN SUBSTRING(NDOCUMENTO FROM 1 FOR 1) NOT BETWEEN '0' AND '9' THEN '0'"};
    for (int posizione = 2; posizione <= 12; ++posizione) {
        chiave << QString("WHEN SUBSTRING(NDOCUMENTO FROM %1 FOR 1) NOT BETWEEN '0' AND '9' THEN '1' || LPAD(LEFT(NDOCUMENTO, %2), 12, '0')")
                      .arg(posizione)
                      .arg(posizione - 1);
    }
    chiave << "ELSE '1' || LEFT(NDOCUMENTO, 12) END, '0') ||"
           << "COALESCE(NDOCUMENTO, '')";
    return chiave.join('\n');
}

} // namespace

QList<OggettoSchema> TDataModuleDocF::IndiciNumerazione(const QString& tabella)
{
    QList<OggettoSchema> indici{{OggettoSchema::Tipo::Indice, tabella + "_NUMERAZIONE",
                                    {"CREATE DESCENDING INDEX " + tabella + "_NUMERAZIONE ON " + tabella + " COMPUTED BY (",
                                        numerazioneChiave() + ")"}},
        {OggettoSchema::Tipo::Indice, tabella + "_ULTIMA_DATA",
            {"CREATE DESCENDING INDEX " + tabella + "_ULTIMA_DATA ON " + tabella + " (LINEA, DATADOCUMENTO)"}}};
    if (tabella == "FATTURECAR")
        indici += IndiciProtocolloCarico();
    return indici;
}

// The number to count on in the period (NULL reads as empty); false when the
// period has no rows. Among the rows the highest leading number wins (text
// order would put 9999 above 10000), equal numbers going to the highest text;
// without any leading digits the text order's first row. On a line with a
// suffix only the numbers made with that suffix count: a suffix changed
// within the year starts its own count instead of following the old one.
bool TDataModuleDocF::TopNumero(const NumerazioneDoc& kind, const QString& linea, const QDate& dataDocumento, bool perDataPiuRecente,
    const QString& suffisso, int cifre, QString& top)
{
    const QString tabella = kind.tabella;
    static const QString chiave = numerazioneChiave();
    QDate data = dataDocumento;
    if (perDataPiuRecente) {
        // The top of the line's descending date index, where there is one.
        QueryAux3.SetSQL(QStringList{"SELECT", "  MAX(DATADOCUMENTO) AS MAX_DATA", "FROM " + tabella, "WHERE", "  LINEA=:LINEA"});
        QueryAux3.ParamByName("LINEA").SetString(linea);
        QueryAux3.Open();
        data = QDate();
        if (!QueryAux3.Eof() && !QueryAux3.FieldByName("MAX_DATA").IsNull())
            data = QueryAux3.FieldByName("MAX_DATA").AsDate();
        QueryAux3.Close();
        if (numerazioneDataNulla(data))
            data = QDate();
    }
    // Along the table's numbering index the other conditions stay out of
    // every index's reach: the optimizer would otherwise first build a bitmap
    // of the line's whole period from another index, and the top entry would
    // cost as much as the period holds. A company without that index reads
    // the line's period through the line's own index, the best it has.
    const auto testo = [&](bool navigata) {
        const QString lineaSql = navigata ? "LINEA||''" : "LINEA";
        const QString dataSql = navigata ? "DATADOCUMENTO+0" : "DATADOCUMENTO";
        QStringList sql{"SELECT NDOCUMENTO FROM " + tabella, "WHERE (" + lineaSql + "=:LINEA)"};
        if (!perDataPiuRecente)
            sql << "AND(" + dataSql + ">=:DAL)AND(" + dataSql + "<=:AL)";
        else if (data.isValid())
            sql << "AND(" + dataSql + "=:DATA)";
        else
            sql << "AND(" + dataSql + " IS NULL)";
        if (kind.soloNumerati)
            sql << QString("AND(NDOCUMENTO%1 IS NOT NULL)").arg(navigata ? "||''" : "");
        // A cut number (12 characters) may have lost the suffix's end.
        if (!suffisso.isEmpty())
            sql << "AND((RIGHT(NDOCUMENTO, :LUNGHEZZA)=:SUFFISSO)OR(CHAR_LENGTH(NDOCUMENTO)=12))";
        sql << "AND " + chiave + " STARTING WITH :CHIAVE"
            << "ORDER BY " + chiave + " DESC";
        if (suffisso.isEmpty())
            sql << "ROWS 1";
        return sql;
    };
    auto navigata = numerazioneNavigata_.constFind(tabella);
    if (navigata == numerazioneNavigata_.constEnd()) {
        QueryAux3.SetSQL(testo(true));
        const QString indice = tabella + "_NUMERAZIONE";
        navigata = numerazioneNavigata_.insert(tabella, QueryAux3.Plan() == "PLAN (" + tabella + " ORDER " + indice + ")");
    }
    QueryAux3.SetSQL(testo(*navigata));
    if (!suffisso.isEmpty()) {
        QueryAux3.ParamByName("LUNGHEZZA").SetInteger(int(suffisso.size()));
        QueryAux3.ParamByName("SUFFISSO").SetString(suffisso);
    }
    QueryAux3.ParamByName("LINEA").SetString(linea);
    if (perDataPiuRecente && data.isValid())
        QueryAux3.ParamByName("DATA").SetDate(data);
    else if (!perDataPiuRecente) {
        QueryAux3.ParamByName("DAL").SetDate(QDate(data.year(), 1, 1));
        QueryAux3.ParamByName("AL").SetDate(QDate(data.year(), 12, 31));
    }
    const QChar separatore(1);
    QueryAux3.ParamByName("CHIAVE").SetString(linea + separatore + QString::number(data.isValid() ? data.year() : 0) + separatore);
    QueryAux3.Open();
    while (!QueryAux3.Eof() && !suffisso.isEmpty() && !numerazioneDelSuffisso(QueryAux3.FieldByName("NDOCUMENTO").AsString(), suffisso, cifre))
        QueryAux3.Next();
    const bool trovato = !QueryAux3.Eof();
    if (trovato)
        top = QueryAux3.FieldByName("NDOCUMENTO").AsString();
    QueryAux3.Close();
    return trovato;
}

namespace {

const NumerazioneDoc numerazioneDDT{"DDT", false, false, true, true, false};
const NumerazioneDoc numerazioneLisPrel{"DDT", true, false, false, false, true};
const NumerazioneDoc numerazioneDDTCar{"DDTCAR", false, true, false, false, false};
const NumerazioneDoc numerazioneFatture{"FATTURE", true, false, false, false, false};
const NumerazioneDoc numerazioneFattureCar{"FATTURECAR", false, true, false, false, false};
const NumerazioneDoc numerazioneOrdF{"ORDF", true, false, false, false, false};
const NumerazioneDoc numerazioneOrdC{"ORDC", true, false, false, false, false};
const NumerazioneDoc numerazioneCorrisp{"CORRISP", true, false, false, false, false};

} // namespace

QString TDataModuleDocF::NumeroDocumentoDDT(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneDDT, linea, data); }
QString TDataModuleDocF::NumeroDocumentoLisPrel(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneLisPrel, linea, data); }
QString TDataModuleDocF::NumeroDocumentoDDTCar(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneDDTCar, linea, data); }
QString TDataModuleDocF::NumeroDocumentoFatture(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneFatture, linea, data); }
QString TDataModuleDocF::NumeroDocumentoFattureCar(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneFattureCar, linea, data); }
QString TDataModuleDocF::NumeroDocumentoOrdF(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneOrdF, linea, data); }
QString TDataModuleDocF::NumeroDocumentoOrdC(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneOrdC, linea, data); }
QString TDataModuleDocF::NumeroDocumentoCorrisp(const QString& linea, const QDate& data) { return NumeroDocumento(numerazioneCorrisp, linea, data); }

// The numbering of a line is held through a row lock on its row of the named
// semaphores' table, in a read-committed transaction of its own: a row lock in
// the writing transaction itself would not do, as that transaction keeps the
// snapshot it started with, and a row another session locked and committed
// since stays out of its reach for good. Releasing undoes the update (a
// rollback, or in a series a rollback to the savepoint taken before it), which
// leaves the row as it was. A rollback to a savepoint keeps the savepoint, and
// the transaction holds nothing else: the savepoint of a series is taken once,
// before its first lock, and every release goes back to it.
struct TDataModuleDocF::BlocchiNumerazione {
    Transaction transazione;
    QSet<QString> linee;
    bool tabellePronte = false;
    bool inSerie = false;
    bool puntoPreso = false;

    explicit BlocchiNumerazione(Database* database) : transazione(database)
    {
        transazione.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait", "isc_tpb_write"});
    }
    ~BlocchiNumerazione() { Chiudi(); }

    // Before the first lock of a write.
    void Inizia()
    {
        if (!inSerie || (puntoPreso && transazione.Active()))
            return;
        Query punto(transazione.DefaultDatabase(), &transazione);
        punto.SetSQL("SAVEPOINT NUMERAZIONE");
        punto.ExecQuery();
        puntoPreso = true;
    }

    void Libera()
    {
        if (linee.isEmpty() && inSerie)
            return;
        linee.clear();
        if (!transazione.Active())
            return;
        if (inSerie) {
            try {
                Query annulla(transazione.DefaultDatabase(), &transazione);
                annulla.SetSQL("ROLLBACK TO SAVEPOINT NUMERAZIONE");
                annulla.ExecQuery();
                return;
            } catch (const std::exception& errore) {
                qWarning("Numbering locks: %s", errore.what());
                inSerie = false; // plain rollbacks from now on
            }
        }
        puntoPreso = false;
        try {
            transazione.Rollback();
        } catch (const std::exception& errore) {
            // The connection is gone, and the locks with it.
            qWarning("Numbering locks: %s", errore.what());
        }
    }

    // Ends the series, and the transaction with every lock in it.
    void Chiudi()
    {
        inSerie = false;
        Libera();
    }
};

TDataModuleDocF::SerieNumerazioni::SerieNumerazioni(TDataModuleDocF& documenti) : documenti_(documenti)
{
    if (!documenti_.blocchi_)
        documenti_.blocchi_ = std::make_shared<BlocchiNumerazione>(&documenti_.hub_->IBDatabase1);
    documenti_.blocchi_->Chiudi();
    documenti_.blocchi_->inSerie = true;
    documenti_.serieId_ = true;
    documenti_.blocchiId_.clear();
    documenti_.numerazioniSerie_.clear();
    if (documenti_.letture_)
        documenti_.letture_->Chiudi();
}

TDataModuleDocF::SerieNumerazioni::~SerieNumerazioni()
{
    documenti_.blocchi_->Chiudi();
    documenti_.serieId_ = false;
    documenti_.blocchiId_.clear();
    documenti_.numerazioniSerie_.clear();
    if (documenti_.letture_)
        documenti_.letture_->Chiudi();
}

QString TDataModuleDocF::NuovoIdTestata(const QString& generatore)
{
    if (!serieId_)
        return hub_->ValoreGeneratore(generatore);
    BloccoId& blocco = blocchiId_[generatore];
    if (blocco.prossimo > blocco.fine) {
        blocco.dimensione = std::clamp(blocco.dimensione * 2, 1, 64);
        Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
        query.SetSQL(QString("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(NomeGeneratoreValido(generatore)).arg(blocco.dimensione));
        query.Open();
        blocco.fine = query.Fields(0).AsInt64();
        blocco.prossimo = blocco.fine - blocco.dimensione + 1;
    }
    return QString::number(blocco.prossimo++);
}

namespace {

// How long a header waits for another session numbering its line: about the
// time a long order takes to be written.
constexpr qint64 numerazioneAttesaMs = 30000;

// The line's lock row, inserted on its first use in a transaction of its own;
// false when another session is inserting it at the same moment.
bool numerazioneInserisciRiga(Database& database, const QString& nome)
{
    std::unique_ptr<Transaction> propria;
    try {
        propria = NuovaTransazioneNoWait(database);
        Query inserimento(&database, propria.get());
        inserimento.SetSQL("INSERT INTO SEMAFORI_SITUAZIONI(NOMESITUAZIONE) VALUES(:NOME)");
        inserimento.ParamByName("NOME").SetString(nome);
        inserimento.ExecQuery();
        propria->Commit();
        return true;
    } catch (const DbError&) {
        if (propria && propria->Active())
            propria->Rollback();
        return false;
    }
}

} // namespace

void TDataModuleDocF::BloccaNumerazione(Transaction& scrittura, const QString& tabella, const QString& linea)
{
    if (!blocchi_)
        blocchi_ = std::make_shared<BlocchiNumerazione>(&hub_->IBDatabase1);
    BlocchiNumerazione& blocchi = *blocchi_;
    const QString nome = "NUMDOC_" + tabella + "_" + linea;
    if (blocchi.linee.contains(nome))
        return;
    if (!blocchi.tabellePronte) {
        QString messaggio;
        TSemaforiSituazioni semafori(&hub_->IBDatabase1, qint16(hub_->GetNumUser()));
        if (!semafori.VerificaTabelleSemafori(messaggio))
            throw DbError(messaggio, 0, {});
        blocchi.tabellePronte = true;
    }
    if (blocchi.linee.isEmpty())
        blocchi.Inizia();

    Query blocco(&hub_->IBDatabase1, &blocchi.transazione);
    blocco.SetSQL("UPDATE SEMAFORI_SITUAZIONI SET NOMESITUAZIONE=NOMESITUAZIONE WHERE NOMESITUAZIONE=:NOME");
    QElapsedTimer attesa;
    attesa.start();
    for (;;) {
        bool occupata = false;
        blocco.ParamByName("NOME").SetString(nome);
        try {
            blocco.ExecQuery();
            if (blocco.RowsAffected() > 0)
                break;
            occupata = !numerazioneInserisciRiga(hub_->IBDatabase1, nome);
        } catch (const DbError& errore) {
            // The failed statement leaves nothing behind; the locks already
            // held in the transaction stay.
            if (!errore.IsLockConflict())
                throw;
            occupata = true;
        }
        if (occupata) {
            if (attesa.elapsed() > numerazioneAttesaMs)
                throw DbError("La numerazione della linea " + linea + " è occupata da un'altra sessione", 0, {});
            QThread::msleep(2);
        }
    }
    blocchi.linee.insert(nome);
    scrittura.OnEnd([debole = std::weak_ptr<BlocchiNumerazione>(blocchi_)] {
        if (const auto blocchiAncora = debole.lock())
            blocchiAncora->Libera();
    });
}
