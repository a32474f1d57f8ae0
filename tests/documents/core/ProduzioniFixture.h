#pragma once

#include <QVariant>

#include "documents/DocumentiFixture.h"

// Productions and their launches: products, raw materials, labour and the
// warehouse movements that loaded and unloaded them (movements of warehouse
// 1, whose current opening is 5).
class ProduzioniTest : public DocumentiTest {
protected:
    void SetUp() override
    {
        DocumentiTest::SetUp();
        Scrivi("INSERT INTO APERTUREMAG (MAGAZZINO, IDAPERTURA, DATAAPERTURA) VALUES (1, 5, '2026-01-01')");
    }

    // A production, launched for a row of document idDoc of the line.
    void TestataProduzione(int codice, const char* data, const QVariant& linea = {}, const QVariant& idDoc = {})
    {
        Scrivi("INSERT INTO STOPRODUZ (CODICE, DATA, IDDOC, LINEADOC, DATADOC, NUMERODOC) VALUES (:C, :D, :I, :L, :D2, :N)",
            {codice, data, idDoc, linea, data, QString::number(codice)});
    }

    // A product serial of the launch, with its serial registry row (a serial
    // reworked in a later production keeps one).
    void Prodotto(int codice, int lancio, const QString& seriale, const QVariant& articolo = {}, const QVariant& rigaDoc = {},
        double valore = 0)
    {
        Scrivi("INSERT INTO RSTOPRODUZ (CODICEPRODUZ, IDLANCIOMATER, SERIALE, ARTICOLO, NRIGADOC, VALORE_UNITARIO_DA_COMANDA, "
               "QUANTITARICHIESTA) VALUES (:C, :L, :S, :A, :R, :V, 1)",
            {codice, lancio, seriale, articolo, rigaDoc, valore});
        Scrivi("UPDATE OR INSERT INTO SERIALI (SERIALE, CODICEARTICOLO, VALORE_INIZIALE, VALORE_TMP) VALUES (:S, :A, :V, :T) "
               "MATCHING (SERIALE)",
            {seriale, articolo, valore, valore});
    }

    void Materia(int codice, int lancio, const QString& seriale, const QString& articolo = "MAT", double valore = 0,
        double quantita = 0)
    {
        Scrivi("INSERT INTO STOPRODUZMATER (IDLANCIO, CODICEPRODUZ, CODICEMATER, SERIALE, VALORE, QUANTITA) "
               "VALUES (:L, :C, :A, :S, :V, :Q)",
            {lancio, codice, articolo, seriale, valore, quantita});
    }

    void Lavorazione(int codice, int lancio, const QString& lavorazione, double valore, double quantita)
    {
        Scrivi("INSERT INTO STOPRODUZLAV (IDLANCIO, CODICEPRODUZ, CODICELAV, VALORE, QUANTITA) VALUES (:L, :C, :W, :V, :Q)",
            {lancio, codice, lavorazione, valore, quantita});
    }

    // The movement of the production that loaded (or unloaded) the serial.
    void MovimentoProduzione(const QString& causale, int codice, const QString& articolo, const QString& seriale, double prezzo)
    {
        Scrivi("INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, CAUSALE, QUANTITA, PREZZO, DATA, NUMEROSERIALE, INFO1) "
               "VALUES (:ID, 1, :A, :C, 1, :P, '2026-02-01', :S, :I)",
            {++ultimoMovimento, articolo, causale, prezzo, seriale, "RIFL" + QString::number(codice)});
    }

    double Valore(const QString& sql, const QVariant& chiave)
    {
        return Leggi(sql, {chiave}).toDouble();
    }

    int ultimoMovimento = 0;
};
