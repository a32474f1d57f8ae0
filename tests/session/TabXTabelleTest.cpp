#include <QDialog>

#include "TabXTabelleFixture.h"

namespace {

TEST_F(TabXTabelleTest, NewIntegerKeysFromMaxLastAndGenerators)
{
    hub.NuovoIntSuMax(zone, bookmark, valido, salva, "PROVAZONE");
    EXPECT_EQ(Keys(), QStringList({"1"})) << "an empty table starts at 1, committed";
    hub.NuovoIntSuMax(zone, bookmark, valido, salva, "PROVAZONE");
    hub.NuovoIntSuLast(zone, bookmark, valido, salva);
    EXPECT_EQ(Keys(), QStringList({"1,2,3"}));
    EXPECT_EQ(Shown(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(TTabXForm::Tag(salva), 0);

    EXPECT_FALSE(hub.CheckGeneratore(zone, "GEN_ZONE"));
    EXPECT_TRUE(hub.CreaGeneratore(zone, bookmark, valido, salva, "GEN_ZONE"));
    EXPECT_TRUE(hub.CheckGeneratore(zone, "GEN_ZONE"));
    EXPECT_FALSE(hub.CreaGeneratore(zone, bookmark, valido, salva, "GEN_ZONE")) << "already there";
    EXPECT_TRUE(hub.SetGeneratore(zone, bookmark, valido, salva, "GEN_ZONE", 40));
    EXPECT_FALSE(hub.SetGeneratore(zone, bookmark, valido, salva, "GEN_ZONE TO 1; DROP TABLE PROVAZONE", 1));

    hub.NuovoIntSuGeneratore(zone, bookmark, valido, salva, {}, "GEN_ZONE");
    EXPECT_EQ(zone.FieldText("CODICE"), "41") << "the new row is current";
    EXPECT_EQ(TTabXForm::Tag(salva), 1);
    EXPECT_EQ(Keys(), QStringList({"1,2,3"})) << "not committed yet";
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, "Conferma l'annullamento delle modifiche apportate?");
    hub.Annulla(zone, bookmark, valido, salva);
    EXPECT_EQ(TTabXForm::Tag(salva), 0);
    EXPECT_EQ(Shown(), QStringList({"1", "2", "3"}));

    hub.NuovoIntSuGenSQL(zone, bookmark, valido, salva, "INTO PROVAZONE", "GEN_ZONE");
    EXPECT_EQ(Keys(), QStringList({"1,2,3,42"}));
    EXPECT_THROW(hub.NuovoIntSuMax(zone, bookmark, valido, salva, "PROVAZONE WHERE 1=0"), DbError);
    EXPECT_THROW(hub.NuovoIntSuGenSQL(zone, bookmark, valido, salva, "INTO PROVAZONE(CODICE) SELECT 1 FROM PROVAZONE;", "GEN_ZONE"), DbError);
    EXPECT_EQ(Keys(), QStringList({"1,2,3,42"}));
}

TEST_F(TabXTabelleTest, DeletingRowsWithTheirMessages)
{
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("La tabella è vuota", MessageKind::Information);
    EXPECT_FALSE(hub.Elimina(zone, bookmark, valido, salva));

    for (int key : {1, 2, 3})
        Exec(QString("INSERT INTO PROVAZONE VALUES (%1, 'Zona %1')").arg(key));
    hub.AggiornaTabella(zone, 0, false);
    ASSERT_TRUE(zone.MoveTo(1));
    dialogs.AnswerConfirm(false, "Conferma la cacellazione del record?");
    EXPECT_FALSE(hub.Elimina(zone, bookmark, valido, salva));
    ASSERT_TRUE(zone.MoveTo(1));
    dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
    EXPECT_TRUE(hub.Elimina(zone, bookmark, valido, salva));
    EXPECT_EQ(Keys(), QStringList({"1,3"}));

    // Another session deletes the row meanwhile.
    ASSERT_TRUE(zone.MoveTo(1));
    Exec("DELETE FROM PROVAZONE WHERE CODICE = 3");
    dialogs.AnswerConfirm(true);
    dialogs.ExpectMessage("Questo record è già stato cancellato da un altro utente in un'altra sessione di lavoro",
        MessageKind::Warning);
    EXPECT_FALSE(hub.Elimina(zone, bookmark, valido, salva));

    dialogs.AnswerConfirm(false, "Confermare l'azzeramento della tabella?");
    hub.Azzera(zone, bookmark, valido, salva, "PROVAZONE");
    EXPECT_EQ(Keys(), QStringList({"1"}));
    dialogs.AnswerConfirm(true, "Confermare l'azzeramento della tabella?");
    dialogs.ExpectMessage("Impossibile azzerare la tabella!");
    hub.Azzera(zone, bookmark, valido, salva, "PROVAZONE; DELETE FROM CLIENTI");
    dialogs.AnswerConfirm(true, "Confermare l'azzeramento della tabella?");
    hub.Azzera(zone, bookmark, valido, salva, "PROVAZONE");
    EXPECT_EQ(Keys(), QStringList({"<null>"}));
    EXPECT_TRUE(zone.IsEmpty());
}

TEST_F(TabXTabelleTest, RowLockBeforeAnEditAndPendingChanges)
{
    Exec("INSERT INTO PROVAZONE VALUES (1, 'Nord')");
    Exec("INSERT INTO PROVAZONE VALUES (2, 'Sud')");
    hub.AggiornaTabella(zone, 0, false);
    ScriptedDialogs dialogs;
    hub.Chiudi(zone, bookmark, valido, salva); // tag 0: nothing asked

    // Another session edits row 2.
    Transaction other(db.get());
    other.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query hold(db.get(), &other);
    hold.SetSQL("UPDATE PROVAZONE SET DESCRIZIONE = 'Sud-Est' WHERE CODICE = 2");
    hold.ExecQuery();
    ASSERT_TRUE(zone.MoveTo(1));
    dialogs.ExpectMessage("Attenzione: altri utenti stanno lavorando su questo record.", MessageKind::Warning);
    EXPECT_FALSE(hub.EventoBeforeEditDataSet(zone, salva, "PROVAZONE"));
    EXPECT_EQ(TTabXForm::Tag(salva), 0);
    other.Rollback();

    ASSERT_TRUE(zone.MoveTo(0));
    EXPECT_TRUE(hub.EventoBeforeEditDataSet(zone, salva, "PROVAZONE"));
    EXPECT_EQ(TTabXForm::Tag(salva), 1);
    // The form changes the locked row on the same transaction.
    Query edit(&hub.IBDatabase1, &hub.IBTransaction1);
    edit.SetSQL("UPDATE PROVAZONE SET DESCRIZIONE = 'Nord-Ovest' WHERE CODICE = 1");
    edit.ExecQuery();

    dialogs.AnswerQuestion(0, "Salvare le modifiche apportate?");
    hub.Chiudi(zone, bookmark, valido, salva);
    EXPECT_TRUE(hub.IBTransaction1.Active()) << "Yes leaves the changes pending";
    // The questions closed unanswered drop nothing: the change stays
    // pending, the grid is not read again.
    dialogs.AnswerQuestion(-1, "Salvare le modifiche apportate?");
    hub.Chiudi(zone, bookmark, valido, salva);
    dialogs.AnswerQuestion(-1, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    hub.AggiornamentoDaPulsante(zone, bookmark, valido, salva);
    EXPECT_EQ(TTabXForm::Tag(salva), 1);
    {
        Query pending(&hub.IBDatabase1, &hub.IBTransaction1);
        pending.SetSQL("SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = 1");
        pending.Open();
        EXPECT_EQ(pending.Fields(0).AsString(), "Nord-Ovest") << "the change still pending";
    }
    dialogs.AnswerQuestion(1, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    hub.AggiornamentoDaPulsante(zone, bookmark, valido, salva);
    EXPECT_EQ(RowsOn(dbPath, "SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = 1").value(0).value(0), "Nord");
    EXPECT_EQ(zone.FieldText("DESCRIZIONE"), "Nord") << "the grid shows the discarded change gone";
    EXPECT_EQ(TTabXForm::Tag(salva), 0);

    EXPECT_TRUE(hub.EventoBeforeEditDataSet(zone, salva, "PROVAZONE"));
    edit.ExecQuery();
    dialogs.AnswerQuestion(0, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    hub.AggiornamentoDaPulsante(zone, bookmark, valido, salva);
    EXPECT_EQ(RowsOn(dbPath, "SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = 1").value(0).value(0), "Nord-Ovest");

    dialogs.AnswerQuestion(1, "Salvare le modifiche apportate?");
    EXPECT_TRUE(hub.EventoBeforeEditDataSet(zone, salva, "PROVAZONE"));
    edit.SetSQL("UPDATE PROVAZONE SET DESCRIZIONE = 'Altro' WHERE CODICE = 1");
    edit.ExecQuery();
    hub.Chiudi(zone, bookmark, valido, salva);
    EXPECT_EQ(RowsOn(dbPath, "SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = 1").value(0).value(0), "Nord-Ovest");
}

// A maintenance list edited in place: the row lock before the edit, the
// pending row posted when the form saves or refreshes, dropped otherwise.
TEST_F(TabXTabelleTest, RowsEditedInPlaceArePostedWhenTheFormSaves)
{
    Exec("INSERT INTO PROVAZONE VALUES (1, 'Nord')");
    Exec("INSERT INTO PROVAZONE VALUES (2, 'Sud')");
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT CODICE, DESCRIZIONE FROM PROVAZONE ORDER BY CODICE"});
    lista.BeforeEdit = [&](EditableQueryDataSet& dataSet) { return hub.EventoBeforeEditDataSet(dataSet, salva, "PROVAZONE"); };
    hub.AggiornaTabella(lista, 0, false);
    auto stored = [&](int key) {
        return RowsOn(dbPath, QString("SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = %1").arg(key)).value(0).value(0);
    };
    ScriptedDialogs dialogs;

    ASSERT_TRUE(lista.MoveTo(1));
    ASSERT_TRUE(lista.Edit());
    EXPECT_EQ(TTabXForm::Tag(salva), 1) << "the row is locked";
    lista.SetField("DESCRIZIONE", "Sud-Est");
    EXPECT_EQ(lista.FieldText("DESCRIZIONE"), "Sud-Est") << "the list shows the pending row";
    EXPECT_EQ(stored(2), "Sud");
    hub.ChiudiTransazione(lista, bookmark, valido, salva);
    EXPECT_EQ(stored(2), "Sud-Est") << "posted and committed";
    EXPECT_EQ(TTabXForm::Tag(salva), 0);
    hub.AggiornaTabella(lista, bookmark, valido);
    EXPECT_EQ(lista.RecNo(), 1);

    ASSERT_TRUE(lista.Edit());
    lista.SetField("DESCRIZIONE", "Sud-Ovest");
    dialogs.AnswerQuestion(-1, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    hub.AggiornamentoDaPulsante(lista, bookmark, valido, salva);
    EXPECT_TRUE(lista.Editing()) << "the question closed drops nothing";
    EXPECT_EQ(lista.FieldText("DESCRIZIONE"), "Sud-Ovest");
    EXPECT_EQ(TTabXForm::Tag(salva), 1);
    dialogs.AnswerQuestion(1, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    hub.AggiornamentoDaPulsante(lista, bookmark, valido, salva);
    EXPECT_EQ(stored(2), "Sud-Est") << "No drops the pending row";
    EXPECT_FALSE(lista.Editing());
    EXPECT_EQ(lista.FieldText("DESCRIZIONE"), "Sud-Est");

    ASSERT_TRUE(lista.Edit());
    lista.SetField("DESCRIZIONE", "Sud-Ovest");
    dialogs.AnswerQuestion(0, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    hub.AggiornamentoDaPulsante(lista, bookmark, valido, salva);
    EXPECT_EQ(stored(2), "Sud-Ovest") << "Yes posts it";

    // A row the engine refuses is told and stays pending as typed.
    ASSERT_TRUE(lista.MoveTo(1));
    ASSERT_TRUE(lista.Edit());
    lista.SetField("CODICE", 1);
    dialogs.AnswerQuestion(0, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    dialogs.ExpectMessage("La tabella PROVAZONE ha già una riga con CODICE = 1", MessageKind::Error);
    hub.AggiornamentoDaPulsante(lista, bookmark, valido, salva);
    EXPECT_TRUE(lista.Editing());
    EXPECT_EQ(lista.FieldText("CODICE"), "1");
    EXPECT_EQ(TTabXForm::Tag(salva), 1);
    EXPECT_EQ(Keys(), QStringList({"1,2"}));
    dialogs.AnswerQuestion(1, "Prima di aggiornare la griglia si desidera salvare gli aggiornamenti?");
    hub.AggiornamentoDaPulsante(lista, bookmark, valido, salva);
    EXPECT_FALSE(lista.Editing());
    EXPECT_EQ(stored(2), "Sud-Ovest");

    lista.Append();
    lista.SetField("CODICE", 7);
    lista.SetField("DESCRIZIONE", "Centro d´Italia");
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    EXPECT_EQ(stored(7), "Centro d´Italia");
    EXPECT_EQ(Keys(), QStringList({"1,2,7"}));

    // A row another session holds is not edited.
    Transaction other(db.get());
    other.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query hold(db.get(), &other);
    hold.SetSQL("UPDATE PROVAZONE SET DESCRIZIONE = 'Altrove' WHERE CODICE = 1");
    hold.ExecQuery();
    lista.First();
    dialogs.ExpectMessage("Attenzione: altri utenti stanno lavorando su questo record.", MessageKind::Warning);
    EXPECT_FALSE(lista.Edit());
    EXPECT_FALSE(lista.Editing());
    other.Rollback();
    lista.Close();
}

// The same list in a table view: the user types into a cell, the save button
// turns red, saving writes the row.
TEST_F(TabXTabelleTest, ACellTypedInTheListIsTheRowsPendingEdit)
{
    Exec("INSERT INTO PROVAZONE VALUES (1, 'Nord')");
    Exec("INSERT INTO PROVAZONE VALUES (2, 'Sud')");
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT CODICE, DESCRIZIONE FROM PROVAZONE ORDER BY CODICE"});
    lista.SetReadOnly(0, true);
    lista.BeforeEdit = [&](EditableQueryDataSet& dataSet) { return hub.EventoBeforeEditDataSet(dataSet, salva, "PROVAZONE"); };
    DataSetModel model;
    model.SetSource(&lista);
    hub.AggiornaTabella(lista, 0, false);
    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable) << "the key is read-only";
    ASSERT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);

    QApplication::setActiveWindow(&view);
    view.setFocus();
    view.setCurrentIndex(model.index(1, 1));
    QTest::keyClick(&view, Qt::Key_F2);
    auto* editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Sud-Est");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits the editor's text from its event queue
    EXPECT_TRUE(lista.Editing());
    EXPECT_EQ(TTabXForm::Tag(salva), 1);
    EXPECT_EQ(model.index(1, 1).data().toString(), "Sud-Est");
    EXPECT_EQ(RowsOn(dbPath, "SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = 2").value(0).value(0), "Sud");

    // Writing a cell of another row posts the pending one first.
    EXPECT_TRUE(model.setData(model.index(0, 1), "Nord-Est"));
    EXPECT_EQ(lista.RecNo(), 0);
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    EXPECT_EQ(RowsOn(dbPath, "SELECT LIST(DESCRIZIONE, ',') FROM (SELECT DESCRIZIONE FROM PROVAZONE ORDER BY CODICE)")
                  .value(0)
                  .value(0),
        "Nord-Est,Sud-Est");
    EXPECT_EQ(TTabXForm::Tag(salva), 0);
    lista.Close();
}

// A row edited in the list writes back only what the user changed: the
// engine keeps 1/10000 s in a TIMESTAMP, the list only milliseconds.
TEST_F(TabXTabelleTest, AnEditedRowKeepsTheColumnsTheUserDidNotTouch)
{
    Exec("CREATE TABLE PROVAORARI (CODICE INTEGER NOT NULL PRIMARY KEY, DESCRIZIONE VARCHAR(30), AGGIORNATO TIMESTAMP)");
    Exec("INSERT INTO PROVAORARI VALUES (1, 'Apertura', '2026-03-29 02:30:15.1234')");
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT CODICE, DESCRIZIONE, AGGIORNATO FROM PROVAORARI ORDER BY CODICE"});
    const auto vista = Mostra(lista, "PROVAORARI");
    Digita(*vista, 0, 1, "Chiusura");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing(); }, 10000)); // the view commits from its event queue
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    const auto riga = [&] {
        return RowsOn(dbPath, "SELECT CODICE || ' ' || DESCRIZIONE || ' ' || CAST(AGGIORNATO AS VARCHAR(24)) FROM PROVAORARI")
            .value(0)
            .value(0);
    };
    EXPECT_EQ(riga(), "1 Chiusura 2026-03-29 02:30:15.1234");

    // A new key goes to the row as it was read.
    ASSERT_TRUE(lista.Edit());
    lista.SetField("CODICE", 5);
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    EXPECT_EQ(riga(), "5 Chiusura 2026-03-29 02:30:15.1234");
    lista.Close();
}

// The row an edit writes is found by a unique key of the table that the
// list holds, the primary key first, whatever its first field; a list that
// holds none is not edited.
TEST_F(TabXTabelleTest, AnEditWritesTheRowOfItsUniqueKeyOrIsRefused)
{
    Exec("CREATE TABLE PROVAGG (G INTEGER, K INTEGER NOT NULL PRIMARY KEY, U VARCHAR(4) UNIQUE, T VARCHAR(20))");
    Exec("CREATE TABLE PROVAGU (G INTEGER, U VARCHAR(4) NOT NULL, T VARCHAR(20), CONSTRAINT PROVAGU_U UNIQUE (U))");
    struct Caso {
        const char* sql;
        const char* field;
        QVariant value;
        QString stored; // G K/U T of every row after the save; empty: the edit is refused
    };
    const Caso casi[] = {
        {"SELECT G, K, T FROM PROVAGG ORDER BY K", "T", "Nuovo", "1 10 a,1 20 Nuovo,2 30 c"},
        {"SELECT G, T, U FROM PROVAGG ORDER BY K", "T", "Nuovo", "1 10 a,1 20 Nuovo,2 30 c"},
        {"SELECT G, K, T FROM PROVAGG ORDER BY K", "K", 25, "1 10 a,1 25 b,2 30 c"},
        {"SELECT G, U, T FROM PROVAGU ORDER BY U", "T", "Nuovo", "1 u10 a,1 u20 Nuovo,2 u30 c"},
        {"SELECT G, T FROM PROVAGG ORDER BY K", "T", "Nuovo", {}},
        {"SELECT G, T FROM PROVAGU ORDER BY U", "T", "Nuovo", {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.sql);
        const QString tabella = QString(caso.sql).contains("PROVAGU") ? "PROVAGU" : "PROVAGG";
        const QString chiave = tabella == "PROVAGU" ? "U" : "K";
        Exec("DELETE FROM " + tabella);
        Exec("INSERT INTO " + tabella + " (G, " + chiave + ", T) VALUES (1, " + (chiave == "U" ? "'u10'" : "10") + ", 'a')");
        Exec("INSERT INTO " + tabella + " (G, " + chiave + ", T) VALUES (1, " + (chiave == "U" ? "'u20'" : "20") + ", 'b')");
        Exec("INSERT INTO " + tabella + " (G, " + chiave + ", T) VALUES (2, " + (chiave == "U" ? "'u30'" : "30") + ", 'c')");
        if (tabella == "PROVAGG")
            Exec("UPDATE PROVAGG SET U = 'u' || K");
        const QString righe = "SELECT LIST(R, ',') FROM (SELECT G || ' ' || " + chiave + " || ' ' || T AS R FROM " + tabella
            + " ORDER BY " + chiave + ")";
        const QString prima = RowsOn(dbPath, righe).value(0).value(0);
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({caso.sql});
        hub.AggiornaTabella(lista, 0, false);
        ASSERT_TRUE(lista.MoveTo(1));
        if (caso.stored.isEmpty()) {
            try {
                lista.Edit();
                ADD_FAILURE() << "edited";
            } catch (const DbError& error) {
                EXPECT_EQ(QString::fromUtf8(error.what()),
                    "La lista non contiene una chiave univoca della tabella " + tabella + ": impossibile modificare la riga");
            }
            EXPECT_FALSE(lista.Editing());
            EXPECT_EQ(RowsOn(dbPath, righe).value(0).value(0), prima);
        } else {
            ASSERT_TRUE(lista.Edit());
            lista.SetField(caso.field, caso.value);
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(dbPath, righe).value(0).value(0), caso.stored);
            EXPECT_EQ(lista.FieldText(caso.field), caso.value.toString()) << "the list stands on the written row";
        }
        lista.Close();
    }
}

// A unique key lets rows hold NULL in it (any number of them where the
// whole key is NULL), and a NULL equals nothing in a statement: such a row
// is told apart by another key of the list with values in it, or it is not
// edited and the user is told why; the other rows are edited by the key as
// ever, one row each.
TEST_F(TabXTabelleTest, ARowWithNullInAUniqueKeyIsEditedByAnotherKeyOrRefusedSayingWhy)
{
    // N numbers the rows and is no key.
    Exec("CREATE TABLE PROVANU (N INTEGER, U VARCHAR(4) UNIQUE, T VARCHAR(20))");
    Exec("CREATE TABLE PROVANK (N INTEGER, K INTEGER NOT NULL PRIMARY KEY, U VARCHAR(4) UNIQUE, T VARCHAR(20))");
    Exec("CREATE TABLE PROVANC (N INTEGER, A INTEGER, B INTEGER, T VARCHAR(20), CONSTRAINT PROVANC_AB UNIQUE (A, B))");
    for (const char* riga : {"INSERT INTO PROVANU VALUES (1, NULL, 'a')", "INSERT INTO PROVANU VALUES (2, NULL, 'b')",
             "INSERT INTO PROVANU VALUES (3, 'u3', 'c')", "INSERT INTO PROVANK VALUES (1, 10, NULL, 'a')",
             "INSERT INTO PROVANK VALUES (2, 20, NULL, 'b')", "INSERT INTO PROVANK VALUES (3, 30, 'u3', 'c')",
             "INSERT INTO PROVANC VALUES (1, 1, NULL, 'a')", "INSERT INTO PROVANC VALUES (2, NULL, NULL, 'b')",
             "INSERT INTO PROVANC VALUES (3, 1, 2, 'c')"})
        Exec(riga);
    const QString nulla = "La riga ha un valore nullo in ogni chiave univoca della tabella %1 presente nella lista: "
                          "impossibile modificare la riga";
    struct Caso {
        const char* tabella;
        const char* sql;
        int riga;
        QString stored; // T of every row by N after the save; empty: the edit is refused
    };
    const Caso casi[] = {
        {"PROVANU", "SELECT N, U, T FROM PROVANU ORDER BY N", 0, {}},
        {"PROVANU", "SELECT N, U, T FROM PROVANU ORDER BY N", 1, {}},
        {"PROVANU", "SELECT N, U, T FROM PROVANU ORDER BY N", 2, "a,b,Nuovo"},
        {"PROVANK", "SELECT U, T FROM PROVANK ORDER BY N", 1, {}},
        {"PROVANK", "SELECT U, K, T FROM PROVANK ORDER BY N", 1, "a,Nuovo,c"},
        {"PROVANK", "SELECT K, U, T FROM PROVANK ORDER BY N", 0, "Nuovo,b,c"},
        {"PROVANC", "SELECT A, B, T FROM PROVANC ORDER BY N", 0, {}},
        {"PROVANC", "SELECT A, B, T FROM PROVANC ORDER BY N", 1, {}},
        {"PROVANC", "SELECT B, A, T FROM PROVANC ORDER BY N", 2, "a,b,Nuovo"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << caso.sql << ", row " << caso.riga);
        const QString tabella = caso.tabella;
        Exec("UPDATE " + tabella + " SET T = CASE N WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END");
        const QString righe = "SELECT LIST(T, ',') FROM (SELECT T FROM " + tabella + " ORDER BY N)";
        const QString prima = RowsOn(dbPath, righe).value(0).value(0);
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({caso.sql});
        hub.AggiornaTabella(lista, 0, false);
        ASSERT_TRUE(lista.MoveTo(caso.riga));
        if (caso.stored.isEmpty()) {
            try {
                lista.Edit();
                ADD_FAILURE() << "edited";
            } catch (const DbError& error) {
                EXPECT_EQ(QString::fromUtf8(error.what()), nulla.arg(tabella));
            }
            EXPECT_FALSE(lista.Editing());
            EXPECT_EQ(RowsOn(dbPath, righe).value(0).value(0), prima);
        } else {
            ASSERT_TRUE(lista.Edit());
            lista.SetField("T", "Nuovo");
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(dbPath, righe).value(0).value(0), caso.stored);
            EXPECT_EQ(lista.FieldText("T"), "Nuovo") << "the list stands on the written row";
        }
        lista.Close();
    }

    // As the user meets it: a cell typed on a row with NULL in the list's
    // only key says why, and nothing is written; a row with a value in it
    // is written alone.
    Exec("UPDATE PROVANU SET T = CASE N WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END");
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT N, U, T FROM PROVANU ORDER BY N"});
    const auto vista = Mostra(lista, "PROVANU");
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(nulla.arg("PROVANU"), MessageKind::Error);
        Digita(*vista, 1, 2, "Altro");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 10000)); // the view commits from its event queue
        EXPECT_FALSE(lista.Editing());
    }
    Digita(*vista, 2, 2, "Terzo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing(); }, 10000));
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    EXPECT_EQ(RowsOn(dbPath, "SELECT LIST(T, ',') FROM (SELECT T FROM PROVANU ORDER BY N)").value(0).value(0), "a,b,Terzo");
    lista.Close();
}

// A list may read its table more than once: a cell typed into it writes the
// row of its own reading of the table, keyed by that reading's own key
// fields, or is refused in words, and nothing is written to a row the list
// did not show there. Every case types "X" into one cell of the first row
// and saves.
TEST_F(TabXTabelleTest, AnEditWritesTheRowOfItsOwnReadingOfTheTableOrIsRefused)
{
    Exec("CREATE TABLE PROVAPK (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
    Exec("CREATE TABLE PROVAALTRA (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))");
    Exec("CREATE VIEW PROVAVPK AS SELECT ID, T FROM PROVAPK");
    Exec("INSERT INTO PROVAALTRA VALUES (1, 'z')");
    const QString senzaChiave = "La lista non contiene una chiave univoca della tabella %1: impossibile modificare la riga";
    const QString lettura = "La lista non dice da quale lettura della tabella PROVAPK viene il campo %1 (la tabella è letta più "
                            "volte, o sono unite le righe di più letture): impossibile modificare la riga";
    const QString altroCampo = "Il campo %1 non è della tabella %2 che la lista modifica: impossibile modificarlo";
    struct Caso {
        const char* sql;
        int colonna;
        QString stored;  // ID T of every PROVAPK row after the save; empty: refused
        QString rifiuto; // the refusal's text
    };
    const Caso casi[] = {
        // Only the other reading's key is in the list.
        {"SELECT A.T, B.ID FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", 0, {},
            senzaChiave.arg("PROVAPK (A)")},
        {"SELECT A.T, A.ID, B.ID AS BID, B.T AS BT FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", 0,
            "1 X,2 b,3 c", {}},
        {"SELECT A.T, A.ID, B.ID AS BID, B.T AS BT FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", 3, {},
            altroCampo.arg("BT", "PROVAPK (A)")},
        {"SELECT B.ID, A.T FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", 1, {},
            altroCampo.arg("T", "PROVAPK (B)")},
        // A name the other reading shares: the cell is its own field.
        {"SELECT A.ID, A.T, B.T FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", 1, "1 X,2 b,3 c", {}},
        // A reading without an alias where the table is read twice.
        {"SELECT PROVAPK.T, PROVAPK.ID, B.ID AS BID FROM PROVAPK JOIN PROVAPK B ON B.ID = PROVAPK.ID + 1 ORDER BY 2", 0, {},
            lettura.arg("T")},
        {"SELECT T, ID FROM (SELECT PROVAPK.T, B.ID FROM PROVAPK JOIN PROVAPK B ON B.ID = PROVAPK.ID + 1) ORDER BY ID", 0, {},
            lettura.arg("T")},
        // Derived tables and common table expressions: their alias is the reading.
        {"SELECT X.ID, X.T FROM (SELECT A.ID, A.T FROM PROVAPK A) X ORDER BY X.ID", 1, "1 X,2 b,3 c", {}},
        {"SELECT X.T, X.ID FROM (SELECT A.T, B.ID FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1) X ORDER BY X.ID", 0, {},
            lettura.arg("T")},
        {"WITH C AS (SELECT ID, T FROM PROVAPK) SELECT C1.T, C2.ID FROM C C1 JOIN C C2 ON C2.ID = C1.ID + 1 ORDER BY C1.ID", 0,
            {}, senzaChiave.arg("PROVAPK (C1)")},
        // Rows of two selects merged: the first select's table is not every row's.
        {"SELECT T, ID FROM PROVAALTRA UNION ALL SELECT T, ID FROM PROVAPK ORDER BY 1 DESC", 0, {},
            lettura.arg("T").replace("PROVAPK", "PROVAALTRA")},
        // Another table, a view, an expression.
        {"SELECT P.ID, P.T, Q.T AS QT FROM PROVAPK P JOIN PROVAALTRA Q ON Q.ID = P.ID ORDER BY P.ID", 1, "1 X,2 b,3 c", {}},
        {"SELECT P.ID, P.T, Q.T AS QT FROM PROVAPK P JOIN PROVAALTRA Q ON Q.ID = P.ID ORDER BY P.ID", 2, {},
            altroCampo.arg("QT", "PROVAPK (P)")},
        {"SELECT ID, T FROM PROVAVPK ORDER BY ID", 1, {}, senzaChiave.arg("PROVAVPK")},
        {"SELECT ID, T || '' AS TX FROM PROVAPK ORDER BY ID", 1, {}, altroCampo.arg("TX", "PROVAPK")},
        {"SELECT ID, T FROM PROVAPK ORDER BY ID", 1, "1 X,2 b,3 c", {}},
    };
    const QString righe = "SELECT LIST(R, ',') FROM (SELECT ID || ' ' || T AS R FROM PROVAPK ORDER BY ID)";
    const QString altra = "SELECT LIST(ID || ' ' || T, ',') FROM PROVAALTRA";
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << caso.sql << ", column " << caso.colonna);
        Exec("DELETE FROM PROVAPK");
        Exec("INSERT INTO PROVAPK VALUES (1, 'a')");
        Exec("INSERT INTO PROVAPK VALUES (2, 'b')");
        Exec("INSERT INTO PROVAPK VALUES (3, 'c')");
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({caso.sql});
        const auto vista = Mostra(lista, "PROVAPK");
        if (caso.stored.isEmpty()) {
            ScriptedDialogs dialogs;
            dialogs.ExpectMessage(caso.rifiuto, MessageKind::Error);
            Digita(*vista, 0, caso.colonna, "X");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 10000)); // the view commits from its event queue
            EXPECT_FALSE(lista.Editing());
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(dbPath, righe).value(0).value(0), "1 a,2 b,3 c");
        } else {
            Digita(*vista, 0, caso.colonna, "X");
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing(); }, 10000));
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(dbPath, righe).value(0).value(0), caso.stored);
        }
        EXPECT_EQ(RowsOn(dbPath, altra).value(0).value(0), "1 z");
        lista.Close();
    }
}


