#include <QPointer>
#include <QSet>
#include <functional>

#include "TabXTabelleFixture.h"

namespace {

// What a maintenance list writes and deletes is the row as the list read
// it, whatever its transaction shows since: a read-committed one shows
// other users' commits, a transaction started again under an open list (a
// master/detail window whose other list was saved) shows the rows as they
// are now. On the embedded engine and on a Firebird server: PROVAPK (ID, T),
// PROVACHAR keyed by a CHAR, PROVANONE keyed by bytes of no character set,
// PROVAFILA a long list, PROVAORDINE one sorted by a key of NULLs and runs
// of equal values longer than a read.
class TabXVersioniTest : public TabXStradeTest {
protected:
    QStringList Tabelle() const override
    {
        return {"CREATE TABLE PROVAPK (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))",
            "CREATE TABLE PROVACHAR (C CHAR(5) NOT NULL PRIMARY KEY, D VARCHAR(10))",
            "CREATE TABLE PROVANONE (K VARCHAR(10) CHARACTER SET NONE NOT NULL PRIMARY KEY, D VARCHAR(10))",
            "CREATE TABLE PROVAFILA (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))",
            "CREATE TABLE PROVAORDINE (ID INTEGER NOT NULL PRIMARY KEY, K INTEGER, N INTEGER, T VARCHAR(10))",
            "CREATE INDEX PROVAORDINE_K ON PROVAORDINE (K)"};
    }
    void Riempi()
    {
        for (const char* riga : {"DELETE FROM PROVAPK", "INSERT INTO PROVAPK VALUES (1, 'a')", "INSERT INTO PROVAPK VALUES (2, 'b')",
                 "INSERT INTO PROVAPK VALUES (3, 'c')", "DELETE FROM PROVACHAR", "INSERT INTO PROVACHAR VALUES ('ab', 'x')",
                 "INSERT INTO PROVACHAR VALUES ('cd', 'y')", "DELETE FROM PROVANONE",
                 "INSERT INTO PROVANONE VALUES (x'E8', 'e8')", "INSERT INTO PROVANONE VALUES (x'EFBFBD', 'efbfbd')"})
            ExecuteOn(archivio, riga);
        hub.IBTransaction1.Restart();
    }
    QString Tutto()
    {
        QStringList tabelle;
        for (const char* righe : {"SELECT LIST(R, '|') FROM (SELECT ID || ' ' || T AS R FROM PROVAPK ORDER BY ID)",
                 "SELECT LIST(R, '|') FROM (SELECT TRIM(C) || ' ' || D AS R FROM PROVACHAR ORDER BY C)",
                 "SELECT LIST(R, '|') FROM (SELECT D AS R FROM PROVANONE ORDER BY K)"})
            tabelle << RowsOn(archivio, righe).value(0).value(0);
        return tabelle.join("; ");
    }
    // Types over a cell with F2, the text and Return, and waits until the
    // view has done with it.
    static void Digita(Vista& vista, int riga, int colonna, const QString& testo)
    {
        vista.view.setCurrentIndex(vista.model.index(riga, colonna));
        QTest::keyClick(&vista.view, Qt::Key_F2);
        QPointer<QLineEdit> editore = Editore(vista);
        ASSERT_TRUE(editore);
        editore->selectAll();
        QTest::keyClicks(editore, testo);
        QTest::keyClick(editore, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editore || !editore->isVisible(); }, 10000));
        QCoreApplication::processEvents();
        if (QPointer<QLineEdit> altro = Editore(vista)) {
            QTest::keyClick(altro, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !altro || !altro->isVisible(); }, 10000));
        }
    }

    static constexpr const char* Iniziale = "1 a|2 b|3 c; ab x|cd y; e8|efbfbd";
    const QString altriCancellazione = "Impossibile cancellare questo record, altri utenti stanno lavorando su questo record.";
    const QString gia = "Questo record è già stato cancellato da un altro utente in un'altra sessione di lavoro";
};

