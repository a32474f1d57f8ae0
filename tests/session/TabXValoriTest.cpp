#include <QPointer>

#include "TabXTabelleFixture.h"

namespace {

// Values typed into a maintenance list reach the engine whole, in the
// column's own type, on the row typed on, on the embedded engine and on a
// Firebird server: dates as the cell shows them (PROVADATE), timestamps
// finer than a millisecond as keys (PROVATS), texts of any length
// (PROVATESTI), and a column of each kind a row holds (PROVATIPI).
class TabXValoriTest : public TabXStradeTest {
protected:
    QStringList Tabelle() const override
    {
        return {"CREATE TABLE PROVADATE (ID INTEGER NOT NULL PRIMARY KEY, GIORNO DATE, MOMENTO TIMESTAMP, ORA TIME)",
            "CREATE TABLE PROVATS (TS TIMESTAMP NOT NULL PRIMARY KEY, T VARCHAR(10))",
            "CREATE TABLE PROVATESTI (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(20), NOTE BLOB SUB_TYPE TEXT)",
            "CREATE TABLE PROVALUNGHI (ID INTEGER NOT NULL PRIMARY KEY, L VARCHAR(32765) CHARACTER SET NONE)",
            "CREATE TABLE PROVATIPI (ID INTEGER NOT NULL PRIMARY KEY, B BLOB SUB_TYPE 0, BT BLOB SUB_TYPE TEXT, C CHAR(5), "
            "D DOUBLE PRECISION, F FLOAT, N NUMERIC(18,4), TS TIMESTAMP, NN VARCHAR(5) CHARACTER SET NONE, NB BLOB SUB_TYPE TEXT "
            "CHARACTER SET NONE)"};
    }
    void Esegui(const QStringList& istruzioni)
    {
        for (const QString& istruzione : istruzioni)
            ExecuteOn(archivio, istruzione);
        hub.IBTransaction1.Restart();
    }
    QString Valore(const QString& sql) { return RowsOn(archivio, sql).value(0).value(0); }

    // The rows of the list read again, as the view reads them.
    static void Leggi(Vista& vista)
    {
        while (vista.model.canFetchMore({}))
            vista.model.fetchMore({});
    }
    // Types (or pastes) `testo` over a cell and leaves it with Return, as
    // the user does; a text the list refuses is told (`rifiuto`), and the
    // editor the list opens again with it is left with Escape.
    void Scrivi(Vista& vista, EditableQueryDataSet& lista, int riga, int colonna, const QString& testo,
        const QString& rifiuto = {}, bool incolla = false)
    {
        ScriptedDialogs dialogs;
        if (!rifiuto.isEmpty())
            dialogs.ExpectMessage(rifiuto, MessageKind::Warning);
        Leggi(vista);
        vista.view.setCurrentIndex(vista.model.index(riga, colonna));
        QTest::keyClick(&vista.view, Qt::Key_F2);
        QPointer<QLineEdit> editore = Editore(vista);
        ASSERT_TRUE(editore);
        editore->selectAll();
        if (incolla) {
            QGuiApplication::clipboard()->setText(testo);
            QTest::keyClick(editore, Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(editore->text().size(), testo.size()) << "the paste is read whole";
        } else
            QTest::keyClicks(editore, testo);
        QTest::keyClick(editore, Qt::Key_Return);
        if (rifiuto.isEmpty()) {
            // The view commits from its event queue.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !editore || !editore->isVisible(); }, 10000));
            QCoreApplication::processEvents();
            EXPECT_TRUE(lista.Editing());
            return;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Editore(vista) && Editore(vista)->text() == testo; }, 10000));
        EXPECT_FALSE(lista.Editing()) << "nothing pending, the row not locked";
        QTest::keyClick(Editore(vista), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Editore(vista); }, 10000));
    }

};

