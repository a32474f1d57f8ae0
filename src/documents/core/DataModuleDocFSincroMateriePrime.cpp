// The value of a raw-material serial carried into the launches that consumed
// it and into the "SER:" tags of their production-order rows.

#include <vector>

#include "documents/core/DataModuleDocF.h"
#include "documents/core/ValoriSeriali.h"
#include "platform/db/DbError.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

// A launch that consumed the serial with another value, and the
// production-order row it was launched for.
struct LancioMateria {
    QVariant IdLancio;
    QString Tipo;
    QVariant IdDoc;
    QString LineaDoc;
    QVariant NRigaDoc;
};

// Where the "SER:" tag of the serial starts in the note, -1 when none names
// it. The tag must name exactly that serial: "<SER:S1" is also the start of
// a tag of S10, which must keep its own value.
int TagSerialeInNota(const QString& note, const QString& seriale)
{
    const QString inizio = "<SER:" + seriale;
    for (int da = note.indexOf(inizio); da >= 0; da = note.indexOf(inizio, da + 1)) {
        const int dopo = da + inizio.size();
        if (dopo == note.size() || note[dopo] == ';' || note[dopo] == '>')
            return da;
    }
    return -1;
}

} // namespace

int TDataModuleDocF::SincroValoreSerMatPrima(const QString& seriale)
{
    // Freed while active, a transaction would commit: on any error all the
    // updates of the serial are rolled back together.
    Transaction transazione(&hub_->IBDatabase1);
    try {
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL("SELECT COALESCE(VALORE_TMP,VALORE_INIZIALE) AS VALORE FROM SERIALI WHERE SERIALE=:SERIALE");
        query.ParamByName("SERIALE").SetString(seriale);
        query.Open();
        if (query.Eof()) {
            transazione.Rollback();
            return -1;
        }
        const QVariant valoreDb = query.FieldByName("VALORE").Value();
        const double valore = query.FieldByName("VALORE").AsFloat();
        query.Close();
        if (valore == 0) {
            transazione.Rollback();
            return -2;
        }

        std::vector<LancioMateria> lanci;
        query.SetSQL("SELECT DISTINCT A.IDLANCIO, C.TIPO, B.IDDOC, B.LINEADOC, B.DATADOC, B.NUMERODOC, D.NRIGADOC "
                     "FROM STOPRODUZMATER A INNER JOIN STOPRODUZ B ON A.CODICEPRODUZ=B.CODICE "
                     "INNER JOIN LINEE C ON B.LINEADOC=C.NOME INNER JOIN RSTOPRODUZ D ON A.IDLANCIO=D.IDLANCIOMATER "
                     "WHERE A.SERIALE=:SERIALE AND COALESCE(A.VALORE,0)<>:VALORE "
                     "ORDER BY B.LINEADOC, B.DATADOC, B.NUMERODOC, D.NRIGADOC");
        query.ParamByName("SERIALE").SetString(seriale);
        query.ParamByName("VALORE").SetValue(valoreDb);
        for (query.Open(); !query.Eof(); query.Next())
            lanci.push_back({query.FieldByName("IDLANCIO").Value(), query.FieldByName("TIPO").AsString(),
                query.FieldByName("IDDOC").Value(), query.FieldByName("LINEADOC").AsString(),
                query.FieldByName("NRIGADOC").Value()});
        query.Close();

        const QString tagNuovo = "<SER:" + seriale + ";" + FloatToStr(valore) + ">";
        int risultato = 0;
        for (const LancioMateria& lancio : lanci) {
            const QString erroreRiga = "Aggiornamento riga " + lancio.NRigaDoc.toString() + " del doc ID "
                + lancio.IdDoc.toString() + " (" + lancio.LineaDoc + ") fallito";
            // The rows table comes from this system's own list, never from the data.
            RigheDocumento righe;
            if (!RigheDocumentoDiTipo(lancio.Tipo, righe))
                throw EAvviso(erroreRiga + "\r" + "Tipo di linea " + QM + lancio.Tipo + QM + " non gestito");
            QString note = NoteRigaDocumento(query, righe, lancio.IdDoc, lancio.NRigaDoc);
            const int inizio = TagSerialeInNota(note, seriale);
            if (inizio < 0)
                continue;
            const int fine = note.indexOf('>', inizio);
            if (fine >= 0)
                note.replace(inizio, fine - inizio + 1, tagNuovo);
            // The note is bound, never pasted into the statement: an
            // apostrophe in it is text like any other.
            AggiornaValori(query, "UPDATE " + righe.Tabella + " SET NOTE=:NOTE WHERE " + righe.Chiave + "=:CHIAVE AND NRIGA=:NRIGA",
                {note, lancio.IdDoc, lancio.NRigaDoc}, erroreRiga);
            AggiornaValori(query, "UPDATE STOPRODUZMATER SET VALORE=:VALORE WHERE IDLANCIO=:IDLANCIO AND SERIALE=:SERIALE",
                {valoreDb, lancio.IdLancio, seriale},
                "Aggiornamento valore materia prima nel lancio " + lancio.IdLancio.toString() + " per " + "il seriale "
                    + seriale + " fallito");
            risultato = 1;
        }
        transazione.Commit();
        return risultato;
    } catch (...) {
        if (transazione.Active())
            transazione.Rollback();
        throw;
    }
}

bool TDataModuleDocF::SincroValoriSerMatPrima(const QString& linea, const QString& idDoc, const QString& nRiga)
{
    QString note;
    {
        Transaction lettura(&hub_->IBDatabase1);
        Query query(&hub_->IBDatabase1, &lettura);
        query.SetSQL("SELECT TIPO FROM LINEE WHERE NOME=:NOME");
        query.ParamByName("NOME").SetString(linea);
        query.Open();
        const QString tipo = query.Eof() ? QString() : query.FieldByName("TIPO").AsString();
        query.Close();
        RigheDocumento righe;
        if (!RigheDocumentoDiTipo(tipo, righe))
            throw EAvviso("La linea " + QM + linea + QM + " è di un tipo non gestito (" + QM + tipo
                + QM + ")");
        note = NoteRigaDocumento(query, righe, idDoc, nRiga);
        lettura.Rollback();
    }

    QStringList seriali;
    for (const QString& tag : TagNoteComposizione(note)) {
        if (!tag.contains("SER:"))
            continue;
        const QString seriale = CampoTag(tag.mid(4), 1);
        if (!seriali.contains(seriale))
            seriali << seriale;
    }

    bool propagato = false;
    for (const QString& seriale : seriali) {
        try {
            if (SincroValoreSerMatPrima(seriale) == 1)
                propagato = true;
        } catch (const std::exception& e) {
            Dialogs().ShowMessage(MessageKind::Error, "Impossibile effettuare il sincro valori:\r" + QString::fromUtf8(e.what()));
            break;
        }
    }
    return propagato;
}
