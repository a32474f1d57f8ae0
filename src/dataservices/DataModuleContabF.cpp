/*
 * Connects the accounting module to its company archive, manages row locks on ten tables, and
 * translates account codes, natures and VAT periods between typed, stored and enumerated forms.
 * The constructor binds each lock transaction to a locker, a table and its key columns; the
 * CheckLock methods rely on these bindings, so they need a constructor that ran to its end.
 * Account codes are resolved against PCONTI in a short transaction of their own, apart from the
 * locks. The remaining translations touch no database.
 */
#include "dataservices/DataModuleContabF.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "platform/ui/Dialogs.h"

namespace {

// A connection name that reaches a server ("host:path", "host/port:path")
// names no local file: the connection itself finds out whether it exists.
bool ContabArchivioPresente(const QString& archivio)
{
    // The host part needs at least two characters, so a drive letter is not taken for a server:
    // "srv/3050:/dati/a.fdb" matches, while "C:\dati\a.fdb" does not and must exist as a file.
    static const QRegularExpression server(QStringLiteral("^[^/\\\\:]{2,}(/[0-9]+)?:"));
    return QFileInfo(archivio).isFile() || server.match(archivio).hasMatch();
}

} // namespace

TDataModuleContabF::TDataModuleContabF(std::shared_ptr<TTabXForm> hub)
    : hub_(std::move(hub))
{
    const QString user = QString::number(hub_->GetNumUser());
    const QPair<QString, QString> parametri[] = {
        {"Archivio", "Archivio"}, {"BinDir", "Directory bin"}, {"TabTempDir", "Directory tabelle temporanee"}};
    // The values go into the session first because the check below reads the archive name back
    // from there.
    for (const auto& [nome, parametro] : parametri)
        hub_->Inserisci("SFT", nome, {}, hub_->CaricaParametro(parametro), {}, {}, {}, {}, user);

    if (!ContabArchivioPresente(hub_->GetV("Archivio"))) {
        Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: l'archivio non è stato trovato.\r\nImpossibile procedere");
        return;
    }
    if (!hub_->IBDatabase1.Connected())
        hub_->ConnettiDatabase1("Archivio");

    // The order of the key columns matters: CheckLock pairs them by position with the values it is
    // given, as with CODICE and NUMERO of REGIVA.
    const struct {
        Transaction& transazione;
        TDBRecordLocker& locker;
        const char* tabella;
        QStringList chiavi;
    } blocchi[] = {
        {TransactionLockPNota, lockPNota_, "PNOTA", {"CODICEINTERNO"}},
        {TransactionLockTipoReg, lockTipoReg_, "TIPOREG", {"CODICE"}},
        {TransactionLockRegIva, lockRegIva_, "REGIVA", {"CODICE", "NUMERO"}},
        {TransactionLockCausali, lockCausali_, "CAUSALI", {"CODICE"}},
        {TransactionLockPConti, lockPConti_, "PCONTI", {"CODICE"}},
        {TransactionLockIniFtInt, lockIniFtInt_, "INIFTINT", {"TIPO"}},
        {TransactionLockCauPagC, lockCauPagC_, "CAUPAGC", {"ID"}},
        {TransactionLockCauPagF, lockCauPagF_, "CAUPAGF", {"ID"}},
        {TransactionLockFattRa, lockFattRa_, "FATTRA", {"ID"}},
        {TransactionLockCauRita, lockCauRita_, "CAURITA", {"CODICE"}},
    };
    for (const auto& blocco : blocchi) {
        // Database and parameters belong to a transaction that has not started yet, so one still
        // running is ended first.
        if (blocco.transazione.Active())
            blocco.transazione.Rollback();
        blocco.transazione.SetDefaultDatabase(&hub_->IBDatabase1);
        // With nowait, a request for a row held by another transaction fails at once instead of
        // waiting for that transaction to end.
        blocco.transazione.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        blocco.transazione.StartTransaction();
        blocco.locker.SetDatabase(&hub_->IBDatabase1);
        blocco.locker.SetTransazione(&blocco.transazione);
        blocco.locker.Tabella = blocco.tabella;
        blocco.locker.CampiChiave = blocco.chiavi;
    }

    codiceProgetto_ = 519;
    for (int k = 1; k <= 63; ++k)
        situazioni_[k - 1] = k;
}

TDataModuleContabF::~TDataModuleContabF()
{
    // Rolled back, not committed: a lock is an update of a row to itself,
    // and nothing of it should reach the database.
    for (Transaction* transazione : {&TransactionLockPNota, &TransactionLockTipoReg, &TransactionLockRegIva,
             &TransactionLockCausali, &TransactionLockPConti, &TransactionLockIniFtInt, &TransactionLockCauPagC,
             &TransactionLockCauPagF, &TransactionLockCauRita, &TransactionLockFattRa}) {
        // The try stands inside the loop so that one failed rollback does not keep the other rows
        // locked, and so that the error does not leave the destructor, which would end the
        // program.
        try {
            if (transazione->Active())
                transazione->Rollback();
        } catch (const std::exception& error) {
            qWarning("Releasing an accounting lock failed: %s", error.what());
        }
    }
}

