// The rows of an ORDER session that holds boxed rows: whole boxes of sizes,
// then what is left as loose size rows.

#include "documents/core/DataModuleDocF.h"
#include "platform/format/Formats.h"
#include "session/TabXForm.h"
#include "session/Utilita.h"
#include "web/acquisition/AcqOrdiniOrder.h"

namespace {

// The session's counting rows of one article and box type, and the
// composition of that box type.
const QStringList TaglieOrderEBox{"WITH", "  TAGLIE_ORDER AS (", "    SELECT", "      ESTENSIONEARTICOLO AS TAGLIA,",
    "      QUANTITA", "    FROM", "      PS_STOINSCAR", "    WHERE", "      IDSESSIONE=:IDSESSIONE", "      AND",
    "      COALESCE(STATUS,0)<>0", "      AND", "      QUANTITA>0", "      AND", "      CODICEARTICOLO=:CODICEARTICOLO",
    "      AND", "      COALESCE(TIPOBOX,0)=:TIPOBOX", "  ),", "  TAGLIE_BOX AS (", "    SELECT",
    "      DESCRIZIONETAGLIAOPERATIVA AS TAGLIA,", "      QUANTITA", "    FROM", "      TIPICARTONEDIST", "    WHERE",
    "      CODICETIPOCARTONE=:TIPOBOX", "  )"};


// The ordered sizes of one article and box type, by size.
const QStringList TaglieOrdine{"SELECT", "  A.ESTENSIONEARTICOLO AS TAGLIA,", "  A.QUANTITA           AS QUANTITA,",
            "  A.PREZZOUNITARIO     AS PREZZOUNITARIO,", "  B.DESCRIZIONE1       AS DESCRIZIONE1", "FROM", "  PS_STOINSCAR A",
            "  LEFT JOIN ANAMAG B ON", "  A.CODICEARTICOLO=B.CODICE", "  AND",
            "  COALESCE(A.ESTENSIONEARTICOLO,'')=COALESCE(B.ESTENSIONE,'')", "WHERE", "  A.IDSESSIONE=:IDSESSIONE", "  AND",
            "  COALESCE(A.STATUS,0)<>0", "  AND", "  A.CODICEARTICOLO=:CODICEARTICOLO", "  AND",
            "  COALESCE(A.TIPOBOX,0)=:TIPOBOX", "  AND", "  A.QUANTITA>0", "ORDER BY", "  A.ESTENSIONEARTICOLO"};

} // namespace

// Creates the statement on first use and closes it on later calls, ready for new parameters. The
// text counts only the first time, so one pointer must always be used with the same text.
// Parameter values stay set between calls.
Query& TConvertitoreRigheOrderBox::Sql(Query*& statement, const QStringList& testo)
{
    if (!statement) {
        statement = &CreaSQL(true);
        statement->SetSQL(testo);
    }
    statement->Close();
    return *statement;
}

// Works for the statements that have exactly these three parameters. Type 0 also finds rows whose
// TIPOBOX is NULL, because the texts compare through COALESCE.
void TConvertitoreRigheOrderBox::ApriGruppo(Query& query, int idSessione, const QString& articolo, int tipoBox)
{
    query.Close();
    query.ParamByName("IDSESSIONE").SetInteger(idSessione);
    query.ParamByName("CODICEARTICOLO").SetString(articolo);
    query.ParamByName("TIPOBOX").SetInteger(tipoBox);
    query.Open();
}

// The row is already in the list when it is returned. Callers fill it through the shared pointer,
// so the call order fixes the row order.
std::shared_ptr<TInfoRigaOrdC> TConvertitoreRigheOrderBox::NuovaRiga(const QString& articolo, TInfoRigaOrdCList& lista)
{
    auto riga = std::make_shared<TInfoRigaOrdC>();
    riga->CODICEARTICOLO = articolo;
    riga->CODIVA = qint16(Cliente->CODIVAABITUALE);
    lista.Aggiungi(riga);
    return riga;
}

// Every ordered size of the group as a loose row.
void TConvertitoreRigheOrderBox::RighePerTaglia(int idSessione, const QString& articolo, int tipoBox, TInfoRigaOrdCList& lista)
{
    // Shares its statement with the box loop of ConvertiRighe, so it must not be called while that
    // loop is reading; the callers leave the group with continue right afterwards.
    Query& ordine = Sql(sqlTaglieOrdine_, TaglieOrdine);
    for (ApriGruppo(ordine, idSessione, articolo, tipoBox); !ordine.Eof(); ordine.Next()) {
        auto riga = NuovaRiga(articolo, lista);
        riga->ESTENSIONECODICE = ordine.FieldByName("TAGLIA").AsString();
        riga->DESCRIZIONE = ordine.FieldByName("DESCRIZIONE1").AsString();
        riga->QUANTITAINCIFRE = ordine.FieldByName("QUANTITA").AsInteger();
        riga->PREZZOUNITARIO = ordine.FieldByName("PREZZOUNITARIO").AsFloat();
        // Comes last, once quantity and price are in the row.
        CalcolaImporto(*riga);
    }
    ordine.Close();
}

