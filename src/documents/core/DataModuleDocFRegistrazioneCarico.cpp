// What the entry screen proposes before a received purchase invoice is
// registered: the next protocol of its line in its year, the registration
// date and the registration number the journal will give on that date -
// from the accounting module when the accounts are kept in the database,
// from the older archives of the instalment library otherwise.

#include "documents/core/DataModuleDocF.h"

#include <QByteArray>
#include <cstring>
#include <exception>

#include "SiblingAbi.h"
#include "dataservices/DataModuleContabF.h"
#include "platform/format/Formats.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

// The protocol order of the purchase invoices, as the index
// FATTURECAR_PROTOCOLLO keeps it: a line and year, then the number (any
// integer, as ten digits that sort as it does), an invoice without one last.
// A line's code stored with trailing blanks is the same line, as the engine
// compares texts.
const char* const registrazioneProtocolloChiave = "TRIM(TRAILING FROM LINEA) || ASCII_CHAR(1) || EXTRACT(YEAR FROM DATADOCUMENTO) || ASCII_CHAR(1) ||"
                                                  " COALESCE(LPAD(NPROTOCOLLO + 2147483648, 10, '0'), '')";

const QString registrazioneNonCalcolabile = QStringLiteral("Impossibile calcolare il n° registrazione: ");

// The registration number the older archives give for the date (dd/mm/yyyy,
// empty: today); false, after the error box, when it cannot be had.
bool registrazioneDaArchiviPrecedenti(int utente, const QString& data, QString& numero)
{
    SiblingLibrary libreria(QStringLiteral("ZaruzIR"));
    if (!libreria.Loaded()) {
        Dialogs().ShowMessage(MessageKind::Error, registrazioneNonCalcolabile + "non trovato il file " + SiblingLibrary::FileNameFor("ZaruzIR"));
        return false;
    }
    const auto cerca = libreria.Resolve<SiblingCercaUtltimaOperE>("CercaUtltimaOperE");
    if (!cerca) {
        Dialogs().ShowMessage(
            MessageKind::Error, registrazioneNonCalcolabile + "non trovata funzione CercaUtltimaOperE nel file " + SiblingLibrary::FileNameFor("ZaruzIR"));
        return false;
    }
    const QString accesso = registrazioneNonCalcolabile
        + "errore nell'accesso alla DLL esterna per la ricerca dell'ultima registrazione";
    const QByteArray testoData = data.toUtf8();
    char buffer[16] = {};
    int32_t quanti = 0;
    // A library written in C++ may raise through its C interface.
    try {
        quanti = cerca(utente, data.isEmpty() ? nullptr : testoData.constData(), buffer, int32_t(sizeof buffer));
    } catch (const std::exception& errore) {
        Dialogs().ShowMessage(MessageKind::Error, accesso + "\r" + QString::fromUtf8(errore.what()));
        return false;
    } catch (...) {
        Dialogs().ShowMessage(MessageKind::Error, accesso);
        return false;
    }
    if (quanti < 0)
        Dialogs().ShowMessage(MessageKind::Error, accesso);
    if (quanti <= 0)
        return false;
    // Never past the buffer, whatever count the library gives.
    buffer[sizeof buffer - 1] = '\0';
    numero = QString::fromUtf8(buffer, int(qMin<size_t>(size_t(quanti), std::strlen(buffer))));
    return true;
}

} // namespace

QList<OggettoSchema> TDataModuleDocF::IndiciProtocolloCarico()
{
    return {{OggettoSchema::Tipo::Indice, "FATTURECAR_PROTOCOLLO",
                {"CREATE DESCENDING INDEX FATTURECAR_PROTOCOLLO ON FATTURECAR COMPUTED BY (", QString(registrazioneProtocolloChiave) + ")"}},
        {OggettoSchema::Tipo::Indice, "FATTURECAR_ULTIMA_RICEZIONE",
            {"CREATE DESCENDING INDEX FATTURECAR_ULTIMA_RICEZIONE ON FATTURECAR (RECEPTION_TIME)"}}};
}

