#include <QHeaderView>
#include <QPointer>
#include <map>
#include <optional>
#include <random>

#include "TabXTabelleFixture.h"

namespace {

// The sequences users type into a maintenance list, on the embedded engine
// and on a Firebird server: PROVASEQ (ID, T, N) is the written table,
// PROVASEQX a second table whose columns share its names (N with fewer
// digits), PROVACASO keys told apart by letter case alone, PROVATQ keys
// equal to the millisecond, PROVALUNGA rows of 400 characters, PROVAESPR a
// table with columns COMPUTED BY the time and the transaction of each read
// and another every update stamps (STAMPA) through a trigger.
class TabXSequenzeTest : public TabXStradeTest {
protected:
    QStringList Tabelle() const override
    {
        return {"CREATE TABLE PROVASEQ (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10) NOT NULL, N NUMERIC(15,2))",
            "CREATE TABLE PROVASEQX (ID INTEGER NOT NULL PRIMARY KEY, N NUMERIC(4,2), T VARCHAR(10))",
            "CREATE TABLE PROVACASO (C VARCHAR(5) NOT NULL PRIMARY KEY, D VARCHAR(10))",
            "CREATE TABLE PROVATQ (TS TIMESTAMP NOT NULL PRIMARY KEY, T VARCHAR(10) NOT NULL, N INTEGER)",
            "CREATE TABLE PROVALUNGA (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(500))",
            "CREATE TABLE PROVAFILA (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10))",
            "CREATE TABLE PROVAESPR (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(10), N INTEGER, STAMPA INTEGER DEFAULT 0 NOT "
            "NULL, ORA COMPUTED BY (CURRENT_TIMESTAMP), TR COMPUTED BY (CURRENT_TRANSACTION))",
            "CREATE TRIGGER PROVAESPR_STAMPA FOR PROVAESPR BEFORE UPDATE AS BEGIN NEW.STAMPA = OLD.STAMPA + 1; END"};
    }
    void Riempi()
    {
        for (const char* riga : {"DELETE FROM PROVASEQ", "DELETE FROM PROVASEQX", "INSERT INTO PROVASEQ VALUES (1, 'a', 3)",
                 "INSERT INTO PROVASEQ VALUES (2, 'b', 1000.5)", "INSERT INTO PROVASEQ VALUES (3, 'c', NULL)",
                 "INSERT INTO PROVASEQX VALUES (1, 1.5, 'x1')", "INSERT INTO PROVASEQX VALUES (2, NULL, 'x2')",
                 "INSERT INTO PROVASEQX VALUES (3, 2.25, 'x3')", "DELETE FROM PROVACASO",
                 "INSERT INTO PROVACASO VALUES ('K', 'p')", "INSERT INTO PROVACASO VALUES ('k', 'q')", "DELETE FROM PROVATQ",
                 "INSERT INTO PROVATQ VALUES ('2024-01-01 10:20:30.1234', 'ta', 1)",
                 "INSERT INTO PROVATQ VALUES ('2024-01-01 10:20:30.1236', 'tb', 2)",
                 "INSERT INTO PROVATQ VALUES ('2024-01-01 10:20:30.1239', 'tc', 3)", "DELETE FROM PROVAESPR",
                 "INSERT INTO PROVAESPR (ID, T, N) VALUES (1, 'ea', 10)", "INSERT INTO PROVAESPR (ID, T, N) VALUES (2, 'eb', 20)",
                 "INSERT INTO PROVAESPR (ID, T, N) VALUES (3, 'ec', 30)"})
            ExecuteOn(archivio, riga);
        hub.IBTransaction1.Restart();
    }
    // Every value of every table, each table's rows by key.
    QString Tutto()
    {
        QStringList tabelle;
        for (const char* righe :
            {"SELECT LIST(R, '|') FROM (SELECT ID || ' ' || T || ' ' || COALESCE(CAST(N AS VARCHAR(20)), '-') AS R FROM "
             "PROVASEQ ORDER BY ID)",
                "SELECT LIST(R, '|') FROM (SELECT ID || ' ' || COALESCE(CAST(N AS VARCHAR(20)), '-') || ' ' || T AS R FROM "
                "PROVASEQX ORDER BY ID)",
                "SELECT LIST(CODICE, '|') FROM PROVAZONE",
                "SELECT LIST(R, '|') FROM (SELECT C || ' ' || COALESCE(D, '-') AS R FROM PROVACASO ORDER BY C)",
                "SELECT LIST(R, '|') FROM (SELECT SUBSTRING(CAST(TS AS VARCHAR(30)) FROM 12) || ' ' || T || ' ' || "
                "COALESCE(N, '-') AS R FROM PROVATQ ORDER BY TS)",
                "SELECT LIST(R, '|') FROM (SELECT ID || ' ' || COALESCE(T, '-') || ' ' || COALESCE(N, '-') || ' ' || STAMPA AS R "
                "FROM PROVAESPR ORDER BY ID)"})
            tabelle << RowsOn(archivio, righe).value(0).value(0);
        return tabelle.join("; ");
    }
    // Leaves the open editor with a key and waits until the view has done
    // with it: its commit (from the view's event queue) done, and an editor
    // the view opens after it (the next cell after Tab, a refused text kept
    // for the user) left with Escape.
    static void Lascia(Vista& vista, Qt::Key tasto)
    {
        QPointer<QLineEdit> editore = Editore(vista);
        ASSERT_TRUE(editore);
        QTest::keyClick(editore, tasto);
        Chiuso(vista, editore);
    }
    static void Chiuso(Vista& vista, QPointer<QLineEdit> editore)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editore || !editore->isVisible(); }, 10000));
        for (int giro = 0; giro < 3; ++giro)
            QCoreApplication::processEvents();
        if (QPointer<QLineEdit> altro = Editore(vista)) {
            QTest::keyClick(altro, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !altro || !altro->isVisible(); }, 10000));
        }
    }

    // The list of `sql` shown, locking its rows in the table of its first field.
    std::unique_ptr<Vista> MostraLista(EditableQueryDataSet& lista, const char* sql)
    {
        lista.SetSQL({sql});
        lista.Prepare();
        return Mostra(lista, lista.Fields(0).RelationName);
    }

    static constexpr const char* Iniziale = "1 a 3.00|2 b 1000.50|3 c -; 1 1.50 x1|2 - x2|3 2.25 x3; <null>; K p|k q; "
                                            "10:20:30.1234 ta 1|10:20:30.1236 tb 2|10:20:30.1239 tc 3; "
                                            "1 ea 10 0|2 eb 20 0|3 ec 30 0";
};

// One thing the user does. Apri: opens a cell (F2 or a double click) and
// leaves it as `testo` says (Return, Tab, Escape, a click on another cell);
// Scrivi: types `testo` over a cell and Return; Cancella: deletes the row
// with the hub, answering `testo` ("salva"/"annulla") where changes are
// pending; Inserisci: a new row with `nuovi`; Salva: the form's save.
struct Passo {
    enum Tipo { Apri, Scrivi, Cancella, Inserisci, Salva } tipo;
    int riga = 0, colonna = 0;
    QString testo {};
    QString rifiuto {};                           // the message told; empty: none
    std::optional<bool> pendente {};              // a row left pending after the step, where checked
    std::vector<std::pair<int, QVariant>> nuovi {}; // Inserisci: values by field
    QString corrente {};                          // the current row's value in `colonna` after the step, where checked
};

struct Sequenza {
    const char* nome;
    const char* sql;
    std::vector<Passo> passi;
    std::pair<QString, QString> cambio; // the piece of every table's values that changes
    std::vector<int> soloLettura {};    // fields marked read-only
};

const QString Altrove = "La riga non è più nella lista, letta di nuovo dopo il salvataggio della riga modificata prima: "
                        "impossibile modificarla";

