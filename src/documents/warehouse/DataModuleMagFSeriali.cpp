// Serial-number progressives: a SERIALI row recomputed from the movements
// that carry its serial.

#include "documents/warehouse/DataModuleMagF.h"

#include "platform/format/Formats.h"
#include "session/RUDIVEvediro.h"

namespace {

// One of the six sub-selects over the serial's movements: a sum of the
// quantities, or the id of the latest movement, of loads or unloads.
QStringList serialiSottoSelect(int n, const QString& valore, const QString& segno, bool soloChiusure, bool ultimo,
    const QString& alias)
{
    // The outer query already uses A for SERIALI, so each sub-select gets numbered aliases. With n
    // = 1, "SUM(%1.QUANTITA)" becomes SUM(A1.QUANTITA), while A.SERIALE still refers to the outer
    // row.
    const QString a = QString("A%1").arg(n), b = QString("B%1").arg(n);
    // segno only picks rows by the sign of MOVIMENTAQPRESENTE. QUANTITA is summed as stored, so
    // loads and unloads give two totals that can be compared directly.
    QStringList righe{"  (", ultimo ? "    SELECT FIRST 1" : "    SELECT", "      " + valore.arg(a), "    FROM", "      MOVMAG " + a,
        "      INNER JOIN CAUMAG1 " + b + " ON", "      " + a + ".CAUSALE=" + b + ".CODICE", "    WHERE",
        "      " + a + ".NUMEROSERIALE=A.SERIALE", "      AND", "      " + b + ".MOVIMENTAQPRESENTE" + segno + "0"};
    if (soloChiusure)
        righe << "      AND" << "      " + a + ".CHIUSURA_SER=1";
    // A sub-select used as a column may return one row at most. The id settles ties on the date:
    // of movements 10 and 12 on the same day, 12 is taken.
    if (ultimo)
        righe << "    ORDER BY" << "      " + a + ".DATA DESC," << "      " + a + ".ID DESC";
    // The caller passes the separating comma inside the alias, except for the last column before
    // FROM.
    righe << "  ) AS " + alias;
    return righe;
}

// A sub-select that finds no movement yields NULL. It becomes 0 here, so callers can test for
// existence with > 0.
qint64 serialiId(const Field& campo)
{
    return campo.IsNull() ? 0 : campo.AsInt64();
}

} // namespace