// How the list is read: in a read-committed transaction of its own, with
// or without the hub's row lock, or in the hub's transaction, ended (as
// another list's save ends it) after the list was read.
struct Lettura {
    const char* nome;
    bool letturaConfermata;
    bool blocco;
};
const Lettura letture[] = {
    {"read committed, without the row lock", true, false},
    {"read committed, with the row lock", true, true},
    {"the hub's transaction ended under the list", false, true},
};

// Another user re-keys, replaces or changes the row shown after the list
// read it: its delete or its edit is refused in words, by what became of
// it, and nothing is deleted or written; as read, it is deleted or written.
TEST_P(TabXVersioniTest, ADeleteOrAnEditGoesOnlyToTheRowAsTheListReadIt)
{
    struct Caso {
        const char* nome;
        std::vector<const char*> liste; // deleted from
        const char* modificata;         // edited in: field 1 written
        int riga;
        std::vector<const char*> altri; // another user's, after the list was read
        bool gia;                       // gone: "già cancellato"; else another user's
        const char* dopoCancellazione;  // every table, where nothing was refused
        const char* dopoModifica;
    };
    const Caso casi[] = {
        {"re-keyed", {"SELECT ID, T || '!' AS E FROM PROVAPK ORDER BY ID", "SELECT ID, UPPER(T) AS T FROM PROVAPK ORDER BY ID"},
            "SELECT ID, T FROM PROVAPK ORDER BY ID", 1,
            {"UPDATE PROVAPK SET ID = 99 WHERE ID = 2", "UPDATE PROVAPK SET ID = 2 WHERE ID = 3"}, false},
        {"deleted and its key re-used", {"SELECT ID, T || '!' AS E FROM PROVAPK ORDER BY ID"},
            "SELECT ID, T FROM PROVAPK ORDER BY ID", 1,
            {"DELETE FROM PROVAPK WHERE ID = 2", "INSERT INTO PROVAPK VALUES (2, 'nuovo')"}, true},
        {"changed where the list shows no difference", {"SELECT ID, UPPER(T) AS T FROM PROVAPK ORDER BY ID"},
            "SELECT ID, T FROM PROVAPK ORDER BY ID", 1, {"UPDATE PROVAPK SET T = 'B' WHERE ID = 2"}, false},
        {"a CHAR key's letter case changed", {"SELECT C, D FROM PROVACHAR ORDER BY C"}, "SELECT C, D FROM PROVACHAR ORDER BY C", 0,
            {"UPDATE PROVACHAR SET C = 'AB' WHERE C = 'ab'"}, false},
        {"as read, the list's", {"SELECT ID, T || '!' AS E FROM PROVAPK ORDER BY ID"}, "SELECT ID, T FROM PROVAPK ORDER BY ID", 1,
            {}, false, "1 a|3 c; ab x|cd y; e8|efbfbd", "1 a|2 z|3 c; ab x|cd y; e8|efbfbd"},
        {"as read, a key of bytes that are no UTF-8", {"SELECT K, D FROM PROVANONE ORDER BY K"},
            "SELECT K, D FROM PROVANONE ORDER BY K", 0, {}, false, "1 a|2 b|3 c; ab x|cd y; efbfbd",
            "1 a|2 b|3 c; ab x|cd y; z|efbfbd"},
    };
    Transaction confermata(&hub.IBDatabase1);
    confermata.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    for (const Lettura& lettura : letture) {
        for (const Caso& caso : casi) {
            const QString altri = altriCancellazione;
            // Each list as read in that way, the other user's work done
            // after: `azione` then deletes or edits the row.
            QString dopoAltri; // every table after the other user's work
            const auto prova = [&](const char* sql, const std::function<void(EditableQueryDataSet&, Vista&)>& azione) {
                Riempi();
                EditableQueryDataSet lista(&hub.IBDatabase1, lettura.letturaConfermata ? &confermata : &hub.IBTransaction1);
                lista.SetSQL({sql});
                lista.Prepare();
                const auto vista = Mostra(lista, lista.Fields(0).RelationName);
                if (!lettura.blocco)
                    lista.BeforeEdit = nullptr;
                for (const char* istruzione : caso.altri)
                    ExecuteOn(archivio, istruzione);
                dopoAltri = Tutto();
                if (!lettura.letturaConfermata)
                    hub.IBTransaction1.Commit();
                azione(lista, *vista);
                lista.Close();
                if (confermata.Active())
                    confermata.Rollback();
            };
            for (const char* sql : caso.liste) {
                SCOPED_TRACE(testing::Message() << lettura.nome << ", " << caso.nome << ", deleted from " << sql);
                prova(sql, [&](EditableQueryDataSet& lista, Vista&) {
                    ScriptedDialogs dialogs;
                    dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
                    if (!caso.altri.empty())
                        dialogs.ExpectMessage(caso.gia ? gia : altri, MessageKind::Warning);
                    ASSERT_TRUE(lista.MoveTo(caso.riga));
                    EXPECT_EQ(hub.Elimina(lista, bookmark, valido, salva), caso.altri.empty());
                });
                EXPECT_EQ(Tutto(), caso.altri.empty() ? QString(caso.dopoCancellazione) : dopoAltri) << "nothing deleted";
            }
            SCOPED_TRACE(testing::Message() << lettura.nome << ", " << caso.nome << ", edited in " << caso.modificata);
            prova(caso.modificata, [&](EditableQueryDataSet& lista, Vista& vista) {
                const QString rifiuto = caso.gia ? gia : EditableQueryDataSet::AltriUtenti();
                ScriptedDialogs dialogs;
                if (lettura.blocco && !caso.altri.empty())
                    dialogs.ExpectMessage(rifiuto, MessageKind::Warning);
                Digita(vista, caso.riga, 1, "z");
                if (lettura.blocco && !caso.altri.empty()) {
                    EXPECT_FALSE(lista.Editing()) << "refused at the row lock";
                    return;
                }
                ASSERT_TRUE(lista.Editing());
                try {
                    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
                    EXPECT_TRUE(caso.altri.empty()) << "saved";
                } catch (const DbError& error) {
                    EXPECT_FALSE(caso.altri.empty());
                    EXPECT_EQ(error.Message(), rifiuto);
                    lista.Cancel();
                }
            });
            EXPECT_EQ(Tutto(), caso.altri.empty() ? QString(caso.dopoModifica) : dopoAltri) << "nothing written over another user's";
        }
    }
}