TEST_P(TabXSequenzeTest, EachValueTypedGoesToTheRowItWasTypedOnOrIsRefusedInWords)
{
    using P = Passo;
    const QString numero = "Specificare un valore numerico valido per \"%1\"";
    const QString perPrimo = "Il primo campo della lista (%1) non è una chiave univoca della tabella PROVASEQ: impossibile "
                             "cancellare la riga";
    const char* perT = "SELECT T, ID FROM PROVASEQ ORDER BY T";
    const char* perId = "SELECT ID, T FROM PROVASEQ ORDER BY T";
    const Sequenza sequenze[] = {
        {"a cell opened and left by every key writes nothing", "SELECT T, N, ID FROM PROVASEQ ORDER BY ID",
            {{P::Apri, 0, 0, "F2 Return", {}, false}, {P::Apri, 1, 0, "F2 Tab", {}, false},
                {P::Apri, 0, 1, "F2 Return", {}, false}, {P::Apri, 1, 1, "Doppio Click", {}, false},
                {P::Apri, 2, 1, "F2 Return", {}, false}, {P::Apri, 2, 0, "Doppio Escape", {}, false},
                {P::Scrivi, 0, 1, "3,00", {}, false}, {P::Scrivi, 1, 1, "1.000,5", {}, false},
                {P::Scrivi, 1, 0, "b", {}, false}},
            {}},
        {"opened and left beside a pending row", "SELECT T, N, ID FROM PROVASEQ ORDER BY ID",
            {{P::Scrivi, 0, 0, "z", {}, true}, {P::Apri, 1, 1, "F2 Return", {}, true}, {P::Apri, 0, 0, "F2 Tab", {}, true}},
            {"1 a", "1 z"}},
        {"a second row after the first moved", perT, {{P::Scrivi, 0, 0, "z", {}, true}, {P::Scrivi, 1, 0, "y", {}, true}},
            {"1 a 3.00|2 b", "1 z 3.00|2 y"}},
        {"a second row after the first left the filter", "SELECT T, ID FROM PROVASEQ WHERE T < 'x' ORDER BY T",
            {{P::Scrivi, 0, 0, "z"}, {P::Scrivi, 1, 0, "y"}}, {"1 a 3.00|2 b", "1 z 3.00|2 y"}},
        {"another row after a key edit", "SELECT ID, T FROM PROVASEQ ORDER BY ID DESC",
            {{P::Scrivi, 2, 0, "9"}, {P::Scrivi, 1, 1, "y"}}, {"1 a 3.00|2 b 1000.50|3 c -", "2 y 1000.50|3 c -|9 a 3.00"}},
        {"a row gone from the list when the first edit is saved",
            "SELECT A.T, A.ID FROM PROVASEQ A WHERE A.ID > (SELECT COUNT(*) FROM PROVASEQ P WHERE P.T = 'z') ORDER BY A.ID",
            {{P::Scrivi, 2, 0, "z"}, {P::Scrivi, 0, 0, "y", Altrove, false}, {P::Scrivi, 0, 0, "k", {}, true}},
            {"2 b 1000.50|3 c", "2 k 1000.50|3 z"}},
        {"an insert, then rows typed on, the new one among them",
            "SELECT A.T, X.N, A.N, A.ID FROM PROVASEQ A LEFT JOIN PROVASEQX X ON X.ID = A.ID ORDER BY A.T",
            {{P::Inserisci, 0, 0, {}, {}, true, {{0, "m"}, {2, 7.5}, {3, 7}}}, {P::Scrivi, 0, 0, "z", {}, true},
                {P::Scrivi, 3, 2, "1.234,56", {}, true}, {P::Scrivi, 2, 0, "k"}},
            {"1 a 3.00|2 b 1000.50|3 c -", "1 z 3.00|2 b 1000.50|3 c -|7 k 1234.56"}},
        {"a new row is the current one after its save, found by its own key field",
            "SELECT A.T, X.ID, A.ID FROM PROVASEQ A LEFT JOIN PROVASEQX X ON X.ID = A.ID ORDER BY A.ID",
            {{P::Inserisci, 0, 0, {}, {}, true, {{0, "a"}, {2, 9}}}, {P::Salva, 0, 2, {}, {}, false, {}, "9"}},
            {"3 c -", "3 c -|9 a -"}},
        {"a number read with its own column's digits, not another's of its name",
            "SELECT A.T, X.N, A.N, A.ID FROM PROVASEQ A LEFT JOIN PROVASEQX X ON X.ID = A.ID ORDER BY A.ID",
            {{P::Scrivi, 1, 2, "123.456,78"}, {P::Scrivi, 0, 2, "abc", numero.arg("N"), true}, {P::Scrivi, 2, 0, "q"}},
            {"2 b 1000.50|3 c", "2 b 123456.78|3 q"}},
        {"delete with an edit pending, saved first", perId, {{P::Scrivi, 0, 1, "z"}, {P::Cancella, 1, 0, "salva", {}, false}},
            {"1 a 3.00|2 b 1000.50|3", "1 z 3.00|3"}},
        {"delete with a new row pending and the save button unmarked", perId,
            {{P::Inserisci, 0, 0, {}, {}, true, {{0, 9}, {1, "n"}}}, {P::Cancella, 1, 0, "salva", {}, false}},
            {"1 a 3.00|2 b 1000.50|3 c -", "1 a 3.00|3 c -|9 n -"}},
        {"a key told from another by letter case alone", "SELECT C, D FROM PROVACASO ORDER BY C",
            {{P::Scrivi, 0, 1, "x", {}, true}, {P::Scrivi, 1, 1, "y", {}, true}}, {"K p|k q", "K x|k y"}},
        {"delete with an edit pending, dropped first", perId,
            {{P::Scrivi, 0, 1, "z"}, {P::Cancella, 1, 0, "annulla", {}, false}}, {"|2 b 1000.50", ""}},
        {"delete of the row whose key edit is dropped", perId, {{P::Scrivi, 0, 0, "9"}, {P::Cancella, 0, 0, "annulla"}},
            {"1 a 3.00|", ""}},
        {"delete of the row whose key edit is saved", perId, {{P::Scrivi, 0, 0, "9"}, {P::Cancella, 0, 0, "salva"}},
            {"1 a 3.00|", ""}},
        {"a delete by a first field that is no key is refused", "SELECT T, ID FROM PROVASEQ ORDER BY ID",
            {{P::Scrivi, 0, 0, "b"}, {P::Salva}, {P::Cancella, 1, 0, {}, perPrimo.arg("T")}}, {"1 a", "1 b"}},
        {"a delete by the merged key of a join USING is refused",
            "SELECT ID, A.T, X.T AS XT FROM PROVASEQ A JOIN PROVASEQX X USING (ID) ORDER BY ID",
            {{P::Cancella, 0, 0, {},
                "Il primo campo della lista (ID) non è una colonna di una tabella: impossibile cancellare la riga"}},
            {}},
        {"a column shown twice given two values", "SELECT ID, T, T AS T2 FROM PROVASEQ ORDER BY ID",
            {{P::Scrivi, 0, 1, "p"}, {P::Scrivi, 0, 2, "q"},
                {P::Salva, 0, 0, {},
                    "I campi T e T2 mostrano la stessa colonna T della tabella PROVASEQ con valori diversi: impossibile "
                    "salvare la riga"},
                {P::Scrivi, 1, 1, "r"}, {P::Scrivi, 1, 2, "r"}},
            {"2 b", "2 r"}},
        {"a read-only mark on another reading's column of the same name",
            "SELECT A.T, B.T, A.ID FROM PROVASEQ A JOIN PROVASEQ B ON B.ID = A.ID ORDER BY A.ID",
            {{P::Apri, 0, 1, "nessun editore"}, {P::Scrivi, 0, 0, "z"}}, {"1 a", "1 z"}, {1}},
        {"a column marked read-only is not written under another name", "SELECT ID, T, T AS T2 FROM PROVASEQ ORDER BY ID",
            {{P::Apri, 0, 2, "nessun editore"}, {P::Apri, 0, 1, "nessun editore"}}, {}, {1}},
        {"a subquery in the select list reusing the written alias",
            "SELECT A.T, (SELECT A.ID FROM PROVASEQ A WHERE A.ID = 2) AS ID FROM PROVASEQ A ORDER BY A.T",
            {{P::Scrivi, 0, 0, "X",
                "La lista non dice da quale lettura della tabella PROVASEQ viene il campo T (la tabella è letta più volte, "
                "o sono unite le righe di più letture): impossibile modificare la riga",
                false}},
            {}},
    };
    for (const Sequenza& sequenza : sequenze) {
        SCOPED_TRACE(sequenza.nome);
        Riempi();
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({sequenza.sql});
        for (const int campo : sequenza.soloLettura)
            lista.SetReadOnly(campo, true);
        lista.Prepare();
        const auto vista = Mostra(lista, lista.Fields(0).RelationName.isEmpty() ? "PROVASEQ" : lista.Fields(0).RelationName);
        int numero = 0;
        for (const Passo& passo : sequenza.passi) {
            SCOPED_TRACE(testing::Message() << "step " << ++numero << " \"" << passo.testo.toStdString() << '"');
            ScriptedDialogs dialogs;
            const bool modifiche = lista.Editing() || TTabXForm::Tag(salva) == 1;
            if (passo.tipo == Passo::Cancella && modifiche && !passo.testo.isEmpty())
                dialogs.AnswerQuestion(passo.testo == "salva" ? 0 : 1, "Prima di aggiornare la griglia");
            if (!passo.rifiuto.isEmpty() && passo.tipo != Passo::Salva)
                dialogs.ExpectMessage(passo.rifiuto);
            const QModelIndex cella = vista->model.index(passo.riga, passo.colonna);
            switch (passo.tipo) {
            case Passo::Apri: {
                vista->view.setCurrentIndex(cella);
                if (passo.testo.startsWith("Doppio")) {
                    const QPoint punto = vista->view.visualRect(cella).center();
                    QTest::mouseClick(vista->view.viewport(), Qt::LeftButton, {}, punto);
                    QTest::mouseDClick(vista->view.viewport(), Qt::LeftButton, {}, punto);
                } else
                    QTest::keyClick(&vista->view, Qt::Key_F2);
                QLineEdit* editore = Editore(*vista);
                if (passo.testo == "nessun editore") {
                    EXPECT_FALSE(vista->model.flags(cella) & Qt::ItemIsEditable);
                    EXPECT_EQ(editore, nullptr);
                    break;
                }
                ASSERT_NE(editore, nullptr);
                EXPECT_EQ(editore->text(), cella.data().toString()) << "the editor opens with the cell's value";
                if (passo.testo.endsWith("Click")) {
                    const QModelIndex altra = vista->model.index(passo.riga == 0 ? 1 : 0, passo.colonna);
                    QTest::mouseClick(vista->view.viewport(), Qt::LeftButton, {}, vista->view.visualRect(altra).center());
                    Chiuso(*vista, editore);
                } else
                    Lascia(*vista, passo.testo.endsWith("Tab") ? Qt::Key_Tab
                            : passo.testo.endsWith("Escape")  ? Qt::Key_Escape
                                                              : Qt::Key_Return);
                break;
            }
            case Passo::Scrivi: {
                vista->view.setCurrentIndex(cella);
                QTest::keyClick(&vista->view, Qt::Key_F2);
                QLineEdit* editore = Editore(*vista);
                ASSERT_NE(editore, nullptr);
                editore->selectAll();
                QTest::keyClicks(editore, passo.testo);
                Lascia(*vista, Qt::Key_Return);
                break;
            }
            case Passo::Cancella:
                ASSERT_TRUE(lista.MoveTo(passo.riga));
                if (passo.rifiuto.isEmpty())
                    dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
                EXPECT_EQ(hub.Elimina(lista, bookmark, valido, salva), passo.rifiuto.isEmpty());
                break;
            case Passo::Inserisci:
                lista.Append();
                for (const auto& [campo, valore] : passo.nuovi)
                    lista.SetField(campo, valore);
                break;
            case Passo::Salva:
                try {
                    hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
                    EXPECT_EQ(passo.rifiuto, "") << "saved";
                } catch (const DbError& error) {
                    EXPECT_EQ(QString::fromUtf8(error.what()), passo.rifiuto);
                    EXPECT_TRUE(lista.Editing()) << "the refused row stays pending";
                    lista.Cancel();
                }
                break;
            }
            if (passo.pendente) {
                EXPECT_EQ(lista.Editing(), *passo.pendente);
            }
            if (!passo.corrente.isEmpty()) {
                EXPECT_EQ(lista.Value(lista.RecNo(), passo.colonna).toString(), passo.corrente) << "the list stands on it";
            }
        }
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Tutto(), QString(Iniziale).replace(sequenza.cambio.first, sequenza.cambio.second));
        lista.Close();
    }
}

