/*
 * Holds the current warehouse, its latest stock opening and the warehouse settings as plain
 * members, and asks stored procedures of the company database for a customer's price. The
 * constructor loads it all once; afterwards a change of warehouse goes through
 * SettaMagazzinoCorrente, which leads to CheckUltimaApertura and, when the opening differs, to
 * SettaValoreTabX. Two transactions share the work: settings and customer look-ups run on the
 * hub's main one, price procedures on Transazione2, which is restarted first to see recent
 * commits. QueryAux1 serves several methods, so each closes it before giving it new text, and no
 * result in it survives a call to another of them.
 */
#include "documents/warehouse/DataModuleMagF.h"

#include <QDate>
#include <QFile>

#include "platform/format/Formats.h"
#include "session/Utilita.h"
#include "session/RUDIVEvediro.h"

namespace {

// A setting switch: a number (non-zero is on) or the words True and False in
// any letter case. Anything else is a conversion error: a mistyped switch is
// reported rather than silently read as off.
bool MagSwitchDaTesto(const QString& testo)
{
    if (testo.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (testo.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    double numero = 0;
    if (!TryStrToFloat(testo, numero))
        throw ConvertError("'" + testo + "' is not a valid boolean value");
    // Any non-zero number counts, so "-1" switches on just as "1" does, and only zero switches
    // off.
    return numero != 0;
}

// Warehouse codes are integers: a code that is not one names no warehouse,
// so the look-ups answer "none" instead of failing on the conversion.
bool MagCodiceMagazzino(const QString& testo, int& codice)
{
    // The callers use codice only when this returns true; otherwise they keep their own answer,
    // such as opening "0".
    return TryStrToInt(testo, codice);
}

// The order is part of the meaning: the constructor stores the position plus one in
// ImmaginiCollegateA, so CODICE3, at index 1, gives 2. A name inserted in the middle would
// renumber those after it.
const char* const MagColonneImmagini[] = {
    "CODICE2", "CODICE3", "CLASSIFICAZIONE1", "CLASSIFICAZIONE2", "CLASSIFICAZIONE3",
    "CLASSIFICAZIONE4", "CLASSIFICAZIONE5", "CLASSIFICAZIONE6", "IMMAGINELIBERA",
};

} // namespace

// Values are found by position, so they are neither sorted nor unique: 0 and 152 each occur twice.
// Sorting or removing repeats would shift the codes that follow. The list fills all 115 places;
// with one value fewer it would still compile, with a zero at the end.
const std::array<int, 115> TDataModuleMagF::Situazioni = {
    1, 2, 5, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 0, 0,
    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 35, 29, 30, 31, 32, 33, 34, 36, 37,
    40, 41, 42, 43, 38, 39, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
    71, 72, 73, 74, 75, 76, 77, 78, 81, 90, 91, 92, 93, 102, 107, 108, 109, 110, 111,
    141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 152,
    153, 154, 155, 156, 157, 158, 159, 160, 161, 164, 165, 166,
    181, 182, 183, 184, 185, 186, 187, 188, 189, 192, 193, 194, 195, 196, 197, 200,
};

// Members are built in the order the class declares them: Transazione2 comes before the queries
// that take its address, and hub_ comes last, so hub is moved from only after its databases have
// been passed on. The body must use hub_, since hub is empty by then.
TDataModuleMagF::TDataModuleMagF(std::shared_ptr<TTabXForm> hub)
    : Transazione2(&hub->IBDatabase1)
    , QueryAux1(&hub->IBDatabase1, &hub->IBTransaction1)
    , QueryAux2(&hub->IBDatabase1, &Transazione2)
    , StoProc1(&hub->IBDatabase1, &Transazione2)
    , QueryListino(&hub->IBDatabase2, &hub->IBTransaction2)
    , hub_(std::move(hub))
{
    AvviaTransazioneNoWait(Transazione2, hub_->IBDatabase1);

    MagazzinoCorrente = hub_->CaricaParametro("MagazzinoCorrente");
    if (MagazzinoCorrente.isEmpty())
        MagazzinoCorrente = "0";

    IDAperturaCorrente = "0";
    int magazzino = 0;
    // UltimaApertura builds its query from hub_, which is already set here. A warehouse text that
    // is not an integer keeps opening "0", the same value as a warehouse without openings.
    if (MagCodiceMagazzino(MagazzinoCorrente, magazzino))
        IDAperturaCorrente = UltimaApertura(magazzino, hub_->IBTransaction1);

    QString valore;
    ValoreTabX("Decimali", false, valore);
    Decimali = valore.isEmpty() ? 2 : StrToInt(valore);
    ValoreTabX("DecimaliImportiTot", false, valore);
    DecimaliImportiTot = valore.isEmpty() ? 2 : StrToInt(valore);
    ValoreTabX("DataIniArrotondTestoDoc", false, DataIniArrotondTestoDoc);

    FormatoImporti = ",0.";
    FormatoDecimali = "0.";
    // One character is added per decimal: with Decimali 3 the results are ",0.000" and "0.###".
    // Decimali must therefore be read before this loop.
    for (int i = 0; i < Decimali; ++i) {
        FormatoImporti += '0';
        FormatoDecimali += '#';
    }

    ValoreTabX("ModelloPersonalizzazioni", false, ModelloPersonalizzazioni);
    if (ModelloPersonalizzazioni.isEmpty())
        ModelloPersonalizzazioni = "BASE";

    // A setting that is missing or empty is off and never reaches the conversion. A mistyped one
    // throws from here and so stops the construction of the module.
    const auto leggiSwitch = [this](const char* nome) {
        QString testo;
        ValoreTabX(nome, false, testo);
        return !testo.isEmpty() && MagSwitchDaTesto(testo);
    };
    SommaPrecarichi = leggiSwitch("SommaPrecarichi");
    SommaOrdF = leggiSwitch("SommaOrdF");
    SottraiPrescarichi = leggiSwitch("SottraiPrescarichi");
    SottraiOrdC = leggiSwitch("SottraiOrdC");
    SottraiDifettosi = leggiSwitch("SottraiDifettosi");

    const QString immagini = hub_->ValoreTabX("ImmaginiCollegateA", false);
    ImmaginiCollegateA = 0;
    for (int i = 0; i < int(std::size(MagColonneImmagini)); ++i) {
        // The comparison is exact, letter case included; an empty or unknown name leaves 0.
        if (immagini == MagColonneImmagini[i])
            ImmaginiCollegateA = i + 1;
    }
    TipoQtaVenditaQuantita = hub_->ValoreTabX("TipoQtaVendita", false) == "Quantita";
}

void TDataModuleMagF::SettaMagazzinoCorrente(const QString& codice)
{
    hub_->ScriviParametroDizivev(hub_->GetDitta(), "MagazzinoCorrente", codice);
    MagazzinoCorrente = codice;
    // Must come after the assignment, because the check reads MagazzinoCorrente to find the new
    // warehouse's opening.
    CheckUltimaApertura();
}

// An unset warehouse has been turned into "0" by the constructor, so it normally gets past the
// first test and is judged by the look-up in MAGAZZINI. On success messaggio is left as the caller
// passed it.
bool TDataModuleMagF::VerificaMagazzinoCorrente(QString& messaggio)
{
    if (MagazzinoCorrente.isEmpty()) {
        messaggio = QString::fromUtf8("Attenzione: non è stato impostato un magazzino.\r\nAndare in Magazzino - Magazzino corrente");
        return false;
    }
    bool esiste = false;
    int codice = 0;
    if (MagCodiceMagazzino(MagazzinoCorrente, codice)) {
        QueryAux1.Close();
        QueryAux1.SetSQL("SELECT * FROM MAGAZZINI WHERE CODICE=:CODICE");
        QueryAux1.ParamByName("CODICE").SetInteger(codice);
        QueryAux1.Open();
        esiste = !QueryAux1.Eof();
    }
    if (!esiste)
        messaggio = QString::fromUtf8("Attenzione: non è stato impostato un magazzino valido.\r\nAndare in Magazzino - Magazzino corrente");
    return esiste;
}

// Uses a query of its own, so the shared ones keep their state and the caller decides which
// transaction's view of the openings counts.
QString TDataModuleMagF::UltimaApertura(qint64 magazzino, Transaction& transazione)
{
    Query apertura(&hub_->IBDatabase1, &transazione);
    apertura.SetSQL(QStringList{"SELECT FIRST 1 IDAPERTURA", "FROM APERTUREMAG", "WHERE MAGAZZINO=:MAGAZZINO",
        "ORDER BY DATAAPERTURA DESC"});
    apertura.ParamByName("MAGAZZINO").SetInt64(magazzino);
    apertura.Open();
    return apertura.Eof() ? QString("0") : apertura.FieldByName("IDAPERTURA").AsString();
}

QString TDataModuleMagF::UltimaAperturaSql(const QString& colonna)
{
    // The column is pasted into the text and must come from the program, not from input. Qualify
    // it with the outer table's alias: a bare MAGAZZINO would resolve to ULTIMA's own column and
    // match every opening.
    return "COALESCE((SELECT FIRST 1 ULTIMA.IDAPERTURA FROM APERTUREMAG ULTIMA WHERE ULTIMA.MAGAZZINO=" + colonna
        + " ORDER BY ULTIMA.DATAAPERTURA DESC), 0)";
}

// Returns true when the opening is unchanged or the new one was stored, false when storing failed;
// IDAperturaCorrente holds the new value even then. A change also commits the main transaction,
// through SettaValoreTabX.
bool TDataModuleMagF::CheckUltimaApertura()
{
    QString ultima = "0";
    // A concurrency transaction sees the data as it stood at its start, so without the restart an
    // opening committed since then by another user would be missed. Work pending on Transazione2
    // must be finished before calling.
    Transazione2.Restart();
    int magazzino = 0;
    if (MagCodiceMagazzino(MagazzinoCorrente, magazzino))
        ultima = UltimaApertura(magazzino, Transazione2);
    if (ultima == IDAperturaCorrente)
        return true;
    IDAperturaCorrente = ultima;
    return SettaValoreTabX("IDAperturaCorrente", ultima, false);
}

void TDataModuleMagF::DescrizioneMagazzinoCorrente(QString& descrizione)
{
    // Cleared first, so an unset, non-numeric or unknown warehouse gives an empty description
    // rather than the caller's old text.
    descrizione.clear();
    int codice = 0;
    if (MagazzinoCorrente.isEmpty() || !MagCodiceMagazzino(MagazzinoCorrente, codice))
        return;
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT DESCRIZIONE FROM MAGAZZINI", "WHERE CODICE=:CODICE"});
    QueryAux1.ParamByName("CODICE").SetInteger(codice);
    QueryAux1.Open();
    if (!QueryAux1.Eof())
        descrizione = QueryAux1.Fields(0).AsString();
}

void TDataModuleMagF::ValoreTabX(const QString& nome, bool perUtente, QString& valore)
{
    valore = hub_->ValoreTabX(nome, perUtente);
}

bool TDataModuleMagF::SettaValoreTabX(const QString& nome, const QString& valore, bool perUtente)
{
    try {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"SELECT * FROM TABX", "WHERE (NOME=:NOME)"});
        if (perUtente)
            QueryAux1.SQL() << "AND(UTENTE=:UTENTE)";
        QueryAux1.ParamByName("NOME").SetString(nome);
        if (perUtente)
            QueryAux1.ParamByName("UTENTE").SetInteger(hub_->GetNumUser());
        QueryAux1.Open();
        const bool esiste = !QueryAux1.Eof();
        QueryAux1.Close();
        // Unlike the hub, an empty value is stored as NULL in updates too.
        const QVariant memorizzato = valore.isEmpty() ? QVariant() : QVariant(ApiceInAccento(valore));
        if (!esiste) {
            QueryAux1.SetSQL(QStringList{"INSERT INTO TABX (CODICE,NOME,TESTO,UTENTE) VALUES(",
                "GEN_ID(CODICETABXCOUNTER,1),:NOME,:TESTO,:UTENTE)"});
            // The INSERT names UTENTE in both cases, so it is always bound: a setting not tied to
            // a user gets NULL.
            QueryAux1.ParamByName("UTENTE").SetValue(perUtente ? QVariant(hub_->GetNumUser()) : QVariant());
        } else {
            QueryAux1.SetSQL(QStringList{"UPDATE TABX SET TESTO=:TESTO", "WHERE (NOME=:NOME)"});
            if (perUtente) {
                QueryAux1.SQL() << "AND(UTENTE=:UTENTE)";
                QueryAux1.ParamByName("UTENTE").SetInteger(hub_->GetNumUser());
            }
        }
        // NOME and TESTO appear in both statements, so they are bound once, after the choice
        // between them.
        QueryAux1.ParamByName("NOME").SetString(nome);
        QueryAux1.ParamByName("TESTO").SetValue(memorizzato);
        QueryAux1.ExecQuery();
        // Commits everything pending on the main transaction, not just this setting; a caller with
        // unfinished writes there has them made permanent too. Retaining keeps the transaction
        // open for the queries that use it.
        hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Codice and Estensione of articolo are inputs, the price fields outputs. Errors in the customer
// look-ups reach the caller, while those from the procedure call on, an unreadable date included,
// give false.
bool TDataModuleMagF::PrezzoArticolo(const QString& cliente, const QString& data, const QString& quantita,
    const QString& agente, TArticolo& articolo)
{
    // Reset before any exit, so an offer left from an earlier pricing of the same record cannot
    // survive a call that returns false.
    articolo.OmaSoglia = -1;
    articolo.OmaCodice.clear();
    articolo.OmaEstensione.clear();
    articolo.OmaQuantita = -1;
    articolo.OmaMultipli = -1;

    QString fasceAbilitate;
    ValoreTabX("DocAbilitaFasce", false, fasceAbilitate);
    const bool abilitato = fasceAbilitate == "1" && !cliente.isEmpty();

    double qta = 1;
    // An empty, zero or unreadable quantity is priced as one piece.
    if (!quantita.isEmpty() && quantita != "0" && !TryStrToFloat(quantita, qta))
        qta = 1;

    if (!abilitato)
        return false;

    QString fascia = "0";
    QString intestatario;
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT TIPOPREZZO,INTESTATARIOFATTURA FROM CLIENTI", "WHERE CODICE=" + ParametroCodice("CODICE")});
    QueryAux1.ParamByName("CODICE").SetString(cliente);
    QueryAux1.Open();
    if (!QueryAux1.Eof()) {
        intestatario = QueryAux1.FieldByName("INTESTATARIOFATTURA").AsString();
        const QString tipoPrezzo = QueryAux1.FieldByName("TIPOPREZZO").AsString();
        if (!tipoPrezzo.isEmpty())
            fascia = tipoPrezzo;
    }
    // The customer's own band wins; only when it is missing or "0" does the band of the invoice
    // holder apply. A customer with band "0" whose holder has "3" is priced in band "3".
    if (fascia == "0" && !intestatario.isEmpty()) {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"SELECT TIPOPREZZO FROM CLIENTI", "WHERE CODICE=" + ParametroCodice("CODICE")});
        QueryAux1.ParamByName("CODICE").SetString(intestatario);
        QueryAux1.Open();
        if (!QueryAux1.Eof()) {
            const QString tipoPrezzo = QueryAux1.FieldByName("TIPOPREZZO").AsString();
            if (!tipoPrezzo.isEmpty())
                fascia = tipoPrezzo;
        }
    }

