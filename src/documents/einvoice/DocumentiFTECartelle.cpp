// The monthly folders of the issued invoices' files, the alternative sending
// programs, the preview of a received invoice and the check of an invoice's
// due dates before it is sent.

#include "documents/einvoice/DocumentiFTE.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <stdexcept>

#include "documents/einvoice/ScadenzeFattura.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/RunAndWait.h"
#include "session/Utilita.h"

namespace {

qint64 ChiaveDocumento(const QString& id)
{
    qint64 chiave = 0;
    const bool numero = ChiaveIntera(id, chiave);
    return numero ? chiave : -1;
}

} // namespace

void TDocumentiFTE::ComponiPercorsoFTE(const QString& base, QString& cartella, const QDate& data)
{
    if (base.isEmpty())
        throw EAvviso(QStringLiteral("Cartella delle fatture elettroniche non impostata"));
    cartella = base.endsWith(u'/') ? base : base + u'/';
    cartella += data.toString(QStringLiteral("yyyy")) + u'/';
    // One level at a time: the base folder itself must exist.
    QDir().mkdir(cartella);
    cartella += data.toString(QStringLiteral("MM"));
    QDir().mkdir(cartella);
    if (doc_.ValoreTabX(QStringLiteral("FTE_AbilitaInvioRicezione"), true) == "1"
        || doc_.ValoreTabX(QStringLiteral("FTE_AbilitaSoloInvio"), true) == "1") {
        QDir().mkdir(cartella + QStringLiteral(".tmp"));
        QDir().mkdir(cartella + QStringLiteral(".inv"));
    }
}

bool TDocumentiFTE::InviaFTEGIPO(const QString& file)
{
    return InviaFTEProgramma(QStringLiteral("GIPO"), QStringLiteral("Gipo.exe"), file);
}

bool TDocumentiFTE::InviaFTESIAP(const QString& file)
{
    return InviaFTEProgramma(QStringLiteral("SIAP"), QStringLiteral("Siap.exe"), file);
}

bool TDocumentiFTE::InviaFTEProgramma(const QString& cartella, const QString& programma, const QString& file)
{
    // The sending programs take the account on their command line: that is
    // how they are called. The arguments go to the program as they are,
    // never through a shell, and are never written anywhere.
    RunOptions opzioni;
    opzioni.ProcessEvents = true;
    opzioni.TimeLimitMs = -1; // the program talks to its service for as long as it needs
    const RunResult esito = RunAndWait(ProgramFolder() + cartella + u'/' + programma,
        {doc_.ValoreTabX(QStringLiteral("FTE_NomeUtente"), true), doc_.ValoreTabX(QStringLiteral("FTE_Password"), true), file},
        opzioni);
    // A program that crashed has sent nothing anyone can rely on.
    if (!esito.Started || esito.ExitCode == -1)
        throw EAvviso(QStringLiteral("Errore generico durante l'invio"));
    switch (esito.ExitCode) {
    case 1:
        throw EAvviso("Errore nell'invocazione dell'eseguibile " + programma);
    case 2:
        throw EAvviso("Errore nell'esecuzione dell'eseguibile " + programma);
    case 3:
        throw EAvviso(QStringLiteral("Errore nella trasmissione del file XML"));
    default:
        return true;
    }
}

bool TDocumentiFTE::MostraAnteprimaDocumentoRicevuto(const QString& id)
{
    Transaction privata(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &privata);
    query.SetSQL(QStringList{"SELECT FIRST 1 NOMEFILEXML ,DATADOCUMENTO FROM LOGFEFORN WHERE IDFATTURAVELMORA=:ID",
        "ORDER BY DATAORAACQUISIZIONE DESC"});
    query.ParamByName("ID").SetInt64(ChiaveDocumento(id));
    query.Open();
    if (query.Eof())
        throw EAvviso(QStringLiteral("Documento non trovato nel log dei documenti scaricati"));
    QString file = query.FieldByName("NOMEFILEXML").AsString();
    const QDate data = query.FieldByName("DATADOCUMENTO").AsDate();
    query.Close();
    privata.Commit();
    if (file.isEmpty())
        throw EAvviso(QStringLiteral("Il documento scaricato non ha il riferimento al file"));
    if (!QFileInfo::exists(file)) {
        // The received files are filed by year and month of the document.
        // The name is taken from either kind of separator: the log may hold
        // names written on other systems.
        const QString nome = QString(file).replace(u'\\', u'/').section(u'/', -1);
        const QString base = doc_.ValoreTabX(QStringLiteral("FTE_PercorsoRicevute"), false);
        file = QDir::cleanPath(base + u'/' + data.toString(QStringLiteral("yyyy/MM/")) + nome);
        if (!QFileInfo::exists(file))
            throw EAvviso("File \"" + file + "\" non trovato");
    }
    return MostraAnteprimaFTE(file);
}

bool TDocumentiFTE::ValidaTotScadenzeFTE(const QString& id)
{
    const int criterio = doc_.ValoreTabX(QStringLiteral("FTE_ValidaTotScad"), false).trimmed().toInt();
    if (criterio == 1)
        return true;
    Transaction privata(&hub_->IBDatabase1);
    Query query(&hub_->IBDatabase1, &privata);
    query.SetSQL(QStringList{"SELECT DATADOCUMENTO, NDOCUMENTO, LINEA, CODICECLIENTE,",
        "COALESCE(TOTNETTODAPAGARE,TOTALEDOCUMENTO) AS TOTALEDOCUMENTO ,SCONTOMAGGIORAZIONE FROM FATTURE WHERE ID=:ID"});
    query.ParamByName("ID").SetInt64(ChiaveDocumento(id));
    query.Open();
    QDate data;
    QString numero, linea, cliente;
    double atteso = 0;
    if (!query.Eof()) {
        data = query.FieldByName("DATADOCUMENTO").AsDate();
        numero = query.FieldByName("NDOCUMENTO").AsString();
        linea = query.FieldByName("LINEA").AsString();
        cliente = query.FieldByName("CODICECLIENTE").AsString();
        atteso = query.FieldByName("TOTALEDOCUMENTO").AsFloat();
        const double scontoMaggiorazione = query.FieldByName("SCONTOMAGGIORAZIONE").AsFloat();
        if (std::fabs(scontoMaggiorazione) > 0.009)
            atteso += scontoMaggiorazione;
    }
    query.Close();

    query.SetSQL(QStringList{"SELECT COALESCE(SUM(IMPORTORATA),0) AS TOTIMPORTO FROM SCADCLI",
        "WHERE " + CondizioneScadenzeFattura(linea)});
    LegaScadenzeFattura(query, data, numero, cliente, linea);
    query.Open();
    const double totale = query.FieldByName("TOTIMPORTO").AsFloat();
    query.Close();
    privata.Commit();

    // Amounts in cents: sums of binary fractions rarely equal exactly.
    const bool uguali = Arrotonda(totale, 2) == Arrotonda(atteso, 2);
    if (criterio == 2)
        return uguali;
    return totale <= 0 || uguali;
}
