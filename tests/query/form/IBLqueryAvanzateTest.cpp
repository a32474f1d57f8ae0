/*
 * Drives the query form and its helper dialogs against a real company database and checks what
 * they leave in memory and in the history tables. The fixture seeds two small tables, then builds
 * sessions, each with its own connection, transaction, table and form, so that several users can
 * be open at once. Most checks read the definition, the list of rows that describes a query,
 * flattened to text by Rows. Modal dialogs block their caller, so the answers are scripted before
 * the click that opens them. The cases go from the advanced dialog alone, through visible fields,
 * locks and unions, to the stored history and chained queries.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/data/TableDataSet.h"
#include "query/editing/BloccaQ.h"
#include "query/editing/ElabAvan.h"
#include "query/editing/IBCamVis.h"
#include "query/editing/ScrittureCondizione.h"
#include "query/form/IBLquery.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// The query form of user 1 on CLIENTI, with the history tables made by the
// form itself.
class IBLqueryAvanzateTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        // The base goes first: the statements below need the databases and companyPath that this
        // fixture inherits.
        SessionFolderTest::SetUp();
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C01', 'Rossi Mario', 'Milano')");
        CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC, CITTA) VALUES ('C02', 'Bianchi Srl', 'Roma')");
        // The orders are picked so that a condition can be told from its result: C01 has orders 1
        // and 3, C02 only order 2, and every NOTA is different.
        CompanyExec("CREATE TABLE QT_ORD (NUMERO INTEGER, CODCLI VARCHAR(20), IMPORTO DOUBLE PRECISION, NOTA VARCHAR(40))");
        CompanyExec("INSERT INTO QT_ORD VALUES (1, 'C01', 10, 'uno')");
        CompanyExec("INSERT INTO QT_ORD VALUES (2, 'C02', 20, 'due')");
        CompanyExec("INSERT INTO QT_ORD VALUES (3, 'C01', 30, 'tre')");
        // User 2 gets the same company archive as the first user, so that a form can be opened as
        // somebody else on the same data.
        UserExec("INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA) VALUES (2, 'luigi', 'Segreto2', 'ACME')");
        UserExec("INSERT INTO ROZUZODUVA (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO) VALUES (2, 'ACME', 'Archivio', '"
            + companyPath + "', 1)");
    }
    void TearDown() override
    {
        // Taken down against the order of creation: a form holds pointers to its table and
        // connection, and a table to its connection and transaction. All must be gone before the
        // base fixture tears down.
        forms.clear();
        tables.clear();
        databases.clear();
        SessionFolderTest::TearDown();
    }

    // A session of the user on the table: a connection, the table and the form.
    TIBLQueryForm& Form(const QString& table = "QT_ORD", int user = 1)
    {
        // Sessions, tables and forms live behind unique_ptr, so their addresses stay the same when
        // a vector grows. The pointers passed on below, and the form references that the cases
        // keep, depend on this.
        auto& database = databases.emplace_back(std::make_unique<Session>());
        database->db.SetDatabaseName(companyPath);
        database->db.Open();
        database->tr.SetDefaultDatabase(&database->db);
        // Snapshot isolation, and an error at once on a lock conflict. Several sessions share one
        // thread here, so a session that waited for another's lock would never see it released.
        database->tr.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
        database->db.SetDefaultTransaction(&database->tr);
        auto& data = tables.emplace_back(std::make_unique<TableDataSet>(&database->db, &database->tr));
        data->SetTableName(table);
        data->Open();
        // No parent widget is given, so the vector is the form's only owner.
        forms.push_back(std::make_unique<TIBLQueryForm>(nullptr, data.get(), programFolder, Path("lavoro/"), "ACME",
            &database->db, user));
        return *forms.back();
    }
    // Opens a form in history mode, which loads the stored query into TabIntTmp. The history
    // tables must exist by then, so cases call MakeHistoryTables first.
    TIBLQueryForm& HistoryForm(const QString& table = "QT_ORD", int user = 1)
    {
        TIBLQueryForm& form = Form(table, user);
        // Set before the form is shown and activated, because the activation step already works in
        // this mode.
        form.ModoStorico = true;
        form.show();
        QApplication::setActiveWindow(&form);
        // Lets the pending window events run before the activation step is called by hand.
        QTest::qWait(1);
        form.FormActivate();
        return form;
    }
    // A form without history mode creates both tables. It stays open in the fixture, so forms
    // opened later are not the first session in the lists.
    void MakeHistoryTables()
    {
        TIBLQueryForm& form = Form();
        form.CreaTabStoInt();
        form.CreaTabStoAsp();
    }
    // Turns each row into one string, number, name, show code and condition, so that a whole
    // definition is compared at once: {2, "CODCLI", 0, "C01"} becomes "2|CODCLI|0|C01".
    static QStringList Rows(const DefinizioneQuery& definition)
    {
        QStringList rows;
        for (const RigaQuery& row : definition)
            rows << QString("%1|%2|%3|%4").arg(row.Numero).arg(row.Nome).arg(row.Mostra).arg(row.Condizione);
        return rows;
    }
    // Clicks a button of the advanced dialog.
    static void Advanced(ScriptedDialogs& dialogs, QPushButton* TElabAvanForm::*button)
    {
        // Only queues the handler, so it must be called before the click that opens the dialog.
        // The cast to a reference throws if some other dialog turns up instead.
        dialogs.HandleModal([button](QDialog& dialog) {
            auto& advanced = dynamic_cast<TElabAvanForm&>(dialog);
            (advanced.*button)->click();
            return advanced.result();
        });
    }
    static QPushButton* Button(QWidget& form, const char* name)
    {
        auto* button = form.findChild<QPushButton*>(name);
        // Puts the object name in the failure, since a wrong name would otherwise show only as a
        // null button.
        EXPECT_TRUE(button) << name;
        return button;
    }

    // The transaction points to the connection. Members are destroyed in reverse order, so the
    // transaction goes first and this order of declaration matters.
    struct Session {
        Database db;
        Transaction tr;
    };
    std::vector<std::unique_ptr<Session>> databases;
    std::vector<std::unique_ptr<TableDataSet>> tables;
    std::vector<std::unique_ptr<TIBLQueryForm>> forms;
};

// Each command of the advanced dialog checks the query's state first.
TEST_F(IBLqueryAvanzateTest, TheAdvancedCommandsCheckTheQuerysState)
{
    // One row of the table: the button as a pointer to member, the state handed to the dialog's
    // constructor, and the expected outcome, which is either a refusal or a command word.
    struct Case {
        QPushButton* TElabAvanForm::*button;
        int number;
        bool chained, sideBySide, locked;
        const char* refusal; // null: the command word comes back
        const char* command;
    };
    // Rows for the same button differ in little, to show which check answers.
    // ButtonPassaPrecedente, for example, is refused when not chained, refused again when chained
    // at number 0, and accepted when chained at number 1. ButtonBloccaQuery is given a query both
    // locked and side by side, and the side-by-side message is the one that must come.
    const Case cases[] = {
        {&TElabAvanForm::ButtonCampiVisibili, 0, false, false, true, "Attenzione: operazione non possibile, la Query è bloccata!", ""},
        {&TElabAvanForm::ButtonCampiVisibili, 0, true, false, false, "Attenzione: operazione non possibile, la Query è successiva!", ""},
        {&TElabAvanForm::ButtonCampiVisibili, 0, false, false, false, nullptr, "CampiVisibili"},
        {&TElabAvanForm::ButtonBloccaQuery, 0, false, true, true, "Attenzione: operazione non possibile, la Query è affiancata!", ""},
        {&TElabAvanForm::ButtonBloccaQuery, 0, false, false, false, nullptr, "BloccaQuery"},
        {&TElabAvanForm::ButtonAggiungiAffiancata, 0, false, false, false,
            "Attenzione: operazione non possibile, la Query deve essere bloccata!", ""},
        {&TElabAvanForm::ButtonAggiungiAffiancata, 0, false, false, true, nullptr, "QueryAffiancata"},
        {&TElabAvanForm::ButtonTogliAffiancata, 0, false, false, true,
            "Attenzione: operazione non possibile, la Query deve avere almeno un affiancamento!", ""},
        {&TElabAvanForm::ButtonPassaPrecedente, 0, false, false, false, "Attenzione: operazione non possibile, la Query non è successiva!", ""},
        {&TElabAvanForm::ButtonPassaPrecedente, 0, true, false, false, "Attenzione: operazione non possibile, nessuna query precedente!", ""},
        {&TElabAvanForm::ButtonPassaPrecedente, 1, true, false, false, nullptr, "PassaPrecedente"},
        {&TElabAvanForm::ButtonPassaSuccessiva, 0, false, false, false, nullptr, "PassaSuccessiva"},
        {&TElabAvanForm::ButtonEliminaSuccessiva, 1, false, false, false,
            "Attenzione: operazione non possibile, nessuna query successiva presente!", ""},
        {&TElabAvanForm::ButtonEliminaSuccessiva, 0, true, false, false, "Attenzione: operazione non possibile, query iniziale!", ""},
        {&TElabAvanForm::ButtonEliminaSuccessiva, 1, true, false, true, "Attenzione: operazione non possibile, query bloccata!", ""},
        {&TElabAvanForm::ButtonEliminaSuccessiva, 1, true, false, false, nullptr, "EliminaSuccessiva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new script for each row, so that an expected message belongs to that row alone.
        ScriptedDialogs dialogs;
        TElabAvanForm advanced(nullptr, c.number, c.chained, c.sideBySide, c.locked, "ACME");
        EXPECT_EQ(advanced.windowTitle(), "Elaborazioni avanzate - Ditta: ACME");
        if (c.refusal)
            dialogs.ExpectMessage(QString::fromUtf8(c.refusal));
        (advanced.*c.button)->click();
        // Checked after refusals too: the command must then still be empty, as the caller acts on
        // this word.
        EXPECT_EQ(advanced.Comando(), c.command);
    }
    TElabAvanForm advanced(nullptr, 0, false, false, false, "ACME");
    advanced.show();
    SaveScreenshot(advanced, "ElabAvanForm");
}

// The chain's commands need the history mode; without it nothing is taken.
TEST_F(IBLqueryAvanzateTest, WithoutHistoryTheChainIsRefused)
{
    TIBLQueryForm& form = Form();
    form.show();
    ScriptedDialogs dialogs;
    // The dialog itself accepts this command for a first query, so the message scripted next comes
    // from the form. The two are queued in the order in which they appear.
    Advanced(dialogs, &TElabAvanForm::ButtonPassaSuccessiva);
    dialogs.ExpectMessage("Operazione possibile solo in modalità Archivio Storico");
    Button(form, "ButtonElabAvanzate")->click();
    // The subquery counts one semaphore table and the outer query the other, so a single cell of 0
    // shows that both are empty.
    EXPECT_EQ(RowsOn(companyPath, "SELECT (SELECT COUNT(*) FROM SEMAFORI_SITUAZIONI) + COUNT(*) FROM SEMAFORI_LOG")[0][0], "0");
}

// The dialog works on its own lists and touches the definition only on ButtonAggiorna. The show
// codes seen here are 1 for a shown field, 0 for a hidden one, 9 for the heading of a left-joined
// table, 3 for that of the right join and 8 for a join condition.
TEST_F(IBLqueryAvanzateTest, VisibleFieldsRebuildTheDefinition)
{
    TIBLQueryForm& form = Form();
    DefinizioneQuery& definition = form.TabIntTmp();
    // NUMERO shown, CODCLI shown with a condition, IMPORTO hidden, NOTA
    // not in the list; CLIENTI linked in left mode, CITTA of a right join.
    definition = {{1, "NUMERO", 1, ""}, {2, "CODCLI", 0, "C01"}, {3, "IMPORTO", 0, ""}};
    // Linking adds a heading, a row for the join and a row for each field, and numbering goes on
    // from the last row. The same table is linked twice, so the letters A and B keep its fields
    // apart.
    AggiungiTabellaCollegata(definition, "CLIENTI", "", ModoJoin::Left, {{"CODCLI", "CODICE"}}, {"RAGSOC"});
    AggiungiTabellaCollegata(definition, "CLIENTI", "", ModoJoin::RightConBuchi, {{"CODCLI", "CODICE"}}, {"CITTA"});
    // A copy, not a reference: it restores the definition between the rounds below.
    const DefinizioneQuery before = definition;
    ASSERT_EQ(Rows(definition).mid(3), QStringList({"4|CLIENTI = A|9|", "5|A.CODICE|8|CODCLI", "6|A.RAGSOC|1|",
                                           "7|CLIENTI = B|3|", "8|B.CODICE|8|CODCLI", "9|B.CITTA|1|"}));

    // Each round builds a new dialog on the definition as it is at that moment. It is shown but
    // not run modally, so the round can press its buttons directly.
    auto dialog = [&](std::function<void(TIBCamVisForm&)> use) {
        TIBCamVisForm fields(nullptr, "ACME", QString(), "QT_ORD", definition, databases[0]->db, databases[0]->tr);
        fields.show();
        use(fields);
    };
    // F3 acts on the current cell, so the row has to be made current first.
    auto choose = [](TIBCamVisForm& fields, int row) {
        fields.DBGrid1->setCurrentCell(row, 0);
        QTest::keyClick(fields.DBGrid1, Qt::Key_F3);
    };

    dialog([&](TIBCamVisForm& fields) {
        EXPECT_EQ(fields.windowTitle(), "Elaborazione Campi Visibili - Ditta: ACME");
        // Two tables are offered: the query's own and CLIENTI as A. The right-joined B is left
        // out, so its fields cannot be changed here.
        ASSERT_EQ(fields.TabCVTmp1().size(), 2u);
        EXPECT_EQ(fields.TabCVTmp1()[1].NomeTabella, "CLIENTI");
        EXPECT_EQ(fields.TabCVTmp1()[1].Lettera, "A");
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Selezionare almeno una tabella per proseguire");
        fields.ButtonMostraCampi->click();
        choose(fields, 0);
        fields.ButtonMostraCampi->click();
        // Once the fields are listed, the choice of tables is closed.
        EXPECT_FALSE(fields.DBGrid1->isEnabled());
        QStringList marks;
        for (const auto& row : fields.TabCVTmp2())
            marks << row.NomeCampo + "=" + QString::number(row.Selezione);
        // The mark tells how the definition uses a field: 9 is the table heading, 2 a field that
        // is shown or has a condition (CODCLI is hidden but asks for C01), 1 a field listed but
        // hidden and without condition, 0 a field not in the definition.
        EXPECT_EQ(marks, QStringList({"QT_ORD=9", "NUMERO=2", "CODCLI=2", "IMPORTO=1", "NOTA=0"}));
        EXPECT_EQ(fields.DBGrid2->item(0, 0)->background().color(), QColor(Qt::red));
        EXPECT_EQ(fields.DBGrid2->item(1, 0)->background().color(), QColor(Qt::green));
        // A used field does not change; a field not in the list goes in.
        fields.DBGrid2->setCurrentCell(1, 0);
        QTest::keyClick(fields.DBGrid2, Qt::Key_F3);
        // Row 0 is the table heading, so NOTA, the fourth field, is on row 4. F3 takes its mark
        // from 0 to 1.
        fields.DBGrid2->setCurrentCell(4, 0);
        QTest::keyClick(fields.DBGrid2, Qt::Key_F3);
        EXPECT_EQ(fields.TabCVTmp2()[1].Selezione, 2);
        EXPECT_EQ(fields.TabCVTmp2()[4].Selezione, 1);
        SaveScreenshot(fields, "IBCamVisForm");
        fields.ButtonAggiorna->click();
    });
    // NOTA joins as a hidden field; the linked tables stay as they were,
    // the right join included, and the rows are numbered again.
    EXPECT_EQ(Rows(definition), QStringList({"1|NUMERO|1|", "2|CODCLI|0|C01", "3|IMPORTO|0|", "4|NOTA|0|", "5|CLIENTI = A|9|",
                                    "6|A.CODICE|8|CODCLI", "7|A.RAGSOC|1|", "8|CLIENTI = B|3|", "9|B.CODICE|8|CODCLI", "10|B.CITTA|1|"}));

    // Everything invisible: hidden fields without condition go, shown
    // fields and conditions stay; the linked table, chosen, keeps its link.
    definition = before;
    dialog([&](TIBCamVisForm& fields) {
        choose(fields, 0);
        choose(fields, 1);
        fields.ButtonMostraCampi->click();
        fields.ButtonTuttoInvis->click();
        fields.ButtonAggiorna->click();
    });
    // Of the nine rows only IMPORTO meets both conditions for removal, being hidden and without
    // condition, so eight are left and the later ones move up by one.
    EXPECT_EQ(Rows(definition), QStringList({"1|NUMERO|1|", "2|CODCLI|0|C01", "3|CLIENTI = A|9|", "4|A.CODICE|8|CODCLI",
                                    "5|A.RAGSOC|1|", "6|CLIENTI = B|3|", "7|B.CODICE|8|CODCLI", "8|B.CITTA|1|"}));

    // "Annulla e chiudi" leaves the definition alone.
    definition = before;
    dialog([&](TIBCamVisForm& fields) {
        choose(fields, 0);
        fields.ButtonMostraCampi->click();
        // Changes the dialog's own list first, so that there is something to throw away.
        fields.ButtonTuttoVis->click();
        fields.ButtonAnnulla->click();
    });
    EXPECT_EQ(Rows(definition), Rows(before));
}

// The dialog receives the flag and the definition and changes both on OK. The lock is a row with
// show code 7 at the end, and its condition is empty for a simple lock or holds the scrambled key.
// Each block opens a new dialog, so the state passes from one to the next only through these two
// variables.
TEST_F(IBLqueryAvanzateTest, LockSimpleAndWithKey)
{
    DefinizioneQuery definition = {{1, "NUMERO", 1, ""}};
    bool locked = false;
    ScriptedDialogs dialogs;
    {
        TBloccaQForm lock(nullptr, locked, "ACME", definition);
        EXPECT_EQ(lock.windowTitle(), "Elaborazione Blocco/Sblocco query - Ditta: ACME");
        // The dialog has not been shown yet, so plain isVisible would be false for every child.
        // isVisibleTo tells whether the box itself is hidden.
        EXPECT_FALSE(lock.CheckBoxChiave->isVisibleTo(&lock));
        lock.CheckBoxBloccata->click();
        EXPECT_TRUE(lock.CheckBoxChiave->isVisibleTo(&lock));
        lock.ButtonOK->click();
    }
    EXPECT_TRUE(locked);
    EXPECT_EQ(Rows(definition).last(), "2|QUERY BLOCCATA|7|");

    // From simple to a key: the key panel and its checks.
    {
        TBloccaQForm lock(nullptr, locked, "ACME", definition);
        EXPECT_EQ(lock.StatoCorrente(), "Semplice");
        lock.CheckBoxChiave->click();
        EXPECT_TRUE(lock.PanelChiave->isVisibleTo(&lock));
        lock.show();
        SaveScreenshot(lock, "BloccaQForm");
        // While a key is asked for, the lock box is closed: the key has to be switched off before
        // the lock.
        EXPECT_FALSE(lock.CheckBoxBloccata->isEnabled());
        // The keys fail one rule at a time: empty, three characters instead of six, six equal
        // characters. The last one passes and has a message of its own.
        for (const auto& [key, message] : std::initializer_list<std::pair<QString, QString>>{
                 {"", "Inserire una chiave"}, {"abc", "La chiave inserita deve essere composta da sei caratteri!"},
                 {"aaaaaa", "Impossibile inserire una chiave con tutti i caratteri uguali!"}, {"abc123", "Nuova chiave corretta"}}) {
            lock.EditChiave->setText(key);
            dialogs.ExpectMessage(message);
            lock.ButtonAccettaChiave->click();
        }
        lock.ButtonOK->click();
    }
    const QString scrambled = TBloccaQForm::CriptaChiave("abc123");
    EXPECT_EQ(scrambled.split(' ').size(), 6);
    // Still row 2: adding a key rewrites the lock row and does not append another. The scrambled
    // text holds one group for each of the six characters.
    EXPECT_EQ(Rows(definition).last(), "2|QUERY BLOCCATA|7|" + scrambled);
    // The two optional arguments take part in the scrambling, so other values give another text
    // for the same key.
    EXPECT_NE(TBloccaQForm::CriptaChiave("abc123", 0x0F, 0xF0), scrambled);

    // Reopened: the key state, and no removal without the key.
    {
        TBloccaQForm lock(nullptr, locked, "ACME", definition);
        // The state is read back from the lock row, whose condition is no longer empty.
        EXPECT_EQ(lock.StatoCorrente(), "ConChiave");
        EXPECT_TRUE(lock.CheckBoxChiave->isChecked());
        EXPECT_FALSE(lock.CheckBoxChiave->isEnabled());
        EXPECT_FALSE(lock.CheckBoxBloccata->isEnabled());
        // Differs from the stored key in its last character only.
        lock.EditChiave->setText("abc124");
        dialogs.ExpectMessage("Chiave Errata");
        lock.ButtonAccettaChiave->click();
        EXPECT_FALSE(lock.CheckBoxChiave->isEnabled());
        // Opens the box by hand, past the state the dialog left it in, to show that OK checks the
        // key again and does not rely on disabled widgets.
        lock.CheckBoxChiave->setEnabled(true);
        lock.CheckBoxChiave->click();
        lock.CheckBoxBloccata->click();
        dialogs.ExpectMessage("Impossibile proseguire: Chiave non valida");
        lock.ButtonOK->click();
    }
    EXPECT_TRUE(locked);
    {
        TBloccaQForm lock(nullptr, locked, "ACME", definition);
        lock.EditChiave->setText("abc123");
        // No message is scripted for the right key. The sign of success is that the key box opens
        // and the field becomes read-only.
        lock.ButtonAccettaChiave->click();
        EXPECT_TRUE(lock.CheckBoxChiave->isEnabled());
        EXPECT_TRUE(lock.EditChiave->isReadOnly());
        // Key first, lock second: the lock box cannot be clicked while the key box is checked.
        lock.CheckBoxChiave->click();
        lock.CheckBoxBloccata->click();
        lock.ButtonOK->click();
    }
    EXPECT_FALSE(locked);
    // Unlocking removes the lock row altogether, leaving the definition as it began.
    EXPECT_EQ(Rows(definition), QStringList({"1|NUMERO|1|"}));
}

TEST_F(IBLqueryAvanzateTest, ASideBySideQueryByUnion)
{
    TIBLQueryForm& form = Form();
    form.show();
    DefinizioneQuery& definition = form.TabIntTmp();
    definition = {{1, "NUMERO", 0, ""}, {2, "NOTA", 0, "uno"}, {3, "QUERY BLOCCATA", 7, ""}};
    // The rows were assigned directly and not through the lock dialog, so the flag that goes with
    // the lock row is set by hand.
    form.Bloccata = true;
    ScriptedDialogs dialogs;
    Advanced(dialogs, &TElabAvanForm::ButtonAggiungiAffiancata);
    // The lock is in place, so the dialog lets the command through. The form then refuses because
    // no field has show code 1.
    dialogs.ExpectMessage("Selezionare almeno un campo da visualizzare!");
    Button(form, "ButtonElabAvanzate")->click();

    definition[0].Mostra = 1;
    Advanced(dialogs, &TElabAvanForm::ButtonAggiungiAffiancata);
    Button(form, "ButtonElabAvanzate")->click();
    EXPECT_TRUE(form.Affiancata);
    // The first block's shown field goes from 1 to 6, and its lock row stays. The second block
    // starts with a heading marked UNION, repeats the fields with their conditions, the shown one
    // with code 1, and ends with a lock row of its own, also marked UNION.
    EXPECT_EQ(Rows(definition), QStringList({"1|NUMERO|6|", "2|NOTA|0|uno", "3|QUERY BLOCCATA|7|", "4|QT_ORD|9|UNION",
                                    "5|NUMERO|1|", "6|NOTA|0|uno", "7|QUERY BLOCCATA|7|UNION"}));
    // The second block asks for another text: the answer joins both.
    definition[5].Condizione = "tre";
    Button(form, "ButtonEseguiInterrogazione")->click();
    EXPECT_TRUE(form.Motore().UltimoSQL().Righe.contains("UNION"));
    QStringList numbers;
    // MoveTo returns false past the last row, which ends the loop. The note "uno" brings order 1
    // and "tre" brings order 3.
    for (int row = 0; form.Motore().Risposta().MoveTo(row); ++row)
        numbers << form.Motore().Risposta().Value(row, 0).toString();
    EXPECT_EQ(numbers, QStringList({"1", "3"}));
    // Back from the answer to the query before the next advanced command.
    Button(form, "ButtonRitornaQuery")->click();

    Advanced(dialogs, &TElabAvanForm::ButtonTogliAffiancata);
    dialogs.AnswerQuestion(0, "Elimino l'ultima query affiancata?");
    Button(form, "ButtonElabAvanzate")->click();
    EXPECT_FALSE(form.Affiancata);
    // Removing the last block also turns the first block's code 6 back into 1, so the remaining
    // query shows NUMERO again.
    EXPECT_EQ(Rows(definition), QStringList({"1|NUMERO|1|", "2|NOTA|0|uno", "3|QUERY BLOCCATA|7|"}));
}

TEST_F(IBLqueryAvanzateTest, HistoryLoadsComparesAndSaves)
{
    MakeHistoryTables();
    // The first two values are the pair of codes that the calls below pass as (0, 0). The third is
    // the row number, which gives the order of the definition.
    CompanyExec("INSERT INTO STOINT VALUES (0, 0, 1, 'NUMERO', 1, '')");
    CompanyExec("INSERT INTO STOINT VALUES (0, 0, 2, 'QUERY BLOCCATA', 7, '')");
    TIBLQueryForm& form = HistoryForm();
    EXPECT_EQ(Rows(form.TabIntTmp()), QStringList({"1|NUMERO|1|", "2|QUERY BLOCCATA|7|"}));
    // The flag follows from the stored row with show code 7, since nothing in this case sets it.
    EXPECT_TRUE(form.Bloccata);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: operazione non possibile, la Query è bloccata!");
    Button(form, "ButtonSelezionaTutto")->click();

    // Unchanged: the form is left without a question.
    form.ButtonChiudiClick();
    EXPECT_EQ(form.result(), QDialog::Rejected);

    // A condition longer than the stored column is kept as far as it goes,
    // and the next comparison finds the query changed.
    TIBLQueryForm& second = HistoryForm();
    second.TabIntTmp()[0].Condizione = QString(300, u'x');
    second.SalvaInterrogazioneSuStorico(0, 0);
    EXPECT_EQ(RowsOn(companyPath, "SELECT CHAR_LENGTH(CONDIZIONE) FROM STOINT WHERE NUMERO = 1")[0][0], "255");
    // True means changed: 300 characters in memory against the 255 that were stored.
    EXPECT_TRUE(second.ControllaInterrogazioneSalvata(0, 0));
    // Leaving with a change asks, and saves on OK.
    second.TabIntTmp()[0].Condizione = "1";
    dialogs.AnswerQuestion(0, "Aggiornare lo storico interrogazioni?");
    second.ButtonChiudiClick();
    // The stored row now holds the new condition in place of the long text, so OK did save before
    // the form closed.
    EXPECT_EQ(RowsOn(companyPath, "SELECT CONDIZIONE FROM STOINT WHERE NUMERO = 1")[0][0], "1");

    // The layout of the answer, saved and compared.
    TIBLQueryForm& third = HistoryForm();
    // Drops the condition "1" that the previous form has just stored and this one has loaded.
    third.TabIntTmp()[0].Condizione.clear();
    Button(third, "ButtonEseguiInterrogazione")->click();
    third.SalvaAspetto();
    // Nothing is stored for the layout yet, which counts as a difference. Saving makes it false,
    // and changing a single field's Vis makes it true again.
    EXPECT_TRUE(third.ControllaAspettoSalvato(0, 0));
    third.SalvaAspettoSuStorico(0, 0);
    EXPECT_FALSE(third.ControllaAspettoSalvato(0, 0));
    third.TabAspRTmp()[0].Vis = 0;
    EXPECT_TRUE(third.ControllaAspettoSalvato(0, 0));
    // Layout and query are removed by separate calls, one for each history table.
    third.EliminaAspettoDaStorico(0, 0);
    third.EliminaInterrogazioneDaStorico(0, 0);
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM STOINT")[0][0], "0");
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM STOASP")[0][0], "0");
}

TEST_F(IBLqueryAvanzateTest, AChainedQueryOnTheAnswerAndBack)
{
    MakeHistoryTables();
    CompanyExec("INSERT INTO STOINT VALUES (0, 0, 1, 'NUMERO', 1, '')");
    CompanyExec("INSERT INTO STOINT VALUES (0, 0, 2, 'CODCLI', 1, 'C01')");
    TIBLQueryForm& form = HistoryForm();
    ScriptedDialogs dialogs;
    Advanced(dialogs, &TElabAvanForm::ButtonPassaSuccessiva);
    // The command runs the base query, keeps its answer as a table, writes the link into the
    // history and opens the next query. It also takes the user's semaphore, which stays taken
    // while the form is on the chained query.
    Button(form, "ButtonElabAvanzate")->click();

    // The base query's answer is the user's table; the new query reads it.
    EXPECT_EQ(form.NumeroCatena, 1);
    EXPECT_EQ(form.IdentificatoreCatena, 1);
    // The marker row, code 4, names the previous query, 0, in its condition. CODCLI comes over
    // without "C01", because the answer being read has already been filtered by it.
    EXPECT_EQ(Rows(form.TabIntTmp()), QStringList({"1|QUERY PRECEDENTE|4|0", "2|NUMERO|1|", "3|CODCLI|1|"}));
    // Orders 1 and 3, the two of customer C01.
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM TMP_RSUCC0001_0000")[0][0], "2");
    // The base query gets the matching marker after its two fields, as row 3, pointing forward to
    // query 1. The two markers are how the chain is followed in both directions.
    EXPECT_EQ(RowsOn(companyPath, "SELECT NOME || '|' || CONDIZIONE FROM STOINT WHERE CODICE1 = 0 AND NUMERO = 3")[0][0],
        "QUERY SUCCESSIVA|1");
    EXPECT_TRUE(form.findChild<QLabel*>("LabelF11")->isVisibleTo(&form));

    // A second session of the same user may not step along the chain; a
    // session of another user may.
    TIBLQueryForm& same = HistoryForm();
    EXPECT_TRUE(form.findChild<QLabel*>("LabelF12") != nullptr);
    dialogs.ExpectMessage("ATTENZIONE: SI STA PROVANDO AD OPERARE CON LE QUERY SUCCESSIVE CON LO STESSO UTENTE");
    EXPECT_FALSE(same.OccupaSemaforoQuerySucc());
    TIBLQueryForm& other = HistoryForm("QT_ORD", 2);
    EXPECT_TRUE(other.OccupaSemaforoQuerySucc());
    // Given back at once, so that this probe leaves nothing taken for the steps below.
    other.LiberaSemaforoQuerySucc();

    // The chained query runs on the answer of the base query.
    form.TabIntTmp()[1].Condizione = "(NUMERO = 3)";
    // Index 1 is NUMERO, as index 0 holds the marker. Of orders 1 and 3 in the base answer, only 3
    // meets the condition, so the second MoveTo must fail.
    Button(form, "ButtonEseguiInterrogazione")->click();
    ASSERT_TRUE(form.Motore().Risposta().MoveTo(0));
    EXPECT_EQ(form.Motore().Risposta().FieldText("CODCLI"), "C01");
    EXPECT_FALSE(form.Motore().Risposta().MoveTo(1));
    Button(form, "ButtonRitornaQuery")->click();

    // Back (asked to store the change), and forward again onto the same query.
    dialogs.AnswerQuestion(0, "Aggiornare lo storico interrogazioni?");
    form.PassaAQueryPrecedente(true);
    EXPECT_EQ(form.NumeroCatena, 0);
    EXPECT_EQ(Rows(form.TabIntTmp()).last(), "3|QUERY SUCCESSIVA|4|1");
    EXPECT_TRUE(same.OccupaSemaforoQuerySucc()); // released by the step back
    same.LiberaSemaforoQuerySucc();

    // The base query, which has a following one, cannot be removed as one.
    form.NumeroCatena = 1; // as if the chain had gone on from here
    // With the number changed, the loaded definition is still the base query, which ends with a
    // QUERY SUCCESSIVA marker. That marker is what shows it is not the last of the chain.
    dialogs.ExpectMessage("Attenzione: Si può eliminare soltanto l'ultima query successiva!");
    form.EliminaUltimaQuerySuccessiva();
    form.NumeroCatena = 0;
    // The step forward is called directly and not through the advanced command, so the semaphore
    // is taken here first.
    ASSERT_TRUE(form.OccupaSemaforoQuerySucc());
    form.PassaAQuerySuccessiva();
    EXPECT_EQ(form.NumeroCatena, 1);
    // The condition typed before going back was stored on confirmation, so it is loaded again: the
    // step forward reopened the existing query instead of making a new one.
    EXPECT_EQ(form.TabIntTmp()[1].Condizione, "(NUMERO = 3)");

    // The last chained query removed: its rows go, the marker with them.
    Advanced(dialogs, &TElabAvanForm::ButtonEliminaSuccessiva);
    dialogs.AnswerQuestion(0, "Elimino la query successiva?");
    Button(form, "ButtonElabAvanzate")->click();
    EXPECT_EQ(form.NumeroCatena, 0);
    // The base query is current again with its own condition C01, and without the forward marker
    // it is once more the last of the chain.
    EXPECT_EQ(Rows(form.TabIntTmp()), QStringList({"1|NUMERO|1|", "2|CODCLI|1|C01"}));
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM STOINT WHERE CODICE1 = 2000")[0][0], "0");
    EXPECT_FALSE(form.Successiva);
}

} // namespace
