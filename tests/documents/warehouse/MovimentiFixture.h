/*
 * Gives warehouse tests a company database with known causals, and helpers that write movements
 * and orders both to the tables and to vectors in memory. A test records its data with Movimento
 * and Ordine, runs the module through Mag, and can compute the expected figures from causali,
 * movimenti and ordini. The copies match the database only while rows go through these helpers: a
 * direct UPDATE or INSERT leaves them unchanged.
 */
#pragma once

#include <QDate>
#include <QMap>
#include <QVariant>
#include <memory>
#include <vector>

#include "documents/MagazzinoFixture.h"

// How a causal counts a movement, as CAUMAG1 holds it.
struct CausaleProva {
    // Signed factors for the movement's quantity: 1 adds, -1 subtracts, 0 leaves the figure alone.
    // A "VEN" movement of 5 takes 5 from presente and adds 5 to venduta. SetUp fills the struct by
    // position, so the order of the fields matters.
    int presente = 0, acquistata = 0, venduta = 0, altriCarichi = 0, altriScarichi = 0, precaricata = 0, prescaricata = 0,
        difettosa = 0;
    bool nessunaOperazione = false, ultimaVendita = false, ultimoAcquisto = false, ultimoPrezzo = false, prezzoMedio = false;
};

// Filled by position; the fields after data have defaults, so a test can stop at the date.
struct MovimentoProva {
    int magazzino;
    QString codice;
    QString estensione; // empty: NULL
    QString causale;
    double quantita;
    double prezzo;
    QDate data;
    // An invalid date is written as NULL, whereas a rifRiga of 0 is written as 0.
    QDate rifData = {};
    int rifRiga = 0;
    QString ubicazione = {};
};

struct OrdineProva {
    int magazzino;
    QString codice;
    QString causale; // "OF" supplier order, "OC" customer order
    double ordinata, evasa, annullata;
    int noEcommerce;
    QDate data;
    QString ubicazione = {};
};

// A warehouse module on a company database with the causals of a small
// warehouse, movements and orders written by the test, which keeps its own
// copy of them to compute the expected figures.
class MovimentiTest : public MagazzinoTest {
protected:
    void SetUp() override
    {
        MagazzinoTest::SetUp();
        // Eight factors, then five flags. "NOP" has the factors of "ACQ" but is marked as no
        // operation, so its quantities are there to be ignored.
        causali = {
            {"ACQ", {1, 1, 0, 0, 0, 0, 0, 0, false, false, true, true, true}},
            {"VEN", {-1, 0, 1, 0, 0, 0, 0, 0, false, true, false, false, false}},
            {"CAR", {1, 0, 0, 1, 0, 0, 0, 0, false, false, false, false, false}},
            {"SCA", {-1, 0, 0, 0, 1, 0, 0, 0, false, false, false, false, false}},
            {"PRC", {0, 0, 0, 0, 0, 1, 0, 0, false, false, false, false, false}},
            {"PRS", {0, 0, 0, 0, 0, 0, 1, 0, false, false, false, false, false}},
            {"DIF", {-1, 0, 0, 0, 0, 0, 0, 1, false, false, false, false, false}},
            {"NOP", {1, 1, 0, 0, 0, 0, 0, 0, true, false, false, false, true}},
            {"CHI", {1, 1, 0, 0, 0, 0, 0, 0, false, false, false, false, true}},
            {"APE", {1, 0, 0, 1, 0, 0, 0, 0, false, false, false, false, true}},
        };
        // The rows are written from the same map the tests can compute with, so the two start out
        // equal. The values are bound in the order of the column list, and flags go in as "1" or
        // "0".
        for (auto it = causali.cbegin(); it != causali.cend(); ++it) {
            const CausaleProva& c = it.value();
            Scrivi("INSERT INTO CAUMAG1 (CODICE, MOVIMENTAQPRESENTE, MOVIMENTAQACQUISTATA, MOVIMENTAQVENDUTA, MOVIMENTAQALTRICARICHI,"
                   " MOVIMENTAQALTRISCARICHI, MOVIMENTAQPRECARICATA, MOVIMENTAQPRESCARICATA, MOVIMENTAQDIFETTOSA, NESSUNAOPERAZIONE,"
                   " AGGIORNADATAULTIMAVEND, AGGIORNADATAULTIMOACQ, AGGIORNAULTIMOPACQ, AGGIORNAPREZZOMEDIO)"
                   " VALUES (:C, :P, :A, :V, :AC, :AS, :PC, :PS, :D, :N, :UV, :UA, :UP, :PM)",
                {it.key(), c.presente, c.acquistata, c.venduta, c.altriCarichi, c.altriScarichi, c.precaricata, c.prescaricata,
                    c.difettosa, c.nessunaOperazione ? "1" : "0", c.ultimaVendita ? "1" : "0", c.ultimoAcquisto ? "1" : "0",
                    c.ultimoPrezzo ? "1" : "0", c.prezzoMedio ? "1" : "0"});
        }
        Scrivi("INSERT INTO CAUORD (CODICE, INCORDFORCONQORD, INCORDCLICONQORD) VALUES ('OF', 1, 0)");
        Scrivi("INSERT INTO CAUORD (CODICE, INCORDFORCONQORD, INCORDCLICONQORD) VALUES ('OC', 0, 1)");
        // The factor of -1 makes "OX" lower the customers' ordered quantity where "OC" raises it.
        Scrivi("INSERT INTO CAUORD (CODICE, INCORDFORCONQORD, INCORDCLICONQORD) VALUES ('OX', 0, -1)");
    }

