// Sending and preview of electronic invoices: the intermediary's components
// configured from the company's and the user's settings.

#include "documents/einvoice/DocumentiFTE.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "documents/einvoice/AnteprimaFileZoreZaru.h"
#include "documents/einvoice/FTElettroniche.h"
#include "documents/einvoice/InvioZoreZaru.h"
#include "platform/sys/ProgramFolder.h"
#include "session/Utilita.h"

namespace {

QString CartellaZoreZaru()
{
    return ProgramFolder() + QStringLiteral("ZoreZaru/");
}

// FTE_Piattaforma: 3 the interop program with a preventive copy of the
// archive, 4 the client program in test, 5 in production, anything else the
// interop program.
int PiattaformaZoreZaru(TDataModuleDocF& modulo)
{
    return modulo.ValoreTabX(QStringLiteral("FTE_Piattaforma"), false).trimmed().toInt();
}

} // namespace

bool TDocumentiFTE::InviaFTEZoreZaru(const QString& cartellaFatture, const QString& nomeFile, QString& archiveId,
    QString& zipInviato, QString& nomeAssegnato, QString* avvisoArchiviazione)
{
    TFTE_InvioZoreZaru invio;
    invio.NomeUtente = doc_.ValoreTabX(QStringLiteral("FTE_NomeUtente"), true);
    invio.Password = doc_.ValoreTabX(QStringLiteral("FTE_Password"), true);
    invio.Mail = doc_.ValoreTabX(QStringLiteral("FTE_Mail"), true);
    invio.CartellaProgrammi = CartellaZoreZaru();
    invio.CartellaLavoro = cartellaFatture + QStringLiteral(".tmp/");
    invio.CartellaInviati = cartellaFatture + QStringLiteral(".inv/");
    invio.CodicePaese = doc_.ValoreTabX(QStringLiteral("FTE_NazioneCedente"), false);
    invio.IdFiscale = doc_.ValoreTabX(QStringLiteral("FTE_PICedente"), false);
    const int piattaforma = PiattaformaZoreZaru(doc_);
    invio.CopiaPreventiva = piattaforma == 3;
    invio.UsaClient = piattaforma == 4 || piattaforma == 5;
    invio.TipoAmbiente = piattaforma == 5 ? 1 : 0;
    invio.AggiungiFile(QDir(cartellaFatture).filePath(nomeFile));

    QString errore;
    const bool inviato = invio.Invia(errore);
    nomeAssegnato = invio.FileDaInviare(0).NomeAssegnato;
    zipInviato = QFileInfo(invio.ZipInviato).fileName();
    archiveId = invio.ArchiveId;
    if (!inviato)
        throw std::runtime_error(errore.toStdString());
    if (avvisoArchiviazione)
        *avvisoArchiviazione = errore;
    return true;
}

bool TDocumentiFTE::MostraAnteprimaDocumentoEmesso(const QString& id)
{
    qint64 chiave = 0;
    const bool numero = ChiaveIntera(id, chiave);
    // Read committed: the invoice as it was filed, whatever the main
    // transaction's snapshot.
    doc_.QueryAux3.Close();
    doc_.QueryAux3.SetSQL(QStringList{"SELECT DATADOCUMENTO,PROGRESSIVOFTELETTRONICA", "FROM FATTURE", "WHERE ID=:ID"});
    doc_.QueryAux3.ParamByName("ID").SetInt64(numero ? chiave : -1);
    doc_.QueryAux3.Open();
    if (doc_.QueryAux3.Eof())
        throw std::runtime_error("Documento non trovato");
    const QDate data = doc_.QueryAux3.FieldByName("DATADOCUMENTO").AsDate();
    const int progressivo = doc_.QueryAux3.FieldByName("PROGRESSIVOFTELETTRONICA").AsInteger();
    doc_.QueryAux3.Close();

    QString percorso;
    ComponiPercorsoFTE(doc_.ValoreTabX(QStringLiteral("FTE_Percorso"), false), percorso, data);
    const QDir cartella(percorso);
    QString file = cartella.filePath(NomeFileFTE(doc_.ValoreTabX(QStringLiteral("FTE_CFCedente"), false), progressivo));
    if (!QFileInfo::exists(file)) {
        // Files written before the initials word was part of the name.
        const QString senzaSigla = file.chopped(QStringLiteral("DEZ.xml").size()) + QStringLiteral(".xml");
        if (!QFileInfo::exists(senzaSigla))
            throw std::runtime_error(QStringLiteral("File \"%1\" non trovato").arg(file).toStdString());
        file = senzaSigla;
    }
    return MostraAnteprimaFTE(file);
}

bool TDocumentiFTE::MostraAnteprimaFTE(const QString& file)
{
    TFTE_AnteprimaFileZoreZaru anteprima;
    anteprima.NomeUtente = doc_.ValoreTabX(QStringLiteral("FTE_NomeUtente"), true);
    anteprima.Password = doc_.ValoreTabX(QStringLiteral("FTE_Password"), true);
    anteprima.CartellaProgrammi = CartellaZoreZaru();
    anteprima.CartellaLavoro = hub_->CaricaParametro(QStringLiteral("Directory tabelle temporanee"));
    if (anteprima.CartellaLavoro.isEmpty()) {
        // Without the user's folder the exchange files go to a private folder
        // of this process: their fixed names in the shared temporary folder
        // would mix two sessions' previews, or follow a link left there.
        static const QTemporaryDir privata(QDir::temp().filePath(QStringLiteral("DivirAve-XXXXXX")));
        anteprima.CartellaLavoro = privata.path();
    }
    const int piattaforma = PiattaformaZoreZaru(doc_);
    anteprima.UsaClient = piattaforma == 4 || piattaforma == 5;
    anteprima.TipoAmbiente = piattaforma == 5 ? 1 : 0;
    return anteprima.Mostra(file);
}