// A date is typed as the cell shows it, day first, and read as the forms'
// date fields read it: the engine would read "05/06/2022" as the sixth of
// May. A text that is no date (or time) of the cell's kind is refused in
// the list's words before anything is written.
TEST_P(TabXValoriTest, ADateIsReadAsTheCellShowsItOrRefusedByTheColumn)
{
    const char* iniziale = "2021-06-05|2021-06-05 10:00:00.0001|10:00:00.0000";
    const QString data = "Specificare una data valida per \"%1\"";
    const QString ora = "Specificare un'ora valida per \"ORA\"";
    struct Caso {
        int colonna;
        const char* testo;
        const char* memorizzato; // the three columns after the save; nullptr: refused
    };
    const Caso casi[] = {
        {1, "05/06/2022", "2022-06-05|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "01/03/2021", "2021-03-01|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "16/01/2021", "2021-01-16|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "5/3/2021", "2021-03-05|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "05/03/21", "2021-03-05|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, " 31/12/1999 ", "1999-12-31|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "29/02/2024", "2024-02-29|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "29/02/2023", nullptr},
        {1, "31/04/2021", nullptr},
        {1, "2021-06-05", nullptr},
        {1, "05.06.2021", nullptr},
        {1, "05/06/2021 10:00", nullptr},
        {1, "abc", nullptr},
        {2, "05/06/2022 10:00", "2021-06-05|2022-06-05 10:00:00.0000|10:00:00.0000"},
        {2, "16/01/2021 23:59:59", "2021-06-05|2021-01-16 23:59:59.0000|10:00:00.0000"},
        {2, "01/03/2021", "2021-06-05|2021-03-01 00:00:00.0000|10:00:00.0000"},
        {2, "10:30", nullptr},
        {2, "16/13/2021 10:00", nullptr},
        {3, "14:30", "2021-06-05|2021-06-05 10:00:00.0001|14:30:00.0000"},
        {3, "25:00", nullptr},
        {3, "01/03/2021", nullptr},
        // One two-digit year rule, the date fields' digits, a fraction of a
        // second to the ten-thousandth the engine keeps.
        {1, "01/01/60", "1960-01-01|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "01/01/49", "2049-01-01|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "311225", "2025-12-31|2021-06-05 10:00:00.0001|10:00:00.0000"},
        {1, "05/03/202", nullptr},
        {2, "05/06/2021 10:00:30,5", "2021-06-05|2021-06-05 10:00:30.5000|10:00:00.0000"},
        {2, "05/06/2021 10:00:30,1234", "2021-06-05|2021-06-05 10:00:30.1234|10:00:00.0000"},
        {2, "5 / 6 / 2021 10:00", "2021-06-05|2021-06-05 10:00:00.0000|10:00:00.0000"},
        {2, "05/06/2021 10:00:30,12345", nullptr},
        {3, "10:00:30,5", "2021-06-05|2021-06-05 10:00:00.0001|10:00:30.5000"},
        {3, "10:00:30,123", "2021-06-05|2021-06-05 10:00:00.0001|10:00:30.1230"},
        {3, "10:00:30,12345", nullptr},
    };
    const char* nomi[] = {"ID", "GIORNO", "MOMENTO", "ORA"};
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT ID, GIORNO, MOMENTO, ORA FROM PROVADATE ORDER BY ID"});
    Esegui({"INSERT INTO PROVADATE VALUES (1, '2021-06-05', '2021-06-05 10:00:00.0001', '10:00:00')"});
    const auto vista = Mostra(lista, "PROVADATE");
    const QString valori = "SELECT CAST(GIORNO AS VARCHAR(10)) || '|' || CAST(MOMENTO AS VARCHAR(24)) || '|' || "
                           "CAST(ORA AS VARCHAR(13)) FROM PROVADATE";
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << nomi[caso.colonna] << " \"" << caso.testo << '"');
        Esegui({"UPDATE PROVADATE SET GIORNO = '2021-06-05', MOMENTO = '2021-06-05 10:00:00.0001', ORA = '10:00:00'"});
        hub.AggiornaTabella(lista, 0, false);
        Leggi(*vista);
        EXPECT_EQ(vista->model.index(0, 1).data().toString(), "05/06/2021") << "the cell shows the day first";
        const QString rifiuto = caso.memorizzato ? QString() : caso.colonna == 3 ? ora : data.arg(nomi[caso.colonna]);
        Scrivi(*vista, lista, 0, caso.colonna, caso.testo, rifiuto);
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Valore(valori), caso.memorizzato ? caso.memorizzato : iniziale);
    }
    lista.Close();
}

