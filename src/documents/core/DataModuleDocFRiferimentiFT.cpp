// The reference to a linked foreign invoice written in an invoice's text
// rows, the authenticated operator of a delivery note, and file-name parts.

#include "documents/core/DataModuleDocF.h"

#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"

bool TDataModuleDocF::RiconosciDatiFTEsteraColl(int id, QDate& data, QString& numero, QString& errore)
{
    numero.clear();
    errore.clear();
    data = QDate();

    QString descrizione;
    {
        Transaction transazione(&hub_->IBDatabase1);
        transazione.SetParams({"isc_tpb_read", "isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
        Query query(&hub_->IBDatabase1, &transazione);
        query.SetSQL(QStringList{"SELECT FIRST 1 DESCRIZIONE FROM RIGHE", "WHERE CODICEFATTURA=:CODICEFATTURA",
            "AND DESCRIZIONE CONTAINING 'FT.NR.'", "ORDER BY NRIGA"});
        query.ParamByName("CODICEFATTURA").SetInteger(id);
        query.Open();
        const bool trovata = !query.Eof();
        if (trovata)
            descrizione = query.Fields(0).AsString();
        query.Close();
        transazione.Rollback();
        if (!trovata) {
            errore = "Riga testo con tag non trovata";
            return false;
        }
    }

    const QString maiuscola = descrizione.toUpper();
    const int inizioNumero = maiuscola.indexOf("FT.NR.") + 6;
    // "DEL" is looked for after the tag: a word such as "MODELLO" written
    // before the reference would otherwise be taken for the date's keyword.
    const int del = maiuscola.indexOf("DEL", inizioNumero);

    const int fineNumero = del >= 0 ? del : static_cast<int>(descrizione.size());
    for (int k = inizioNumero; k < fineNumero; ++k) {
        const QChar c = descrizione[k];
        if (c == u' ') {
            if (!numero.isEmpty())
                break;
            continue;
        }
        numero += c;
    }
    if (numero.isEmpty()) {
        errore = "Numero non trovato";
        return false;
    }

    QString testoData;
    if (del >= 0)
        for (int k = del + 3; k < maiuscola.size() && testoData.size() < 10; ++k)
            if (maiuscola[k] != u' ')
                testoData += maiuscola[k];
    if (testoData.isEmpty()) {
        errore = "Data non trovata";
        return false;
    }
    QDate letta;
    if (!TryStrToDate(testoData, letta)) {
        errore = "Data \"" + testoData + "\" non valida (deve essere espressa nel formato GG/MM/AAAA)";
        return false;
    }
    data = letta;
    return true;
}

bool TDataModuleDocF::ModificaOperatoreDDT(const QString& idDDT, const QString& operatore)
{
    try {
        QueryAux1.Close();
        QueryAux1.SetSQL(QStringList{"UPDATE DDT SET OPERATORE=:OPERATORE", "WHERE ID=:ID"});
        QueryAux1.ParamByName("OPERATORE").SetString(operatore.trimmed());
        QueryAux1.ParamByName("ID").SetString(idDDT.trimmed());
        QueryAux1.ExecQuery();
        hub_->IBTransaction1.CommitRetaining();
        return true;
    } catch (const std::exception& e) {
        if (hub_->IBTransaction1.Active())
            hub_->IBTransaction1.RollbackRetaining();
        const auto* db = dynamic_cast<const DbError*>(&e);
        Dialogs().ShowMessage(MessageKind::Error,
            "Fallita assegnazione utente autenticato:\r" + (db ? db->Message() : QString::fromUtf8(e.what())));
        return false;
    }
}

void TDataModuleDocF::NormalizzaPerNomeFile(const QString& testo, QString& risultato)
{
    risultato = testo;
    for (QChar& c : risultato) {
        const char16_t u = c.unicode();
        const bool tenuto = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!tenuto)
            c = u'_';
    }
}
