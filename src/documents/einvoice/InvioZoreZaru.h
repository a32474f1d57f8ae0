#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "documents/einvoice/FTEZoreZaru.h"

struct TFTE_FileDaInviareZoreZaru {
    QString NomeFile;       // full path
    QString NomeAssegnato;  // the name the intermediary booked, without extension
};

// Sends a set of invoice files through the ZoreZaru intermediary: each file
// validated and given a booked name, the booked copies into one archive, the
// archive as base64 text to the intermediary, the sent archive filed.
class TFTE_InvioZoreZaru : public QObject {
public:
    explicit TFTE_InvioZoreZaru(QObject* owner = nullptr);
    ~TFTE_InvioZoreZaru() override;

    void AggiungiFile(const QString& percorso);
    void SvuotaFile();
    TFTE_FileDaInviareZoreZaru FileDaInviare(int indice) const { return file_.at(indice); }
    int NumeroFile() const { return file_.size(); }

    // False with the reason in errore when the archive did not reach the
    // intermediary. Once it has (ArchiveId set) the result is true even when
    // filing the sent archive fails, with that problem in errore: a caller
    // must not send the same invoices twice.
    bool Invia(QString& errore);

    bool Valida(const QString& file, QString& errore);
    // tipo: 0 an invoice file, 1 the archive.
    bool PrenotaNomeFile(const QString& file, int tipo, QString& nomeAssegnato, QString& errore);
    // Raises std::runtime_error when the archive cannot be written.
    bool CreaZip(const QString& archivio);
    bool InviaFile(const QString& archivio, const QString& base64, QString& archiveId, QString& errore);

    QString NomeUtente;
    QString Password;
    QString Mail;
    QString CartellaProgrammi;
    QString CartellaLavoro;
    QString CartellaInviati;
    QString CodicePaese;
    QString IdFiscale;
    bool CopiaPreventiva = false;
    bool UsaClient = false;
    int TipoAmbiente = 0;
    int TempoMassimoMs = kTempoMassimoZoreZaruMs;

    QString ZipInviato;
    QString ArchiveId;

private:
    TFTE_AccessoZoreZaru Accesso() const;
    QString Lavoro(const QString& nome) const;
    std::optional<QJsonObject> Servizio(int servizio, const QString& fase, const QString& file,
        const TJsonOrdinato& richiesta, const QString& parolaRichiesta, const QString& parolaRisposta,
        QString& errore);
    QString Base64(const QString& archivio, const QString& fileTesto);
    QString Archivia(const QString& archivio, const QString& copia);

    QList<TFTE_FileDaInviareZoreZaru> file_;
    bool giaInviati_ = false;
};