    void TearDown() override
    {
        // The module was built on the hub, so it goes before the base class takes down its own
        // set-up.
        mag.reset();
        MagazzinoTest::TearDown();
    }

    // Built at the first call and then kept until TearDown, so a test can write settings and rows
    // before the module exists.
    TDataModuleMagF& Mag()
    {
        if (!mag)
            mag = std::make_unique<TDataModuleMagF>(hub);
        return *mag;
    }

    void Movimento(const MovimentoProva& m)
    {
        // Stored first because the ID is the new size: the first movement gets 1, the second 2.
        // Rows a test inserts by hand need other IDs.
        movimenti.push_back(m);
        Scrivi("INSERT INTO MOVMAG (ID, MAGAZZINO, CODICEARTICOLO, ESTENSIONECODICEART, CAUSALE, QUANTITA, PREZZO, DATA, RIFDATADOC,"
               " RIFNRIGADOC, UBICAZIONE) VALUES (:I, :M, :C, :E, :CA, :Q, :P, :D, :RD, :RR, :U)",
            {int(movimenti.size()), m.magazzino, m.codice, m.estensione.isEmpty() ? QVariant() : QVariant(m.estensione), m.causale,
                m.quantita, m.prezzo, m.data, m.rifData.isValid() ? QVariant(m.rifData) : QVariant(), m.rifRiga,
                m.ubicazione.isEmpty() ? QVariant() : QVariant(m.ubicazione)});
    }

    void Ordine(const OrdineProva& o)
    {
        // Orders are numbered from 1 on their own, apart from the movements.
        ordini.push_back(o);
        Scrivi("INSERT INTO MOVORD (ID, MAGAZZINO, CODICEARTICOLO, CAUSALE, QUANTITAORDINATA, QUANTITAEVASA, QUANTITAANNULLATA,"
               " NOECOMMERCE, DATA, UBICAZIONEMERCE) VALUES (:I, :M, :C, :CA, :O, :E, :A, :N, :D, :U)",
            {int(ordini.size()), o.magazzino, o.codice, o.causale, o.ordinata, o.evasa, o.annullata, o.noEcommerce, o.data,
                o.ubicazione.isEmpty() ? QVariant() : QVariant(o.ubicazione)});
    }

    QMap<QString, CausaleProva> causali;
    std::vector<MovimentoProva> movimenti;
    std::vector<OrdineProva> ordini;
    std::unique_ptr<TDataModuleMagF> mag;
};