// Makes sure the box article exists, creating it with extension A and type B when the count is
// zero. The insert belongs to the acquisition's transaction: a later group with the same box code
// already finds it, and a failed acquisition removes it again.
void TConvertitoreRigheOrderBox::VerificaArticoloBox(const QString& codiceBox, const QString& descrizione)
{
    Query& conta = Sql(sqlContaArticoloBox_,
        {"SELECT", "  COUNT(*) AS TOT", "FROM", "  ANAMAG", "WHERE", "  CODICE=:CODICE", "  AND", "  ESTENSIONE='A'", "  AND",
            "  TIPOARTICOLO='B'"});
    conta.ParamByName("CODICE").SetString(codiceBox);
    conta.Open();
    const int totale = conta.FieldByName("TOT").AsInteger();
    conta.Close();
    if (totale > 0)
        return;
    // Has to be read before Sql fills the pointer. It marks the first use, when VAT code and unit
    // are bound; later inserts bind just code and description and reuse those two.
    const bool nuova = !sqlCreaArticoloBox_;
    Query& crea = Sql(sqlCreaArticoloBox_,
        {"INSERT INTO ANAMAG(", "ID,", "CODICE,", "ESTENSIONE,", "TIPOARTICOLO,", "DESCRIZIONE1,", "STATUS,", "CODIVA,", "UDM,",
            "DATACREAZIONE", ")", "VALUES(", "GEN_ID(IDANAMAGCOUNTER,1),", ":CODICE,", "'A',", "'B',", ":DESCRIZIONE,", "0,",
            ":CODIVA,", ":UDM,", "CURRENT_DATE", ")"});
    if (nuova) {
        // The defaults are settings: read once, bound like any value. A VAT
        // code that is not a number is left empty.
        int codIva = 0;
        if (TryStrToInt(DocF->Hub()->ValoreTabX("CodIvaDefault", false), codIva))
            crea.ParamByName("CODIVA").SetInteger(codIva);
        ImpostaParamStringa(crea.ParamByName("UDM"), DocF->Hub()->ValoreTabX("UDMDefault", false));
    }
    ImpostaParamStringa(crea.ParamByName("CODICE"), codiceBox);
    ImpostaParamStringa(crea.ParamByName("DESCRIZIONE"), descrizione);
    // The error is given its text here because AcquisisciRigheOrder does not wrap what the
    // converters raise.
    try {
        crea.ExecQuery();
    } catch (const std::exception& errore) {
        throw EAcquisizioneOrder(QStringLiteral("Creazione articolo box \"%1\" fallita:").arg(codiceBox) + "\r"
            + QString::fromUtf8(errore.what()));
    }
}

// The box code followed by the counter padded to seven digits: a counter of 42 gives the code and
// then 0000042.
QString TConvertitoreRigheOrderBox::NuovoSerialeBox(const QString& codiceBox)
{
    return codiceBox + RiempiASinistra(DocF->Hub()->ValoreGeneratore("IDSERIALICOUNTER"), 7, '0');
}