// A value typed after Tab or Backtab on a second row, as the user types it:
// F2 on the first row, a letter, Return, Down, F2, a letter, then Tab (or
// Backtab), which posts the first row and reads the list again while the
// view moves on; the next cell's editor is open on the same row (found by
// its key wherever the reading put it) and takes the digit typed. The
// columns stay as the form arranged them (moved in the model or in the
// view, a key column hidden), and nothing but what was typed is written.
TEST_P(TabXSequenzeTest, KeysTypedAfterTabGoToTheNextCellOfTheRowTypedOn)
{
    struct Caso {
        const char* nome;
        const char* sql;
        const char* campo; // typed on first
        Qt::Key uscita;
        const char* prossimo; // the field the exit key moves to
        QString primo, secondo, terzo;
        QString atteso;                           // PROVASEQ as the engine holds it
        std::pair<int, int> modello {-1, -1};     // a column moved in the model
        std::pair<int, int> vista {-1, -1};       // a column moved in the view
        int nascosta = -1;                        // a column hidden in the view
        const char* chiave = "ID";                // a column that tells the row typed on, and its value there
        const char* valoreChiave = "2";
        const char* prima = "1 a 3.00|2 b 1000.50|3 c -"; // the table's values `atteso` replaces
    };
    const char* perTs = "SELECT TS, T, N FROM PROVATQ ORDER BY TS";
    const char* tq = "10:20:30.1234 ta 1|10:20:30.1236 tb 2|10:20:30.1239 tc 3";
    const char* perId = "SELECT ID, T, N FROM PROVASEQ ORDER BY ID";
    const char* perT = "SELECT ID, T, N FROM PROVASEQ ORDER BY T";
    const Caso casi[] = {
        {"Tab", perId, "T", Qt::Key_Tab, "N", "z", "y", "7", "1 z 3.00|2 y 7.00|3 c -"},
        {"Backtab", perId, "N", Qt::Key_Backtab, "T", "5", "8", "y", "1 a 5.00|2 y 8.00|3 c -"},
        {"Tab, the row typed on moved to the top", perT, "T", Qt::Key_Tab, "N", "z", "y", "7", "1 z 3.00|2 y 7.00|3 c -"},
        {"Backtab, a column moved in the model", perT, "T", Qt::Key_Backtab, "N", "z", "y", "7", "1 z 3.00|2 y 7.00|3 c -", {2, 1}},
        {"Backtab, a column moved in the view and the key hidden", perT, "T", Qt::Key_Backtab, "N", "z", "y", "7",
            "1 z 3.00|2 y 7.00|3 c -", {}, {2, 1}, 0},
        {"Tab, keys equal to the millisecond", perTs, "T", Qt::Key_Tab, "N", "x", "y", "7",
            "10:20:30.1234 x 1|10:20:30.1236 y 7|10:20:30.1239 tc 3", {}, {}, -1, "T", "y", tq},
        {"Backtab, keys equal to the millisecond", perTs, "N", Qt::Key_Backtab, "T", "5", "8", "y",
            "10:20:30.1234 ta 5|10:20:30.1236 y 8|10:20:30.1239 tc 3", {}, {}, -1, "N", "8", tq},
        {"Backtab to a key told from another by letter case alone", "SELECT C, D FROM PROVACASO ORDER BY C", "D",
            Qt::Key_Backtab, "C", "x", "y", "m", "K x|m y", {}, {}, -1, "D", "y", "K p|k q"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Riempi();
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        const auto vista = MostraLista(lista, caso.sql);
        if (caso.modello.first >= 0)
            vista->model.MoveColumn(caso.modello.first, caso.modello.second);
        if (caso.vista.first >= 0)
            vista->view.horizontalHeader()->moveSection(caso.vista.first, caso.vista.second);
        if (caso.nascosta >= 0)
            vista->view.setColumnHidden(caso.nascosta, true);
        const auto colonna = [&](const QString& campo) {
            for (int c = 0; c < vista->model.columnCount(); ++c)
                if (vista->model.ColumnFieldName(c) == campo)
                    return c;
            return -1;
        };
        const QStringList ordine = [&] {
            QStringList campi;
            for (int v = 0; v < vista->model.columnCount(); ++v)
                campi << vista->model.ColumnFieldName(vista->view.horizontalHeader()->logicalIndex(v));
            return campi;
        }();
        ScriptedDialogs dialogs;
        const auto digita = [](const QString& testo, Qt::Key tasto) {
            QWidget* fuoco = QApplication::focusWidget();
            ASSERT_TRUE(qobject_cast<QLineEdit*>(fuoco)) << "an editor has the keys";
            QTest::keyClicks(fuoco, testo);
            QTest::keyClick(fuoco, tasto);
        };
        vista->view.setCurrentIndex(vista->model.index(0, colonna(caso.campo)));
        QTest::keyClick(&vista->view, Qt::Key_F2);
        digita(caso.primo, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &vista->view; }, 10000));
        QTest::keyClick(&vista->view, Qt::Key_Down);
        QTest::keyClick(&vista->view, Qt::Key_F2);
        digita(caso.secondo, caso.uscita);
        const QModelIndex corrente = vista->view.currentIndex();
        ASSERT_TRUE(corrente.isValid()) << "the view keeps a current cell";
        EXPECT_EQ(vista->model.index(corrente.row(), colonna(caso.chiave)).data().toString(), caso.valoreChiave)
            << "on the row typed on";
        EXPECT_EQ(vista->model.ColumnFieldName(corrente.column()), caso.prossimo);
        ASSERT_NE(Editore(*vista), nullptr) << "its editor open";
        SaveScreenshot(vista->view, QString("TabXSequenzeTab%1%2").arg(GetParam() ? "Server" : "").arg(&caso - casi));
        const QPointer<QLineEdit> editore = Editore(*vista);
        digita(caso.terzo, Qt::Key_Return);
        Chiuso(*vista, editore);
        EXPECT_EQ(vista->view.isColumnHidden(0), caso.nascosta == 0);
        QStringList dopo;
        for (int v = 0; v < vista->model.columnCount(); ++v)
            dopo << vista->model.ColumnFieldName(vista->view.horizontalHeader()->logicalIndex(v));
        EXPECT_EQ(dopo, ordine) << "the columns as the form arranged them";
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Tutto(), QString(Iniziale).replace(caso.prima, caso.atteso));
        lista.Close();
    }
}

