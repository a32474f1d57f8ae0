/*
 * Fills in lookup requests for VAT codes and classification tables, runs them through
 * RicercaDazeda, and reads a VAT code's short description directly from CODIVA. The two lookups
 * differ in what they return: the VAT one gives CODICE, the classification one gives DESCRIZIONE.
 */
#include "masterdata/common/RicercheAnagrafiche.h"

#include "dataservices/LibreriaDazeda.h"
#include "dataservices/RichiestaDADUdev.h"
#include "masterdata/common/CliForForm.h"
#include "platform/db/Query.h"
#include "session/Utilita.h"

bool RicercaCodiceIva(int utente, const std::optional<QString>& posiziona, QString& risposta)
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = "CODIVA";
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = ProgettoAnagrafiche;
    richiesta.SituazioneForm = 6;
    richiesta.CodiceProgetto = ProgettoAnagrafiche;
    richiesta.SituazioneRIVAvod = 7;
    richiesta.CampiRic = {{"CODICE", "Codice"}, {"ALIQUOTA", "Aliquota"}, {"DESCRIZIONERIDOTTA", "Descr. Ridotta"},
        {"DESCRIZIONEESTESA", "Descr. Estesa"}};
    richiesta.CampiRitorno = {"CODICE"};
    // Without a value no position is requested at all; an empty string, by contrast, is still
    // passed on as a position.
    if (posiziona)
        richiesta.PosizionaCampo = {{"CODICE", *posiziona}};
    return RicercaDazeda(utente, 0, richiesta.Testo(), risposta);
}

bool RicercaClassificazione(int utente, const QString& tabella, int situazioneForm, int situazioneGriglia,
    const QString& posiziona, QString& risposta)
{
    TRichiestaDADUdev richiesta;
    richiesta.NomeTabella = tabella;
    richiesta.IBDatabase = true;
    richiesta.CodiceProgettoForm = ProgettoAnagrafiche;
    richiesta.SituazioneForm = situazioneForm;
    richiesta.CodiceProgetto = ProgettoAnagrafiche;
    richiesta.SituazioneRIVAvod = situazioneGriglia;
    richiesta.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}, {"DESCRIZIONE1", "Descrizione 1"}};
    richiesta.CampiRitorno = {"DESCRIZIONE"};
    // The position is searched by description, the same column that is returned, so a page can
    // pass back the text it already holds.
    richiesta.PosizionaCampo = {{"DESCRIZIONE", posiziona}};
    return RicercaDazeda(utente, 0, richiesta.Testo(), risposta);
}

// CODICE is bound as a number, so text that ChiaveIntera refuses gives an empty description
// without running the query. Otherwise the query passed in is closed and given new SQL, so it must
// not be one whose rows are still in use.
QString DescrizioneCodiceIva(Query& query, const QString& codice)
{
    qint64 numero = 0;
    if (!ChiaveIntera(codice, numero))
        return {};
    query.Close();
    query.SetSQL(QStringList {"SELECT DESCRIZIONERIDOTTA FROM CODIVA", "WHERE CODICE=:CODICE"});
    query.ParamByName("CODICE").SetInt64(numero);
    query.Open();
    // The text is copied out before the close, and Eof right after opening means that the code
    // does not exist.
    const QString descrizione = query.Eof() ? QString() : query.Fields(0).AsString();
    query.Close();
    return descrizione;
}