// A list read committed in a transaction of its own, its rows locked and
// written in it: the refresh's save question answered No drops them, as in
// the hub's transaction.
TEST_P(TabXVersioniTest, ARefreshAnsweredNoDropsTheRowsAListOfItsOwnTransactionWrote)
{
    Riempi();
    Transaction confermata(&hub.IBDatabase1);
    confermata.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
    EditableQueryDataSet lista(&hub.IBDatabase1, &confermata);
    lista.SetSQL({"SELECT ID, T FROM PROVAPK ORDER BY ID"});
    const auto vista = Mostra(lista, "PROVAPK");
    Digita(*vista, 0, 1, "z");
    Digita(*vista, 1, 1, "z"); // the first row written
    ScriptedDialogs dialogs;
    dialogs.AnswerQuestion(1, "Prima di aggiornare la griglia");
    hub.AggiornamentoDaPulsante(lista, bookmark, valido, salva);
    EXPECT_EQ(Tutto(), Iniziale);
    lista.Close();
}

// The same list, the form closed: its save question answered No drops the
// rows the list wrote and locked in its own transaction, which would
// otherwise be committed as the form and its transaction go; closed
// unanswered, they stay pending.
TEST_P(TabXVersioniTest, ClosingTheFormAnsweredNoDropsTheRowsAListOfItsOwnTransactionWrote)
{
    for (const int risposta : {1, -1}) {
        SCOPED_TRACE(risposta);
        Riempi();
        {
            Transaction confermata(&hub.IBDatabase1);
            confermata.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
            EditableQueryDataSet lista(&hub.IBDatabase1, &confermata);
            lista.SetSQL({"SELECT ID, T FROM PROVAPK ORDER BY ID"});
            const auto vista = Mostra(lista, "PROVAPK");
            Digita(*vista, 0, 1, "z");
            Digita(*vista, 1, 1, "z"); // the first row written, the second being edited
            ScriptedDialogs dialogs;
            dialogs.AnswerQuestion(risposta, "Salvare le modifiche apportate?");
            EXPECT_EQ(hub.Chiudi(lista, bookmark, valido, salva), risposta >= 0);
            EXPECT_EQ(confermata.Active(), risposta < 0) << "the first row's write pending while the form stays open";
            if (risposta < 0) // the form left open, its changes then dropped by the user
                confermata.Rollback();
            lista.Close();
        } // the form gone with its transaction
        EXPECT_EQ(Tutto(), Iniziale);
        salva.setProperty("Tag", 0);
    }
}