// A click on another row's cell while a cell is typed: the typed text is
// written when the view takes the clicked cell, and the post of the row
// pending before reads the list again in another order; the cell the user
// clicked stays that of the row the user saw under the mouse, and F2 and a
// digit go to it.
TEST_P(TabXSequenzeTest, AClickOnAnotherRowsCellWhileTheListResortsStaysOnTheRowClicked)
{
    struct Caso {
        const char* nome;
        const char* sql;
        int pendente; // the row whose T is typed and left pending
        const char* primo;
        int riga; // the row typed on when the click comes
        int cliccata; // the row whose N is clicked, as the user saw it
        const char* idCliccata;
        const char* atteso; // PROVASEQ as the engine holds it
    };
    const Caso casi[] = {
        {"the clicked row moves up", "SELECT T, ID, N FROM PROVASEQ ORDER BY T", 0, "zz", 1, 2, "3", "1 zz 3.00|2 yy 1000.50|3 c 9.00"},
        {"the clicked row moves down", "SELECT T, ID, N FROM PROVASEQ ORDER BY T", 2, "0", 1, 0, "1", "1 a 9.00|2 yy 1000.50|3 0 -"},
        {"descending, the clicked row moves up", "SELECT T, ID, N FROM PROVASEQ ORDER BY T DESC", 0, "0", 1, 2, "1",
            "1 a 9.00|2 yy 1000.50|3 0 -"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Riempi();
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        lista.SetSQL({caso.sql});
        const auto vista = Mostra(lista, "PROVASEQ");
        ScriptedDialogs dialogs;
        Digita(*vista, caso.pendente, 0, caso.primo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &vista->view; }, 10000));
        vista->view.setCurrentIndex(vista->model.index(caso.riga, 0));
        QTest::keyClick(&vista->view, Qt::Key_F2);
        const QPointer<QLineEdit> editore = Editore(*vista);
        ASSERT_TRUE(editore);
        editore->selectAll();
        QTest::keyClicks(editore, "yy");
        const QModelIndex cliccata = vista->model.index(caso.cliccata, 2);
        QTest::mouseClick(vista->view.viewport(), Qt::LeftButton, {}, vista->view.visualRect(cliccata).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editore || !editore->isVisible(); }, 10000));
        const QModelIndex corrente = vista->view.currentIndex();
        ASSERT_TRUE(corrente.isValid());
        EXPECT_EQ(vista->model.index(corrente.row(), 1).data().toString(), caso.idCliccata) << "the row clicked";
        EXPECT_EQ(corrente.column(), 2);
        QTest::keyClick(&vista->view, Qt::Key_F2);
        ASSERT_NE(Editore(*vista), nullptr);
        Editore(*vista)->selectAll();
        QTest::keyClicks(Editore(*vista), "9");
        Lascia(*vista, Qt::Key_Return);
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Tutto(), QString(Iniziale).replace("1 a 3.00|2 b 1000.50|3 c -", caso.atteso));
        lista.Close();
    }
}

