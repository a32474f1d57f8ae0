// The forms the ERP's menus open, reached through the host's "form" command,
// on the demo company (demo/company.sql and demo/accounting.sql).

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <gtest/gtest.h>

#include "host/MenuForms.h"
#include "session/Utilita.h"
#include "support/HeadlessHost.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// What each form shows first on the demo company.
struct MenuFormCase {
    const char* name;
    const char* title;   // the window title starts with it
    int listRows;        // rows of the fullest list the form shows (0: it shows none)
};

const MenuFormCase MenuFormCases[] = {
    {"clienti", "Anagrafica clienti", 4},
    {"fornitori", "Anagrafica fornitori", 6},
    {"primanota", "Gestione partita doppia", 4},
    {"ritenute", "Fatture con ritenute d'acconto", 2},
    {"intra", "Inserimento fattura fornitore INTRA", 0},
    {"scadenzeclienti", "Interrogazioni scadenze clienti", 1},
    {"scadenzefornitori", "Interrogazioni scadenze fornitori", 1},
    {"query", "Query - Ditta: DEMO", 0},
};

class MenuFormsTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        DittaDemo();
    }

    static int FullestList(QDialog& form)
    {
        int rows = 0;
        for (QAbstractItemView* view : form.findChildren<QAbstractItemView*>()) {
            if (!view->isVisible() || !view->model())
                continue;
            while (view->model()->canFetchMore({}))
                view->model()->fetchMore({});
            rows = std::max(rows, view->model()->rowCount());
        }
        return rows;
    }
};

TEST_F(MenuFormsTest, TheMenuListsEveryForm)
{
    QStringList names;
    for (const FormMenu& form : FormsMenu())
        names << form.nome;
    QStringList expected;
    for (const MenuFormCase& form : MenuFormCases)
        expected << form.name;
    EXPECT_EQ(names, expected);
}

TEST_F(MenuFormsTest, EachFormOpensOnTheUsersCompanyAndCloses)
{
    for (const MenuFormCase& expected : MenuFormCases) {
        SCOPED_TRACE(expected.name);
        ScriptedDialogs dialogs;
        QString title;
        int rows = -1;
        dialogs.HandleModal([&](QDialog& form) {
            QApplication::processEvents();
            title = form.windowTitle();
            rows = FullestList(form);
            SaveScreenshot(form, QString("Menu_") + expected.name);
            form.reject();
            return form.result();
        });
        EXPECT_EQ(ApriFormMenu(expected.name, 1, {}), 1);
        EXPECT_TRUE(title.startsWith(expected.title)) << qPrintable(title);
        if (expected.listRows > 0) {
            EXPECT_EQ(rows, expected.listRows);
        }
    }
}

// The demo's customers and suppliers carry VAT numbers that pass the
// module's check: tabbing through "P.I." in an edit stops at no warning.
TEST_F(MenuFormsTest, TheDemoVatNumbersPassTheCheck)
{
    const QList<QStringList> numeri = RowsOn(companyPath, "SELECT CODICE, PI FROM CLIENTI WHERE PI <> '' UNION ALL "
                                                          "SELECT CODICE, PI FROM FORNITO WHERE PI <> ''");
    EXPECT_GE(numeri.size(), 2);
    for (const QStringList& numero : numeri) {
        QString messaggio;
        EXPECT_TRUE(ControllaPartitaIva(numero[1], messaggio)) << qPrintable(numero.join(' ') + ": " + messaggio);
    }
}

TEST_F(MenuFormsTest, TheQueryToolOpensOnTheTableGiven)
{
    ScriptedDialogs dialogs;
    int fields = 0;
    dialogs.HandleModal([&](QDialog& form) {
        fields = FullestList(form);
        form.reject();
        return form.result();
    });
    EXPECT_EQ(ApriFormMenu("query", 1, "fornito"), 1);
    EXPECT_GT(fields, 10) << "the supplier table's fields";

    // A table the company does not have is named in the error, nothing opens.
    dialogs.ExpectMessage("NESSUNA", MessageKind::Error);
    EXPECT_EQ(ApriFormMenu("query", 1, "nessuna"), 0);
}

// The command as a person runs it: offscreen nobody can see the form, which
// is built on the company, named on the standard error and closed.
TEST_F(MenuFormsTest, TheHostCommandOpensEachFormOffscreen)
{
    InstallHosts(programFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const MenuFormCase& expected : MenuFormCases) {
        SCOPED_TRACE(expected.name);
        QProcess host;
        host.setProcessEnvironment(environment);
        host.setWorkingDirectory(programFolder);
        host.start(programFolder + "divirave-host", {"form", expected.name, "1"});
        ASSERT_TRUE(host.waitForFinished(60000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        const QString err = QString::fromUtf8(host.readAllStandardError());
        EXPECT_EQ(host.exitCode(), 0) << qPrintable(err);
        EXPECT_EQ(out, QString("form %1 closed\n").arg(expected.name)) << qPrintable(err);
        EXPECT_TRUE(err.contains(QString("[Finestra (annullata)] ") + expected.title)) << qPrintable(err);
        EXPECT_FALSE(err.contains("[Errore]")) << qPrintable(err);
    }

    // Without a display the command says so; an unknown form gets the usage.
    HeadlessRun run = RunHeadless(programFolder + "divirave-host", {"form", "clienti", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("form clienti apre una finestra e richiede un display")) << qPrintable(run.err);
    run = RunHeadless(programFolder + "divirave-host", {"form", "magazzino", "1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("scadenzefornitori")) << qPrintable(run.err);
}

} // namespace