// Works group by group, a group being one article and one box type. Each group ends in one of
// three ways: loose rows when it has no box type or cannot fill one box, whole boxes when the
// quantities fit exactly, or whole boxes followed by loose rows for the rest.
void TConvertitoreRigheOrderBox::ConvertiRighe(int idSessione, TInfoRigaOrdCList& lista)
{
    // A box type written NULL and one written 0 both mean "no box": one group.
    Query& gruppi = Sql(sqlGruppi_,
        {"SELECT", "  A.CODICEARTICOLO AS CODICEARTICOLO,", "  COALESCE(A.TIPOBOX,0) AS TIPOBOX,",
            "  B.BARCODE        AS BARCODE,", "  (", "    SELECT FIRST 1", "      A1.DESCRIZIONE1", "    FROM", "      ANAMAG A1",
            "    WHERE", "      A1.CODICE=A.CODICEARTICOLO", "  )                AS DESCRIZIONE", "FROM", "  PS_STOINSCAR A",
            "  LEFT JOIN TIPICARTONI B ON", "  A.TIPOBOX=B.CODICE", "WHERE", "  A.IDSESSIONE=:IDSESSIONE", "  AND",
            "  COALESCE(A.STATUS,0)<>0", "  AND", "  QUANTITA>0", "GROUP BY", "  A.CODICEARTICOLO,", "  COALESCE(A.TIPOBOX,0),",
            "  B.BARCODE"});
    gruppi.ParamByName("IDSESSIONE").SetInteger(idSessione);
    // This cursor stays open during the whole loop, so the work on a group must use other
    // statements.
    for (gruppi.Open(); !gruppi.Eof(); gruppi.Next()) {
        const QString articolo = gruppi.FieldByName("CODICEARTICOLO").AsString();
        const int tipoBox = gruppi.FieldByName("TIPOBOX").AsInteger();
        const QString codiceBox = CodiceBox(articolo, gruppi.FieldByName("BARCODE").AsString());
        const QString descrizione = gruppi.FieldByName("DESCRIZIONE").AsString();
        if (tipoBox == 0) {
            RighePerTaglia(idSessione, articolo, 0, lista);
            continue;
        }

        // How many whole boxes the ordered sizes fill.
        int n = -1;
        // Becomes true when some ordered quantity exceeds what n whole boxes take; completo
        // becomes false when a size does not suffice for even one box.
        bool irregolare = false;
        bool completo = true;
        Query& confronto = Sql(sqlConfrontoBox_,
            QStringList(TaglieOrderEBox)
                << "SELECT" << "  A.TAGLIA," << "  COALESCE(A.QUANTITA,0) AS QTA_BOX," << "  COALESCE(B.QUANTITA,0) AS QTA_ORDER"
                << "FROM" << "  TAGLIE_BOX A" << "  LEFT JOIN TAGLIE_ORDER B ON" << "  A.TAGLIA=B.TAGLIA" << "ORDER BY"
                << "  A.TAGLIA");
        // Finds n as the smallest number of boxes any size allows. Example: a box of 1 L and 2 M,
        // ordered 3 L and 5 M. L gives 3, M gives 2 with remainder 1, so n is 2 and the group is
        // irregular. If the box type has no sizes, n stays -1 and the box loop below makes none.
        for (ApriGruppo(confronto, idSessione, articolo, tipoBox); !confronto.Eof(); confronto.Next()) {
            const int qo = confronto.FieldByName("QTA_ORDER").AsInteger();
            const int qb = confronto.FieldByName("QTA_BOX").AsInteger();
            if (qo < qb) {
                completo = false;
                irregolare = true;
                break;
            }
            if (qo == qb) {
                // Exactly one box for this size. If earlier sizes allowed more, they now have
                // pieces left over; if n was already 1, any remainder has been noted.
                irregolare = irregolare || n > 1;
                n = 1;
                continue;
            }
            // Reached when more is ordered than the box holds, so this test also keeps zero out of
            // the division below.
            if (qb <= 0)
                throw EAcquisizioneOrder(QStringLiteral("Composizione del box tipo %1 non valida:").arg(tipoBox) + "\r"
                    + QStringLiteral("la taglia \"%1\" ha quantità %2").arg(confronto.FieldByName("TAGLIA").AsString()).arg(qb));
            const int k = qo / qb;
            const int r = qo % qb;
            // This size allows fewer boxes than those before it, so the earlier ones are left with
            // a surplus.
            if (k < n) {
                n = k;
                irregolare = true;
            } else if (k == n) {
                irregolare = irregolare || r > 0;
            } else if (n == -1) {
                // First size examined. The tests above cannot catch it, as k is at least 1 and n
                // is still -1.
                n = k;
                irregolare = irregolare || r > 0;
            } else {
                // This size would fill more boxes than n; the surplus becomes loose rows.
                irregolare = true;
            }
        }
        confronto.Close();

        // The comparison above starts from the box's sizes and cannot show an ordered size the box
        // lacks. This one lists the sizes of both sides, with 0 where one side has none.
        Query& unite = Sql(sqlTaglieUnite_,
            QStringList(TaglieOrderEBox)
                << "SELECT" << "  A.TAGLIA," << "  COALESCE(B.QUANTITA,0) AS QTA_ORDER," << "  COALESCE(C.QUANTITA,0) AS QTA_BOX"
                << "FROM" << "  (" << "    SELECT TAGLIA FROM TAGLIE_ORDER" << "    UNION" << "    SELECT TAGLIA FROM TAGLIE_BOX"
                << "  ) A" << "  LEFT JOIN TAGLIE_ORDER B ON" << "  A.TAGLIA=B.TAGLIA" << "  LEFT JOIN TAGLIE_BOX C ON"
                << "  A.TAGLIA=C.TAGLIA" << "ORDER BY" << "  A.TAGLIA");
        if (completo && !irregolare) {
            // An ordered size that the box does not hold is left over.
            for (ApriGruppo(unite, idSessione, articolo, tipoBox); !unite.Eof(); unite.Next()) {
                if (unite.FieldByName("QTA_BOX").AsInteger() == 0 && unite.FieldByName("QTA_ORDER").AsInteger() > 0) {
                    irregolare = true;
                    break;
                }
            }
            unite.Close();
        }
        // One short size is enough: with 2 M in the box and 1 ordered, the whole group goes out
        // loose, without box article or serial.
        if (!completo) {
            RighePerTaglia(idSessione, articolo, tipoBox, lista);
            continue;
        }

        VerificaArticoloBox(codiceBox, descrizione);
        Query& ordine = Sql(sqlTaglieOrdine_, TaglieOrdine);
        Query& box = Sql(sqlTaglieBox_,
            {"SELECT", "  DESCRIZIONETAGLIAOPERATIVA AS TAGLIA,", "  QUANTITA                   AS QUANTITA", "FROM",
                "  TIPICARTONEDIST", "WHERE", "  CODICETIPOCARTONE=:CODICETIPOCARTONE", "ORDER BY", "  TAGLIA"});
        for (int scatola = 0; scatola < n; ++scatola) {
            // One serial per physical box, shared by all its size rows. Both cursors are reopened
            // for each box because the walk below uses them up.
            const QString seriale = NuovoSerialeBox(codiceBox);
            ApriGruppo(ordine, idSessione, articolo, tipoBox);
            box.Close();
            box.ParamByName("CODICETIPOCARTONE").SetInteger(tipoBox);
            box.Open();
            while (!ordine.Eof() && !box.Eof()) {
                const QString taglia = ordine.FieldByName("TAGLIA").AsString();
                // Both lists are sorted by size, so an ordered size that is not the box's current
                // one is skipped until they meet: with L, M, S ordered and M, S in the box, L is
                // passed over. Changing the sort of one list alone would lose rows.
                if (taglia != box.FieldByName("TAGLIA").AsString()) {
                    ordine.Next();
                    continue;
                }
                auto riga = NuovaRiga(articolo, lista);
                riga->ESTENSIONECODICE = taglia;
                riga->DESCRIZIONE = ordine.FieldByName("DESCRIZIONE1").AsString();
                // The quantity is that of the box composition, while price and description come
                // from the order.
                riga->QUANTITAINCIFRE = box.FieldByName("QUANTITA").AsInteger();
                riga->PREZZOUNITARIO = ordine.FieldByName("PREZZOUNITARIO").AsFloat();
                riga->CODICECARTONE = codiceBox;
                riga->SERIALECARTONE = seriale;
                CalcolaImporto(*riga);
                ordine.Next();
                box.Next();
            }
            ordine.Close();
            box.Close();
        }

        if (irregolare) {
            // What the whole boxes did not take.
            ApriGruppo(unite, idSessione, articolo, tipoBox);
            ApriGruppo(ordine, idSessione, articolo, tipoBox);
            // The two cursors advance together, so they must list the same sizes in the same
            // order; otherwise a remainder would get another size's price. A box size with a
            // positive quantity that was not ordered cannot appear here, as it would have made the
            // group incomplete.
            for (; !unite.Eof() && !ordine.Eof(); unite.Next(), ordine.Next()) {
                // With 5 ordered, 2 per box and 2 boxes, 1 remains. For a size the box lacks, the
                // full ordered quantity remains.
                const int m = unite.FieldByName("QTA_ORDER").AsInteger() - n * unite.FieldByName("QTA_BOX").AsInteger();
                if (m <= 0)
                    continue;
                auto riga = NuovaRiga(articolo, lista);
                riga->ESTENSIONECODICE = ordine.FieldByName("TAGLIA").AsString();
                riga->DESCRIZIONE = ordine.FieldByName("DESCRIZIONE1").AsString();
                riga->QUANTITAINCIFRE = m;
                riga->PREZZOUNITARIO = ordine.FieldByName("PREZZOUNITARIO").AsFloat();
                CalcolaImporto(*riga);
            }
            unite.Close();
            ordine.Close();
        }
    }
    gruppi.Close();
}