// ---------------------------------------------------------------- row locks

bool TDataModuleContabF::CheckLock(
    Transaction& transazione, TDBRecordLocker& locker, const QList<ValoreChiave>& chiave, bool lock)
{
    // The previous row is given up before the new key is looked at, so a false result further down
    // does not mean that the old lock is still held.
    transazione.Restart();
    if (!lock)
        return true;
    try {
        for (int i = 0; i < chiave.size(); ++i) {
            Param& parametro = locker.Parametro(locker.CampiChiave[i]);
            if (!chiave[i].Numerico) {
                parametro.SetString(chiave[i].Testo);
                continue;
            }
            bool numero = false;
            // Blanks around the digits are accepted: " 12 " locks 12, while "12a" or an empty key
            // ends in false.
            const qint64 valore = chiave[i].Testo.trimmed().toLongLong(&numero);
            if (!numero) {
                qWarning("Record lock on %s: \"%s\" is not a number", qPrintable(locker.Tabella),
                    qPrintable(chiave[i].Testo));
                return false;
            }
            parametro.SetInt64(valore);
        }
    } catch (const std::exception& error) {
        qWarning("Record lock on %s failed: %s", qPrintable(locker.Tabella), error.what());
        return false;
    }
    // A key without a row locks nothing and is no failure.
    return locker.BloccaRecord() != 1;
}

// Here and in the methods below, the flag beside the key tells CheckLock whether the column takes
// an integer (true) or text (false).
bool TDataModuleContabF::CheckLockPNota(const QString& key, bool lock)
{
    return CheckLock(TransactionLockPNota, lockPNota_, {{key, true}}, lock);
}

bool TDataModuleContabF::CheckLockTipoReg(const QString& key, bool lock)
{
    return CheckLock(TransactionLockTipoReg, lockTipoReg_, {{key, false}}, lock);
}

bool TDataModuleContabF::CheckLockRegIva(const QString& type, const QString& number, bool lock)
{
    return CheckLock(TransactionLockRegIva, lockRegIva_, {{type, false}, {number, true}}, lock);
}

bool TDataModuleContabF::CheckLockCausali(const QString& key, bool lock)
{
    return CheckLock(TransactionLockCausali, lockCausali_, {{key, true}}, lock);
}

// Account codes stay text because their leading zeros count: as a number, "01002000003" would lose
// its first digit.
bool TDataModuleContabF::CheckLockPConti(const QString& key, bool lock)
{
    return CheckLock(TransactionLockPConti, lockPConti_, {{key, false}}, lock);
}

bool TDataModuleContabF::CheckLockIniFtInt(const QString& key, bool lock)
{
    return CheckLock(TransactionLockIniFtInt, lockIniFtInt_, {{key, false}}, lock);
}

bool TDataModuleContabF::CheckLockCauPagC(const QString& key, bool lock)
{
    return CheckLock(TransactionLockCauPagC, lockCauPagC_, {{key, true}}, lock);
}

bool TDataModuleContabF::CheckLockCauPagF(const QString& key, bool lock)
{
    return CheckLock(TransactionLockCauPagF, lockCauPagF_, {{key, true}}, lock);
}

bool TDataModuleContabF::CheckLockFattRa(const QString& key, bool lock)
{
    return CheckLock(TransactionLockFattRa, lockFattRa_, {{key, true}}, lock);
}

bool TDataModuleContabF::CheckLockCauRita(const QString& key, bool lock)
{
    return CheckLock(TransactionLockCauRita, lockCauRita_, {{key, true}}, lock);
}

// ---------------------------------------------------------------- account codes