bool TDataModuleDocF::ProponiDatiRegistrazioneFtCarico(const QString& id, QString& nProtocollo, QString& dataRegistrazione,
    QString& nRegistrazione)
{
    dataRegistrazione.clear();
    nRegistrazione.clear();
    nProtocollo = "1";

    qint64 chiave = 0;
    const bool chiaveValida = ChiaveIntera(id, chiave);
    std::unique_ptr<Transaction> transazione = NuovaTransazione(hub_->IBDatabase1, 0);
    Query query(&hub_->IBDatabase1, transazione.get());
    QString linea, testoDataDocumento;
    QDateTime ricezione;
    if (chiaveValida) {
        query.SetSQL({"SELECT LINEA,DATADOCUMENTO,RECEPTION_TIME", "FROM FATTURECAR", "WHERE ID=:ID"});
        query.ParamByName("ID").SetInt64(chiave);
        query.Open();
        if (!query.Eof()) {
            linea = query.FieldByName("LINEA").AsString();
            testoDataDocumento = query.FieldByName("DATADOCUMENTO").AsString();
            if (!query.FieldByName("RECEPTION_TIME").IsNull())
                ricezione = query.FieldByName("RECEPTION_TIME").AsDateTime();
        }
        query.Close();
    }
    // An invoice without a date (or no invoice) stops here, as a date that does not read.
    const QDate dataDocumento = StrToDate(testoDataDocumento);

    // The top entry of the line's year in its index; a company without the
    // index reads the line's invoices of every year.
    const QString protocollo = registrazioneProtocolloChiave;
    query.SetSQL({"SELECT FIRST 1 NPROTOCOLLO AS NUM", "FROM FATTURECAR", "WHERE " + protocollo + " STARTING WITH :CHIAVE",
        "ORDER BY " + protocollo + " DESC"});
    if (!protocolloCaricoNavigato_)
        protocolloCaricoNavigato_ = query.Plan() == "PLAN (FATTURECAR ORDER FATTURECAR_PROTOCOLLO)";
    if (*protocolloCaricoNavigato_) {
        const QChar separatore(1);
        query.ParamByName("CHIAVE").SetString(TogliSpaziFinali(linea) + separatore + QString::number(dataDocumento.year()) + separatore);
    } else {
        query.SetSQL({"SELECT MAX(NPROTOCOLLO) AS NUM", "FROM FATTURECAR", "WHERE LINEA=:LINEA",
            "AND EXTRACT (YEAR FROM DATADOCUMENTO)=:ANNO"});
        query.ParamByName("LINEA").SetString(linea);
        query.ParamByName("ANNO").SetInteger(dataDocumento.year());
    }
    query.Open();
    if (!query.Eof() && !query.FieldByName("NUM").IsNull())
        nProtocollo = QString::number(query.FieldByName("NUM").AsInt64() + 1);
    query.Close();

    const QString proposta = ValoreTabX("PropostaDataRegistrazCarico", true);
    if (proposta == "1") {
        if (ricezione.isValid())
            dataRegistrazione = FormatDateTime("dd/mm/yyyy", ricezione.date());
    } else if (proposta == "2") {
        query.SetSQL({"SELECT FIRST 1 DATAREGISTRAZIONE", "FROM FATTURECAR", "WHERE RECEPTION_TIME IS NOT NULL",
            "AND DATAREGISTRAZIONE IS NOT NULL", "ORDER BY RECEPTION_TIME DESC"});
        query.Open();
        if (!query.Eof())
            dataRegistrazione = FormatDateTime("dd/mm/yyyy", query.FieldByName("DATAREGISTRAZIONE").AsDate());
        query.Close();
    } else {
        dataRegistrazione = FormatDateTime("dd/mm/yyyy", QDate::currentDate());
    }
    transazione->Commit();

    if (ValoreTabX("ModoContabScad", false) == "1") {
        TDataModuleContabF contabilita(hub_);
        contabilita.CalcolaNRegistrazione(
            nRegistrazione, dataRegistrazione.isEmpty() ? QDate::currentDate() : StrToDate(dataRegistrazione));
        return true;
    }
    return registrazioneDaArchiviPrecedenti(hub_->GetNumUser(), dataRegistrazione, nRegistrazione);
}