// Timestamps a ten-thousandth of a second apart are the keys of three
// rows: the list keeps each as the engine does, so that an edit, a second
// edit found again after the first is saved, and a delete go each to the
// row it was made on.
TEST_P(TabXValoriTest, ATimestampKeyFinerThanAMillisecondFindsItsOwnRow)
{
    Esegui({"INSERT INTO PROVATS VALUES ('2021-06-05 10:00:00.0000', 'a')",
        "INSERT INTO PROVATS VALUES ('2021-06-05 10:00:00.0001', 'b')",
        "INSERT INTO PROVATS VALUES ('2021-06-05 10:00:00.0002', 'c')"});
    const QString righe = "SELECT LIST(R, '|') FROM (SELECT CAST(TS AS VARCHAR(24)) || ' ' || T AS R FROM PROVATS ORDER BY TS)";
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT TS, T FROM PROVATS ORDER BY TS"});
    const auto vista = Mostra(lista, "PROVATS");
    Scrivi(*vista, lista, 1, 1, "X");
    Scrivi(*vista, lista, 2, 1, "Y");
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    EXPECT_EQ(Valore(righe), "2021-06-05 10:00:00.0000 a|2021-06-05 10:00:00.0001 X|2021-06-05 10:00:00.0002 Y");

    ScriptedDialogs dialogs;
    ASSERT_TRUE(lista.MoveTo(2));
    dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
    EXPECT_TRUE(hub.Elimina(lista, bookmark, valido, salva));
    EXPECT_EQ(Valore(righe), "2021-06-05 10:00:00.0000 a|2021-06-05 10:00:00.0001 X");
    ASSERT_TRUE(lista.MoveTo(1));
    dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
    EXPECT_TRUE(hub.Elimina(lista, bookmark, valido, salva));
    EXPECT_EQ(Valore(righe), "2021-06-05 10:00:00.0000 a");
    EXPECT_EQ(dialogs.Shown().size(), 2) << "the two confirmations, nothing refused";
    lista.Close();
}

// A list read in a read-committed transaction still shows a row another
// session has deleted since: the row lock before its edit (in the hub's
// transaction, started after the delete), or the edit's UPDATE without one,
// finds no row and says so, writing nothing.
TEST_P(TabXValoriTest, AnEditOfARowDeletedMeanwhileIsToldAndWritesNothing)
{
    Esegui({"INSERT INTO PROVATESTI VALUES (0, 'zero', NULL)", "INSERT INTO PROVATESTI VALUES (1, 'uno', NULL)"});
    const QString gia = "Questo record è già stato cancellato da un altro utente in un'altra sessione di lavoro";
    const QString righe = "SELECT LIST(R, '|') FROM (SELECT ID || ' ' || T AS R FROM PROVATESTI ORDER BY ID)";
    Transaction lettura(&hub.IBDatabase1);
    lettura.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    for (const bool blocco : {true, false}) {
        SCOPED_TRACE(blocco ? "with the row lock" : "without a row lock");
        Esegui({"DELETE FROM PROVATESTI WHERE ID = 2", "INSERT INTO PROVATESTI VALUES (2, 'due', NULL)"});
        EditableQueryDataSet lista(&hub.IBDatabase1, &lettura);
        lista.SetSQL({"SELECT ID, T FROM PROVATESTI ORDER BY ID"});
        const auto vista = Mostra(lista, "PROVATESTI");
        if (!blocco)
            lista.BeforeEdit = nullptr;
        // Deleted before the hub's transaction (the row lock's) starts again.
        ExecuteOn(archivio, "DELETE FROM PROVATESTI WHERE ID = 2");
        hub.IBTransaction1.Restart();
        ASSERT_EQ(vista->model.index(2, 1).data().toString(), "due");
        if (blocco)
            Scrivi(*vista, lista, 2, 1, "z", gia);
        else {
            Scrivi(*vista, lista, 2, 1, "z");
            try {
                lista.Post();
                ADD_FAILURE() << "posted";
            } catch (const DbError& error) {
                EXPECT_EQ(error.Message(), gia);
            }
            lista.Cancel();
        }
        lista.Close();
        lettura.Commit();
        EXPECT_EQ(Valore(righe), "0 zero|1 uno");
    }
}

