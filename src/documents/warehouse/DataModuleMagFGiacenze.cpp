// Figures of one article for the article forms and stock views: its useful
// quantity, its stock and average price at a stock opening, and its latest
// purchase in the current warehouse. Nothing here writes.

#include "documents/warehouse/DataModuleMagF.h"

#include <QDate>

#include "platform/format/Formats.h"
#include "session/RUDIVEvediro.h"

// Starts from the quantity present in the one PROGMAG row of article, extension, warehouse and
// opening, then applies the five module switches, each of which adds or subtracts its own column.
// With 10 present, 3 in ORDINIFOR and 4 in ORDINICLI, and just SommaOrdF and SottraiOrdC on, the
// result is 10 + 3 - 4 = 9. Without a row the result is the text of zero. The same text goes to
// quantita and to the caller.
QString TDataModuleMagF::DecodificaQUtileMag(const QString& codice, const QString& estensione, const QString& magazzino,
    const QString& apertura, QString& quantita)
{
    // The read has a transaction of its own, so the commit below ends nothing that the module's
    // shared transactions hold open.
    const auto transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL(QStringList{"SELECT", "   QUANTITAPRESENTE,", "   QPRECARICATA,", "   QPRESCARICATA,", "   ORDINIFOR,", "   ORDINICLI,",
        "   QUANTITADIFETT", "FROM", "   PROGMAG", "WHERE", "   (CODICE=:CODICE)", "   AND(MAGAZZINO=:MAGAZZINO)",
        "   AND(IDAPERTURA=:APERTURA)", "   AND(COALESCE(ESTENSIONE,'')=:ESTENSIONE)"});
    query.ParamByName("CODICE").SetString(codice);
    query.ParamByName("MAGAZZINO").SetString(magazzino);
    query.ParamByName("APERTURA").SetString(apertura);
    // In SQL nothing equals NULL, not even NULL. COALESCE turns a missing extension in the row
    // into '', and a null QString is made empty here to match it.
    query.ParamByName("ESTENSIONE").SetString(estensione.isNull() ? QString("") : estensione);
    query.Open();
    double utile = 0;
    if (!query.Eof()) {
        utile = query.FieldByName("QUANTITAPRESENTE").AsFloat();
        if (SommaPrecarichi)
            utile += query.FieldByName("QPRECARICATA").AsFloat();
        if (SottraiPrescarichi)
            utile -= query.FieldByName("QPRESCARICATA").AsFloat();
        if (SommaOrdF)
            utile += query.FieldByName("ORDINIFOR").AsFloat();
        if (SottraiOrdC)
            utile -= query.FieldByName("ORDINICLI").AsFloat();
        if (SottraiDifettosi)
            utile -= query.FieldByName("QUANTITADIFETT").AsFloat();
    }
    query.Close();
    transazione->Commit();
    quantita = FloatToStr(utile);
    return quantita;
}

QString TDataModuleMagF::DecodificaQUtile(const QString& codice, const QString& estensione, QString& quantita)
{
    return DecodificaQUtileMag(codice, estensione, MagazzinoCorrente, IDAperturaCorrente, quantita);
}

// Shares its lookup with DecodificaPrezzoMedioIniziale: CaricoApertura fills quantity and price
// together, and each method returns one of them. Opening "0" answers zero at once, without
// computing a period start.
double TDataModuleMagF::DecodificaGiacenzaIniziale(const QString& codice, const QString& estensione, const QString& magazzino,
    const QString& apertura, const QString& dataApertura)
{
    double quantita = 0, prezzo = 0;
    if (apertura == "0")
        return 0;
    CaricoApertura(magazzino, codice, estensione, InizioPeriodo(magazzino, apertura, dataApertura), quantita, prezzo);
    return quantita;
}

double TDataModuleMagF::DecodificaPrezzoMedioIniziale(const QString& codice, const QString& estensione, const QString& magazzino,
    const QString& apertura, const QString& dataApertura)
{
    double quantita = 0, prezzo = 0;
    if (apertura == "0")
        return 0;
    CaricoApertura(magazzino, codice, estensione, InizioPeriodo(magazzino, apertura, dataApertura), quantita, prezzo);
    return prezzo;
}

// Takes the newest movement of the current warehouse whose CAUSALE has AGGIORNAULTIMOPACQ=1. The
// outputs are cleared first, so an article without such a movement gives zeros and an empty
// description.
void TDataModuleMagF::CalcolaInformazioniAggiuntive(const QString& codice, const QString& estensione, double& percOneri,
    double& prezzoConOneri, QString& descrizioneValuta)
{
    percOneri = 0;
    prezzoConOneri = 0;
    descrizioneValuta.clear();
    const auto transazione = NuovaTransazioneNoWait(hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, transazione.get());
    query.SetSQL(QStringList{"SELECT A.DATA,A.PERCONERI,A.PREZZO,A.MOVINVALUTA,", "A.CAMBIOADOTTATO,B.DESCRIZIONE",
        "FROM MOVMAG A LEFT JOIN DIVISE B ON", "(A.CODICEVALUTA=B.CODICE)", "WHERE (A.MAGAZZINO=:MAGAZZINO)",
        "AND(A.CAUSALE IN (SELECT CODICE FROM CAUMAG1 WHERE AGGIORNAULTIMOPACQ=1))", "AND(A.CODICEARTICOLO=:CODICE)",
        "AND(COALESCE(A.ESTENSIONECODICEART,'')=:ESTENSIONE)", "ORDER BY A.DATA DESC"});
    query.ParamByName("MAGAZZINO").SetString(MagazzinoCorrente);
    query.ParamByName("CODICE").SetString(codice);
    query.ParamByName("ESTENSIONE").SetString(estensione.isNull() ? QString("") : estensione);
    query.Open();
    if (!query.Eof()) {
        percOneri = query.FieldByName("PERCONERI").AsFloat();
        const double prezzo = query.FieldByName("PREZZO").AsFloat();
        // The charges are a percentage on top of the price: 50 with 10 percent gives 55.
        prezzoConOneri = prezzo + prezzo * percOneri / 100;
        // The LEFT JOIN keeps movements without a matching currency, and the description is passed
        // on just for those marked as made in currency.
        if (query.FieldByName("MOVINVALUTA").AsString() == "1")
            descrizioneValuta = query.FieldByName("DESCRIZIONE").AsString();
    }
    query.Close();
    transazione->Commit();
}