// The hub deletes the row the user chose as the user saw it: where another
// user re-keyed, replaced or changed it since the list was read, nothing is
// deleted and the user is told. So it is with an edit typed and left pending
// (on the chosen row or another) whatever the answer to the save question:
// saved, the row is the one saved (stamped by a trigger as the engine keeps
// it); dropped, the row as it was read before the edit; the question closed
// abandons the delete, the edit still pending. So it is as well on lists
// whose other columns are expressions or computed by the engine, and for a
// change of a column no list shows.
TEST_P(TabXSequenzeTest, ADeleteRemovesOnlyTheRowTheUserChoseAsTheUserSawIt)
{
    const QString altri = "Impossibile cancellare questo record, altri utenti stanno lavorando su questo record.";
    const QString gia = "Questo record è già stato cancellato da un altro utente in un'altra sessione di lavoro";
    enum Risposta { Nessuna, Si, No, Chiusa };
    struct Digitata {
        int riga, colonna;
        const char* testo;
    };
    struct Caso {
        const char* nome;
        const char* sql;
        int riga;                       // deleted, as the list showed it
        std::vector<const char*> altro; // another user's statements, committed after the list was read
        QString rifiuto;                // empty: the row is deleted
        std::pair<QString, QString> cambio;
        std::optional<Digitata> digitata {}; // typed and left pending before the delete
        Risposta risposta = Nessuna;         // to the save question
        bool lasciata = false;               // the typed edit dropped before the delete, its row lock kept
    };
    const char* perId = "SELECT ID, T FROM PROVASEQ ORDER BY ID";
    const char* perC = "SELECT C, D FROM PROVACASO ORDER BY C";
    const char* perTs = "SELECT TS, T, N FROM PROVATQ ORDER BY TS";
    const std::vector<const char*> richiave = {"UPDATE PROVASEQ SET ID = 99 WHERE ID = 2", "UPDATE PROVASEQ SET ID = 2 WHERE ID = 3"};
    const std::vector<const char*> riuso = {"DELETE FROM PROVASEQ WHERE ID = 2", "INSERT INTO PROVASEQ VALUES (2, 'nuovo', 1000.5)"};
    const std::vector<const char*> tsRichiave = {"DELETE FROM PROVATQ WHERE TS = '2024-01-01 10:20:30.1236'",
        "UPDATE PROVATQ SET TS = '2024-01-01 10:20:30.1236' WHERE TS = '2024-01-01 10:20:30.1239'"};
    const std::pair<QString, QString> dopoRichiave = {"2 b 1000.50|3 c -", "2 c -|99 b 1000.50"};
    const std::vector<const char*> espressioneRichiave = {"UPDATE PROVAESPR SET ID = 99 WHERE ID = 2",
        "UPDATE PROVAESPR SET ID = 2 WHERE ID = 3"};
    const std::pair<QString, QString> espressioneDopoRichiave = {"2 eb 20 0|3 ec 30 0", "2 ec 30 1|99 eb 20 1"};
    const Digitata primaRiga {0, 1, "zz"};
    const Caso casi[] = {
        {"as read", perId, 1, {}, {}, {"|2 b 1000.50", ""}},
        {"re-keyed, its key taken by another row", perId, 1, richiave, altri, dopoRichiave},
        {"deleted, its key re-used", perId, 1, riuso, altri, {"2 b", "2 nuovo"}},
        {"changed", perId, 1, {"UPDATE PROVASEQ SET T = 'bb' WHERE ID = 2"}, altri, {"2 b", "2 bb"}},
        {"a column the list does not show changed", perId, 1, {"UPDATE PROVASEQ SET N = 7 WHERE ID = 2"}, altri,
            {"2 b 1000.50", "2 b 7.00"}},
        {"deleted", perId, 1, {"DELETE FROM PROVASEQ WHERE ID = 2"}, gia, {"|2 b 1000.50", ""}},
        {"a text key renamed, its name taken by another row", perC, 0,
            {"UPDATE PROVACASO SET C = 'X' WHERE C = 'K'", "UPDATE PROVACASO SET C = 'K' WHERE C = 'k'"}, altri,
            {"K p|k q", "K q|X p"}},
        {"a text key told from another by letter case alone", perC, 1, {}, {}, {"K p|k q", "K p"}},
        {"a key equal to others to the millisecond", perTs, 1, {}, {}, {"|10:20:30.1236 tb 2", ""}},
        {"a key equal to others to the millisecond, re-keyed", perTs, 1, tsRichiave, altri,
            {"|10:20:30.1236 tb 2|10:20:30.1239 tc 3", "|10:20:30.1236 tc 3"}},
        {"an edit of another row dropped, as read", perId, 1, {}, {}, {"|2 b 1000.50", ""}, primaRiga, No},
        {"an edit of another row dropped, re-keyed", perId, 1, richiave, altri, dopoRichiave, primaRiga, No},
        {"an edit of another row dropped, deleted and its key re-used", perId, 1, riuso, altri, {"2 b", "2 nuovo"}, primaRiga, No},
        {"an edit of another row dropped, a key equal to the millisecond re-keyed", perTs, 1, tsRichiave, altri,
            {"|10:20:30.1236 tb 2|10:20:30.1239 tc 3", "|10:20:30.1236 tc 3"}, Digitata {0, 1, "zz"}, No},
        {"an edit of another row saved, re-keyed", perId, 1, richiave, altri, {"1 a 3.00|2 b 1000.50|3 c -", "1 zz 3.00|2 c -|99 b 1000.50"},
            primaRiga, Si},
        {"an edit of the row's own key dropped", perId, 0, {}, {}, {"1 a 3.00|", ""}, Digitata {0, 0, "9"}, No},
        {"an edit of the row's own key saved", perId, 0, {}, {}, {"1 a 3.00|", ""}, Digitata {0, 0, "9"}, Si},
        {"an edit of the row's own text dropped, the row stamped by the edit's lock", "SELECT ID, T, STAMPA FROM PROVAESPR "
            "ORDER BY ID", 1, {}, {}, {"|2 eb 20 0", ""}, Digitata {1, 1, "zz"}, No},
        {"the question closed: nothing dropped, nothing deleted", perId, 1, {}, {}, {"1 a", "1 zz"}, primaRiga, Chiusa},
        {"an expression of the row's text, re-keyed", "SELECT ID, T || '!' AS E FROM PROVAESPR ORDER BY ID", 1,
            espressioneRichiave, altri, espressioneDopoRichiave},
        {"an expression of the row's text, the text changed", "SELECT ID, T || '!' AS E FROM PROVAESPR ORDER BY ID", 1,
            {"UPDATE PROVAESPR SET T = 'x' WHERE ID = 2"}, altri, {"2 eb 20 0", "2 x 20 1"}},
        {"UPPER of the row's text, re-keyed", "SELECT ID, UPPER(T) AS T FROM PROVAESPR ORDER BY ID", 1, espressioneRichiave,
            altri, espressioneDopoRichiave},
        {"COALESCE and CAST, re-keyed", "SELECT ID, COALESCE(T, '-') AS T, CAST(N AS VARCHAR(20)) AS N FROM PROVAESPR ORDER BY ID",
            1, espressioneRichiave, altri, espressioneDopoRichiave},
        {"COALESCE and CAST, as read", "SELECT ID, COALESCE(T, '-') AS T, CAST(N AS VARCHAR(20)) AS N FROM PROVAESPR ORDER BY ID",
            1, {}, {}, {"|2 eb 20 0", ""}},
        {"a column computed at each read, as read", "SELECT ID, ORA, TR, T FROM PROVAESPR ORDER BY ID", 1, {}, {}, {"|2 eb 20 0", ""}},
        {"a column computed at each read, the text changed", "SELECT ID, ORA, T FROM PROVAESPR ORDER BY ID", 1,
            {"UPDATE PROVAESPR SET T = 'x' WHERE ID = 2"}, altri, {"2 eb 20 0", "2 x 20 1"}},
        {"an edit saved through the question and stamped by a trigger", "SELECT ID, T, STAMPA FROM PROVAESPR ORDER BY ID", 1,
            {}, {}, {"|2 eb 20 0", ""}, Digitata {1, 1, "zz"}, Si},
        {"an edit of the row dropped before the delete, the row stamped by the edit's lock, the question answered Sì",
            "SELECT ID, T, STAMPA FROM PROVAESPR ORDER BY ID", 1, {}, {}, {"|2 eb 20 0", ""}, Digitata {1, 1, "zz"}, Si, true},
        {"an edit dropped through the question, a column the list does not show changed",
            "SELECT ID, T, STAMPA FROM PROVAESPR ORDER BY ID", 1, {"UPDATE PROVAESPR SET N = 21 WHERE ID = 2"}, altri,
            {"2 eb 20 0", "2 eb 21 1"}, Digitata {0, 1, "zz"}, No},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Riempi();
        EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
        const auto vista = MostraLista(lista, caso.sql);
        ScriptedDialogs dialogs;
        if (caso.digitata) {
            Digita(*vista, caso.digitata->riga, caso.digitata->colonna, caso.digitata->testo);
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing() || !dialogs.Shown().isEmpty(); }, 10000));
            ASSERT_TRUE(lista.Editing());
            if (caso.lasciata)
                lista.Cancel();
        }
        for (const char* istruzione : caso.altro)
            ExecuteOn(archivio, istruzione);
        if (caso.risposta != Nessuna)
            dialogs.AnswerQuestion(caso.risposta == Si ? 0 : caso.risposta == No ? 1 : -1, "Prima di aggiornare la griglia");
        if (caso.risposta != Chiusa)
            dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
        if (!caso.rifiuto.isEmpty())
            dialogs.ExpectMessage(caso.rifiuto, MessageKind::Warning);
        ASSERT_TRUE(lista.MoveTo(caso.riga));
        EXPECT_EQ(hub.Elimina(lista, bookmark, valido, salva), caso.rifiuto.isEmpty() && caso.risposta != Chiusa);
        EXPECT_EQ(lista.Editing(), caso.risposta == Chiusa && !caso.lasciata) << "the edit pending only where the question was closed";
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(Tutto(), QString(Iniziale).replace(caso.cambio.first, caso.cambio.second));
        lista.Close();
    }
}