// The same list, a row deleted while two rows are changed (one written,
// one being edited): every answer of the save question and of the delete's
// confirmation. Sì saves the changes, No drops them, closed unanswered it
// abandons the delete with the changes pending; only a confirmed delete
// removes the row, and only that one.
TEST_P(TabXVersioniTest, EveryAnswerOfADeleteWithChangesPendingWritesOnlyWhatTheUserChose)
{
    const struct {
        int risposta; // to the save question
        bool conferma;
        const char* dopo;
    } casi[] = {
        {0, true, "1 z|2 z; ab x|cd y; e8|efbfbd"},
        {0, false, "1 z|2 z|3 c; ab x|cd y; e8|efbfbd"},
        {1, true, "1 a|2 b; ab x|cd y; e8|efbfbd"},
        {1, false, Iniziale},
        {-1, true, Iniziale},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(testing::Message() << caso.risposta << (caso.conferma ? ", confirmed" : ", not confirmed"));
        Riempi();
        {
            Transaction confermata(&hub.IBDatabase1);
            confermata.SetParams({"isc_tpb_read_committed", "isc_tpb_rec_version", "isc_tpb_nowait"});
            EditableQueryDataSet lista(&hub.IBDatabase1, &confermata);
            lista.SetSQL({"SELECT ID, T FROM PROVAPK ORDER BY ID"});
            const auto vista = Mostra(lista, "PROVAPK");
            Digita(*vista, 0, 1, "z");
            Digita(*vista, 1, 1, "z");
            ScriptedDialogs dialogs;
            dialogs.AnswerQuestion(caso.risposta, "Prima di aggiornare la griglia");
            if (caso.risposta >= 0)
                dialogs.AnswerConfirm(caso.conferma, "Conferma la cacellazione del record?");
            ASSERT_TRUE(lista.Locate(std::vector<int> {0}, {3}));
            EXPECT_EQ(hub.Elimina(lista, bookmark, valido, salva), caso.risposta >= 0 && caso.conferma);
            if (caso.risposta < 0) {
                EXPECT_TRUE(lista.Editing() || confermata.Active()) << "the changes still pending";
                lista.Cancel();
                confermata.Rollback(); // the user's own drop, once asked again
            }
            lista.Close();
            if (confermata.Active())
                confermata.Rollback(); // what the form's going would commit is the close's question
        }
        EXPECT_EQ(Tutto(), caso.dopo);
        salva.setProperty("Tag", 0);
    }
}