// A list whose readings of one table, or of two tables, share column names,
// placed before and after the written reading's own: an edit, an insert or
// a delete writes the fields of the first field's reading alone, each with
// its own value, on its own row, or is refused in words; the engine's
// refusal of a taken key or an emptied NOT NULL column is told in the
// list's words, the row kept pending for the user to mend.
TEST_F(TabXNomiCondivisiTest, ARowIsWrittenFromItsOwnFieldsWhateverNamesOtherReadingsShare)
{
    const QString altroCampo = "Il campo %1 non è della tabella %2 che la lista modifica: impossibile modificarlo";
    const QString presa = "La tabella %1 ha già una riga con %2: impossibile salvare la riga";
    const QString lettura = "La lista non dice da quale lettura della tabella PROVAPK viene il campo %1 (la tabella è letta più "
                            "volte, o sono unite le righe di più letture): impossibile modificare la riga";
    const QString letturaT = lettura.arg("T");
    enum Azione { Modifica, Inserisci, Cancella };
    struct Caso {
        const char* sql;
        Azione azione;
        int riga, colonna;                          // the cell typed into (Modifica), the row deleted (Cancella)
        QString testo;                              // typed (Modifica)
        std::vector<std::pair<int, QVariant>> nuovi; // the new row's values by field (Inserisci)
        std::pair<QString, QString> cambio;          // the piece of every table's values that changes
        QString rifiuto;                             // the refusal's words; empty: written
    };
    const char* selfJoin = "SELECT A.T, B.U, A.U, A.ID FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID";
    const char* altraPrima = "SELECT A.T, X.ID, A.ID FROM PROVAPK A LEFT JOIN PROVAALTRA X ON X.ID = A.ID + 4 ORDER BY A.ID";
    const char* altraScritta = "SELECT X.ID, A.ID, X.T, A.T FROM PROVAALTRA X JOIN PROVAPK A ON A.ID = X.ID - 4 ORDER BY X.ID";
    const char* chiaveDopo = "SELECT A.ID, A.T, B.ID FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID";
    const char* articoli = "SELECT R.DESCRIZIONE, Z.CODICE, Z.DESCRIZIONE, R.CODICE FROM PROVAART R "
                           "JOIN PROVAZONE Z ON Z.CODICE = R.ZONA ORDER BY R.CODICE";
    const char* zone = "SELECT Z.DESCRIZIONE, R.CODICE, R.DESCRIZIONE, Z.CODICE FROM PROVAART R "
                       "JOIN PROVAZONE Z ON Z.CODICE = R.ZONA ORDER BY R.CODICE";
    const Caso casi[] = {
        {selfJoin, Modifica, 0, 0, "X", {}, {"1 a u1", "1 X u1"}, {}},
        {selfJoin, Modifica, 0, 2, "X", {}, {"1 a u1", "1 a X"}, {}},
        {selfJoin, Modifica, 0, 1, "X", {}, {}, altroCampo.arg("U", "PROVAPK (A)")},
        {altraPrima, Modifica, 0, 0, "X", {}, {"1 a u1", "1 X u1"}, {}},
        {altraPrima, Modifica, 0, 2, "9", {}, {"1 a u1|2 b u2|3 c u3", "2 b u2|3 c u3|9 a u1"}, {}},
        {altraPrima, Modifica, 0, 1, "8", {}, {}, altroCampo.arg("ID", "PROVAPK (A)")},
        {altraScritta, Modifica, 1, 2, "X", {}, {"6 x6", "6 X"}, {}},
        {altraScritta, Modifica, 1, 3, "X", {}, {}, altroCampo.arg("T", "PROVAALTRA (X)")},
        {"SELECT B.ID, A.T, A.ID, B.T FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", Modifica, 0, 3, "X", {},
            {"2 b u2", "2 X u2"}, {}},
        {articoli, Modifica, 1, 0, "Felpa", {}, {"A2 Giacca 2", "A2 Felpa 2"}, {}},
        {articoli, Modifica, 1, 2, "Est", {}, {}, altroCampo.arg("DESCRIZIONE", "PROVAART (R)")},
        {zone, Modifica, 1, 0, "Est", {}, {"2 Sud", "2 Est"}, {}},
        // The list's alias the table's own name; a subquery reading the table under an alias of its own; a join USING a key.
        {"SELECT PROVAPK.T, PROVAPK.ID FROM PROVAPK PROVAPK ORDER BY 2", Modifica, 0, 0, "X", {}, {"1 a u1", "1 X u1"}, {}},
        {"SELECT PROVAPK.T, PROVAPK.ID FROM PROVAPK PROVAPK JOIN PROVAPK B ON B.ID = PROVAPK.ID + 1 ORDER BY 2", Modifica, 1, 0,
            "X", {}, {"2 b u2", "2 X u2"}, {}},
        {"SELECT A.T, A.ID FROM PROVAPK A WHERE EXISTS (SELECT 1 FROM PROVAPK S WHERE S.ID = 3) ORDER BY A.ID", Modifica, 1, 0,
            "X", {}, {"2 b u2", "2 X u2"}, {}},
        {"SELECT A.T, A.ID, (SELECT S.T FROM PROVAPK S WHERE S.ID = A.ID + 1) AS ST FROM PROVAPK A ORDER BY A.ID", Modifica, 0,
            0, "X", {}, {"1 a u1", "1 X u1"}, {}},
        {"SELECT A.T, A.ID, (SELECT S.T FROM PROVAPK S WHERE S.ID = A.ID + 1) AS ST FROM PROVAPK A ORDER BY A.ID", Modifica, 0,
            2, "X", {}, {}, altroCampo.arg("ST", "PROVAPK (A)")},
        // A subquery reading the table under the list's own alias: the
        // engine gives a column of a subquery in the select list that
        // reading's table and alias, so no column of the alias is known to
        // be of the statement's own reading.
        {"SELECT A.T, A.ID FROM PROVAPK A WHERE EXISTS (SELECT 1 FROM PROVAPK A WHERE A.ID = 3) ORDER BY A.ID", Modifica, 1, 0,
            "X", {}, {}, letturaT},
        {"SELECT A.T, A.ID FROM PROVAPK A WHERE A.ID IN (SELECT A.ID + 1 FROM PROVAPK A) ORDER BY A.ID", Modifica, 0, 0, "X", {},
            {}, letturaT},
        {"SELECT A.T, (SELECT A.ID FROM PROVAPK A WHERE A.ID = 2) AS ID FROM PROVAPK A ORDER BY A.ID", Modifica, 0, 0, "X", {},
            {}, letturaT},
        {"SELECT A.ID, (SELECT A.T FROM PROVAPK A WHERE A.ID = 1) AS T FROM PROVAPK A ORDER BY A.ID", Modifica, 1, 1, "X", {},
            {}, lettura.arg("ID")},
        {"SELECT (SELECT A.U FROM PROVAPK A WHERE A.ID = 1) AS U, A.T, A.ID FROM PROVAPK A ORDER BY A.ID", Modifica, 1, 1, "X",
            {}, {}, lettura.arg("U")},
        {"SELECT A.T, A.ID, X.T FROM PROVAPK A LEFT JOIN PROVAALTRA X USING (ID) ORDER BY A.ID", Modifica, 2, 0, "X", {},
            {"3 c u3", "3 X u3"}, {}},
        // A reading is its table under its alias: the alias another
        // table's name, that table read unaliased in a subquery; an alias
        // holding a blank.
        {"SELECT PROVAPK.T, PROVAPK.ID FROM PROVAALTRA PROVAPK WHERE EXISTS (SELECT 1 FROM PROVAPK WHERE PROVAPK.ID = 1) "
         "ORDER BY 2",
            Modifica, 0, 0, "X", {}, {"5 x5", "5 X"}, {}},
        {"SELECT \"A B\".T, \"A B\".ID FROM PROVAPK \"A B\" ORDER BY 2", Modifica, 1, 0, "X", {}, {"2 b u2", "2 X u2"}, {}},
        {"SELECT \"A B\".T, \"A B\".ID FROM PROVAPK \"A B\" WHERE EXISTS (SELECT 1 FROM PROVAPK \"A B\" WHERE \"A B\".ID = 3) "
         "ORDER BY 2",
            Modifica, 1, 0, "X", {}, {}, letturaT},
        // Refused by their true cause: the key shown is the join's, or the
        // table is read twice and the engine does not say which reading the
        // field is of.
        {"SELECT A.T, ID FROM PROVAPK A LEFT JOIN PROVAALTRA X USING (ID) ORDER BY 2", Modifica, 0, 0, "X", {}, {},
            "La lista non contiene una chiave univoca della tabella PROVAPK (A): impossibile modificare la riga"},
        {"SELECT PROVAPK.T, PROVAPK.ID FROM PROVAPK JOIN PROVAPK B USING (ID) ORDER BY 2", Modifica, 0, 0, "X", {}, {},
            "La lista non dice da quale lettura della tabella PROVAPK viene il campo T (la tabella è letta più volte, o sono "
            "unite le righe di più letture): impossibile modificare la riga"},
        // The engine's refusals, in the list's words.
        {chiaveDopo, Modifica, 0, 0, "2", {}, {}, presa.arg("PROVAPK (A)", "ID = 2")},
        {chiaveDopo, Modifica, 0, 0, "", {}, {}, "Il campo ID della tabella PROVAPK (A) non può essere vuoto: impossibile salvare la riga"},
        {"SELECT A.ID, B.U, A.U FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", Modifica, 0, 2, "u3", {}, {},
            presa.arg("PROVAPK (A)", "U = u3")},
        {zone, Modifica, 0, 3, "2", {}, {}, presa.arg("PROVAZONE (Z)", "CODICE = 2")},
        // New rows.
        {altraPrima, Inserisci, 0, 0, {}, {{0, "n"}, {2, 9}}, {"3 c u3", "3 c u3|9 n -"}, {}},
        {altraPrima, Inserisci, 0, 0, {}, {{0, "n"}, {1, 8}}, {}, altroCampo.arg("ID", "PROVAPK (A)")},
        {altraPrima, Inserisci, 0, 0, {}, {{0, "n"}, {2, 1}}, {}, presa.arg("PROVAPK (A)", "ID = 1")},
        {"SELECT A.T, B.U, A.U, A.ID FROM PROVAPK A LEFT JOIN PROVAPK B ON B.ID = A.ID + 1 ORDER BY A.ID", Inserisci, 0, 0, {},
            {{0, "n"}, {2, "u9"}, {3, 9}}, {"3 c u3", "3 c u3|9 n u9"}, {}},
        {"SELECT X.T, A.ID, X.ID FROM PROVAALTRA X LEFT JOIN PROVAPK A ON A.ID = X.ID - 4 ORDER BY X.ID", Inserisci, 0, 0, {},
            {{0, "nx"}, {2, 8}}, {"7 x7", "7 x7|8 nx"}, {}},
        {"SELECT X.T, A.ID, X.ID FROM PROVAALTRA X LEFT JOIN PROVAPK A ON A.ID = X.ID - 4 ORDER BY X.ID", Inserisci, 0, 0, {},
            {{0, "nx"}}, {}, "Il campo ID della tabella PROVAALTRA (X) non può essere vuoto: impossibile salvare la riga"},
        // Deleted rows: the first field's reading's.
        {chiaveDopo, Cancella, 1, 0, {}, {}, {"1 a u1|2 b u2|3 c u3", "1 a u1|3 c u3"}, {}},
        {"SELECT X.ID, A.ID, A.T FROM PROVAALTRA X JOIN PROVAPK A ON A.ID = X.ID - 4 ORDER BY X.ID", Cancella, 0, 0, {}, {},
            {"5 x5|", ""}, {}},
        {"SELECT R.CODICE, Z.CODICE, Z.DESCRIZIONE, R.DESCRIZIONE FROM PROVAART R JOIN PROVAZONE Z ON Z.CODICE = R.ZONA "
         "ORDER BY R.CODICE",
            Cancella, 1, 0, {}, {}, {"|A2 Giacca 2", ""}, {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << caso.sql << ", " << caso.azione << " row " << caso.riga << " column " << caso.colonna
                                        << " \"" << caso.testo.toStdString() << '"');
        Riempi();
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({caso.sql});
        lista.Prepare();
        const auto vista = Mostra(lista, lista.Fields(0).RelationName);
        QString rifiuto;
        const auto scrivi = [&] {
            try {
                lista.Post();
            } catch (const DbError& error) {
                rifiuto = QString::fromUtf8(error.what());
                EXPECT_TRUE(lista.Editing()) << "the row stays pending";
                lista.Cancel();
            }
        };
        if (caso.azione == Modifica) {
            ScriptedDialogs dialogs;
            if (caso.cambio.first.isEmpty() && caso.rifiuto.contains("impossibile modificar"))
                dialogs.ExpectMessage(caso.rifiuto, MessageKind::Error);
            Digita(*vista, caso.riga, caso.colonna, caso.testo);
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing() || !dialogs.Shown().isEmpty(); }, 10000));
            if (!dialogs.Shown().isEmpty())
                rifiuto = caso.rifiuto;
            else {
                EXPECT_EQ(lista.GetField(caso.colonna).toString(), caso.testo) << "the pending row holds the text in its own field";
                scrivi();
            }
        } else if (caso.azione == Inserisci) {
            try {
                lista.Append();
                for (const auto& [campo, valore] : caso.nuovi)
                    lista.SetField(campo, valore);
                scrivi();
            } catch (const DbError& error) {
                rifiuto = QString::fromUtf8(error.what());
                lista.Cancel();
            }
        } else {
            ScriptedDialogs dialogs;
            ASSERT_TRUE(lista.MoveTo(caso.riga));
            dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
            EXPECT_TRUE(hub.Elimina(lista, bookmark, valido, salva));
        }
        EXPECT_EQ(rifiuto, caso.rifiuto);
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Tutto(), QString(Iniziale).replace(caso.cambio.first, caso.cambio.second));
        // The list stands on the written row, found again by its own fields.
        if (caso.rifiuto.isEmpty() && caso.azione == Modifica) {
            EXPECT_EQ(lista.Value(lista.RecNo(), caso.colonna).toString(), caso.testo);
        }
        if (caso.rifiuto.isEmpty() && caso.azione == Inserisci) {
            for (const auto& [campo, valore] : caso.nuovi) {
                EXPECT_EQ(lista.Value(lista.RecNo(), campo).toString(), valore.toString()) << "field " << campo;
            }
        }
        lista.Close();
    }
}

