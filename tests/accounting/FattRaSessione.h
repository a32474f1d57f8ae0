/*
 * Gives the withholding tests a company database seeded with suppliers, causals, accounts and
 * three FATTRA rows, plus the helpers that open the invoice form and read back what it wrote.
 * SetUp inserts the rows before it builds modulo on the inherited hub, and Open builds the form on
 * that module. Tests then press buttons with Click and query the tables with Value. Form and
 * module live in the fixture, so a test holds one form at a time.
 */
#pragma once

// Withholding-tax invoices of two suppliers with a withholding causal (F1
// with its accounts, F8 without), a supplier without withholding data (F2),
// and the giro causal: the supplier's account in debit against the
// treasury's withheld-tax account.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "accounting/withholding/FattRaForm.h"
#include "dataservices/ContabSessione.h"

class FattRaSessioneTest : public ContabSessioneTest {
protected:
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        module.reset();
        // Rows 1 and 2 belong to F1 and fall due on 16 February 2026, row 3 to F8 on 16 March, so
        // a deadline filter can split them. Row 1 adds up: 20% of 1000 is 200, which leaves 800 to
        // pay. Registration 42 is seeded too, so a test that posts once counts 2 in PNOTA. The
        // sequences are moved past these codes; the giro tests rely on 500 being the next
        // registration.
        for (const char* sql : {
                 "INSERT INTO FORNITO (CODICE, RAGSOC, ESISTERITENUTAACC, CONTO, CONTROPARTITAABITUALE) "
                 "VALUES ('F1', 'STUDIO ROSSI', '1', '04001000001', '06001000001')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC, ESISTERITENUTAACC) VALUES ('F2', 'MARIO BIANCHI', '0')",
                 "INSERT INTO FORNITO (CODICE, RAGSOC, ESISTERITENUTAACC) VALUES ('F8', 'LUCA VERDI', '1')",
                 "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F1', 1)",
                 "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F8', 1)",
                 "INSERT INTO CAURITA (CODICE, DESCRIZIONE, PERCIMPDAASSARIT, PERCENTUALERITACC, ENASARCO, PERCENASARCO, "
                 "MAXIMPENASARCO, CAUSALEGIRORITENUTA) VALUES (1, 'PROFESSIONISTI', 100, 20, 0, 0, 0, 10)",
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, CLIENTE, FORNITORE, DACLIFOR, MOVIMENTACPARTITA, "
                 "CONTO1, DA1, TIPOIMPORTO1) VALUES (10, 'GIRO RITENUTE', '0', 0, 1, 'D', 0, '02005000001', 'A', 1)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('04001000001', 'FORNITORI', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('06001000001', 'CONSULENZE', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('02005000001', 'ERARIO C/RITENUTE', 3)",
                 "INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, COMPENSI, TOTALEFATTURA, PERCDAASSARITENUTA, "
                 "IMPONIBILEIRPEF, PERCRITENUTA, IMPORTORITENUTA, COMPENSONETTO, IMPORTODAPAGARE, DATAPAGAMENTO, DATASCADENZAVERS) "
                 "VALUES (1, '2026-01-10', '1/A', 'F1', 1, 1000, 1000, 100, 1000, 20, 200, 800, 800, '2026-01-31', '2026-02-16')",
                 "INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, COMPENSI, IMPORTORITENUTA, DATASCADENZAVERS) "
                 "VALUES (2, '2026-01-20', '2/A', 'F1', 1, 500, 100, '2026-02-16')",
                 "INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA, COMPENSI, IMPORTORITENUTA, DATASCADENZAVERS) "
                 "VALUES (3, '2026-02-05', 'L''7', 'F8', 1, 250, 50, '2026-03-16')",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, IMPORTO) "
                 "VALUES (42, '2026-02-16', 1, 'C', 10, 90)",
                 "ALTER SEQUENCE IDFATTRACOUNTER RESTART WITH 99",
                 "ALTER SEQUENCE PNOTACODICEINTERNO RESTART WITH 499",
             })
            CompanyExec(sql);
        modulo = std::make_shared<TDataModuleContabF>(hub);
    }
    void TearDown() override
    {
        // The form was built on modulo, so it goes first, and the base session is taken down last.
        form.reset();
        modulo.reset();
        ContabSessioneTest::TearDown();
    }

    TFattRaForm& Open()
    {
        // Assigning here destroys a form opened earlier, so references from a previous call end
        // with it.
        form = std::make_unique<TFattRaForm>(nullptr, modulo);
        form->show();
        QApplication::setActiveWindow(form.get());
        return *form;
    }
    QString Value(const QString& sql)
    {
        const auto rows = Righe(sql);
        return rows.isEmpty() ? "<none>" : rows.first().first();
    }
    static void Click(QPushButton* button)
    {
        // ASSERT leaves this helper only: the calling test goes on after the failure, without the
        // click.
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    template <typename T = QLineEdit>
    static T* Child(QWidget& parent, const char* name)
    {
        // The search covers nested children by object name. A miss fails the test but still
        // returns null, so the caller must not dereference blindly.
        auto* child = parent.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::shared_ptr<TDataModuleContabF> modulo;
    std::unique_ptr<TFattRaForm> form;
};