// A list longer than one read, opened again (its cursor left open on the
// rows not yet read): the first edit is written, on each road; and so is
// each edit's first Return in the same list opened again in the session
// after edits were posted and saved, which closed cursors over rows of 400
// characters the server had not sent yet.
TEST_P(TabXSequenzeTest, TheFirstEditOfAListOpenedAgainIsWritten)
{
    for (const int righe : {4, QueryDataSet::ChunkRows + 44, 600, 1000}) {
        SCOPED_TRACE(testing::Message() << righe << " rows");
        ExecuteOn(archivio, "DELETE FROM PROVALUNGA");
        ExecuteOn(archivio, QString("INSERT INTO PROVALUNGA (ID, T) WITH RECURSIVE R (ID) AS (SELECT 1 FROM RDB$DATABASE "
                                    "UNION ALL SELECT ID + 1 FROM R WHERE ID < %1) SELECT ID, LPAD('r', 400, 'x') FROM R").arg(righe));
        hub.IBTransaction1.Restart();
        for (const char* testo : {"z", "y", "x"}) {
            SCOPED_TRACE(testo);
            EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
            lista.SetSQL({"SELECT ID, T FROM PROVALUNGA ORDER BY ID"});
            const auto vista = Mostra(lista, "PROVALUNGA", false);
            if (QString(testo) == "z") {
                lista.Close();
                lista.Open();
            }
            ScriptedDialogs dialogs;
            ASSERT_TRUE(QTest::qWaitFor([&] { return vista->model.rowCount() > 0; }, 10000)) << "the view reads the first rows";
            Digita(*vista, 0, 1, testo);
            ASSERT_TRUE(QTest::qWaitFor([&] { return lista.Editing() || !dialogs.Shown().isEmpty(); }, 10000));
            EXPECT_TRUE(lista.Editing());
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &vista->view; }, 10000));
            Digita(*vista, 1, 1, testo);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &vista->view; }, 10000));
            EXPECT_TRUE(dialogs.Shown().isEmpty());
            Digita(*vista, 2, 1, testo);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &vista->view; }, 10000));
            EXPECT_TRUE(dialogs.Shown().isEmpty());
            hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
            EXPECT_EQ(RowsOn(archivio, "SELECT T FROM PROVALUNGA WHERE ID = 3").value(0).value(0), testo);
            lista.Close();
        }
    }
}

// The list's statement describes its columns again after its cursor ended
// over rows the server had not sent, in each way the list's work ends: the
// cursor closed before a commit, kept open over a commit retaining and
// closed after it, closed after a commit retaining, ended by the commit
// itself; and while the cursor is still open. Both the statement kept for
// reuse and one of the same text opened anew answer.
TEST_P(TabXSequenzeTest, AListsStatementDescribesItselfAfterItsCursorEndsOverUnsentRows)
{
    ExecuteOn(archivio, "DELETE FROM PROVALUNGA");
    ExecuteOn(archivio, "INSERT INTO PROVALUNGA (ID, T) WITH RECURSIVE R (ID) AS (SELECT 1 FROM RDB$DATABASE "
                        "UNION ALL SELECT ID + 1 FROM R WHERE ID < 600) SELECT ID, LPAD('r', 400, 'x') FROM R");
    const QString sql = "SELECT ID, T FROM PROVALUNGA ORDER BY ID";
    Transaction& lavoro = hub.IBTransaction1;
    const auto descrive = [&](const char* quando) {
        SCOPED_TRACE(quando);
        for (int volta = 0; volta < 2; ++volta) {
            Query descrizione(&hub.IBDatabase1, &lavoro);
            descrizione.SetSQL(sql);
            std::vector<Query::ColumnSource> fonti;
            EXPECT_NO_THROW(fonti = descrizione.ColumnSources()) << "time " << volta;
            ASSERT_EQ(fonti.size(), 2u);
            EXPECT_EQ(fonti[1].Relation, "PROVALUNGA");
            EXPECT_TRUE(fonti[1].SingleReading);
        }
    };
    const auto scrive = [&] {
        Query modifica(&hub.IBDatabase1, &lavoro);
        modifica.SetSQL("UPDATE PROVALUNGA SET T = 'z' WHERE ID = 1");
        modifica.ExecQuery();
    };
    const std::pair<const char*, std::function<void(Query&)>> fini[] = {
        {"closed, then committed", [&](Query& lista) { lista.Close(); lavoro.Commit(); }},
        {"committed retaining while open, then closed", [&](Query& lista) { scrive(); lavoro.CommitRetaining(); lista.Close(); }},
        {"closed, then committed retaining", [&](Query& lista) { scrive(); lista.Close(); lavoro.CommitRetaining(); }},
        {"ended by the commit", [&](Query&) { scrive(); lavoro.Commit(); }},
        {"described while open", [&](Query&) { descrive("while open"); }},
    };
    for (const int lette : {1, 3, 50, 150, 300}) {
        for (const auto& [nome, fine] : fini) {
            SCOPED_TRACE(testing::Message() << nome << " after " << lette << " rows");
            lavoro.Restart();
            {
                Query lista(&hub.IBDatabase1, &lavoro);
                lista.SetSQL(sql);
                lista.Open();
                for (int riga = 1; riga < lette; ++riga)
                    ASSERT_TRUE(lista.Next());
                fine(lista);
            }
            descrive("after");
            Query lista(&hub.IBDatabase1, &lavoro);
            lista.SetSQL(sql);
            lista.Open();
            descrive("opened again");
        }
    }
}

// A list saved on a row near its end opens again there, its last rows still
// on their way from the server: the next edit is written at its first Return.
TEST_P(TabXSequenzeTest, AnEditAfterASaveNearTheListsEndIsWrittenAtItsFirstReturn)
{
    ExecuteOn(archivio, "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 600) DO BEGIN "
                        "INSERT INTO PROVAFILA (ID, T) VALUES (:I, 'r'); I = I + 1; END END");
    hub.IBTransaction1.Restart();
    EditableQueryDataSet lista(&hub.IBDatabase1, &hub.IBTransaction1);
    lista.SetSQL({"SELECT ID, T FROM PROVAFILA ORDER BY ID"});
    const auto vista = Mostra(lista, "PROVAFILA", false);
    ScriptedDialogs dialogs;
    for (const int riga : {590, 300, 595}) {
        SCOPED_TRACE(testing::Message() << "row " << riga);
        while (riga >= vista->model.rowCount() && vista->model.canFetchMore({}))
            vista->model.fetchMore({});
        Digita(*vista, riga, 1, "z");
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &vista->view; }, 10000));
        ASSERT_TRUE(dialogs.Shown().isEmpty()) << dialogs.Shown().value(0).text.toStdString();
        hub.ChiudiTransEAggiorna(lista, bookmark, valido, salva);
        EXPECT_EQ(RowsOn(archivio, QString("SELECT T FROM PROVAFILA WHERE ID = %1").arg(riga + 1)).value(0).value(0), "z");
    }
}

