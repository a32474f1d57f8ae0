/*
 * Opens a query and a grid on the test database, joined through the query's events, and drives
 * them as a user would. Opening the query sets its statement and loads the grid's layout; closing
 * it saves the layout. The helpers sort by double-clicking titles and read codes back from the
 * rows held.
 */
#pragma once

#include <QHeaderView>
#include <QTest>

#include "framework/RIVAvod.h"
#include "platform/data/QueryDataSet.h"

// A customer list bound as the register forms bind their grid.
struct ListaPosizione {
    QueryDataSet query;
    TRIVAvod grid;

    ListaPosizione(Database* db, Transaction* tr,
        const QStringList& sql = {"SELECT CODICE, RAGSOC, CITTA", "FROM CLIENTI", "WHERE CODICE IS NOT NULL"},
        const QString& tabella = "CLIENTI")
        : query(db, tr)
    {
        // Setting the base statement at each opening drops what the last one added, such as the
        // ORDER BY of a sort.
        query.BeforeOpen = [this, sql](DataSet&) {
            query.SetSQL(sql);
            grid.SQLIniziale = query.SQL();
            grid.CaricaAspettoGriglia();
        };
        query.BeforeClose = [this](DataSet&) { grid.SalvaAspettoGriglia(); };
        grid.CodiceProgetto = 3;
        grid.SetSituazione(5);
        grid.Utente = 1;
        grid.NomeTabella = tabella;
        grid.SetSorgenteDati(&query);
        grid.TabellaPiccola = true;
        grid.resize(640, 300);
        grid.show();
        query.Open();
    }
    // Closing runs BeforeClose, which uses the grid, so it has to happen while both members still
    // exist.
    ~ListaPosizione() { query.Close(); }

    void DoubleClickTitle(const QString& field, Qt::KeyboardModifiers modifiers = {})
    {
        QHeaderView* header = grid.horizontalHeader();
        int column = 0;
        // Nothing else ends this search, so the field must be one of the grid's columns.
        while (grid.ColumnFieldName(column) != field)
            ++column;
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, centre);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, modifiers, centre);
    }
    // Every row of the list as the grid shows it once the user has
    // scrolled to both ends.
    QStringList AllCodes()
    {
        // A full page read here turns row 0 into row 256, so the rows are counted only after both
        // loops.
        while (!query.StartKnown())
            query.FetchBefore(QueryDataSet::ChunkRows);
        while (grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        return Codes(0, grid.model()->rowCount());
    }
    QStringList Codes(int first, int count)
    {
        QStringList codes;
        for (int row = first; row < first + count; ++row)
            codes << grid.model()->index(row, 0).data().toString();
        return codes;
    }
};
