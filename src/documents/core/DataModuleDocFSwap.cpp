// Serial swaps on a delivery note: the reserved serial of a DDT row and the
// serial shipped in its place exchange every reference they have.

#include "documents/core/DataModuleDocF.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/db/DbError.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// What one serial is referenced by; null where it is referenced by nothing.
struct SwapRiferimenti {
    // The fields are variants so that a database NULL stays null: the isNull tests before the
    // updates decide from it which tables a serial is exchanged in.
    QVariant idDDT, lineaDDT, dataDDT, numeroDDT, rigaDDT;
    QVariant movimento;
    // idOrdine and rigaOrdine together name one RIGHEORDC row, and the order is updated only when
    // both are set. The line, date and number go to the swap log.
    QVariant idOrdine, lineaOrdine, dataOrdine, numeroOrdine, rigaOrdine;
    // The IDINSERIMENTO of the P_STOINSCAR row that carries the serial.
    QVariant rigaPortale;
};

// The registry columns the two serials exchange, in statement order.
const char* const swapColonneRegistro[] = {"STATUS", "PRESENTE", "RIFIDORDWEB", "RIFNRIGAORDWEB", "RIFIDORDIMPEGNO",
    "RIFNRIGAORDIMPEGNO", "RIFLINEADOCUSCITA", "RIFIDDOCUSCITA", "RIFNRIGADOCUSCITA"};

QVariant SwapValore(Query& query, const char* campo)
{
    return query.FieldByName(campo).Value();
}

// A serial's registry values (swapColonneRegistro), and its article where
// asked; all null for a serial the registry does not have.
QVariantList SwapLeggiRegistro(Query& query, const QString& seriale, QVariant* articolo = nullptr,
    QVariant* estensione = nullptr)
{
    // The article columns are selected in front of the registry ones but stay out of the returned
    // list, because cambiaRegistro must not exchange them.
    QStringList colonne{"CODICEARTICOLO", "ESTENSIONECODICE"};
    for (const char* colonna : swapColonneRegistro)
        colonne << colonna;
    query.SetSQL(QStringList{"SELECT " + colonne.join(','), "FROM ANASERMAG", "WHERE CODICEBARCODE=" + ParametroCodice("SERIALE")});
    query.ParamByName("SERIALE").SetString(seriale);
    query.Open();
    // Sized up front with null values, so a serial without a registry row still gives a list that
    // cambiaRegistro can index. Position i belongs to swapColonneRegistro[i] in both places.
    QVariantList registro(std::size(swapColonneRegistro));
    if (!query.Eof()) {
        if (articolo)
            *articolo = SwapValore(query, "CODICEARTICOLO");
        if (estensione)
            *estensione = SwapValore(query, "ESTENSIONECODICE");
        for (size_t i = 0; i < std::size(swapColonneRegistro); ++i)
            registro[qsizetype(i)] = SwapValore(query, swapColonneRegistro[i]);
    }
    query.Close();
    return registro;
}

// A reading of one serial in one warehouse: its statement with the
// parameters SERIALE and MAGAZZINO set.
void SwapPreparaLettura(Query& query, const QStringList& sql, const QString& seriale, const QVariant& magazzino)
{
    query.SetSQL(sql);
    query.ParamByName("SERIALE").SetString(seriale);
    // A null warehouse matches nothing, since an SQL comparison with NULL is not true. A statement
    // with further parameters gets them from the caller after this call, as RIGAPRENOTATO does.
    query.ParamByName("MAGAZZINO").SetValue(magazzino);
}

// The first row of a reading, column by column into the references given;
// without a row they keep what they had.
void SwapLeggiRiga(Query& query, std::initializer_list<std::pair<const char*, QVariant*>> colonne)
{
    query.Open();
    if (!query.Eof())
        for (const auto& [colonna, valore] : colonne)
            *valore = SwapValore(query, colonna);
    // Closed here because the callers load the next statement into the same query.
    query.Close();
}