// A list read in a read-committed transaction shows a row as it was when
// the list read it, whatever another session committed since: the hub's
// delete refuses it as changed, deleting nothing; as read, it is deleted.
// So with an edit pending (written without the hub's lock, which is taken
// in another transaction): a row changed before its edit began, or while
// the save question is open, is refused whatever the answer.
TEST_P(TabXValoriTest, ADeleteInAListReadCommittedRefusesARowChangedSinceTheListReadIt)
{
    const QString altri = "Impossibile cancellare questo record, altri utenti stanno lavorando su questo record.";
    const QString righe = "SELECT LIST(R, '|') FROM (SELECT ID || ' ' || T || ' ' || COALESCE(NOTE, '-') AS R FROM PROVATESTI "
                          "ORDER BY ID)";
    const char* cambio = "UPDATE PROVATESTI SET T = 'altro' WHERE ID = 1";
    struct Caso {
        const char* nome;
        std::vector<const char*> prima;    // another user's, after the list was read
        int digitata;                      // the row typed on ("zz"), -1 none
        std::optional<int> risposta;       // to the save question (0 Sì, 1 No), where it is asked
        std::vector<const char*> durante;  // another user's, while the question is open
        bool rifiutata;
        const char* dopo;
    };
    const Caso casi[] = {
        {"changed", {cambio}, -1, {}, {}, true, "0 zero -|1 altro -"},
        {"as read", {}, -1, {}, {}, false, "0 zero -"},
        {"another row's edit saved, as read", {}, 0, 0, {}, false, "0 zz -"},
        {"another row's edit saved, the row changed while the question is open", {}, 0, 0, {cambio}, true,
            "0 zz -|1 altro -"},
        {"another row's edit saved, a column the list does not show changed while the question is open", {}, 0, 0,
            {"UPDATE PROVATESTI SET NOTE = 'n' WHERE ID = 1"}, true, "0 zz -|1 uno n"},
        {"another row's edit saved, the row deleted and its key re-used while the question is open", {}, 0, 0,
            {"DELETE FROM PROVATESTI WHERE ID = 1", "INSERT INTO PROVATESTI VALUES (1, 'nuovo', NULL)"}, true,
            "0 zz -|1 nuovo -"},
        {"its own edit dropped, as read", {}, 1, 1, {}, false, "0 zero -"},
        {"its own edit pending, the row changed before the edit began", {cambio}, 1, {}, {}, true, "0 zero -|1 altro -"},
    };
    Transaction lettura(&hub.IBDatabase1);
    lettura.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Esegui({"DELETE FROM PROVATESTI", "INSERT INTO PROVATESTI VALUES (0, 'zero', NULL)",
            "INSERT INTO PROVATESTI VALUES (1, 'uno', NULL)"});
        EditableQueryDataSet lista(&hub.IBDatabase1, &lettura);
        lista.SetSQL({"SELECT ID, T FROM PROVATESTI ORDER BY ID"});
        const auto vista = Mostra(lista, "PROVATESTI");
        lista.BeforeEdit = nullptr;
        for (const char* istruzione : caso.prima)
            ExecuteOn(archivio, istruzione);
        if (caso.digitata >= 0)
            Scrivi(*vista, lista, caso.digitata, 1, "zz");
        ScriptedDialogs dialogs;
        if (caso.risposta)
            dialogs.AnswerQuestion(*caso.risposta, "Prima di aggiornare la griglia", [&] {
                for (const char* istruzione : caso.durante)
                    ExecuteOn(archivio, istruzione);
            });
        if (caso.rifiutata)
            dialogs.ExpectMessage(altri, MessageKind::Warning);
        else
            dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
        ASSERT_TRUE(lista.MoveTo(1));
        EXPECT_EQ(hub.Elimina(lista, bookmark, valido, salva), !caso.rifiutata);
        lista.Close();
        if (lettura.Active())
            lettura.Rollback();
        EXPECT_EQ(Valore(righe), QString(caso.dopo));
    }
}

// The hub's delete compares a row by every stored column as the engine
// keeps it: unchanged, it is deleted whatever its values (a BLOB, a text
// padded by its CHAR, a DOUBLE the engine keeps as NaN, which equals no
// number, not even itself); changed in any column by another user, by one
// byte (of a text of another encoding in a column of no character set,
// too), one digit, one ten-thousandth of a second, it is refused.
TEST_P(TabXValoriTest, ADeleteComparesEveryKindOfColumnAsTheEngineKeepsIt)
{
    const QString altri = "Impossibile cancellare questo record, altri utenti stanno lavorando su questo record.";
    struct Caso {
        const char* sql;
        int id;               // deleted
        const char* altro;    // another user's, after the list was read
    };
    const char* tutte = "SELECT * FROM PROVATIPI ORDER BY ID";
    const char* chiave = "SELECT ID FROM PROVATIPI ORDER BY ID";
    const Caso casi[] = {
        {tutte, 1, nullptr},
        {chiave, 1, nullptr},
        {tutte, 2, nullptr},
        {chiave, 2, nullptr},
        {chiave, 1, "UPDATE PROVATIPI SET B = x'00FF01' WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET BT = 'testo lungO' WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET C = 'ac' WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET D = 1.5000000000000002 WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET F = 1.25 WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET N = 12345678901234.5679 WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET TS = '2024-01-01 10:20:30.1235' WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET BT = NULL WHERE ID = 1"},
        {chiave, 2, "UPDATE PROVATIPI SET D = 0 WHERE ID = 2"},
        {chiave, 1, "UPDATE PROVATIPI SET NN = x'E9' WHERE ID = 1"},
        {chiave, 1, "UPDATE PROVATIPI SET NB = x'E9' WHERE ID = 1"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << caso.sql << ", " << caso.id << ", " << (caso.altro ? caso.altro : "as read"));
        Esegui({"DELETE FROM PROVATIPI",
            "INSERT INTO PROVATIPI VALUES (1, x'00FF00', 'testo lungo', 'ab', 1.5, 1.5, 12345678901234.5678, "
            "'2024-01-01 10:20:30.1234', x'E8', x'E8')",
            "INSERT INTO PROVATIPI (ID, C) VALUES (2, 'nan')"});
        Statement nan(&hub.IBDatabase1, &hub.IBTransaction1);
        nan.SetSQL("UPDATE PROVATIPI SET D = :D WHERE ID = 2");
        nan.ParamByName("D").SetValue(std::numeric_limits<double>::quiet_NaN());
        nan.ExecQuery();
        hub.IBTransaction1.Commit();
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({caso.sql});
        const auto vista = Mostra(lista, "PROVATIPI");
        if (caso.altro)
            ExecuteOn(archivio, caso.altro);
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
        if (caso.altro)
            dialogs.ExpectMessage(altri, MessageKind::Warning);
        ASSERT_TRUE(lista.MoveTo(caso.id - 1));
        EXPECT_EQ(hub.Elimina(lista, bookmark, valido, salva), caso.altro == nullptr);
        lista.Close();
        EXPECT_EQ(Valore(QString("SELECT COUNT(*) FROM PROVATIPI WHERE ID = %1").arg(caso.id)), caso.altro ? "1" : "0");
    }
}

