// Small services of the document screens: the tags of the texts that send a
// document, the lines closed to the current user, and the transport charges
// of a document checked against its delivery terms and carrier.

#include "documents/core/DataModuleDocF.h"

#include <cmath>

#include "documents/core/ValoriSeriali.h"
#include "platform/format/Formats.h"
#include "platform/ui/Dialogs.h"
#include "session/Utilita.h"

namespace {

QString tagImporto(double valore)
{
    return FormatFloat("###,##0.00", valore);
}

// Carrier and terms codes are numbers; another text names none of them and
// is refused with a clear message instead of a failing statement.
qint64 tagCodiceNumerico(const QString& codice, const QString& cosa)
{
    qint64 valore = 0;
    const bool ok = ChiaveIntera(codice, valore);
    if (!ok)
        throw EAvviso("Codice " + cosa + " non valido: " + codice);
    return valore;
}

// The carrier's charge: 0 without a carrier, for a carrier with no
// row or with no charge.
double tagSpeseVettore(Query& query, const QString& vettore)
{
    if (vettore.isEmpty())
        return 0;
    query.Close();
    query.SetSQL({"SELECT COALESCE(IMPORTOSPESE,0) AS IMPORTOSPESE", "FROM VETTORI", "WHERE CODICE=:CODICE"});
    query.ParamByName("CODICE").SetInt64(tagCodiceNumerico(vettore, "vettore"));
    query.Open();
    if (query.Eof())
        return 0;
    // The charge is taken in single precision, rounded to cents with ties to the even cent.
    const float importo = float(query.FieldByName("IMPORTOSPESE").AsFloat());
    if (std::fabs(importo) <= 0.0001f)
        return 0;
    return std::nearbyint(double(importo) * 100) / 100;
}

} // namespace

void TDataModuleDocF::InterpretaTag(const QString& testo, const TArrayTagMail& tag, QString& risultato)
{
    risultato = testo;
    for (const auto& [nome, valore] : tag)
        risultato.replace(nome, valore, Qt::CaseSensitive);
}

void TDataModuleDocF::InterpretaTagInvioDoc(const QString& testo, const QString& dataDoc, const QString& numeroDoc,
    QString& risultato)
{
    InterpretaTag(testo, {{"<DATADOC>", dataDoc}, {"<NUMERODOC>", numeroDoc}}, risultato);
    if (risultato.contains(QLatin1Char('<')) || risultato.contains(QLatin1Char('>')))
        throw EAvviso("Rilevata presenza di caratteri non validi (" + QM + "<" + QM + ", "
            + QM + ">" + QM + ")");
}

// The type is the caller's text: one longer than the column matches no line
// instead of failing.
bool TDataModuleDocF::EsclusioneLinee(const QString& tipoDocumento)
{
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);
    query.SetSQL({"SELECT COUNT(*) AS TOT", "FROM LINEEUTENTIESCLUSI A INNER JOIN LINEE B ON A.LINEA=B.NOME",
        "WHERE A.CODICEUTENTE=:UTENTE", "AND B.TIPO=CAST(:TIPO AS VARCHAR(255))"});
    query.ParamByName("UTENTE").SetInteger(hub_->GetNumUser());
    query.ParamByName("TIPO").SetString(tipoDocumento);
    query.Open();
    return query.FieldByName("TOT").AsInteger() > 0;
}

bool TDataModuleDocF::CheckSpeseTrasporto(const QString& /*nonUsato*/, const QString& vettore, const QString& porto,
    const QString& trasportoACura, double& spese)
{
    const QString portoAddebito = ValoreTabX("PortoCostiTraspAuto", false);
    if (ValoreTabX("AssCostiTraspAuto", false) != "1" || portoAddebito.isEmpty())
        return false;
    Query query(&hub_->IBDatabase1, &hub_->IBTransaction1);

    if (std::fabs(spese) <= 0.009) {
        if (porto != portoAddebito)
            return false;
        const double speseVettore = tagSpeseVettore(query, vettore);
        if (speseVettore == 0)
            return false;
        Dialogs().ShowMessage(MessageKind::Information, "Attenzione: aggiorno spese trasporto euro " + tagImporto(speseVettore));
        spese = speseVettore;
        return true;
    }

    if (porto != portoAddebito) {
        QString descrizione = portoAddebito;
        qint64 codicePorto = 0;
        const bool numerico = ChiaveIntera(portoAddebito, codicePorto);
        if (numerico) {
            query.SetSQL({"SELECT DESCRIZIONE", "FROM PORTO", "WHERE CODICE=:CODICE"});
            query.ParamByName("CODICE").SetInt64(codicePorto);
            query.Open();
            if (!query.Eof())
                descrizione = query.FieldByName("DESCRIZIONE").AsString();
            query.Close();
        }
        if (Dialogs().Confirm("Assegnate spese trasporto ma il porto non è " + QM + descrizione + QM
                + " - Procedo alla rimozione spese?")) {
            spese = 0;
            return true;
        }
    }
    if (trasportoACura != "VETTORE"
        && Dialogs().Confirm("Assegnate spese trasporto ma il trasporto non è a cura del vettore - Procedo alla rimozione spese?")) {
        spese = 0;
        return true;
    }
    if (vettore.isEmpty()) {
        // Charges kept without a carrier: there is no carrier's charge to compare them with.
        if (Dialogs().Confirm("Assegnate spese trasporto ma il vettore non è specificato - Procedo alla rimozione spese?")) {
            spese = 0;
            return true;
        }
        return false;
    }
    const double speseVettore = tagSpeseVettore(query, vettore);
    if (ValoriUguali(spese, speseVettore))
        return false;
    if (!Dialogs().Confirm("Le spese trasporto assegnate sono " + tagImporto(spese) + " ma per il trasportatore corrente è previsto "
            + tagImporto(speseVettore) + " - Provvedo alla correzione?"))
        return false;
    spese = speseVettore;
    return true;
}
