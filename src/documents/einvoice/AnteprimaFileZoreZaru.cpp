/*
 * Runs the ZoreZaru viewer on one invoice file, exchanging a request file and an answer file in
 * the work folder. The public fields hold the account and the folders and are read at each call,
 * so they must be set before it.
 */
#include "documents/einvoice/AnteprimaFileZoreZaru.h"

#include <QDir>
#include <stdexcept>

TFTE_AnteprimaFileZoreZaru::TFTE_AnteprimaFileZoreZaru(QObject* owner)
    : QObject(owner)
{
}

bool TFTE_AnteprimaFileZoreZaru::Mostra(const QString& file)
{
    const TFTE_AccessoZoreZaru accesso{NomeUtente, Password, CartellaProgrammi, UsaClient, TipoAmbiente, TempoMassimoMs};
    QDir().mkpath(CartellaLavoro);
    const QString richiesta = FileScambioZoreZaru(CartellaLavoro, "ViewFileIn", QString());
    const QString risposta = FileScambioZoreZaru(CartellaLavoro, "ViewFileOut", QString());
    ScriviRichiestaZoreZaru(richiesta, TJsonOrdinato().Testo("FullFileName", file).Numero("Style", 0), risposta);
    try {
        accesso.EseguiServizio(zsViewFile, richiesta, risposta);
    } catch (const std::exception& e) {
        // Wrapped again so that the message names the program that was run.
        throw std::runtime_error(QStringLiteral("Errore durante l'esecuzione (ViewFile) \"%1\":\r\n%2")
                                     .arg(accesso.Programma(), QString::fromStdString(e.what()))
                                     .toStdString());
    }
    const std::optional<QJsonObject> esito = LeggiRispostaZoreZaru(risposta);
    if (!esito)
        throw std::runtime_error(QStringLiteral("Output ViewFile non riconosciuto \"%1\"").arg(risposta).toStdString());
    // The run ending without an exception is not enough: the answer must also be readable and pass
    // this check.
    VerificaRispostaZoreZaru(*esito);
    return true;
}