bool TDataModuleContabF::DecodificaConto(QString& codice, QString& descrizione)
{
    const QString input = codice;
    codice.clear();
    descrizione.clear();

    // Mastro, conto and sottoconto; each part ends at its width, or at a
    // blank or dot once it holds something.
    QString parti[3];
    const int larghezze[3] = {2, 3, 6};
    int parte = 0;
    for (const QChar c : input) {
        // A separator is skipped while the current part is empty. This covers repeated blanks and
        // also the dot after a part ended by its width: in "01.002" the second digit already moves
        // on to the conto.
        if (c == ' ' || c == '.') {
            if (parti[parte].isEmpty())
                continue;
            if (parte == 2)
                break;
            ++parte;
            continue;
        }
        parti[parte] += c;
        // Reaching the width ends a part without a separator, so "01002000003" splits into 01, 002
        // and 000003; anything after that is ignored.
        if (parti[parte].size() == larghezze[parte]) {
            if (parte == 2)
                break;
            ++parte;
        }
    }
    // "1.2.3" becomes 01, 002 and 000003. A part that was not typed stays empty instead of turning
    // into zeros, so "1.2" looks up 01002, the code of the conto itself.
    for (int i = 0; i < 3; ++i) {
        if (!parti[i].isEmpty())
            parti[i] = parti[i].rightJustified(larghezze[i], '0');
    }
    const QString& mastro = parti[0];
    const QString& conto = parti[1];
    const QString& sottoconto = parti[2];

    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL({"SELECT", "  DESCRIZIONE,", "  TIPO", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
    query.ParamByName("CODICE").SetString(mastro + conto + sottoconto);
    query.Open();
    bool trovato = false;
    if (!query.Eof()) {
        // The level stored in the row decides the form of the answer, and only a sottoconto fills
        // the description. An unknown level leaves both results empty and returns false.
        switch (query.FieldByName("TIPO").AsInteger()) {
        case 1: codice = mastro + "***"; trovato = true; break;
        case 2: codice = mastro + conto + "******"; trovato = true; break;
        case 3:
            codice = mastro + conto + sottoconto;
            descrizione = query.FieldByName("DESCRIZIONE").AsString();
            trovato = true;
            break;
        default: break;
        }
        query.Close();
        transazione->Rollback();
        return trovato;
    }
    query.Close();

    // Runs on the transaction of the first query, which is why that one is still open here.
    auto conta = [&](const QString& codiceLivello) {
        Query count(&hub_->IBDatabase1, transazione.get());
        count.SetSQL({"SELECT", "  COUNT(*) AS TOT", "FROM", "  PCONTI", "WHERE", "  CODICE=:CODICE"});
        count.ParamByName("CODICE").SetString(codiceLivello);
        count.Open();
        return count.FieldByName("TOT").AsInteger();
    };
    // The full code has no row, so the levels above are tried, the nearest first: 01002000009 with
    // only 01002 in the chart gives "01002******" and true. True therefore does not promise a
    // sottoconto.
    if (conta(mastro + conto) > 0) {
        codice = mastro + conto + "******";
        trovato = true;
    } else if (conta(mastro) > 0) {
        codice = mastro + "***";
        trovato = true;
    } else {
        codice = "**";
    }
    transazione->Rollback();
    return trovato;
}

namespace {

// Both directions search this table by exact text, so a changed label is no longer recognised
// where the old wording is still passed in.
const QPair<const char*, const char*> ContabNature[] = {
    {"CO", "CO - Conto d'ordine"},
    {"EC", "EC - Economico Costo"},
    {"ER", "ER - Economico Ricavo"},
    {"PA", "PA - Patrimoniale Attivo"},
    {"PP", "PP - Patrimoniale Passivo"},
};

} // namespace

void TDataModuleContabF::DecodificaNatConto(const QString& natura, QString& etichetta) const
{
    etichetta.clear();
    for (const auto& [codice, testo] : ContabNature) {
        if (natura == QLatin1String(codice))
            etichetta = testo;
    }
}

void TDataModuleContabF::CodificaNatConto(const QString& etichetta, QString& natura) const
{
    natura.clear();
    for (const auto& [codice, testo] : ContabNature) {
        if (etichetta == QString(testo))
            natura = codice;
    }
}

// The numbers are the levels DecodificaConto reads from TIPO in PCONTI. Any other level gives -1,
// which IntToTipoConto turns into Qualsiasi.
int16_t TDataModuleContabF::TipoContoToInt(TTipoConto tipo) const
{
    switch (tipo) {
    case TTipoConto::Mastro: return 1;
    case TTipoConto::Conto: return 2;
    case TTipoConto::Sottoconto: return 3;
    default: return -1;
    }
}

TTipoConto TDataModuleContabF::IntToTipoConto(int16_t tipo) const
{
    switch (tipo) {
    case 1: return TTipoConto::Mastro;
    case 2: return TTipoConto::Conto;
    case 3: return TTipoConto::Sottoconto;
    default: return TTipoConto::Qualsiasi;
    }
}

void TDataModuleContabF::TipoLiqIvaToStr(TTipoLiqIva tipo, QString& testo) const
{
    testo = tipo == TTipoLiqIva::Mensile ? "M" : tipo == TTipoLiqIva::Trimestrale ? "T" : "";
}

// The comparison is exact: "m" or "M " gives Nessuna.
TTipoLiqIva TDataModuleContabF::StrToTipoLiqIva(const QString& testo) const
{
    if (testo == "M")
        return TTipoLiqIva::Mensile;
    if (testo == "T")
        return TTipoLiqIva::Trimestrale;
    return TTipoLiqIva::Nessuna;
}