// Writes the statement just run into the swap's history folder. The folder must end with a slash,
// as the file name is simply appended; an empty folder means that no history is kept. A file that
// cannot be opened is skipped and does not stop the swap.
void SwapSalvaStorico(const QString& cartella, const QString& file, Query& query)
{
    if (cartella.isEmpty())
        return;
    QFile testo(cartella + file);
    if (testo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        testo.write(query.TextWithValues().toUtf8());
}

// A document's line or number names a folder level: separators in it would
// lead out of the history folder.
QString SwapNomeCartella(QString nome)
{
    // A number such as "12/A" becomes "12_A" and so stays one folder level.
    return nome.replace('/', '_').replace('\\', '_');
}

// Turns a textual key into a number to bind, or into a null variant when the text is not an
// integer. The callers test for null before querying, so such text does not reach the database as
// a key.
QVariant SwapIntero(const QString& testo)
{
    qint64 valore = 0;
    const bool ok = ChiaveIntera(testo, valore);
    return ok ? QVariant(valore) : QVariant();
}

} // namespace

// Tells whether a serial may be swapped in a warehouse: it may not when the DDT row found for it
// belongs to a note whose SCARICATO is "1". A document line without a linked warehouse counts as
// warehouse 1. The message is filled only on refusal.
bool TDataModuleDocF::SwappingConsentito(const QString& seriale, const QString& magazzino, QString& messaggio)
{
    messaggio.clear();
    const QVariant numeroMagazzino = SwapIntero(magazzino);
    if (numeroMagazzino.isNull())
        return true; // no warehouse of that code holds a DDT
    // The reading has a transaction of its own, apart from the hub's main one, and ends with a
    // rollback because it writes nothing.
    Transaction lettura;
    AvviaTransazioneLetture(lettura, hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &lettura);
    query.SetSQL(QStringList{"SELECT B.SCARICATO", "FROM RIGHEDDT A LEFT JOIN DDT B ON",
        "(A.CODICEDOCUMENTO=B.ID) LEFT JOIN LINEE L ON (B.LINEA=L.NOME)",
        "WHERE A.SERIALE=" + ParametroCodice("SERIALE") + " AND COALESCE(L.MAGAZZINOCOLLEGATO,1)=:MAGAZZINO"});
    query.ParamByName("SERIALE").SetString(seriale);
    query.ParamByName("MAGAZZINO").SetValue(numeroMagazzino);
    query.Open();
    // No row means that the serial is on no DDT of this warehouse, which allows the swap.
    const bool scaricato = !query.Eof() && query.FieldByName("SCARICATO").AsString() == "1";
    query.Close();
    lettura.Rollback();
    if (scaricato)
        messaggio = "Seriale " + seriale + " associato ad un DDT già scaricato";
    return !scaricato;
}

// Compares the warehouses linked to the lines through which the two serials came in, taken from
// the registry. A serial the registry does not have yields an empty text, which matches only
// another empty one. On a mismatch the message names both serials and both warehouses.
bool TDataModuleDocF::SwappingMagCorretto(const QString& serialeEvaso, const QString& serialePrenotato, QString& messaggio)
{
    messaggio.clear();
    Transaction lettura;
    AvviaTransazioneLetture(lettura, hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &lettura);
    query.SetSQL(QStringList{"SELECT B.MAGAZZINOCOLLEGATO", "FROM ANASERMAG A LEFT JOIN LINEE B ON",
        "(A.RIFLINEADOCINGRESSO=B.NOME)", "WHERE A.CODICEBARCODE=" + ParametroCodice("SERIALE")});
    auto magazzinoDi = [&query](const QString& seriale) {
        // The statement is set once and run for each serial. The first run leaves its cursor open,
        // so it has to be closed before the parameter changes and the query is opened again.
        query.Close();
        query.ParamByName("SERIALE").SetString(seriale);
        query.Open();
        return query.Eof() ? QString() : query.FieldByName("MAGAZZINOCOLLEGATO").AsString();
    };
    const QString magazzinoEvaso = magazzinoDi(serialeEvaso);
    const QString magazzinoPrenotato = magazzinoDi(serialePrenotato);
    query.Close();
    lettura.Rollback();
    if (magazzinoEvaso == magazzinoPrenotato)
        return true;
    messaggio = "Il seriale evaso " + serialeEvaso + " fa riferimento al " + "magazzino " + magazzinoEvaso
        + ", mentre il seriale prenotato " + serialePrenotato + " fa riferimento al magazzino " + magazzinoPrenotato;
    return false;
}