// A text goes to its column whole, at any length, or is refused by the
// list in words before anything is written: its length never wraps into a
// shorter text, nor over the key of another row.
TEST_P(TabXValoriTest, ATextOfAnyLengthIsWrittenWholeOrRefusedByTheColumn)
{
    const QString righe = "SELECT LIST(R, '|') FROM (SELECT ID || ' ' || T || ' ' || OCTET_LENGTH(NOTE) AS R FROM PROVATESTI "
                          "ORDER BY ID)";
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT ID, T, NOTE FROM PROVATESTI ORDER BY ID"});
    Esegui({"INSERT INTO PROVATESTI VALUES (0, 'zero', 'zero')", "INSERT INTO PROVATESTI VALUES (1, 'uno', 'uno')"});
    const auto vista = Mostra(lista, "PROVATESTI");
    for (const int lunghezza : {32765, 65535, 65536, 100000}) {
        SCOPED_TRACE(lunghezza);
        const QString testo = "abcd" + QString(lunghezza - 4, u'x');
        Scrivi(*vista, lista, 1, 2, testo, {}, true);
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Valore(righe), QString("0 zero 4|1 uno %1").arg(lunghezza));
        EXPECT_EQ(Valore("SELECT NOTE FROM PROVATESTI WHERE ID = 1"), testo);
        Scrivi(*vista, lista, 1, 1, testo, QString("Il testo di %1 caratteri non entra nei 20 di \"T\"").arg(lunghezza), true);
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Valore(righe), QString("0 zero 4|1 uno %1").arg(lunghezza));
    }
    Scrivi(*vista, lista, 1, 1, QString(21, u'è'), "Il testo di 21 caratteri non entra nei 20 di \"T\"", true);
    Scrivi(*vista, lista, 1, 1, QString(20, u'è'), {}, true);
    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
    EXPECT_EQ(Valore("SELECT T FROM PROVATESTI WHERE ID = 1"), QString(20, u'è'));
    lista.Close();

    // A column of bytes takes as many as the engine takes outside a BLOB:
    // a text of more is refused at the cell, by the column's title.
    EditableQueryDataSet lunghi(&hub.IBDatabase1, &hub.IBTransaction1);
    lunghi.SetSQL({"SELECT ID, L FROM PROVALUNGHI ORDER BY ID"});
    Esegui({"INSERT INTO PROVALUNGHI VALUES (1, 'uno')"});
    const auto altra = Mostra(lunghi, "PROVALUNGHI");
    Scrivi(*altra, lunghi, 0, 1, QString(16383, u'è'), "Il testo di 32766 byte è più lungo dei 32765 byte che \"L\" accetta", true);
    Scrivi(*altra, lunghi, 0, 1, QString(16382, u'è') + 'x', {}, true);
    hub.ChiudiTransEAggiorna(lunghi, bookmark, valido, salva);
    EXPECT_EQ(Valore("SELECT OCTET_LENGTH(L) FROM PROVALUNGHI WHERE ID = 1"), "32765");
    lunghi.Close();
}

INSTANTIATE_TEST_SUITE_P(Strade, TabXValoriTest, ::testing::Bool(),
    [](const testing::TestParamInfo<bool>& strada) { return strada.param ? "Server" : "Embedded"; });

} // namespace