// Reads and writes inside the caller's transaction and neither commits nor rolls back, so the
// caller must end it. Failures leave as exceptions; the result is true on each normal return, an
// unknown serial included.
bool TDataModuleMagF::RicalcolaSerialeV2(const QString& seriale, Transaction& transazione)
{
    Query lettura(&hub_->IBDatabase1, &transazione);
    QStringList sql{"SELECT", "  A.CAR_CHIUSO,", "  A.SCAR_CHIUSO,", "  A.QCAR,", "  A.QSCAR,"};
    sql << serialiSottoSelect(1, "SUM(%1.QUANTITA)", ">", false, false, "Q_CAR_TMP,")
        << serialiSottoSelect(2, "SUM(%1.QUANTITA)", "<", false, false, "Q_SCAR_TMP,")
        << serialiSottoSelect(3, "%1.ID", ">", false, true, "ID_ULTIMO_CAR,")
        << serialiSottoSelect(4, "%1.ID", "<", false, true, "ID_ULTIMO_SCAR,")
        << serialiSottoSelect(5, "%1.ID", ">", true, true, "ID_CHIUSURA_CAR,")
        << serialiSottoSelect(6, "%1.ID", "<", true, true, "ID_CHIUSURA_SCAR")
        << "FROM" << "  SERIALI A" << "WHERE" << "  A.SERIALE=:SERIALE";
    lettura.SetSQL(sql);
    lettura.ParamByName("SERIALE").SetString(seriale);
    lettura.Open();
    if (lettura.Eof())
        return true; // no such serial: the update would touch no row
    const int carChiuso = lettura.FieldByName("CAR_CHIUSO").AsInteger();
    const int scarChiuso = lettura.FieldByName("SCAR_CHIUSO").AsInteger();
    const double qCar = lettura.FieldByName("QCAR").AsFloat();
    const double qScar = lettura.FieldByName("QSCAR").AsFloat();
    // A SUM over no rows is NULL, not 0. The two flags decide below whether the update holds a
    // parameter or a literal 0.
    const bool carNullo = lettura.FieldByName("Q_CAR_TMP").IsNull();
    const bool scarNullo = lettura.FieldByName("Q_SCAR_TMP").IsNull();
    const double qCarTmp = lettura.FieldByName("Q_CAR_TMP").AsFloat();
    const double qScarTmp = lettura.FieldByName("Q_SCAR_TMP").AsFloat();
    const qint64 ultimoCar = serialiId(lettura.FieldByName("ID_ULTIMO_CAR"));
    const qint64 ultimoScar = serialiId(lettura.FieldByName("ID_ULTIMO_SCAR"));
    const qint64 chiusuraCar = serialiId(lettura.FieldByName("ID_CHIUSURA_CAR"));
    const qint64 chiusuraScar = serialiId(lettura.FieldByName("ID_CHIUSURA_SCAR"));
    lettura.Close();

    QStringList update{"UPDATE SERIALI SET", carNullo ? "QCAR_TMP=0," : "QCAR_TMP=:QCAR_TMP,", scarNullo ? "QSCAR_TMP=0" : "QSCAR_TMP=:QSCAR_TMP"};
    // Closed quantities stay frozen.
    if (carChiuso == 0)
        update << (carNullo ? ",QCAR=0" : ",QCAR=:QCAR_TMP");
    // The two sides freeze independently: with loads closed and unloads open, QCAR keeps its value
    // while QSCAR still follows QSCAR_TMP.
    if (scarChiuso == 0)
        update << (scarNullo ? ",QSCAR=0" : ",QSCAR=:QSCAR_TMP");
    // Loads close when the latest load is itself a closing one. With latest 12 and closing 12 the
    // flag is set, and the same statement stores the final QCAR; with latest 12 and closing 10 it
    // stays open and case 06 may apply. The flag is set here but not cleared.
    if (carChiuso == 0 && ultimoCar > 0 && chiusuraCar > 0 && ultimoCar == chiusuraCar)
        update << ",CAR_CHIUSO=1";
    if (scarChiuso == 0 && ultimoScar > 0 && chiusuraScar > 0 && ultimoScar == chiusuraScar)
        update << ",SCAR_CHIUSO=1";
    // The first anomaly that applies, judged on the flags as read.
    const char* anomalia = nullptr;
    // The order of the tests is the priority. If closed loads were frozen at 5 and a later load
    // brings the sum to 6, the row gets 02 although 06 holds as well.
    if (carChiuso == 0 && scarChiuso == 0 && qScarTmp > qCarTmp)
        anomalia = "01 SCAR SUPERO CAR";
    else if (carChiuso == 1 && qCar != qCarTmp)
        anomalia = "02 VARIAZ QCAR BLOCCATO";
    else if (scarChiuso == 1 && qScar != qScarTmp)
        anomalia = "03 VARIAZ QSCAR BLOCCATO";
    else if (carChiuso == 1 && chiusuraCar == 0)
        anomalia = "04 CAR CHIUSO non giustificato";
    else if (scarChiuso == 1 && chiusuraScar == 0)
        anomalia = "05 SCAR CHIUSO non giustificato";
    else if (chiusuraCar > 0 && ultimoCar != chiusuraCar)
        anomalia = "06 carichi dopo chiusura carichi";
    else if (chiusuraScar > 0 && ultimoScar != chiusuraScar)
        anomalia = "07 scarichi dopo chiusura scarichi";
    // Writing NULL clears an anomaly left by an earlier run. The text can be put in quotes
    // directly because it comes from the fixed strings above, which contain no apostrophe.
    update << (anomalia ? QString(",ULTIMA_ANOMALIA='%1'").arg(anomalia) : QString(",ULTIMA_ANOMALIA=NULL"));
    update << "WHERE" << "  SERIALE=:SERIALE";

    try {
        Query scrittura(&hub_->IBDatabase1, &transazione);
        scrittura.SetSQL(update);
        // The placeholder exists only when the sum was not NULL, so the binding must follow the
        // same condition as the SQL text. It may occur twice in the text, for QCAR_TMP and for
        // QCAR.
        if (!carNullo)
            scrittura.ParamByName("QCAR_TMP").SetFloat(qCarTmp);
        if (!scarNullo)
            scrittura.ParamByName("QSCAR_TMP").SetFloat(qScarTmp);
        scrittura.ParamByName("SERIALE").SetString(seriale);
        scrittura.ExecQuery();
    } catch (const std::exception& errore) {
        throw std::runtime_error(("Errore interno durante l'aggiornamento della tabella SERIALI:\r" + QString::fromUtf8(errore.what()))
                                     .toStdString());
    }
    return true;
}