// A master/detail window: two lists in the hub's transaction, the second
// read in part. A save in the first ends the transaction and the second's
// cursor: scrolled, the second reads on to its last row, each row once; a
// row of it another user changed after it was read is not deleted.
TEST_P(TabXVersioniTest, AListPartlyReadReadsOnAfterTheOtherListsSaveAndDeletesOnlyWhatItRead)
{
    const QString fila = "SELECT COUNT(*) FROM PROVAFILA";
    // What another user does before the save: nothing, an insert before
    // the rows read, a delete of the last row read (the rows before it are
    // no longer those it read, one by one, and it cannot read on: the user is
    // asked, and reads it again).
    struct Caso {
        const char* nome;
        const char* altro;
        int righe; // the second list's rows once scrolled to its end
        bool domanda;
    };
    const Caso casi[] = {
        {"nothing else", nullptr, 600, false},
        {"a row inserted before those read", "INSERT INTO PROVAFILA VALUES (0, 'r')", 601, true},
        {"the last row read deleted", "DELETE FROM PROVAFILA WHERE ID = 256", 599, true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        ExecuteOn(archivio, "DELETE FROM PROVAFILA");
        ExecuteOn(archivio, "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 600) DO BEGIN "
                            "INSERT INTO PROVAFILA (ID, T) VALUES (:I, 'r'); I = I + 1; END END");
        Riempi();
        EditableQueryDataSet testata(&hub.IBDatabase1, &hub.IBTransaction1);
        EditableQueryDataSet righe(&hub.IBDatabase1, &hub.IBTransaction1);
        righe.SetSQL({"SELECT ID, T FROM PROVAFILA ORDER BY ID"});
        const auto dettaglio = Mostra(righe, "PROVAFILA", false);
        dettaglio->model.fetchMore({}); // the first rows, as the view shows them
        ASSERT_EQ(dettaglio->model.rowCount(), QueryDataSet::ChunkRows);
        testata.SetSQL({"SELECT ID, T FROM PROVAPK ORDER BY ID"});
        QPushButton salvaTestata;
        testata.BeforeEdit = [&](EditableQueryDataSet& dataSet) { return hub.EventoBeforeEditDataSet(dataSet, salvaTestata, "PROVAPK"); };
        DataSetModel modello;
        modello.SetSource(&testata);
        testata.Open(); // in the transaction as it is: the second list stays open
        ASSERT_TRUE(testata.Edit());
        testata.SetField(1, "z");
        if (caso.altro)
            ExecuteOn(archivio, caso.altro);
        hub.ChiudiTransEAggiorna(testata, bookmark, valido, salvaTestata);
        ASSERT_FALSE(righe.AllRowsKnown());
        {
            ScriptedDialogs dialogs;
            if (caso.domanda)
                dialogs.AnswerQuestion(0, "La lista è stata letta fino alla riga 256");
            while (dettaglio->model.canFetchMore({}))
                dettaglio->model.fetchMore({});
            if (caso.domanda) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 10000)) << "told";
                while (dettaglio->model.canFetchMore({}))
                    dettaglio->model.fetchMore({});
            }
        }
        ASSERT_EQ(dettaglio->model.rowCount(), caso.righe);
        int attesa = -1;
        for (int riga = 0; riga < dettaglio->model.rowCount(); ++riga) {
            const int id = dettaglio->model.index(riga, 0).data().toInt();
            if (caso.righe < 600 && id == 256)
                ADD_FAILURE() << "the deleted row shown";
            ASSERT_GT(id, attesa) << "each row once, in the list's order, at row " << riga;
            attesa = id;
        }
        EXPECT_EQ(attesa, 600);
        EXPECT_EQ(RowsOn(archivio, "SELECT T FROM PROVAPK WHERE ID = 1").value(0).value(0), "z");

        // Another user re-keys a row the second list read before the save,
        // and gives its key to the next: its delete is refused, nothing
        // deleted.
        ExecuteOn(archivio, "UPDATE PROVAFILA SET ID = 1000 WHERE ID = 10");
        ExecuteOn(archivio, "UPDATE PROVAFILA SET ID = 10 WHERE ID = 11");
        const QString conteggio = RowsOn(archivio, fila).value(0).value(0);
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
        dialogs.ExpectMessage(altriCancellazione, MessageKind::Warning);
        ASSERT_TRUE(righe.Locate(std::vector<int> {0}, {10}));
        EXPECT_FALSE(hub.Elimina(righe, bookmark, valido, salva));
        EXPECT_EQ(RowsOn(archivio, fila).value(0).value(0), conteggio) << "nothing deleted";
        righe.Close();
        testata.Close();
    }
}