    QueryAux1.Close();
    const bool conAgente = EsisteProcedura("TROVAPREZZICONSCONTIAGE", hub_->IBDatabase1, hub_->IBTransaction1);

    Transazione2.Restart();

    try {
        const bool promoVeloci = conAgente && hub_->ValoreTabX("DocAbilitaFascePromoVeloci", false) == "1";
        StoProc1.SetStoredProcName(promoVeloci ? "TROVAPREZZICONSCONTIAGEPV"
                : conAgente                    ? "TROVAPREZZICONSCONTIAGE"
                                               : "TROVAPREZZICONSCONTI");
        // This variant takes the customer in place of the band, so the fascia found above is not
        // used by it.
        if (promoVeloci)
            StoProc1.ParamByName("CLIENTE").SetString(cliente);
        else
            StoProc1.ParamByName("FASCIA").SetString(fascia);
        StoProc1.ParamByName("ARTICOLO").SetString(articolo.Codice);
        StoProc1.ParamByName("ESTENSIONE").SetString(articolo.Estensione.isEmpty() ? QStringLiteral("0") : articolo.Estensione);
        StoProc1.ParamByName("QUANTITA").SetFloat(qta);
        // The text is a date in the module's format (dd/MM/yyyy): bound as
        // text, the server would read 05/01 as the 1st of May.
        StoProc1.ParamByName("DATA").SetDate(StrToDate(data));
        // conAgente is true for both agent variants, and the plain procedure is not given this
        // parameter. No agent is passed as -1.
        if (conAgente) {
            if (agente.isEmpty())
                StoProc1.ParamByName("AGENTE").SetInteger(-1);
            else
                StoProc1.ParamByName("AGENTE").SetString(agente);
        }
        StoProc1.ExecProc();

        // Discounts and commission are rounded to the price decimals as well: with Decimali 2, a
        // discount of 33.333 becomes 33.33.
        articolo.PrezzoVendita = Arrotonda(StoProc1.FieldByName("PREZZONETTO").AsFloat(), Decimali);
        articolo.Sconto1 = Arrotonda(StoProc1.FieldByName("SCONTOUNO").AsFloat(), Decimali);
        articolo.Sconto2 = Arrotonda(StoProc1.FieldByName("SCONTODUE").AsFloat(), Decimali);
        articolo.Sconto3 = Arrotonda(StoProc1.FieldByName("SCONTOTRE").AsFloat(), Decimali);
        articolo.Provvigione = Arrotonda(StoProc1.FieldByName("PROVVIGIONE").AsFloat(), Decimali);

        // The free-goods outputs are optional: only a procedure that declares
        // them, and only when not null, changes the record.
        QStringList uscite;
        QueryAux2.Close();
        // Parameter type 1 marks outputs in Firebird's system tables. Names there may be padded
        // with blanks, and without TRIM the exact comparison in oma could fail.
        QueryAux2.SetSQL(QStringList{"SELECT TRIM(RDB$PARAMETER_NAME) AS NOME FROM RDB$PROCEDURE_PARAMETERS",
            "WHERE RDB$PROCEDURE_NAME=:PROCEDURA AND RDB$PARAMETER_TYPE=1"});
        QueryAux2.ParamByName("PROCEDURA").SetString(StoProc1.StoredProcName());
        for (QueryAux2.Open(); !QueryAux2.Eof(); QueryAux2.Next())
            uscite << QueryAux2.FieldByName("NOME").AsString();
        QueryAux2.Close();
        // Gives null both for an output the procedure does not declare and for one without a
        // value, so the field keeps its reset value of -1 or empty. The declared names are checked
        // first, so FieldByName is asked only for outputs that exist.
        const auto oma = [&](const char* nome) -> const Field* {
            if (!uscite.contains(QLatin1String(nome)))
                return nullptr;
            const Field& campo = StoProc1.FieldByName(nome);
            return campo.IsNull() ? nullptr : &campo;
        };
        if (const Field* campo = oma("OMA_SOGLIA"))
            articolo.OmaSoglia = campo->AsInteger();
        if (const Field* campo = oma("OMA_CODICE"))
            articolo.OmaCodice = campo->AsString();
        if (const Field* campo = oma("OMA_ESTENSIONE"))
            articolo.OmaEstensione = campo->AsString();
        if (const Field* campo = oma("OMA_QUANTITA"))
            articolo.OmaQuantita = campo->AsInteger();
        if (const Field* campo = oma("OMA_MULTIPLI"))
            articolo.OmaMultipli = campo->AsInteger();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
