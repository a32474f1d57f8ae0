#include <QCloseEvent>
#include <QMessageBox>

#include "TabXTabelleFixture.h"

namespace {

// A maintenance form as a host builds one on the hub: its close asks
// about the changes pending, and it stays open where the hub says so.
class ModuloManutenzione final : public QWidget {
public:
    std::function<bool()> chiudi;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (chiudi())
            event->accept();
        else
            event->ignore();
    }
};

// The user at the question box: answers it by a button, by Escape or by
// its close button, once it is up. A box left open is closed after a
// generous bound, failing the test rather than hanging it.
class RispostaAllaDomanda final {
public:
    explicit RispostaAllaDomanda(QString gesto)
        : gesto_(std::move(gesto))
    {
        QObject::connect(&attesa_, &QTimer::timeout, &attesa_, [this] { Rispondi(); });
        attesa_.start(10);
        limite_.setSingleShot(true);
        QObject::connect(&limite_, &QTimer::timeout, &limite_, [this] {
            attesa_.stop();
            ADD_FAILURE() << "no question came up";
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
        });
        limite_.start(20000);
    }

    QString testo;

private:
    void Rispondi()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        attesa_.stop();
        limite_.stop();
        testo = box->text();
        if (gesto_ == "Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (gesto_ == "chiusura")
            box->close();
        else
            for (QAbstractButton* button : box->buttons())
                if (button->text() == gesto_)
                    button->click();
    }

    QString gesto_;
    QTimer attesa_, limite_;
};

// Closing the form asks whether its changes are saved. The question
// closed unanswered answers neither: the form stays open with its change
// pending; "Sì" closes it leaving the change pending, "No" drops it.
class TabXChiusuraTest : public TabXTabelleTest { };

TEST_F(TabXChiusuraTest, TheSaveQuestionClosedUnansweredKeepsTheFormOpenWithItsChanges)
{
    Exec("INSERT INTO PROVAZONE VALUES (1, 'Nord')");
    hub.AggiornaTabella(zone, 0, false);
    QtDialogService qt;
    ScopedDialogService persona(qt);
    ModuloManutenzione modulo;
    modulo.chiudi = [this] { return hub.Chiudi(zone, bookmark, valido, salva); };
    auto inSessione = [this] {
        Query letta(&hub.IBDatabase1, &hub.IBTransaction1);
        letta.SetSQL("SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = 1");
        letta.Open();
        return letta.Fields(0).AsString();
    };

    ASSERT_TRUE(zone.MoveTo(0));
    ASSERT_TRUE(hub.EventoBeforeEditDataSet(zone, salva, "PROVAZONE"));
    Query modifica(&hub.IBDatabase1, &hub.IBTransaction1);
    modifica.SetSQL("UPDATE PROVAZONE SET DESCRIZIONE = 'Nord-Ovest' WHERE CODICE = 1");
    modifica.ExecQuery();

    const struct {
        const char* gesto;
        bool aperto;
        const char* pendente;
    } casi[] = {{"Escape", true, "Nord-Ovest"}, {"chiusura", true, "Nord-Ovest"}, {"Sì", false, "Nord-Ovest"},
        {"No", false, "Nord"}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.gesto);
        modulo.show();
        RispostaAllaDomanda utente(QString::fromUtf8(caso.gesto));
        modulo.close();
        EXPECT_EQ(utente.testo, "Salvare le modifiche apportate?");
        EXPECT_EQ(modulo.isVisible(), caso.aperto);
        EXPECT_EQ(TTabXForm::Tag(salva), 1);
        EXPECT_EQ(inSessione(), caso.pendente);
        EXPECT_EQ(RowsOn(dbPath, "SELECT DESCRIZIONE FROM PROVAZONE WHERE CODICE = 1").value(0).value(0), "Nord")
            << "nothing saved by a close";
    }
}

} // namespace