// Lists of generated column orders over three readings (the table with
// itself, and another table, every one showing ID and T): a text typed into
// a cell of the first field's reading changes that one value of that one
// row, and nothing else in the database.
TEST_F(TabXNomiCondivisiTest, ATypedCellChangesItsOwnValueAndNothingElse)
{
    struct Colonna {
        QString espressione, lettura, colonna;
    };
    const std::vector<Colonna> colonne = {{"A.ID", "A", "ID"}, {"A.T", "A", "T"}, {"A.U", "A", "U"}, {"B.ID", "B", "ID"},
        {"B.T", "B", "T"}, {"B.U", "B", "U"}, {"X.ID", "X", "ID"}, {"X.T", "X", "T"}};
    std::mt19937 caso(20261216);
    for (int giro = 0; giro < 40; ++giro) {
        // Some columns of each reading in any order, each reading's ID among them.
        std::vector<Colonna> scelte;
        for (const Colonna& colonna : colonne)
            if (colonna.colonna == "ID" || caso() % 2)
                scelte.push_back(colonna);
        std::shuffle(scelte.begin(), scelte.end(), caso);
        const QString lettura = scelte[0].lettura;
        std::vector<int> scrivibili;
        for (size_t i = 0; i < scelte.size(); ++i)
            if (scelte[i].lettura == lettura && scelte[i].colonna != "ID")
                scrivibili.push_back(int(i));
        if (scrivibili.empty())
            continue;
        const int colonna = scrivibili[caso() % scrivibili.size()];
        const int riga = int(caso() % 2);
        QStringList elenco;
        int chiave = -1;
        for (size_t i = 0; i < scelte.size(); ++i) {
            elenco << scelte[i].espressione;
            if (scelte[i].lettura == lettura && scelte[i].colonna == "ID")
                chiave = int(i);
        }
        const QString sql = "SELECT " + elenco.join(", ")
            + " FROM PROVAPK A JOIN PROVAPK B ON B.ID = A.ID + 1 JOIN PROVAALTRA X ON X.ID = A.ID + 4 ORDER BY A.ID";
        SCOPED_TRACE(testing::Message() << sql.toStdString() << ", row " << riga << " column " << colonna);
        Riempi();
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({sql});
        lista.Prepare();
        const QString tabella = lista.Fields(0).RelationName;
        const auto vista = Mostra(lista, tabella);
        const QString id = lista.Value(riga, chiave).toString();
        const QString prima = lista.Value(riga, colonna).toString();
        const QString testo = "N" + QString::number(giro);
        Digita(*vista, riga, colonna, testo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing(); }, 10000));
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        // The typed value in place of the one the cell showed, in its table's row of that key alone.
        const QString riga1 = tabella == "PROVAPK" ? QString("%1 %2 u%1").arg(id).arg(QChar(u'a' + id.toInt() - 1))
                                                  : QString("%1 x%1").arg(id);
        QStringList valori = riga1.split(' ');
        ASSERT_EQ(valori.value(scelte[size_t(colonna)].colonna == "T" ? 1 : 2), prima);
        valori[scelte[size_t(colonna)].colonna == "T" ? 1 : 2] = testo;
        const QString atteso = QString(Iniziale).replace(riga1, valori.join(' '));
        EXPECT_EQ(Tutto(), atteso);
        lista.Close();
    }
}

