#pragma once

// The exchange with the programs of the ZoreZaru intermediary: the system
// never talks to the intermediary over the network itself. It writes a JSON
// request file, starts one of the intermediary's programs, waits for its end
// and reads the JSON reply file the program leaves.
//
// The account password is an argument of the programs, the only way they
// take it. It goes to them as one element of the argument vector, never
// through a shell, and is never written to a log, a message or a file; while
// a program runs, other local users can still read it in the process list.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// A service's number is its position in the intermediary's list.
enum TFTE_ServizioZoreZaru : int {
    zsValidateFile = 1,
    zsBookFileName,
    zsSendFile,
    zsListDocumentV3,
    zsGetDocumentV3,
    zsMarkDocumentAsRegisteredV4,
    zsViewFile,
    zsGetXmlFileSendingState,
};

QString NomeServizioZoreZaru(int servizio);

extern const char* const kProgrammaInteropZoreZaru;
extern const char* const kProgrammaClientZoreZaru;

// A request object written with its keys in the order given, as the
// intermediary's programs expect, on one line.
class TJsonOrdinato {
public:
    TJsonOrdinato& Testo(const QString& chiave, const QString& valore);
    TJsonOrdinato& Numero(const QString& chiave, qint64 valore);
    TJsonOrdinato& Oggetto(const QString& chiave, const TJsonOrdinato& valore);
    QByteArray Json() const;

private:
    QList<QPair<QString, QByteArray>> membri_;
};

// Request and reply file of a service for a file: the work folder + the word
// + the file's name with the extension ".json".
QString FileScambioZoreZaru(const QString& cartellaLavoro, const QString& parola, const QString& file);
// Writes the request and creates the reply file empty (overwriting an
// earlier one) before the program runs. Raises std::runtime_error.
void ScriviRichiestaZoreZaru(const QString& fileRichiesta, const TJsonOrdinato& richiesta, const QString& fileRisposta);
// The reply as an object; nothing when it is not a JSON object.
std::optional<QJsonObject> LeggiRispostaZoreZaru(const QString& fileRisposta);
// Returns when the reply reports success; raises std::runtime_error with the
// intermediary's error texts otherwise.
void VerificaRispostaZoreZaru(const QJsonObject& risposta);

struct TFTE_ZoreZaruClientParams {
    QString Ambiente;
    QString Servizio;
    QString Input;
    QString Output;
    QString UserName;
    QString Password;

    // 1 "TEST", 2 "PRODUZIONE", anything else empty.
    void ImpostaAmbiente(int ambiente);
    void ImpostaServizio(int servizio);
};

// Time a program of the intermediary may take before it is stopped: the
// intermediary answers within seconds, ten minutes mean it hangs.
constexpr int kTempoMassimoZoreZaruMs = 10 * 60 * 1000;

// The client program: its error output is the failure's message.
class TFTE_ZoreZaruClientExe {
public:
    TFTE_ZoreZaruClientExe();

    QString CartellaProgrammi;
    TFTE_ZoreZaruClientParams Params;
    int TempoMassimoMs = kTempoMassimoZoreZaruMs;

    QString Programma() const;
    // Raises std::runtime_error.
    void Esegui();
    QStringList Argomenti() const;
};

// How the sender and the preview reach the intermediary.
struct TFTE_AccessoZoreZaru {
    QString NomeUtente;
    QString Password;
    QString CartellaProgrammi;
    bool UsaClient = false;
    int TipoAmbiente = 0;  // 0 test, 1 production
    int TempoMassimoMs = kTempoMassimoZoreZaruMs;

    // The program a service runs: the client or the interop program.
    QString Programma() const;
    // Runs the service with its request and reply files; the interop
    // program keeps the window messages flowing meanwhile. Raises
    // std::runtime_error when the program cannot start, fails or hangs.
    void EseguiServizio(int servizio, const QString& fileRichiesta, const QString& fileRisposta) const;
};

// The interop program's five arguments, each starting with a backslash.
QStringList ArgomentiInteropZoreZaru(int servizio, const QString& fileRichiesta, const QString& fileRisposta,
    const QString& nomeUtente, const QString& password);
