/*
 * Prepares a company database with two contrasting customers and opens the session that the
 * customer page tests work in. SetUp only stores data, while ApriSessione is called later by the
 * test, so a test can still change rows and settings in between. The objects it creates depend on
 * one another, with the hub at the base and the list and data modules on top, and TearDown
 * releases them accordingly. Digita and Esci act as the user's keyboard, so the page's own focus
 * handling takes part in the tests.
 */
#include "ClientiPagina1Fixture.h"

#include "web/ExportWorkers.h"

void ClientiPagina1Test::SetUp()
{
    SessionFolderTest::SetUp();
    // A second operator whose name differs from the session user's, so that tests can tell the
    // creator of a row from its last editor.
    UserExec("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (2, 'luisa', 'Segreto2', 'ACME')");
    // The statements run one at a time, in this order. C1 has nearly every column filled and C2
    // only code, name and VAT number, so tests can pick a full or an almost empty customer.
    // Customers refer to a zone by its description, NORD, and not by its code 1.
    for (const char* riga : {
             "INSERT INTO NATGIU (CODICE, DESCRIZIONE) VALUES ('SRL', 'Società a responsabilità limitata')",
             "INSERT INTO SPESEIN (CODICE, DESCRIZIONE) VALUES ('S2', 'Spese RiBa')",
             "INSERT INTO SPESEIN (CODICE, DESCRIZIONE) VALUES ('S1', 'Bonifico')",
             "INSERT INTO ZONE (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES ('1', 'NORD', 'Italia settentrionale')",
             "INSERT INTO ZONE (CODICE, DESCRIZIONE, DESCRIZIONE1) VALUES ('2', 'SUD', 'Italia meridionale')",
             "INSERT INTO PAGAMENT (CODICE, DESCRIZIONE) VALUES (3, 'Rimessa diretta')",
             "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('05010000123', '05', '010', '000123', 3, 'Rossi & C.', 'PA')",
             "INSERT INTO PCONTI (CODICE, MASTRO, CONTO, SOTTOCONTO, TIPO, DESCRIZIONE, NATURA) VALUES ('58001000001', '58', '001', '000001', 3, 'Merci c/vendite', 'PA')",
             "INSERT INTO BANCHE (CODICE, DESCRIZIONE, AGENZIA, CODICEBANCAABI, CODICESPORTELLOCAB, CONTO, CODICENSBANCACOLL, NSBANCA) "
             "VALUES (5, 'Banca Popolare del Commercio e della Piccola Industria', 'Centro', '05034', '11701', '00000012345', 1, NULL)",
             "INSERT INTO BANCHE (CODICE, DESCRIZIONE, NSBANCA) VALUES (1, 'Banca nostra', 1)",
             "INSERT INTO CLIENTI (CODICE, RAGSOC, DESCRIZIONESINTETICA, NATURAGIURIDICA, PFCOGNOME, PFNOME, "
             "TIPOPERSONA_RITACC, PI, CF, PIESTERA, UKCOMPANYREGNUM, INDIRIZZO, NUMEROCIVICO, CAP, CITTA, PROVINCIA, "
             "CODICEPAESE, NAZIONE, TIPOPAESE, TELEFONO1, TELEFONO2, FAX, EMAIL, PEC_PERFATTURAELETTRONICA, "
             "SDI_PERFATTURAELETTRONICA, CONTO, CONTROPARTITAABITUALE, CODICEPAGAMENTO, PERCSCONTO, SPESEINCASSO, "
             "CODICEBANCA, DESCRIZIONEBANCA, CODICEBANCAABI, CODICESPORTELLOCAB, CIN, NCONTOCORRENTE, SWIFT, CODICEIBAN, "
             "NSBANCA, BLOCCO, SEGNALAZIONE, TESTOSEGNALAZIONE, ZONA, INTESTATARIOFATTURA, ALTROSOGGETTO, "
             "SEDEDIDESTINAZIONEMERCE, NOTE, SALDO, DATALETTESIVA, DATACREAZIONE, OP1, DATAULTIMOAGGIORNAMENTO, OP2) VALUES ("
             "'C1', 'Rossi Mario S.r.l.', 'Rossi', 'SRL', 'Rossi', 'Mario', 'RT02', '00743110157', 'RSSMRA85T10A562S', "
             "'DE123456789', 'UK123', 'Via Roma', '12', '20100', 'Milano', 'MI', 'IT', 'Italia', 'C', '02 1234567', "
             "'02 7654321', '02 1111111', 'info@rossi.it', 'rossi@pec.it', 'ABC1234', '05010000123', '58001000001', 3, 10, "
             "'S2', 5, 'Banca Popolare Ag. Centro', '05428', '11101', 'X', '000000123456', 'BPMOIT22', "
             "'IT60X0542811101000000123456', 1, '0', '1', 'Pagamento anticipato', 'NORD', 'C2', 'C2', 1, "
             "'Prima riga\nseconda riga', 1234.5, '2024-03-31', '2024-01-15', 1, '2024-02-20', 2)",
             "INSERT INTO CLIENTI (CODICE, RAGSOC, PI) VALUES ('C2', 'Bianchi S.p.A.', '01234560157')",
         })
        CompanyExec(riga);
}

void ClientiPagina1Test::ApriSessione()
{
    hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}});
    cliFor = std::make_unique<TDataModuleCliForF>(hub);
    ditta = std::make_shared<TDataModuleDittaF>(hub);
    // cliFor and the fixture share ownership of this module.
    cliFor->DataModuleDitta = ditta;
    lista = std::make_unique<QueryDataSet>(&hub->IBDatabase1, &hub->IBTransaction1);
    ApriLista();
}

void ClientiPagina1Test::TearDown()
{
    // The list holds the addresses of the hub's database and transaction, so it goes first and the
    // hub last.
    lista.reset();
    ditta.reset();
    cliFor.reset();
    hub.reset();
    SessionFolderTest::TearDown();
}

void ClientiPagina1Test::ApriLista()
{
    // Closing first lets the same dataset be opened again. The order by code puts C1 before C2.
    lista->Close();
    lista->SetSQL(QStringList {"SELECT * FROM CLIENTI ORDER BY CODICE"});
    lista->Open();
}

void ClientiPagina1Test::Setting(const QString& nome, const QString& valore)
{
    // The key comes from the generator, so several settings can be added without choosing codes.
    // The two-argument arg fills both places in one pass, so a "%2" inside the name is left alone.
    CompanyExec(QString("INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2')").arg(nome, valore));
}

void ClientiPagina1Test::Digita(QLineEdit* edit, const QString& testo)
{
    // Taking the focus also makes the previous field lose it, which can set off that field's
    // check.
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    // keyClicks with an empty text sends no key at all, so the selected content is removed with
    // Delete.
    if (testo.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, testo);
}

void ClientiPagina1Test::Esci(QWidget* campo)
{
    // Only the key is sent. Whether the focus really moves is up to the page, and callers check it
    // themselves.
    QTest::keyClick(campo, Qt::Key_Tab);
}