// A number typed into a cell is read as the forms read a typed number ("."
// between the thousands, "," before the decimals) and stored as read, or
// refused by the column's title with nothing written; the engine would
// refuse "1000,50" in its own words and read "1.000" as one. A NUMERIC keeps
// the digits it is declared with, every one of them (a NUMERIC(18,x) more
// than a double holds), and the cell shows what is stored, while the row is
// pending and once it is read again. A refused text stays in the cell's
// editor for the user to mend.
TEST_F(TabXTabelleTest, ANumberTypedIntoACellIsReadAsTheFormsReadItOrRefusedByTheColumn)
{
    Exec("CREATE TABLE PROVANUM (ID INTEGER NOT NULL PRIMARY KEY, IMPORTO NUMERIC(15,2), QUANTITA INTEGER, "
         "PREZZO DOUBLE PRECISION, SCONTO NUMERIC(4,2), GRANDE NUMERIC(18,4), INTERO NUMERIC(18,0), CONTO NUMERIC(10,2), "
         "ENORME BIGINT, PICCOLO SMALLINT)");
    Exec("INSERT INTO PROVANUM VALUES (1, 5, 5, 5, 5, 5, 5, 5, 5, 5)");
    struct Caso {
        int colonna;
        const char* testo;
        const char* stored;          // the column's value as text after the save; nullptr: refused
        const char* shown = nullptr; // what the cell shows of it, where checked
    };
    const Caso casi[] = {
        {1, "1000,50", "1000.50", "1000,5"},
        {1, "1.000,50", "1000.50"},
        {1, " -1.000 ", "-1000.00", "-1000"},
        {1, "12,345", "12.35"},
        {1, "9.999.999.999.999,99", "9999999999999.99", "9999999999999,99"},
        {1, "1000.50", nullptr},
        {1, "abc", nullptr},
        {1, "1e3", nullptr},
        {1, "99999999999999", nullptr},
        {2, "1.000", "1000"},
        {2, "-2147483647", "-2147483647"},
        {2, "-2147483648", "-2147483648"},
        {2, "-2147483649", nullptr},
        {2, "2147483647", "2147483647"},
        {2, "2147483648", nullptr},
        {9, "-32768", "-32768"},
        {9, "-32769", nullptr},
        {9, "32767", "32767"},
        {9, "32768", nullptr},
        {2, "2,5", nullptr},
        {2, "3000000000", nullptr},
        {3, "0,1", "0.1000000000000000"},
        {3, "1.234,5678", "1234.567800000000"},
        {4, "99,99", "99.99"},
        {4, "100", nullptr},
        {5, "99999999999999,9999", "99999999999999.9999", "99999999999999,9999"},
        {5, "-99.999.999.999.999,9999", "-99999999999999.9999", "-99999999999999,9999"},
        {5, "12345678901234,56785", "12345678901234.5679", "12345678901234,5679"},
        {5, "99999999999999,99995", nullptr},
        {5, "100000000000000", nullptr},
        {5, "0,0001", "0.0001", "0,0001"},
        {6, "999999999999999999", "999999999999999999", "999999999999999999"},
        {6, "-999.999.999.999.999.999", "-999999999999999999", "-999999999999999999"},
        {6, "123456789012345678,5", "123456789012345679", "123456789012345679"},
        {6, "1000000000000000000", nullptr},
        {6, "9223372036854775807", nullptr},
        {7, "99.999.999,99", "99999999.99", "99999999,99"},
        {7, "100.000.000", nullptr},
        // A BIGINT holds nineteen digits: every value of 64 bits.
        {8, "1000000000000000000", "1000000000000000000", "1000000000000000000"},
        {8, "9.223.372.036.854.775.807", "9223372036854775807", "9223372036854775807"},
        {8, "-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
        {8, "9223372036854775808", nullptr},
        {8, "-9.223.372.036.854.775.809", nullptr},
        {8, "1,5", nullptr},
        {1, "", nullptr},
    };
    const char* nomi[] = {"ID", "IMPORTO", "QUANTITA", "PREZZO", "SCONTO", "GRANDE", "INTERO", "CONTO", "ENORME", "PICCOLO"};
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT ID, IMPORTO, QUANTITA, PREZZO, SCONTO, GRANDE, INTERO, CONTO, ENORME, PICCOLO FROM PROVANUM ORDER BY ID"});
    const auto vista = Mostra(lista, "PROVANUM");
    bool schermata = false;
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << nomi[caso.colonna] << " \"" << caso.testo << '"');
        const QString colonna = nomi[caso.colonna];
        Exec("UPDATE PROVANUM SET " + colonna + " = 5");
        hub.AggiornaTabella(lista, 0, false);
        while (vista->model.canFetchMore({}))
            vista->model.fetchMore({});
        const QString valore = "SELECT CAST(" + colonna + " AS VARCHAR(30)) FROM PROVANUM";
        const QString prima = RowsOn(dbPath, valore).value(0).value(0);
        const QModelIndex cella = vista->model.index(0, caso.colonna);
        if (QString(caso.testo).isEmpty()) {
            // An emptied cell is no number: NULL.
            Digita(*vista, 0, caso.colonna, "");
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing(); }, 10000));
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(dbPath, "SELECT COALESCE(CAST(" + colonna + " AS VARCHAR(30)), 'NULL') FROM PROVANUM").value(0).value(0), "NULL");
        } else if (!caso.stored) {
            ScriptedDialogs dialogs;
            dialogs.ExpectMessage("Specificare un valore numerico valido per \"" + colonna + '"', MessageKind::Warning);
            Digita(*vista, 0, caso.colonna, caso.testo);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 10000)); // the view commits from its event queue
            // The cell's editor again, with the text as typed.
            ASSERT_TRUE(QTest::qWaitFor([&] { return Editore(*vista) && Editore(*vista)->text() == caso.testo; }, 10000));
            EXPECT_EQ(vista->view.currentIndex(), cella);
            EXPECT_FALSE(lista.Editing()) << "nothing pending, the row not locked";
            EXPECT_EQ(TTabXForm::Tag(salva), 0);
            if (!std::exchange(schermata, true))
                SaveScreenshot(vista->view, "EditableListRefusedNumber");
            QTest::keyClick(Editore(*vista), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Editore(*vista); }, 10000));
            EXPECT_EQ(dialogs.Shown().size(), 1) << "leaving the editor with Escape writes nothing";
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(dbPath, valore).value(0).value(0), prima);
        } else {
            Digita(*vista, 0, caso.colonna, caso.testo);
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing(); }, 10000));
            if (caso.shown) {
                EXPECT_EQ(cella.data().toString(), caso.shown) << "pending";
            }
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(dbPath, valore).value(0).value(0), caso.stored);
            if (caso.shown) {
                EXPECT_EQ(vista->model.index(0, caso.colonna).data().toString(), caso.shown) << "read again";
            }
        }
    }
    // A paste longer than a line edit's own default length is read whole.
    QGuiApplication::clipboard()->setText(QString(32762, u' ') + "123,45");
    vista->view.setCurrentIndex(vista->model.index(0, 1));
    QTest::keyClick(&vista->view, Qt::Key_F2);
    ASSERT_NE(Editore(*vista), nullptr);
    Editore(*vista)->selectAll();
    QTest::keyClick(Editore(*vista), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Editore(*vista), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing(); }, 10000));
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    EXPECT_EQ(RowsOn(dbPath, "SELECT CAST(IMPORTO AS VARCHAR(30)) FROM PROVANUM").value(0).value(0), "123.45");
    lista.Close();
}

