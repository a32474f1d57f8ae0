#pragma once

// Starts the company-data import program "roruvu" (folder "Roruvu" beside
// the host program), which fetches a company's data from a web service by
// its VAT number and writes the customer or supplier row under the given
// code. The access key travels in the environment variable RORUVU_APITOKEN,
// never on the command line, where every user of the machine can read it.

#include <QChar>
#include <QString>
#include <QStringList>

class TRoruvuFacade {
public:
    static constexpr const char* NomeProgramma = "roruvu";
    static constexpr const char* VariabileToken = "RORUVU_APITOKEN";

    QString Cartella; // empty: the default folder
    int Utente = 0;
    QString Ditta;
    QChar TipoSoggetto = QChar(0);
    QString PIva;
    QString CodiceSoggetto;
    QString ApiToken;

    // Raises std::runtime_error at the first missing parameter, folder or file.
    void Verifica();
    // The program's arguments: key, value pairs without the access key.
    QStringList RigaComando() const;
    // Runs the program and waits for its end while the windows keep
    // repainting; raises when it cannot start, runs too long or fails.
    void Esegui();

private:
    QString Programma() const;
};
