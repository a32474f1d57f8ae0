#include "web/OggettiDelModulo.h"

#include <QSet>

#include "platform/db/PrivateTransaction.h"
#include "platform/db/Query.h"
#include "web/AggiornamentoArchivio.h"

namespace {

using Tipo = OggettoDelModulo::Tipo;
using Autore = OggettoDelModulo::Autore;

// The ERP's objects the module's statements name. A name a statement of the
// module starts using belongs here (or among the upgrade's objects), and one
// no statement names any more goes.
const char* const TabelleErp[] = {
    "ACCESSIDDT", "AGENTI", "ANAMAG", "ANASERMAG", "ASPETTO", "BANCHE", "CASEFORN", "CAUMAG1", "CAUORD", "CAUPAGC",
    "CAUPAGF", "CAURITA", "CAUSALI", "CAUTRAS", "CHIAMATEESTERNE", "CLASS1", "CLASS2", "CLASSF1", "CLASSF2",
    "CLASSIFICAZIONE1", "CLASSIFICAZIONE2", "CLASSIFICAZIONE3", "CLASSIFICAZIONE4", "CLASSIFICAZIONE5",
    "CLASSZONAAGE", "CLIENTI", "CLIENTIWEB", "CODIVA", "CONTATT", "CONTATT_LISTE", "CONTATT_LISTE_DETT", "CORRISP",
    "DDT", "DDTCAR", "DISTART", "DISTINT", "DISTLAV", "DIVISE", "EDITASCA", "FATTRA", "FATTURE", "FATTURECAR",
    "FORNITO", "FORNRA", "FRASISEGNALAZSCAD", "INIFTINT", "INTSCAC", "INTSCAF", "INTSTMP", "IVAMESI", "LINCON",
    "LINEE", "LINEEORDINI", "LINEEORDINIORDER", "LINEEUTENTIESCLUSI", "LISTSCDTNET", "LOGCANCDOC", "LOGCHIUAPECONT",
    "LOGELIMINAZRIGDDT", "LOGELIMINAZRIGDDTCAR", "LOGELIMINAZRIGORDCLI", "LOGELIMINAZRIGORDFOR", "LOGERRORI",
    "LOGFEFORN", "LOGPROMOSTOCK", "LOGRIPARAQAX", "LOGSWAP", "LOTTI", "MAGAZZINI", "MOVMAG", "MOVORD", "NATGIU",
    "OPERATOR", "ORDC", "ORDF", "PAGAMENT", "PARTITARI", "PCONTI", "PERCORSIBASE", "PERCORSIBASESITUAZIONI",
    "PERCORSIPROGRAMMI", "PERCORSIUTENTI", "PKLISTARTICOLI", "PKLISTCOLLI", "PNOTA", "PNOTAMOV", "PORTO", "PROGMAG",
    "PS_FINESTRESTAGIONI", "PS_ORDINI", "PS_STOINSCAR", "P_DEST", "P_ORDINI", "P_STOINSCAR", "RANDOMCODE", "RCORRISP",
    "REGIVA", "RIGHE", "RIGHEDDT", "RIGHEDDTCAR", "RIGHEFATTURECAR", "RIGHEORDC", "RIGHEORDF", "RSTOPRODUZ",
    "SCADCLI", "SCADCLIO", "SCADFOR", "SCADFORO", "SEQINVIO", "SERIALI", "SETGRID", "SIMULAEVASIONIAR",
    "SIMULAEVASIONIAT", "SPESEIN", "STOASP1", "STOPOS1", "STOPRODUZ", "STOPRODUZLAV", "STOPRODUZMATER", "STOSCACLIR",
    "STOSCACLIT", "STOSCAFORR", "STOSCAFORT", "ST_FT_R", "TABX", "TIPICARTONEDIST", "TIPICARTONI", "TIPIDOC",
    "TIPIIVA", "TIPIPAG", "TIPIPR", "TIPOREG", "UBICAZIONIGIACENZE", "VEICOLI", "VETTORI", "VOUCHER", "WYXITEMPHOTO",
    "WYXVIEWERCALL", "ZONE"};

const char* const GeneratoriErp[] = {
    "CODICECONTATTCOUNTER", "CODICEINTERNOSCADCLICOUNTER", "CODICEINTERNOSCADFORCOUNTER",
    "CODICESESSIONEEDITASCACOUNTER", "CODICETABXCOUNTER", "GENSUPPNPROTOCOLLOPNOTA", "IDACCESSIDDTCOUNTER",
    "IDANAMAGCOUNTER", "IDCONTATT_LISTECOUNTER", "IDCONTATT_LISTE_DETTCOUNTER", "IDCORRISPCOUNTER", "IDDATICOUNTER",
    "IDDDTCARCOUNTER", "IDDDTCOUNTER", "IDFATTRACOUNTER", "IDFATTURECARCOUNTER", "IDFATTURECOUNTER",
    "IDINTSCACCOUNTER", "IDINTSCAFCOUNTER", "IDLOGCANCDOC", "IDLOGERRORI", "IDLOGPROMOSTOCKCOUNTER",
    "IDLOGRIPARAQAXCOUNTER", "IDLOGSWAPCOUNTER", "IDORDCCOUNTER", "IDORDFCOUNTER", "IDPKLISTCOLLICOUNTER",
    "IDPROGMAGCOUNTER", "IDRANDOMCODE", "IDSERIALICOUNTER", "IDSTOSCACLITCOUNTER", "ID_WYXVIEWERCALL_COUNTER",
    "PNOTACODICEINTERNO", "PRAUTOCOUNTER", "P_ORDINIGEN", "P_STOINSCAR", "P_STOSESSIONGEN", "SERIALE_COUNTER",
    "SESSIONE_PARTITARI_COUNTER"};

// The price procedures the rows are priced with: the one by agent is looked
// for first, a company without it prices with the plain one. Where it is
// there, the setting of the quick promotion bands has the rows priced by
// customer, with no look for that procedure.
const OggettoDelModulo ProcedureErp[] = {
    {Tipo::Procedura, "TROVAPREZZICONSCONTI", Autore::Erp},
    {Tipo::Procedura, "TROVAPREZZICONSCONTIAGE", Autore::Erp, true},
    {Tipo::Procedura, "TROVAPREZZICONSCONTIAGEPV", Autore::Erp, false, "DocAbilitaFascePromoVeloci",
        "TROVAPREZZICONSCONTIAGE"},
};

// The progressives' indexes the ERP's upgrade of the stock openings makes,
// for speed; the log of the portal's downloads and the virtual serials'
// generator, which the module makes where it first writes them.
const OggettoDelModulo AltriOggetti[] = {
    {Tipo::Indice, "PROGMAG_CODEST", Autore::Erp, true},
    {Tipo::Indice, "PROGMAG_UBICAZIONE", Autore::Erp, true},
    {Tipo::Indice, "PROGMAG_RICERCA", Autore::Erp, true},
    {Tipo::Tabella, "LOGSCARFFW", Autore::Uso},
    {Tipo::Generatore, "SERIALIVIRTUALI", Autore::Uso},
};

Tipo TipoSchema(OggettoSchema::Tipo tipo)
{
    switch (tipo) {
    case OggettoSchema::Tipo::Generatore: return Tipo::Generatore;
    case OggettoSchema::Tipo::Trigger: return Tipo::Trigger;
    case OggettoSchema::Tipo::Indice: return Tipo::Indice;
    case OggettoSchema::Tipo::Tabella: break;
    }
    return Tipo::Tabella;
}

// A company-wide setting as the module reads it: the shared row first, then
// the lowest code.
QString ImpostazioneErp(Database& database, const QString& nome)
{
    PrivateTransaction lettura(&database, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    Query query(&database, &*lettura);
    query.SetSQL("SELECT FIRST 1 TESTO FROM TABX WHERE NOME = :NOME ORDER BY UTENTE NULLS FIRST, CODICE");
    query.ParamByName("NOME").SetString(nome);
    query.Open();
    return query.Eof() ? QString() : query.Fields(0).AsString();
}

} // namespace

QList<OggettoDelModulo> OggettiDelModulo()
{
    QList<OggettoDelModulo> oggetti;
    for (const char* nome : TabelleErp)
        oggetti.append({Tipo::Tabella, nome, Autore::Erp});
    for (const char* nome : GeneratoriErp)
        oggetti.append({Tipo::Generatore, nome, Autore::Erp});
    for (const OggettoDelModulo& oggetto : ProcedureErp)
        oggetti.append(oggetto);
    for (const OggettoDelModulo& oggetto : AltriOggetti)
        oggetti.append(oggetto);
    for (const OggettoSchema& oggetto : OggettiFattiDallAggiornamento())
        oggetti.append({TipoSchema(oggetto.tipo), oggetto.nome, Autore::Aggiornamento});
    for (const OggettoSchema& indice : IndiciFattiDallAggiornamento())
        oggetti.append({Tipo::Indice, indice.nome, Autore::Aggiornamento, true});
    return oggetti;
}

QStringList OggettiErpMancanti(Database& database)
{
    QSet<QPair<int, QString>> presenti;
    {
        PrivateTransaction lettura(&database, {"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
        Query catalogo(&database, &*lettura);
        catalogo.SetSQL(QStringList {"SELECT 0, TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS",
            "UNION ALL SELECT 1, TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS",
            "UNION ALL SELECT 2, TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES",
            "UNION ALL SELECT 3, TRIM(RDB$INDEX_NAME) FROM RDB$INDICES",
            "UNION ALL SELECT 4, TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS"});
        for (catalogo.Open(); !catalogo.Eof(); catalogo.Next())
            presenti.insert({catalogo.Fields(0).AsInteger(), catalogo.Fields(1).AsString()});
    }
    const auto presente = [&](Tipo tipo, const QString& nome) { return presenti.contains({static_cast<int>(tipo), nome}); };
    QStringList mancanti;
    for (const OggettoDelModulo& oggetto : OggettiDelModulo()) {
        if (oggetto.autore != Autore::Erp || oggetto.facoltativo || presente(oggetto.tipo, oggetto.nome))
            continue;
        if (oggetto.impostazione.isEmpty())
            mancanti << oggetto.nome;
        // Without TABX the company is refused for TABX itself.
        else if (presente(oggetto.tipo, oggetto.con) && presente(Tipo::Tabella, "TABX")
            && ImpostazioneErp(database, oggetto.impostazione) == "1")
            mancanti << QStringLiteral("%1 (usata con l'impostazione %2 = 1)").arg(oggetto.nome, oggetto.impostazione);
    }
    return mancanti;
}