class TabXScriptTest : public SessionFolderTest {};

TEST_F(TabXScriptTest, FormScriptsAreStoredOnceUnlessForced)
{
    TTabXForm hub(0);
    hub.SetUserPerNum(1);
    auto script = [&] {
        TTabXForm reader(0);
        reader.QueryDizivev.SetSQL("SELECT SCRIPT, DATAULTIMAMODIFICA FROM TABSCRIPT WHERE PROGETTO = 'ACME'");
        reader.QueryDizivev.Open();
        return reader.QueryDizivev.Eof() ? QString("-") : reader.QueryDizivev.Fields(0).AsString();
    };
    hub.IniScriptForm("ACME", "Clienti", "1", "mario", "Caption := 'Clienti d'Italia'", "0");
    EXPECT_EQ(script(), "Caption := 'Clienti d'Italia'");
    hub.IniScriptForm("ACME", "Clienti", "1", "mario", "altro", "0");
    EXPECT_EQ(script(), "Caption := 'Clienti d'Italia'") << "a stored script stays";
    hub.IniScriptForm("ACME", "Clienti", "1", "mario", "nuovo", "1");
    EXPECT_EQ(script(), "nuovo");

    // Libraries that are not there: nothing happens.
    hub.AvviaFunzXDll("NonEsiste", "Funzione", 3);
    hub.AvviaFunzXDll("../../bin/evil.so", "Funzione", 3);
    QueryDataSet rows;
    hub.LanciaStampaConDll("Titolo", "Report", rows);
}