// While a list's cursor still has rows on their way (on the server road the
// client asks for the next rows before the list reads them, and may have the
// last ones on the wire), another statement's description, plan and count of
// rows written, asked only then, are the engine's, wherever the list stands.
TEST_P(TabXSequenzeTest, AStatementsDescriptionPlanAndCountAreTheEnginesWhileAListsRowsAreOnTheirWay)
{
    ExecuteOn(archivio, "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 600) DO BEGIN "
                        "INSERT INTO PROVAFILA (ID, T) VALUES (:I, 'r'); I = I + 1; END END");
    Riempi();
    // Each question: what is done before the list is opened (a statement
    // prepared, an update run), then what is asked with the list on a row.
    struct Domanda {
        const char* nome;
        std::function<void(Query&, int lette)> prima;
        std::function<void(Query&)> poi;
    };
    const Domanda domande[] = {
        {"description",
            [](Query& altra, int lette) {
                altra.SetSQL(QString("SELECT S.ID, S.T, X.T FROM PROVASEQ S JOIN PROVASEQX X ON X.ID = S.ID WHERE S.ID <> %1").arg(lette));
                altra.Prepare();
            },
            [](Query& altra) {
                const std::vector<Query::ColumnSource> fonti = altra.ColumnSources();
                ASSERT_EQ(fonti.size(), 3u);
                EXPECT_EQ(fonti[2].Relation, "PROVASEQX");
                EXPECT_EQ(fonti[2].Alias, "X");
                EXPECT_TRUE(fonti[2].SingleReading);
            }},
        {"plan", // of one statement, then of another: never the plan asked before
            [](Query& altra, int lette) {
                altra.SetSQL(QString(lette % 2 ? "SELECT S.ID FROM PROVASEQ S JOIN PROVASEQX X ON X.ID = S.ID WHERE S.ID <> %1"
                                               : "SELECT S.ID FROM PROVASEQ S WHERE S.ID <> %1")
                                 .arg(lette));
                altra.Prepare();
            },
            [](Query& altra) {
                const QString piano = altra.Plan();
                if (altra.SQL().join(" ").contains("JOIN"))
                    EXPECT_TRUE(piano.startsWith("PLAN JOIN (S NATURAL, X INDEX (")) << piano.toStdString();
                else
                    EXPECT_EQ(piano, "PLAN (S NATURAL)");
            }},
        {"count",
            [](Query& modifica, int) {
                modifica.SetSQL("UPDATE PROVASEQ SET N = N WHERE ID <= 2");
                modifica.ExecQuery();
            },
            [](Query& modifica) { EXPECT_EQ(modifica.RowsAffected(), 2); }},
    };
    for (const Domanda& domanda : domande) {
        for (int lette = 1; lette <= 600; lette += 3) {
            SCOPED_TRACE(testing::Message() << domanda.nome << " asked with the list on row " << lette);
            hub.IBTransaction1.Restart();
            Query altra(&hub.IBDatabase1, &hub.IBTransaction1);
            domanda.prima(altra, lette);
            Query lista(&hub.IBDatabase1, &hub.IBTransaction1);
            lista.SetSQL("SELECT ID, T FROM PROVAFILA ORDER BY ID");
            lista.Open();
            for (int riga = 1; riga < lette; ++riga)
                lista.Next();
            ASSERT_EQ(lista.Fields(0).AsInt64(), lette);
            ASSERT_NO_THROW(domanda.poi(altra));
            if (HasFailure())
                return;
        }
    }
}

// Three lists standing at once near their ends: each statement's count of rows
// written, asked only after its last run, is the engine's (a definition's
// none), a plan and a description asked then are the statement's, and a
// one-row write under a savepoint keeps its row.
TEST_P(TabXSequenzeTest, CountsOfEveryKindOfStatementAreTheEnginesWhileListsRowsAreOnTheirWay)
{
    ExecuteOn(archivio, "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 600) DO BEGIN "
                        "INSERT INTO PROVAFILA (ID, T) VALUES (:I, 'r'); I = I + 1; END END");
    Riempi();
    struct Conto {
        const char* sql;
        int volte, righe;
    };
    const Conto conti[] = {
        {"INSERT INTO PROVASEQX (ID, T) VALUES (9, 'n')", 1, 1},
        {"DELETE FROM PROVASEQX WHERE ID = 3", 1, 1},
        {"UPDATE OR INSERT INTO PROVASEQX (ID, T) VALUES (1, 'u') MATCHING (ID)", 1, 1},
        {"MERGE INTO PROVASEQX X USING PROVASEQ S ON X.ID = S.ID WHEN MATCHED THEN UPDATE SET T = S.T", 1, 3},
        {"UPDATE PROVASEQ SET N = N WHERE ID <= 2", 2, 2},
        {"EXECUTE BLOCK AS BEGIN UPDATE PROVASEQ SET N = N; END", 1, 3},
        {"RECREATE SEQUENCE PROVACONTO", 1, 0},
        {"COMMENT ON TABLE PROVASEQ IS 'c'", 2, 0},
    };
    for (int lette = 1; lette <= 600; lette += 7) {
        for (const Conto& conto : conti) {
            SCOPED_TRACE(testing::Message() << conto.sql << " with the lists on row " << lette);
            hub.IBTransaction1.Restart();
            Query modifica(&hub.IBDatabase1, &hub.IBTransaction1);
            modifica.SetSQL(conto.sql);
            for (int volta = 0; volta < conto.volte; ++volta)
                modifica.ExecQuery();
            std::vector<std::unique_ptr<Query>> liste;
            for (const int dove : {lette, 601 - lette, (lette * 37) % 600 + 1}) {
                liste.push_back(std::make_unique<Query>(&hub.IBDatabase1, &hub.IBTransaction1));
                liste.back()->SetSQL("SELECT ID, T FROM PROVAFILA ORDER BY ID");
                liste.back()->Open();
                for (int riga = 1; riga < dove; ++riga)
                    liste.back()->Next();
            }
            int righe = -1;
            ASSERT_NO_THROW(righe = modifica.RowsAffected());
            EXPECT_EQ(righe, conto.righe);
            Query piano(&hub.IBDatabase1, &hub.IBTransaction1);
            piano.SetSQL("SELECT S.ID FROM PROVASEQ S WHERE S.ID <> 0");
            QString testo;
            ASSERT_NO_THROW(testo = piano.Plan());
            EXPECT_EQ(testo, "PLAN (S NATURAL)");
            Query descritta(&hub.IBDatabase1, &hub.IBTransaction1);
            descritta.SetSQL("SELECT S.ID, X.T FROM PROVASEQ S JOIN PROVASEQX X ON X.ID = S.ID");
            std::vector<Query::ColumnSource> fonti;
            ASSERT_NO_THROW(fonti = descritta.ColumnSources());
            ASSERT_EQ(fonti.size(), 2u);
            EXPECT_EQ(fonti[1].Alias, "X");
            Query una(&hub.IBDatabase1, &hub.IBTransaction1);
            una.SetSQL("UPDATE PROVASEQ SET T = 'w' WHERE ID = 3");
            ASSERT_NO_THROW(righe = una.ExecOneRow());
            EXPECT_EQ(righe, 1);
            Query letta(&hub.IBDatabase1, &hub.IBTransaction1);
            letta.SetSQL("SELECT T FROM PROVASEQ WHERE ID = 3");
            letta.Open();
            EXPECT_EQ(letta.Fields(0).AsString(), "w");
            if (HasFailure())
                return;
        }
    }
}

