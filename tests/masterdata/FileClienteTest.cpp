/*
 * Checks how a customer's folder is named, found or made under a base folder, and how the customer
 * register opens it with a file manager. The path runs from the database rows naming the base
 * folder, through FileCliente_CheckPercorsoBase, to TFileCliente_Directory, which turns a code and
 * a company name into one folder name and then reuses or creates that folder. The button tests
 * drive the whole chain from a mouse click, with a script standing in for xdg-open. The fixture's
 * tests share the folder in base and the process's PATH, so PATH is saved before and put back
 * after each of them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/customers/FileCliente.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

TEST(FileClienteNomi, TheFolderIsNamedAfterTheCodeAndTheCompanyName)
{
    // The code is filled with underscores to ten characters and is not cut when longer, so "42"
    // gets eight and "12345678901" none. In the code each unusable character becomes one
    // underscore; in the company name a run of them becomes one space and the ends are trimmed.
    // "a*b?[c]" is seven characters, becomes "a_b__c_" and takes three more underscores before the
    // name "x".
    const struct {
        QString codice, ragSoc, nome;
    } casi[] = {
        {"42", "Alfa & Beta S.r.l.", "42________Alfa Beta S r l"},
        {"1234567890", "Gamma", "1234567890Gamma"},
        {"12345678901", "  Delta  ", "12345678901Delta"},
        {"7", "Città\r\nNuova-Sud", "7_________Citt Nuova Sud"},
        {"7", "", "7_________"},
        // Nothing of a code or name can name another folder or a pattern.
        {"../x", "..", ".._x______"},
        {"/etc", "/etc/passwd", "_etc______etc passwd"},
        {"a*b?[c]", "x", "a_b__c____x"},
        {QString("a\tb") + QChar(0x7F), "\x01\x02", "a_b_______"},
        {"\\\\srv\\c", "Eta", "__srv_c___Eta"},
    };
    for (const auto& caso : casi) {
        const TFileCliente_Directory directory("/base", caso.codice, caso.ragSoc);
        EXPECT_EQ(directory.NomeDirectory(), caso.nome) << caso.codice.toStdString();
        EXPECT_EQ(directory.PercorsoDirectory(), "/base/" + caso.nome);
        EXPECT_FALSE(directory.NomeDirectory().contains('/'));
    }
    // A base path that already ends in a slash must not lead to a double one, since callers
    // compare these paths as text.
    EXPECT_EQ(TFileCliente_Directory("/base/", "42", "A").PercorsoDirectory(), "/base/42________A");
}

class FileClienteTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        base = Path("archivio");
        QDir().mkpath(base);
        // PATH is kept as raw bytes, so it goes back exactly as it was, with no conversion to text
        // and back.
        path_ = qgetenv("PATH");
    }
    void TearDown() override
    {
        // The environment belongs to the process, not to the test: without this, later tests would
        // still find this test's script, or no program at all.
        qputenv("PATH", path_);
        BareSessionTest::TearDown();
    }
    // The base folder of "FileCli" and, for user 7, a sub-path under it.
    void Configura(const QString& percorso, const QString& utente = {})
    {
        // ID 5 ties the rows together: the path itself, the situation name that selects it and,
        // when utente is given, the sub-path of user 7.
        Exec("INSERT INTO PERCORSIBASE (ID, PERCORSO) VALUES (5, '" + percorso + "')");
        Exec("INSERT INTO PERCORSIBASESITUAZIONI (IDPERCORSO, NOMESITUAZIONE) VALUES (5, 'FileCli')");
        if (!utente.isEmpty())
            Exec("INSERT INTO PERCORSIUTENTI (IDPERCORSO, IDUTENTE, PERCORSO) VALUES (5, 7, '" + utente + "')");
    }
    QStringList Cartelle(const QString& cartella) const
    {
        // Hidden and system entries are listed too, so an oddly named folder or a broken link
        // cannot go unnoticed, and sorting by name lets a test compare the list as a whole.
        return QDir(cartella).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    }
    // A file manager of the test's own first on the path: it writes the
    // number of its arguments and each argument on a line, and ends with
    // the exit code given.
    QString FileManager(int uscita)
    {
        const QString bin = Path("bin");
        QDir().mkpath(bin);
        QFile script(bin + "/xdg-open");
        script.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The shell's printf repeats its format for each argument, so one call with a folder
        // writes "1" and then the path. Only %1 and %2 are filled in by arg(); the %s is left for
        // the shell. A second call truncates the script and gives it another exit code.
        script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\nexit %2\n").arg(Path("argomenti.txt")).arg(uscita).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script's folder comes first, so it is found before an xdg-open that the system
        // folders may hold.
        qputenv("PATH", (bin + ":/usr/bin:/bin").toUtf8());
        return Path("argomenti.txt");
    }

    QString base;
    QByteArray path_;
};

TEST_F(FileClienteTest, TheBaseFolderComesFromTheSituationAndTheUsersSubPath)
{
    ScriptedDialogs dialogs;
    QString cartella;
    dialogs.ExpectMessage("Nessun percorso base configurato con la situazione \"FileCli\"", MessageKind::Warning);
    EXPECT_FALSE(FileCliente_CheckPercorsoBase(hub, cartella));

    Exec("INSERT INTO PERCORSIBASE (ID, PERCORSO) VALUES (9, '" + Path("altro") + "')");
    Exec("INSERT INTO PERCORSIBASESITUAZIONI (IDPERCORSO, NOMESITUAZIONE) VALUES (9, 'FileCli')");
    // ID 3 has no path while ID 9 has one. The warning names ID 3, so the lowest ID is chosen
    // first and checked afterwards, with no fall back to the next row.
    Exec("INSERT INTO PERCORSIBASE (ID, PERCORSO) VALUES (3, NULL)");
    Exec("INSERT INTO PERCORSIBASESITUAZIONI (IDPERCORSO, NOMESITUAZIONE) VALUES (3, 'FileCli')");
    dialogs.ExpectMessage("Nessuna directory configurata per il percorso base ID 3", MessageKind::Warning);
    EXPECT_FALSE(FileCliente_CheckPercorsoBase(hub, cartella));

    // The lowest ID wins; its folder must exist.
    Exec("UPDATE PERCORSIBASE SET PERCORSO='" + base + "' WHERE ID=3");
    EXPECT_TRUE(FileCliente_CheckPercorsoBase(hub, cartella));
    EXPECT_EQ(cartella, base);
    Exec("UPDATE PERCORSIBASE SET PERCORSO='" + base + "/manca' WHERE ID=3");
    dialogs.ExpectMessage("Percorso base \"" + base + "/manca\" (ID 3) non trovato", MessageKind::Warning);
    EXPECT_FALSE(FileCliente_CheckPercorsoBase(hub, cartella));

    // The user's sub-path, which is never made here.
    Exec("UPDATE PERCORSIBASE SET PERCORSO='" + base + "' WHERE ID=3");
    // The row of user 8 goes in first, so code that took the first row without looking at the user
    // would ask for "luigi" and not "mario".
    Exec("INSERT INTO PERCORSIUTENTI (IDPERCORSO, IDUTENTE, PERCORSO) VALUES (3, 8, 'luigi')");
    Exec("INSERT INTO PERCORSIUTENTI (IDPERCORSO, IDUTENTE, PERCORSO) VALUES (3, 7, 'mario')");
    dialogs.ExpectMessage("Percorso personalizzato utente \"" + base + "/mario\" (ID 3) non trovato", MessageKind::Warning);
    EXPECT_FALSE(FileCliente_CheckPercorsoBase(hub, cartella));
    EXPECT_FALSE(QFileInfo::exists(base + "/mario"));
    QDir().mkpath(base + "/mario");
    EXPECT_TRUE(FileCliente_CheckPercorsoBase(hub, cartella));
    EXPECT_EQ(cartella, base + "/mario");
}

TEST_F(FileClienteTest, AnOlderFolderOfTheSameCodeIsReusedAndNoOtherIsTaken)
{
    ScriptedDialogs dialogs;
    // "420" begins with "42", but the filled codes differ at the third character: "420_______"
    // against "42________". The filling is what keeps a short code from matching the folder of a
    // longer one.
    QDir().mkpath(base + "/420_______Other");
    QDir().mkpath(base + "/42________Alfa Vecchia");
    QFile(base + "/43________un file").open(QIODevice::WriteOnly);
    QString cartella;
    // Only the code part is compared. The folder keeps its old company name and is neither renamed
    // nor doubled when the name in the register has changed.
    EXPECT_TRUE(TFileCliente_Directory(base, "42", "Alfa & Beta S.r.l.").TrovaOCreaDirectory(cartella));
    EXPECT_EQ(cartella, base + "/42________Alfa Vecchia");
    EXPECT_TRUE(TFileCliente_Directory(base, "420", "Other").TrovaOCreaDirectory(cartella));
    EXPECT_EQ(cartella, base + "/420_______Other");
    EXPECT_TRUE(TFileCliente_Directory(base, "4", "Nuovo").TrovaOCreaDirectory(cartella));
    EXPECT_EQ(cartella, base + "/4_________Nuovo");
    // A file holds the name: no folder can be made there.
    dialogs.ExpectMessage("Fallita creazione directory \"" + base + "/43________un file\"", MessageKind::Error);
    EXPECT_FALSE(TFileCliente_Directory(base, "43", "un file").TrovaOCreaDirectory(cartella));
    EXPECT_EQ(Cartelle(base), (QStringList {"420_______Other", "42________Alfa Vecchia", "43________un file", "4_________Nuovo"}));
}

TEST_F(FileClienteTest, NoCodeOrNameLeavesTheBaseFolder)
{
    ScriptedDialogs dialogs;
    const QString fuori = Path("fuori");
    QDir().mkpath(fuori);
    // The folder used here lies one level below base, so a folder made one step too high would
    // show up in the listing of base.
    const QString sotto = base + "/sotto";
    QDir().mkpath(sotto);
    for (const auto& [codice, ragSoc] : {std::pair<QString, QString> {"..", ".."}, {"../fuori", "x"}, {"/", "/"},
             {"../../", "../../etc"}, {"a\nb", "\x1b[31m"}, {"*", "?"}}) {
        QString cartella;
        EXPECT_TRUE(TFileCliente_Directory(sotto, codice, ragSoc).TrovaOCreaDirectory(cartella)) << codice.toStdString();
        // The parent must be exactly this folder: a separator surviving in the name would put the
        // result deeper or elsewhere.
        EXPECT_EQ(QFileInfo(cartella).absolutePath(), sotto) << cartella.toStdString();
    }
    EXPECT_EQ(Cartelle(fuori), QStringList());
    EXPECT_EQ(Cartelle(base), QStringList {"sotto"});
    // "/" and "*" share one name.
    EXPECT_EQ(Cartelle(sotto).size(), 5);

    // A link of the customer's name that leads elsewhere is refused.
    ASSERT_TRUE(QFile::link(fuori, base + "/77________Link"));
    QString cartella;
    dialogs.ExpectMessage("La directory \"" + base + "/77________Link\" è esterna al percorso base", MessageKind::Error);
    EXPECT_FALSE(TFileCliente_Directory(base, "77", "Link").TrovaOCreaDirectory(cartella));
}

TEST_F(FileClienteTest, TheButtonOpensTheFolderWithAnArgumentVector)
{
    Configura(base);
    Exec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('42', 'Alfa & Beta S.r.l.; echo \"x\" $(id)')");
    ScriptedDialogs dialogs;
    const QString argomenti = FileManager(0);
    // The hub belongs to the fixture, so the shared pointer gets a deleter that does nothing; an
    // ordinary one would delete the hub when the form lets go of it.
    TClientiForm clienti(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
    clienti.show();
    QPushButton* pulsante = clienti.FrameClientiButtonEdit1_1->ButtonFileCliente;
    ASSERT_EQ(pulsante->text(), "File Cliente");
    QTest::mouseClick(pulsante, Qt::LeftButton);
    const QString cartella = base + "/42________Alfa Beta S r l echo x id";
    EXPECT_TRUE(QFileInfo(cartella).isDir());
    QFile scritto(argomenti);
    ASSERT_TRUE(scritto.open(QIODevice::ReadOnly));
    // The count of 1 shows that the path, spaces included, arrived as a single argument. A command
    // line split by a shell would give several and would run the "$(id)" of the company name,
    // which here is reduced to the word "id".
    EXPECT_EQ(QString::fromUtf8(scritto.readAll()), "1\n" + cartella + "\n");

    // A file manager that fails, then none at all.
    FileManager(4);
    dialogs.ExpectMessage("Operazione fallita (error code di sistema: 4)", MessageKind::Error);
    QTest::mouseClick(pulsante, Qt::LeftButton);
    // No xdg-open can be found on this path, so the program does not start at all; that has its
    // own message, apart from that of a program which ran and returned 4.
    qputenv("PATH", Path("vuota").toUtf8());
    dialogs.ExpectMessage("Impossibile aprire la directory \"" + cartella + "\": nessun gestore di file disponibile (xdg-open)",
        MessageKind::Error);
    QTest::mouseClick(pulsante, Qt::LeftButton);
    // Three clicks, two of them failing to open, still leave one folder: the later ones reuse what
    // the first made.
    EXPECT_EQ(Cartelle(base).size(), 1);
}

TEST_F(FileClienteTest, WithoutACustomerOrABaseFolderNothingIsMade)
{
    ScriptedDialogs dialogs;
    // A working script is in place, so the missing argument file proves that nothing was started,
    // not that nothing could be. No base folder is configured either, yet the message is about the
    // customer, so that check comes first.
    FileManager(0);
    TClientiForm clienti(nullptr, std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
    clienti.show();
    dialogs.ExpectMessage("Nessun cliente selezionato", MessageKind::Warning);
    QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonFileCliente, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(Path("argomenti.txt")));
    EXPECT_EQ(Cartelle(base), QStringList());
}

} // namespace