// The print library's preview, looked at and closed: its title and page label.
QStringList AnteprimaZide(const std::function<void()>& stampa)
{
    QStringList vista;
    QTimer guarda;
    guarda.setInterval(50);
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        auto* finestra = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!finestra)
            return;
        if (finestra->objectName() == "ReportPreview") {
            vista << finestra->windowTitle() << finestra->findChild<QLabel*>("LabelPagina")->text();
            SaveScreenshot(*finestra, "ReportPreviewDataSet");
        } else
            ADD_FAILURE() << "unexpected window " << finestra->windowTitle().toStdString();
        finestra->reject();
    });
    guarda.start();
    stampa();
    return vista;
}

TEST_F(TabXScriptTest, LanciaStampaConDllShowsQueriesAndRowsInMemoryInThePrintLibrary)
{
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libZide.so", programFolder + "libZide.so"));
    TTabXForm hub(0);
    hub.SetUserPerNum(1);
    hub.Inserisci("V", "TitoloStampa", "", "", "", "", "", "", "");
    hub.Inserisci("V", "NomeReport", "", "", "", "", "", "", "");
    CompanyExec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 120) DO BEGIN INSERT INTO CLIENTI (CODICE, RAGSOC)"
                " VALUES ('C' || LPAD(:I, 3, '0'), 'Cliente ' || LPAD(:I, 3, '0')); I = I + 1; END END");
    Database database;
    database.SetDatabaseName(companyPath);
    database.Open();
    Transaction transaction(&database);
    QueryDataSet clienti(&database, &transaction);
    clienti.SetSQL({"SELECT CODICE, RAGSOC FROM CLIENTI ORDER BY CODICE"});
    clienti.Open();
    clienti.MoveTo(5);
    const QStringList vista = AnteprimaZide([&] { hub.LanciaStampaConDll("Elenco clienti", "", clienti); });
    ASSERT_EQ(vista.size(), 2) << "no preview";
    EXPECT_TRUE(vista[0].endsWith(" - Elenco clienti")) << vista[0].toStdString();
    EXPECT_TRUE(vista[1].startsWith("Pagina 1 di ") && vista[1] != "Pagina 1 di 1") << vista[1].toStdString();
    EXPECT_EQ(hub.GetV("TitoloStampa"), "Elenco clienti");
    EXPECT_EQ(clienti.RecNo(), 5) << "the form's row stays current";

    MemoryDataSet zone;
    zone.AddField("ZONA", FieldType::String, 20);
    zone.AppendRecord({"Nord"});
    zone.AppendRecord({"Sud"});
    zone.Open();
    const QStringList memoria = AnteprimaZide([&] { hub.LanciaStampaConDll("Zone", "", zone); });
    EXPECT_EQ(memoria, QStringList({"Anteprima di stampa - Zone", "Pagina 1 di 1"}));
}

}