// Random sequences of opened and left cells, typed cells, deletes and saves
// over lists that sort, filter and join, checked against a plain model of
// what the user typed and on which row (by the key the row showed): after
// every step the list shows the rows the model says, and the tables end
// holding what the model holds.
TEST_P(TabXSequenzeTest, RandomSequencesWriteWhatTheUserTypedOnTheRowsTheyTypedOn)
{
    using Righe = std::map<int, QString>; // T by ID
    struct Lista {
        const char* sql;
        int chiave, testo; // the columns of ID and T
        std::function<bool(const Righe&, int)> mostra;
        bool cancella; // deletes by its first field, the key
    };
    const auto tutte = [](const Righe&, int) { return true; };
    const Lista liste[] = {
        {"SELECT T, ID FROM PROVASEQ ORDER BY T", 1, 0, tutte, false},
        {"SELECT ID, T FROM PROVASEQ WHERE T < 'x' ORDER BY ID DESC", 0, 1,
            [](const Righe& righe, int id) { return righe.at(id) < "x"; }, true},
        {"SELECT A.T, X.T AS XT, A.ID FROM PROVASEQ A LEFT JOIN PROVASEQX X ON X.ID = A.ID ORDER BY A.T", 2, 0, tutte, false},
        {"SELECT A.T, A.ID FROM PROVASEQ A WHERE A.ID > (SELECT COUNT(*) FROM PROVASEQ P WHERE P.T = 'z') ORDER BY A.ID DESC", 1,
            0,
            [](const Righe& righe, int id) {
                return id > std::count_if(righe.begin(), righe.end(), [](const auto& riga) { return riga.second == "z"; });
            },
            false},
    };
    const QStringList lettere = {"a", "b", "c", "x", "y", "z"};
    std::mt19937 caso(GetParam() ? 116 : 611);
    for (int giro = 0; giro < 12; ++giro) {
        const Lista& lista = liste[caso() % std::size(liste)];
        SCOPED_TRACE(testing::Message() << "round " << giro << ": " << lista.sql);
        Riempi();
        ExecuteOn(archivio, "INSERT INTO PROVASEQ VALUES (4, 'x', NULL)");
        ExecuteOn(archivio, "INSERT INTO PROVASEQ VALUES (5, 'b', NULL)");
        hub.IBTransaction1.Restart();
        Righe salvate = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "x"}, {5, "b"}};
        Righe scritte = salvate;                     // posted in the list's transaction
        std::optional<std::pair<int, QString>> riga; // the pending row
        EditableQueryDataSet dati(&hub.IBDatabase1, &hub.IBTransaction1);
        dati.SetSQL({lista.sql});
        const auto vista = Mostra(dati, "PROVASEQ");
        const auto mostrate = [&] {
            QStringList righe;
            for (int r = 0; r < vista->model.rowCount(); ++r)
                righe << vista->model.index(r, lista.chiave).data().toString() + ' ' + vista->model.index(r, lista.testo).data().toString();
            righe.sort();
            return righe;
        };
        const auto attese = [&] {
            QStringList righe;
            for (const auto& [id, t] : scritte)
                if (lista.mostra(scritte, id))
                    righe << QString::number(id) + ' ' + (riga && riga->first == id ? riga->second : t);
            righe.sort();
            return righe;
        };
        for (int passo = 0; passo < 10 && vista->model.rowCount() > 0; ++passo) {
            const int r = int(caso() % unsigned(vista->model.rowCount()));
            const int id = vista->model.index(r, lista.chiave).data().toInt();
            const QString lettera = lettere[int(caso() % unsigned(lettere.size()))];
            const int azione = int(caso() % 10);
            ScriptedDialogs dialogs;
            const QModelIndex cella = vista->model.index(r, lista.testo);
            if (azione < 2) {
                SCOPED_TRACE(testing::Message() << "step " << passo << ": opens and leaves row " << r);
                vista->view.setCurrentIndex(cella);
                QTest::keyClick(&vista->view, Qt::Key_F2);
                ASSERT_NE(Editore(*vista), nullptr);
                EXPECT_EQ(Editore(*vista)->text(), cella.data().toString());
                Lascia(*vista, Qt::Key_Return);
            } else if (azione < 8) {
                // Left with Tab now and then: the next cell's editor opens on
                // the row typed on as the post reads the list again.
                const Qt::Key uscita = (giro + passo) % 3 == 0 ? Qt::Key_Tab : Qt::Key_Return;
                SCOPED_TRACE(testing::Message() << "step " << passo << ": types " << lettera.toStdString() << " on row " << r
                                                << (uscita == Qt::Key_Tab ? ", Tab" : ", Return"));
                const QString mostrato = riga && riga->first == id ? riga->second : scritte.at(id);
                if (lettera != mostrato) {
                    if (riga && riga->first == id)
                        riga->second = lettera;
                    else {
                        if (riga)
                            scritte[riga->first] = riga->second;
                        riga.reset();
                        if (lista.mostra(scritte, id))
                            riga = {id, lettera};
                        else
                            dialogs.ExpectMessage(Altrove);
                    }
                }
                vista->view.setCurrentIndex(cella);
                QTest::keyClick(&vista->view, Qt::Key_F2);
                ASSERT_NE(Editore(*vista), nullptr);
                Editore(*vista)->selectAll();
                QTest::keyClicks(Editore(*vista), lettera);
                Lascia(*vista, uscita);
            } else if (azione < 9 && !(riga && riga->first == id)) {
                const bool risposta = caso() % 2;
                SCOPED_TRACE(testing::Message() << "step " << passo << ": deletes row " << r << (risposta ? ", saving" : ", dropping"));
                // A list that cannot delete refuses before the question:
                // nothing pending is saved or dropped.
                if (lista.cancella && (dati.Editing() || TTabXForm::Tag(salva) == 1)) {
                    dialogs.AnswerQuestion(risposta ? 0 : 1, "Prima di aggiornare la griglia");
                    if (risposta && riga)
                        scritte[riga->first] = riga->second;
                    riga.reset();
                    if (risposta)
                        salvate = scritte;
                    else
                        scritte = salvate;
                }
                if (lista.cancella) {
                    dialogs.AnswerConfirm(true, "Conferma la cacellazione del record?");
                    scritte.erase(id);
                    salvate = scritte;
                } else
                    dialogs.ExpectMessage("Il primo campo della lista (T) non è una chiave univoca della tabella PROVASEQ");
                ASSERT_TRUE(dati.MoveTo(r));
                EXPECT_EQ(hub.Elimina(dati, bookmark, valido, salva), lista.cancella);
            } else {
                SCOPED_TRACE(testing::Message() << "step " << passo << ": saves");
                hub.ChiudiTransEAggiorna(dati, bookmark, valido, salva);
                if (riga)
                    scritte[riga->first] = riga->second;
                riga.reset();
                salvate = scritte;
            }
            while (vista->model.canFetchMore({}))
                vista->model.fetchMore({});
            ASSERT_EQ(mostrate(), attese()) << "step " << passo;
            EXPECT_EQ(dati.Editing(), riga.has_value()) << "step " << passo;
        }
        hub.ChiudiTransEAggiorna(dati, bookmark, valido, salva);
        if (riga)
            scritte[riga->first] = riga->second;
        QStringList tabella;
        for (const auto& [id, t] : scritte)
            tabella << QString::number(id) + ' ' + t;
        EXPECT_EQ(RowsOn(archivio, "SELECT LIST(R, '|') FROM (SELECT ID || ' ' || T AS R FROM PROVASEQ ORDER BY ID)").value(0).value(0),
            tabella.join('|'));
        dati.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Strade, TabXSequenzeTest, ::testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& strada) { return strada.param ? "Server" : "Embedded"; });

} // namespace