// A list sorted by a key with NULLs and runs of equal values longer than a
// read, ascending and descending, along an index and not, read whole or
// partly and then on after its transaction ended under it (another list's
// save): each row once, in the engine's own order of that statement.
TEST_P(TabXVersioniTest, AListSortedWithNullsAndTiesReadsOnAcrossItsReadsAsTheEngineOrdersIt)
{
    // 0..299 NULL, 300..649 one value, 650..699 each its own; N the same
    // without an index.
    ExecuteOn(archivio, "DELETE FROM PROVAORDINE");
    ExecuteOn(archivio, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; BEGIN WHILE (I < 700) DO BEGIN "
                        "K = CASE WHEN I < 300 THEN NULL WHEN I < 650 THEN 5 ELSE I END; "
                        "INSERT INTO PROVAORDINE VALUES (:I, :K, :K, 'r'); I = I + 1; END END");
    for (const char* ordine : {"K", "K DESC", "N", "N DESC", "K, T DESC", "N DESC, T"}) {
        const QString sql = QString("SELECT ID, K, T FROM PROVAORDINE ORDER BY %1").arg(ordine);
        // The engine's order: the keys of its rows in turn.
        QStringList chiavi;
        for (const QStringList& riga : RowsOn(archivio, "SELECT COALESCE(K, -1) FROM PROVAORDINE ORDER BY " + QString(ordine)))
            chiavi << riga.value(0);
        for (const int prima : {0, 1, 2}) { // chunks read before the transaction ends; 0: never ends
            SCOPED_TRACE(testing::Message() << sql.toStdString() << ", " << prima << " reads first");
            Riempi();
            EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
            lista.SetSQL({sql});
            const auto vista = Mostra(lista, "PROVAORDINE", false);
            for (int i = 0; i < prima; ++i)
                vista->model.fetchMore({});
            if (prima > 0) {
                hub.IBTransaction1.Commit(); // as the other list's save, which reads it again after
                hub.IBTransaction1.StartTransaction();
            }
            while (vista->model.canFetchMore({}))
                vista->model.fetchMore({});
            QStringList lette;
            QSet<int> visti;
            for (int riga = 0; riga < vista->model.rowCount(); ++riga) {
                const QVariant k = vista->model.index(riga, 1).data();
                lette << (k.isNull() || k.toString().isEmpty() ? QString("-1") : k.toString());
                const int id = vista->model.index(riga, 0).data().toInt();
                EXPECT_FALSE(visti.contains(id)) << "row " << id << " twice";
                visti.insert(id);
            }
            EXPECT_EQ(visti.size(), 700);
            EXPECT_EQ(lette, chiavi);
            lista.Close();
        }
    }
}

// Another user's change of rows already read, which leaves their sort
// values as they were, may make the engine give the rows of equal values in
// another order. A list that knows where it stopped only by the count of
// rows read then asks to be read again, and shows each row once.
TEST_P(TabXVersioniTest, AListReadOnByItsCountShowsEachRowOnceWhenAnotherUserChangedRowsOfEqualValues)
{
    ExecuteOn(archivio, "DELETE FROM PROVAORDINE");
    ExecuteOn(archivio, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; BEGIN WHILE (I < 700) DO BEGIN "
                        "K = CASE WHEN I < 300 THEN NULL WHEN I < 650 THEN 5 ELSE I END; "
                        "INSERT INTO PROVAORDINE VALUES (:I, :K, :K, 'r'); I = I + 1; END END");
    Riempi();
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT ID, K, T FROM PROVAORDINE ORDER BY N"});
    const auto vista = Mostra(lista, "PROVAORDINE", false);
    vista->model.fetchMore({});
    ExecuteOn(archivio, "UPDATE PROVAORDINE SET T='s' WHERE ID IN (10, 400)");
    hub.IBTransaction1.Commit(); // as another list's save
    hub.IBTransaction1.StartTransaction();
    ScriptedDialogs dialogs;
    dialogs.AnswerQuestion(0, "La lista è stata letta fino alla riga");
    while (vista->model.canFetchMore({}))
        vista->model.fetchMore({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 10000)) << "told";
    while (vista->model.canFetchMore({}))
        vista->model.fetchMore({});
    QSet<int> visti;
    for (int riga = 0; riga < vista->model.rowCount(); ++riga) {
        const int id = vista->model.index(riga, 0).data().toInt();
        EXPECT_FALSE(visti.contains(id)) << "row " << id << " twice";
        visti.insert(id);
    }
    EXPECT_EQ(visti.size(), 700);
    lista.Close();
}

INSTANTIATE_TEST_SUITE_P(Strade, TabXVersioniTest, ::testing::Bool(),
    [](const testing::TestParamInfo<bool>& strada) { return strada.param ? "Server" : "Embedded"; });

} // namespace
