/*
 * Gives the e-invoice tests file helpers, a minimal invoice and a fixture with temporary folders.
 * The fixture passes its server folder to the external programs through an environment variable,
 * which child processes inherit.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "documents/einvoice/FTElettroniche.h"
#include "buildfolders/BuildFolders.h"

inline QByteArray LeggiFile(const QString& percorso)
{
    // A file that cannot be opened gives the same empty array as an empty file.
    QFile file(percorso);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void ScriviFile(const QString& percorso, const QByteArray& contenuto)
{
    QFile file(percorso);
    // The assertion leaves just this function, so a caller goes on after a failure. The parent
    // folder must already exist.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contenuto);
}

// A small invoice file of the model, one row at 22 percent.
inline void SalvaFatturaMinima(const QString& file, int progressivo)
{
    TFTE_Documento documento;
    documento.Trasmittente.IdCodice = documento.Cedente.IdCodice = QStringLiteral("01234567890");
    documento.Cessionario.CodiceFiscale = QStringLiteral("RSSMRA80A01H501U");
    // One number serves as both progressive and invoice number, so different values give distinct
    // invoices.
    documento.ProgressivoInvio = progressivo;
    documento.Numero = QString::number(progressivo);
    documento.Data = QDate(2024, 3, 15);
    TFTE_Riga riga;
    riga.Descrizione = QStringLiteral("Consulenza");
    riga.Quantita = 1;
    riga.PrezzoUnitario = riga.PrezzoTotale = 100;
    riga.AliquotaIVA = 22;
    documento.AggiungiRiga(riga);
    // The summary has to agree with the row: 100 at 22 percent gives a tax of 22.
    documento.AggiungiRiepilogoIVA({22, 0, 0, 100, 22, 1, QString()});
    documento.SalvaXML(file);
}

// The stand-ins of the intermediary's programs with a server folder of the
// test's own; the variables that steer them are cleared after each test.
class ZoreZaruTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZOREZARU_SERVER", Server().toUtf8());
        // Creates the parent folder 2024 as well; the folder of Inviati is not made here.
        QDir().mkpath(Lavoro());
        QDir().mkpath(Server());
    }

    void TearDown() override
    {
        // The environment belongs to the whole process, so a variable left set would steer the
        // next test.
        for (const char* variabile : {"ZOREZARU_SERVER", "ZOREZARU_COMPORTAMENTO", "ZOREZARU_RISPOSTA_ValidateFile",
                 "ZOREZARU_RISPOSTA_BookFileName", "ZOREZARU_RISPOSTA_SendFile", "ZOREZARU_RISPOSTA_ViewFile"})
            qunsetenv(variabile);
    }

    static QString Programmi() { return BuildFolder() + "/ZoreZaru/"; }
    QString Server() const { return cartella.filePath("server"); }
    QString Lavoro() const { return cartella.filePath("2024/03.tmp"); }
    QString Inviati() const { return cartella.filePath("2024/03.inv"); }
    QString Percorso(const QString& nome) const { return cartella.filePath(nome); }

    // Removed with its contents when the fixture object is destroyed, after TearDown.
    QTemporaryDir cartella;
};