// Works in two phases: it first collects what both serials are referenced by, in a reading
// transaction, then logs the swap and writes each serial into the other's places on the main
// transaction. It returns true only after the commit. SwappingConsentito and SwappingMagCorretto
// are not called from here, so a caller that wants those checks makes them beforehand.
bool TDataModuleDocF::SwapSerialiDDT(const QString& idDDT, const QString& serialePrenotato, const QString& serialeEvaso)
{
    // From here on r is the reserved serial and s the shipped one; likewise p holds the references
    // of the reserved serial and e those of the shipped one.
    const QString& r = serialePrenotato;
    const QString& s = serialeEvaso;

    // ---- what the two serials are referenced by, as committed now
    Transaction lettura;
    AvviaTransazioneLetture(lettura, hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &lettura);

    QVariant articoloR, estensioneR;
    // Both registry rows are read before anything is written. Each serial later receives the
    // other's old values, which the first registry update would otherwise have overwritten.
    const QVariantList registroR = SwapLeggiRegistro(query, r, &articoloR, &estensioneR);

    SwapRiferimenti p;
    // An idDDT that is not an integer skips the reading below; rigaDDT then stays null and the
    // method ends with the warning.
    p.idDDT = SwapIntero(idDDT);
    // Comes from the document line of this DDT, or is 1 when that line has no linked warehouse.
    // The readings that follow look for the serials in this warehouse only.
    QVariant magazzino;
    if (!p.idDDT.isNull()) {
        // The condition on B.SERIALE requires a row with the reserved serial, while MOVORD stays
        // optional: a row without an order movement is still found, with null movement and order
        // fields, and the matching updates are skipped.
        query.SetSQL(QStringList{"SELECT A.LINEA,A.DATADOCUMENTO,A.NDOCUMENTO,B.NRIGA,",
            "B.RIFMOVORD,C.RIFLINEADOC,C.RIFDATADOC,C.RIFNUMDOC,",
            "C.RIFNRIGADOC,C.RIFIDDOC,COALESCE(L.MAGAZZINOCOLLEGATO,1) MAGAZZINO", "FROM DDT A LEFT JOIN RIGHEDDT B ON",
            "(A.ID=B.CODICEDOCUMENTO)", "LEFT JOIN MOVORD C ON", "(B.RIFMOVORD=C.ID)", "LEFT JOIN LINEE L ON",
            "(A.LINEA=L.NOME)", "WHERE (A.ID=:ID)", "AND(B.SERIALE=" + ParametroCodice("SERIALE") + ")"});
        query.ParamByName("ID").SetValue(p.idDDT);
        query.ParamByName("SERIALE").SetString(r);
        SwapLeggiRiga(query, {{"LINEA", &p.lineaDDT}, {"DATADOCUMENTO", &p.dataDDT}, {"NDOCUMENTO", &p.numeroDDT},
            {"NRIGA", &p.rigaDDT}, {"RIFMOVORD", &p.movimento}, {"RIFLINEADOC", &p.lineaOrdine},
            {"RIFDATADOC", &p.dataOrdine}, {"RIFNUMDOC", &p.numeroOrdine}, {"RIFNRIGADOC", &p.rigaOrdine},
            {"RIFIDDOC", &p.idOrdine}, {"MAGAZZINO", &magazzino}});
    }
    // Without the reserved serial's row there is nothing to swap on this DDT,
    // and no history folder to name.
    if (p.rigaDDT.isNull()) {
        // The reading transaction ends before the message is shown, so it is not held open
        // meanwhile.
        lettura.Rollback();
        Dialogs().ShowMessage(MessageKind::Warning,
            "Attenzione: il seriale prenotato " + r + " non è presente nel DDT " + idDDT);
        return false;
    }

    // For the reserved serial only an AUTORIZZATO portal order counts; the search for the shipped
    // serial further down also accepts CONFERMA AGE.
    SwapPreparaLettura(query,
        {"SELECT A.IDINSERIMENTO", "FROM P_STOINSCAR A LEFT JOIN P_ORDINI B ON", "(A.IDSESSIONE=B.IDSESSIONE)",
            "WHERE (A.CODICEBARCODE=" + ParametroCodice("SERIALE") + ")", "AND(A.STATUS='1')", "AND(B.STATUS='AUTORIZZATO')",
            "AND(B.MAGAZZINO=:MAGAZZINO)"},
        r, magazzino);
    SwapLeggiRiga(query, {{"IDINSERIMENTO", &p.rigaPortale}});

    // Where the shipped serial is used: another DDT of the warehouse (not a
    // picking list), else an order movement, else a customer order row.
    SwapRiferimenti e;
    // The DDT being swapped is not excluded. If the shipped serial sits on another row of the same
    // note, e describes that row and the two rows exchange their serials.
    SwapPreparaLettura(query,
        {"SELECT B.ID,B.LINEA,B.DATADOCUMENTO,B.NDOCUMENTO,A.NRIGA,", "A.RIFMOVORD,C.RIFLINEADOC,C.RIFDATADOC,C.RIFNUMDOC,",
            "C.RIFNRIGADOC,C.RIFIDDOC", "FROM RIGHEDDT A LEFT JOIN DDT B ON", "(A.CODICEDOCUMENTO=B.ID)",
            "LEFT JOIN MOVORD C ON", "(A.RIFMOVORD=C.ID)", "LEFT JOIN LINEE L ON", "(B.LINEA=L.NOME)",
            "WHERE (A.SERIALE=" + ParametroCodice("SERIALE") + ")", "AND (L.MAGAZZINOCOLLEGATO=:MAGAZZINO)",
            "AND (POSITION('LISTA' IN UPPER(B.LINEA)) = 0)"},
        s, magazzino);
    SwapLeggiRiga(query, {{"ID", &e.idDDT}, {"LINEA", &e.lineaDDT}, {"DATADOCUMENTO", &e.dataDDT},
        {"NDOCUMENTO", &e.numeroDDT}, {"NRIGA", &e.rigaDDT}, {"RIFMOVORD", &e.movimento}, {"RIFLINEADOC", &e.lineaOrdine},
        {"RIFDATADOC", &e.dataOrdine}, {"RIFNUMDOC", &e.numeroOrdine}, {"RIFNRIGADOC", &e.rigaOrdine},
        {"RIFIDDOC", &e.idOrdine}});
    // Tried only when no DDT was found, because a DDT row already brings its movement and order
    // along. Here the movement itself supplies the order reference.
    if (e.idDDT.isNull()) {
        SwapPreparaLettura(query,
            {"SELECT ID,RIFIDDOC,RIFDATADOC,RIFNRIGADOC,RIFLINEADOC,RIFNUMDOC FROM MOVORD",
                "WHERE (NUMEROSERIALE=" + ParametroCodice("SERIALE") + ")", "AND (MAGAZZINO=:MAGAZZINO)"},
            s, magazzino);
        SwapLeggiRiga(query, {{"ID", &e.movimento}, {"RIFIDDOC", &e.idOrdine}, {"RIFDATADOC", &e.dataOrdine},
            {"RIFNRIGADOC", &e.rigaOrdine}, {"RIFLINEADOC", &e.lineaOrdine}, {"RIFNUMDOC", &e.numeroOrdine}});
    }
    // The last resort, for a serial named directly on a customer order. It fills only the order
    // fields, so the movement and DDT updates for the shipped serial are skipped.
    if (e.idDDT.isNull() && e.movimento.isNull()) {
        SwapPreparaLettura(query,
            {"SELECT B.ID,B.LINEA,B.DATADOCUMENTO,B.NDOCUMENTO,A.NRIGA", "FROM RIGHEORDC A LEFT JOIN ORDC B ON",
                "(A.CODICEDOCUMENTO=B.ID)", "LEFT JOIN LINEE L ON", "(B.LINEA=L.NOME)",
                "WHERE (A.SERIALE=" + ParametroCodice("SERIALE") + ")", "AND (L.MAGAZZINOCOLLEGATO=:MAGAZZINO)"},
            s, magazzino);
        SwapLeggiRiga(query, {{"ID", &e.idOrdine}, {"LINEA", &e.lineaOrdine}, {"DATADOCUMENTO", &e.dataOrdine},
            {"NDOCUMENTO", &e.numeroOrdine}, {"NRIGA", &e.rigaOrdine}});
    }

    // Another portal row holding the shipped serial, not the reserved one's.
    QStringList altraRigaPortale{"SELECT A.IDINSERIMENTO", "FROM P_STOINSCAR A LEFT JOIN P_ORDINI B ON",
        "(A.IDSESSIONE=B.IDSESSIONE)", "WHERE (A.CODICEBARCODE=" + ParametroCodice("SERIALE") + ")", "AND(A.STATUS='1')",
        "AND((B.STATUS='CONFERMA AGE')OR(B.STATUS='AUTORIZZATO'))", "AND(B.MAGAZZINO=:MAGAZZINO)"};
    // The exclusion is added only when there is a row to exclude: a comparison with NULL is not
    // true for any row, so the search would find nothing. The parameter is set under the same
    // test, since otherwise the statement does not contain it.
    if (!p.rigaPortale.isNull())
        altraRigaPortale << "AND(A.IDINSERIMENTO<>:RIGAPRENOTATO)";
    SwapPreparaLettura(query, altraRigaPortale, s, magazzino);
    if (!p.rigaPortale.isNull())
        query.ParamByName("RIGAPRENOTATO").SetValue(p.rigaPortale);
    SwapLeggiRiga(query, {{"IDINSERIMENTO", &e.rigaPortale}});

    const QVariantList registroS = SwapLeggiRegistro(query, s);
    // Everything needed is now in memory, and the reading transaction ends before the first write.
    lettura.Rollback();

    // ---- the history folder of the DDT row
    QString storico;
    // With the setting off, storico stays empty and SwapSalvaStorico returns without writing.
    if (ValoreTabX("StoFileSwap", false) == "1") {
        // Line "A/B", number 12 and row 3 give a folder named "A_B 12" plus the date, with a
        // subfolder "3" inside it.
        storico = PercorsoInCartella(hub_->CaricaParametro("Directory bin"), "StoSwap/") + SwapNomeCartella(p.lineaDDT.toString()) + " "
            + SwapNomeCartella(p.numeroDDT.toString()) + " " + p.dataDDT.toDate().toString("dd MM yyyy") + "/"
            + p.rigaDDT.toString() + "/";
        // Evaso receives the statements that put the shipped serial in place or update its
        // registry row, Prenotato those for the reserved serial. LOGSWAP.SQL goes beside the two
        // folders.
        QDir().mkpath(storico + "Evaso");
        QDir().mkpath(storico + "Prenotato");
    }

    // ---- the log and the exchange, all on the main transaction under a
    // savepoint: a failure takes back the swap and nothing else.
    Transaction& principale = hub_->IBTransaction1;
    Query scrittura(&hub_->IBDatabase1, &principale);
    // Set before the try block: if this fails, the error goes to the caller and there is no swap
    // to take back yet.
    scrittura.SetSQL("SAVEPOINT SWAPSERIALI");
    scrittura.ExecQuery();

    // Runs one statement; on failure keeps it in Errore.sql and shows the message.
    auto esegui = [&](const QString& messaggio, const QString& fileStorico, bool conErrore = false) {
        try {
            scrittura.ExecQuery();
        } catch (const DbError& errore) {
            // Saved while the query still holds the failed statement, as the rollback at the end
            // loads another text into it.
            SalvaSqlErrato("Errore.sql", scrittura);
            Dialogs().ShowMessage(MessageKind::Error, conErrore ? messaggio + "\r" + errore.Message() : messaggio);
            return false;
        }
        // Reached only after success, so the history folder receives only statements that the
        // database accepted.
        SwapSalvaStorico(storico, fileStorico, scrittura);
        return true;
    };
    // A document row (RIGHEORDC or RIGHEDDT) given the other serial.
    auto cambiaRiga = [&](const char* tabella, const QVariant& id, const QVariant& riga, const QString& seriale) {
        // The table name is put into the text because a parameter cannot stand for a name; the
        // calls pass fixed names. The row is found by document and number, not by serial: with the
        // reserved serial on row 3 and the shipped one on row 5 of one note, both rows hold the
        // shipped serial after the first update, and only the number tells them apart.
        scrittura.SetSQL(QStringList{QStringLiteral("UPDATE %1 SET").arg(tabella), "SERIALE=:SERIALE",
            "WHERE (CODICEDOCUMENTO=:ID)", "AND(NRIGA=:NRIGA)"});
        scrittura.ParamByName("SERIALE").SetString(seriale);
        scrittura.ParamByName("ID").SetValue(id);
        scrittura.ParamByName("NRIGA").SetValue(riga);
    };
    // Like the other cambia helpers, this only loads the statement and its values into scrittura.
    // The esegui call that follows runs it, so each pair must stay together.
    auto cambiaMovimento = [&](const QVariant& id, const QString& seriale) {
        scrittura.SetSQL(QStringList{"UPDATE MOVORD SET", "NUMEROSERIALE=:SERIALE", "WHERE ID=:ID"});
        scrittura.ParamByName("SERIALE").SetString(seriale);
        scrittura.ParamByName("ID").SetValue(id);
    };
    // Addresses the portal row by the identifier read earlier, so it does not matter which serial
    // the row holds by now.
    auto cambiaPortale = [&](const QVariant& id, const QString& seriale) {
        scrittura.SetSQL(QStringList{"UPDATE P_STOINSCAR SET", "CODICEBARCODE=:SERIALE", "WHERE IDINSERIMENTO=:ID"});
        scrittura.ParamByName("SERIALE").SetString(seriale);
        scrittura.ParamByName("ID").SetValue(id);
    };
    // Writes one serial's registry values onto the other's row. A list of nulls, read for a serial
    // missing from the registry, empties the nine columns; an update for a missing serial changes
    // no row and raises no error.
    auto cambiaRegistro = [&](const QString& seriale, const QVariantList& valori) {
        QStringList sql{"UPDATE ANASERMAG SET"};
        // Builds "STATUS=:STATUS," and so on, with no comma after the last column. Parameters are
        // named after their columns, so the serial in the WHERE clause needs a name of its own.
        for (size_t i = 0; i < std::size(swapColonneRegistro); ++i)
            sql << QString(swapColonneRegistro[i]) + "=:" + swapColonneRegistro[i]
                    + (i + 1 < std::size(swapColonneRegistro) ? "," : "");
        sql << "WHERE CODICEBARCODE=" + ParametroCodice("SERIALEREGISTRO");
        scrittura.SetSQL(sql);
        for (size_t i = 0; i < std::size(swapColonneRegistro); ++i)
            scrittura.ParamByName(swapColonneRegistro[i]).SetValue(valori[qsizetype(i)]);
        scrittura.ParamByName("SERIALEREGISTRO").SetString(seriale);
    };

    bool ok = true;
    try {
        // The log row records the references as they were before the exchange. It lies under the
        // savepoint, so a failed swap leaves no log row; the number drawn from the generator is
        // not given back, which can leave gaps in the IDs.
        scrittura.SetSQL(QStringList{"INSERT INTO LOGSWAP(ID,DATAORA,OPERATORE,CODICEARTICOLO,",
            "ESTENSIONEARTICOLO,CODICESERIALEPRENOTATO,CODICESERIALEEVASO,",
            "PLINEADDT,PDATADDT,PNUMERODDT,PNRIGADDT,PRIFMOVORD,PLINEAORD,",
            "PDATAORD,PNUMEROORD,PNRIGAORD,PIDINSP_STOINSCAR,ELINEADDT,", "EDATADDT,ENUMERODDT,ENRIGADDT,ERIFMOVORD,ELINEAORD,",
            "EDATAORD,ENUMEROORD,ENRIGAORD,EIDINSP_STOINSCAR) VALUES(", "GEN_ID(IDLOGSWAPCOUNTER,1),",
            ":DATAORA,:OPERATORE,:CODICEARTICOLO,:ESTENSIONEARTICOLO,:PRENOTATO,:EVASO,",
            ":PLINEADDT,:PDATADDT,:PNUMERODDT,:PNRIGADDT,:PRIFMOVORD,:PLINEAORD,",
            ":PDATAORD,:PNUMEROORD,:PNRIGAORD,:PIDINSP_STOINSCAR,:ELINEADDT,", ":EDATADDT,:ENUMERODDT,:ENRIGADDT,:ERIFMOVORD,:ELINEAORD,",
            ":EDATAORD,:ENUMEROORD,:ENRIGAORD,:EIDINSP_STOINSCAR)"});
        QDateTime adesso = QDateTime::currentDateTime();
        // Drops the milliseconds: 14:03:27.845 is logged as 14:03:27.
        adesso.setTime(QTime(adesso.time().hour(), adesso.time().minute(), adesso.time().second()));
        scrittura.ParamByName("DATAORA").SetDateTime(adesso);
        scrittura.ParamByName("OPERATORE").SetInteger(hub_->GetNumUser());
        scrittura.ParamByName("CODICEARTICOLO").SetString(articoloR.toString());
        scrittura.ParamByName("ESTENSIONEARTICOLO").SetValue(estensioneR);
        scrittura.ParamByName("PRENOTATO").SetString(r);
        scrittura.ParamByName("EVASO").SetString(s);
        // One pass for each serial, with the parameter names made from the prefix: "P" and
        // "LINEADDT" give PLINEADDT, "E" gives ELINEADDT. References that were not found are
        // logged as NULL.
        for (const auto& [prefisso, lato] : {std::pair{"P", &p}, std::pair{"E", &e}}) {
            const QString x = prefisso;
            scrittura.ParamByName(x + "LINEADDT").SetValue(lato->lineaDDT);
            scrittura.ParamByName(x + "DATADDT").SetValue(lato->dataDDT);
            scrittura.ParamByName(x + "NUMERODDT").SetValue(lato->numeroDDT);
            scrittura.ParamByName(x + "NRIGADDT").SetValue(lato->rigaDDT);
            scrittura.ParamByName(x + "RIFMOVORD").SetValue(lato->movimento);
            scrittura.ParamByName(x + "LINEAORD").SetValue(lato->lineaOrdine);
            scrittura.ParamByName(x + "DATAORD").SetValue(lato->dataOrdine);
            scrittura.ParamByName(x + "NUMEROORD").SetValue(lato->numeroOrdine);
            scrittura.ParamByName(x + "NRIGAORD").SetValue(lato->rigaOrdine);
            scrittura.ParamByName(x + "IDINSP_STOINSCAR").SetValue(lato->rigaPortale);
        }
        ok = esegui("Errore interno durante la storicizzazione dello swap seriali", "LOGSWAP.SQL");

        const QString erroreRegistro = "Errore interno durante lo swap nel seriale evaso con i dati del seriale prenotato";
        // From here each step runs only if the previous ones succeeded. First the places of the
        // reserved serial receive the shipped one.
        if (ok && !p.idOrdine.isNull() && !p.rigaOrdine.isNull()) {
            cambiaRiga("RIGHEORDC", p.idOrdine, p.rigaOrdine, s);
            ok = esegui("Errore interno durante lo swap nell'ordine del seriale prenotato con quello evaso", "Evaso/RIGHEORDC.SQL");
        }
        // Needs no null test: the method has already returned if the reserved serial has no row on
        // this DDT. It is the one step whose message also carries the database's own text.
        if (ok) {
            cambiaRiga("RIGHEDDT", p.idDDT, p.rigaDDT, s);
            ok = esegui("Errore interno durante lo swap nel DDT del seriale prenotato con quello evaso", "Evaso/RIGHEDDT.SQL", true);
        }
        if (ok && !p.movimento.isNull()) {
            cambiaMovimento(p.movimento, s);
            ok = esegui("Errore interno durante lo swap nel movimento ordine del seriale prenotato con quello evaso",
                "Evaso/MOVORD.SQL");
        }
        if (ok && !p.rigaPortale.isNull()) {
            cambiaPortale(p.rigaPortale, s);
            ok = esegui("Errore interno durante lo swap nel portale del seriale prenotato con quello evaso", "Evaso/P_STOINSCAR.SQL");
        }
        // Now the opposite direction: the places found earlier for the shipped serial receive the
        // reserved one. A shipped serial that was used nowhere skips all four of these updates.
        if (ok && !e.idOrdine.isNull() && !e.rigaOrdine.isNull()) {
            cambiaRiga("RIGHEORDC", e.idOrdine, e.rigaOrdine, r);
            ok = esegui("Errore interno durante lo swap nell'ordine del seriale evaso con quello prenotato", "Prenotato/RIGHEORDC.SQL");
        }
        if (ok && !e.idDDT.isNull() && !e.rigaDDT.isNull()) {
            cambiaRiga("RIGHEDDT", e.idDDT, e.rigaDDT, r);
            ok = esegui("Errore interno durante lo swap nel DDT del seriale evaso con quello prenotato", "Prenotato/RIGHEDDT.SQL");
        }
        if (ok && !e.movimento.isNull()) {
            cambiaMovimento(e.movimento, r);
            ok = esegui("Errore interno durante lo swap nel movimento ordine del seriale evaso con quello prenotato",
                "Prenotato/MOVORD.SQL");
        }
        if (ok && !e.rigaPortale.isNull()) {
            cambiaPortale(e.rigaPortale, r);
            ok = esegui("Errore interno durante lo swap nel portale del seriale evaso con quello prenotato",
                "Prenotato/P_STOINSCAR.SQL");
        }
        if (ok) {
            // The lists are crossed: if RIFIDDOCUSCITA was 10 for the reserved serial and 20 for
            // the shipped one, the shipped one now gets 10 and the reserved one 20.
            cambiaRegistro(s, registroR);
            ok = esegui(erroreRegistro, "Evaso/ANASERMAG.SQL");
        }
        if (ok) {
            cambiaRegistro(r, registroS);
            ok = esegui(erroreRegistro, "Prenotato/ANASERMAG.SQL");
        }

        if (ok) {
            // Commits the whole main transaction, including work left pending on it before the
            // swap, and keeps the transaction open for further use.
            principale.CommitRetaining();
            return true;
        }
    } catch (const DbError& errore) {
        // The commit itself failed: the swap is taken back like any failed step.
        Dialogs().ShowMessage(MessageKind::Error, "Errore interno durante lo swap dei seriali\r" + errore.Message());
    }
    try {
        // Reached after a failed step as well as after a failed commit. Going back to the
        // savepoint undoes the log row and the updates but keeps earlier uncommitted work on the
        // main transaction.
        scrittura.SetSQL("ROLLBACK TO SAVEPOINT SWAPSERIALI");
        scrittura.ExecQuery();
    } catch (const DbError&) {
        // Without its savepoint the swap can only go back with the whole transaction.
        principale.RollbackRetaining();
    }
    return false;
}