// Runs the recalculation of one serial in a transaction of its own, committed on success and
// rolled back on any exception, which then reaches the caller unchanged.
bool TDataModuleMagF::RicalcolaSeriale(const QString& seriale)
{
    Transaction transazione(&hub_->IBDatabase1);
    transazione.StartTransaction();
    try {
        RicalcolaSerialeV2(seriale, transazione);
        transazione.Commit();
    } catch (...) {
        // The exception may come from Commit itself, so the rollback is tried only while the
        // transaction is still active.
        if (transazione.Active())
            transazione.Rollback();
        throw;
    }
    return true;
}

// Each serial is committed separately by RicalcolaSeriale. If the third one fails, the first two
// stay recalculated and the remaining ones are not attempted.
bool TDataModuleMagF::RicalcolaSerialiArticolo(const QString& codice, const QString& estensione)
{
    QStringList seriali;
    {
        // The list is read in full and its transaction ended before the first recalculation, so no
        // cursor on SERIALI stays open during the updates.
        const auto lettura = NuovaTransazione(hub_->IBDatabase1, 0);
        Query query(&hub_->IBDatabase1, lettura.get());
        query.SetSQL(QStringList{"SELECT", "  SERIALE", "FROM", "  SERIALI", "WHERE", "  CODICEARTICOLO=:CODICE", "  AND",
            "  COALESCE(ESTENSIONE,'')=:ESTENSIONE", "ORDER BY", "  SERIALE"});
        query.ParamByName("CODICE").SetString(codice);
        // COALESCE turns a missing extension into '', so the parameter must be an empty string
        // too; a comparison with NULL would match no row.
        query.ParamByName("ESTENSIONE").SetString(estensione.isNull() ? QString("") : estensione);
        for (query.Open(); !query.Eof(); query.Next())
            seriali << query.FieldByName("SERIALE").AsString();
        query.Close();
        lettura->Commit();
    }
    for (const QString& seriale : seriali) {
        try {
            RicalcolaSeriale(seriale);
        } catch (const std::exception& errore) {
            throw std::runtime_error(
                ("Fallito il ricalcolo dei progressivi seriale \"" + seriale + "\":" + QString::fromUtf8(errore.what())).toStdString());
        }
    }
    return true;
}

// Maps the setting to a number one below its suffix order in the list: "Standard2" gives 1 and
// "Standard6" gives 5. Any other value, an empty one included, gives 0.
quint8 TDataModuleMagF::ValoreStdCompSeriali()
{
    const QString valore = hub_->ValoreTabX("CompSeriali", false);
    const char* const standard[] = {"Standard2", "Standard3", "Standard4", "Standard5", "Standard6"};
    for (int i = 0; i < int(std::size(standard)); ++i) {
        if (valore == standard[i])
            return quint8(i + 1);
    }
    return 0;
}
