/*
 * Drives the Ri.Ba. export end to end against a real company database: rows go into the instalment
 * tables, the export dialog or the due-date form's command runs, and the written file and the
 * marks in the database are read back. Tests of the dialog alone work on an editing session in
 * EDITASCA, while tests of the command start from a profile and the live or history instalments.
 * Dialogs are scripted in the order they will appear, so each script must be in place before the
 * click that opens the first one. The lines put in the file are checked both by field position and
 * by the CBI validator. The remaining tests cover the settings behind the file and the warnings
 * dialog.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "ValidatoreCBI.h"
#include "duedates/bank/ExpRiba.h"
#include "duedates/bank/SegnalazioniScad.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/IntScadEdit1Frame.h"
#include "platform/ui/MemoRighe.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// Gives each test two customers, one bank of ours, a full set of company data and an empty
// destination folder. The helpers write rows in two places: RigaSessione into an editing session,
// RataBanca into the live instalments. A test must choose the one that matches the way it starts
// the export.
class ExpRibaFormTest : public ScadenzeTest {
protected:
    // The base SetUp has to come first, since the hub, the data module and the company database
    // used below are created there.
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        // C01 has only a VAT number (PI) and C02 only a tax code (CF), so the debtor's identifier
        // can be checked from either column. C02 also has accented letters that the file must
        // flatten. The generator starts at 100, clear of the ids 1 and 2 that the tests give by
        // hand.
        for (const char* riga : {
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, PI, INDIRIZZO, CAP, CITTA, PROVINCIA, DESCRIZIONEBANCA, "
                 "CODICEBANCAABI, CODICESPORTELLOCAB) VALUES ('C01', 'Rossi S.r.l.', '01234567897', 'Via Verdi 3', "
                 "'35100', 'Padova', 'PD', 'Intesa', '03069', '12345')",
                 "INSERT INTO CLIENTI (CODICE, RAGSOC, CF, INDIRIZZO, CAP, CITTA, PROVINCIA, DESCRIZIONEBANCA, "
                 "CODICEBANCAABI, CODICESPORTELLOCAB) VALUES ('C02', 'Società Però', 'BNCGNN70B02L219Y', "
                 "'Corso Italia 1', '10100', 'Torino', 'TO', 'Unicredit', '02008', '12100')",
                 "INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB, CODICECIN, "
                 "NSNUMCONTOCORRENTE, NSBANCA) VALUES (3, 'Banca Uno', '05428', '11101', 'X', '000012345678', 1)",
                 "SET GENERATOR IDINTSCACCOUNTER TO 100",
             })
            CompanyExec(riga);
        // A complete set, because the export command refuses to go on when a company datum is
        // missing; one test blanks the postcode to show it.
        const QList<QPair<QString, QString>> ditta = { { "FTE_RagSocCedente", "Acme S.p.A." },
            { "FTE_IndirizzoCedente", "Via Roma 1" }, { "FTE_CapCedente", "35100" }, { "FTE_CittaCedente", "Padova" },
            { "FTE_ProvinciaCedente", "PD" }, { "FTE_PICedente", "01234567890" }, { "RIBA_CodiceSIACliente", "A1B2C" } };
        // The last argument, false, writes the row shared by all users; true would write the
        // user's own row, which the Ri.Ba. settings do not read.
        for (const auto& [nome, valore] : ditta)
            hub->SettaValoreTabX(nome, valore, false);
        cartella = Path("riba");
        // The folder must exist beforehand: the dialog refuses a destination whose folder is
        // missing and does not create it.
        QDir().mkpath(cartella);
        banca.CODICE = 3;
        // Fills the rest of the bank's data from the row inserted above. A failed assertion here
        // makes GoogleTest skip the test's body, so no test runs with a half-filled bank.
        ASSERT_TRUE(modulo->DecodificaBanca(3, banca));
    }

    // One row of an editing session, as a copy of a customer's instalment.
    void RigaSessione(int sessione, int codice, const QString& cliente, const QString& abi = "03069")
    {
        // The code fills several columns at once, so rows can be told apart by it: code 11 gives
        // row 11, document F11, amount 11.25 and account CC11. The same code may be used in two
        // sessions, which the marking tests rely on.
        CompanyExec(QString("INSERT INTO EDITASCA (CODICESESSIONE, NRIGA, CODICEINTERNO, DATADOCUMENTO, "
                            "NUMERODOCUMENTO, NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, CODICEBANCAABI, "
                            "CODICESPORTELLOCAB, NCONTOCORRENTE, DESCRIZIONEBANCA) VALUES (%1, %2, %2, '2026-12-01', "
                            "'F%2', 1, '%3', '2027-01-31', %2.25, '%4', '12345', 'CC%2', 'Intesa')")
                        .arg(sessione)
                        .arg(codice)
                        .arg(cliente, abi));
    }

    // A live customer instalment of our bank with the debtor's bank data.
    void RataBanca(int codice, const QString& cliente, const QString& abi = "03069", const QString& cab = "12345")
    {
        // Done in two steps because Rata writes no bank columns. It supplies the document date
        // 2026-01-10, instalment number 1 and the amount, so code 1 is document 1 for 1.5; the
        // update then ties the row to our bank 3.
        Rata(codice, QString::number(codice), "2027-01-31", cliente);
        CompanyExec(QString("UPDATE SCADCLI SET CODICENSBANCA=3, CODICEBANCAABI='%2', CODICESPORTELLOCAB='%3', "
                            "DESCRIZIONEBANCA='Intesa' WHERE CODICEINTERNO=%1")
                        .arg(codice)
                        .arg(abi, cab));
    }

    // The third argument is a piece of SQL placed in the SET clause and replaces the default
    // whole. A caller that only wants to add the bank must therefore repeat the three selection
    // and order columns as well.
    void Profilo(int id, const QString& titolo, const QString& altro = "SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0")
    {
        // The title goes between quotes as it is, so it must not contain an apostrophe.
        CompanyExec(QString("INSERT INTO INTSCAC (ID, TITOLO) VALUES (%1, '%2')").arg(id).arg(titolo));
        CompanyExec(QString("UPDATE INTSCAC SET TIPOREPORT=1, %1 WHERE ID=%2").arg(altro).arg(id));
    }

    // Opens the due-date form on the live instalments; the false passed to it is the history flag.
    // Insert the profiles before calling this, as the tests do, so that the form finds them when
    // it opens.
    std::unique_ptr<TIntScadForm> Form(unsigned char tipo = ScadenzeClienti)
    {
        auto form = std::make_unique<TIntScadForm>(nullptr, false, tipo, hub);
        form->show();
        // Lets the pending show and layout events run, so that the test does not click on a form
        // still being set up.
        QApplication::processEvents();
        return form;
    }

    // Values come back as text, with "<null>" for a NULL, so an instalment never marked can be
    // told from one holding 0.
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }

    // Gives an empty array when the file cannot be opened. A comparison with the expected content
    // then fails by itself, with no separate check that the file exists.
    static QByteArray Leggi(const QString& percorso)
    {
        QFile file(percorso);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Destination folder of the exported files, created anew by SetUp inside the test's own
    // folder.
    QString cartella;
    // Our bank number 3 as decoded in SetUp, handed to CaricaScadenze as the bank that receives
    // the file.
    TBanca banca;
};

// Follows one dialog from its opening to the written file and then to a refused overwrite. The
// steps share the same form and depend on each other, so their order matters.
TEST_F(ExpRibaFormTest, TheDialogShowsTheFileWritesItWhereToldAndMarksTheSession)
{
    // Must be set before the dialog is built, because the proposed path is already checked before
    // any instalment is loaded.
    hub->SettaValoreTabX("PercorsoExportRIBA", cartella, false);
    RigaSessione(77, 11, "C01");
    RigaSessione(77, 12, "C02");
    // Two decoys for the marking: 13 belongs to the session but is left out of the export, and
    // code 11 exists again in session 78. Both must stay unmarked.
    RigaSessione(77, 13, "C01");
    RigaSessione(78, 11, "C01");
    TExpRibaForm form(nullptr, *modulo);
    EXPECT_EQ(form.windowTitle(), "Export Ri.Ba. - Utente: mario - Ditta: ACME");
    // The proposed name is "Ac" plus today's date as yyMMdd: on 31 January 2027 it would be
    // Ac270131.TXT.
    EXPECT_EQ(form.EditFileDestinazione->text(), cartella + "/Ac" + QDate::currentDate().toString("yyMMdd") + ".TXT");
    EXPECT_FALSE(form.CheckEmessaRichiestaPagamento->isChecked());

    // The codes are given against their numeric order on purpose: with 12 first, C02 must come out
    // as the first debtor, which a file sorted by code would not do.
    form.CaricaScadenze("77", banca, { 12, 11 });
    EXPECT_EQ(form.EditBancaAssuntrice->text(), "Banca Uno");
    EXPECT_EQ(form.EditABI->text(), "05428");
    EXPECT_EQ(form.EditCAB->text(), "11101");
    EXPECT_EQ(form.EditContoCorrente->text(), "000012345678");
    ASSERT_EQ(form.Righe().size(), 16);
    EXPECT_EQ(form.MemoExpRiba->toPlainText().split('\n'), form.Righe());
    // The list's order is the file's; the debtor comes from the customers.
    EXPECT_EQ(form.Righe()[3].mid(10, 60).trimmed(), "Societa Pero");
    // C02 has no VAT number, so its tax code takes the field.
    EXPECT_EQ(form.Righe()[3].mid(70, 16).trimmed(), "BNCGNN70B02L219Y");
    EXPECT_EQ(form.Righe()[10].mid(10, 60).trimmed(), "Rossi S.r.l.");
    // The validator returns the list of errors found, so an empty list means that the content
    // respects the format.
    EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(form.Righe())), QStringList());
    form.show();
    QApplication::processEvents();
    SaveScreenshot(form, "ExpRibaForm");

    // A name with shell signs is a file name and nothing else.
    const QString percorso = cartella + "/$(touch pwned); `id` > x.TXT";
    form.EditFileDestinazione->setText(percorso);
    form.CheckEmessaRichiestaPagamento->setChecked(true);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Esportazione file terminata", MessageKind::Information);
        QTest::mouseClick(form.ButtonEsporta, Qt::LeftButton);
    }
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Leggi(percorso), ContenutoFileRiba(form.Righe()));
    // The listing must hold this one name exactly: a changed name or a second file would both show
    // up here.
    EXPECT_EQ(QDir(cartella).entryList(QDir::Files), QStringList({ "$(touch pwned); `id` > x.TXT" }));
    EXPECT_FALSE(QFile::exists(Path("pwned")));
    // Checks all the rows and not just the marked ones, so that a mark which reached instalment 13
    // or session 78 would be seen.
    EXPECT_EQ(Righe("SELECT CODICESESSIONE, CODICEINTERNO, EMESSARICHIESTAPAGAMENTO FROM EDITASCA "
                    "ORDER BY CODICESESSIONE, CODICEINTERNO"),
        QList<QStringList>({ { "77", "11", "1" }, { "77", "12", "1" }, { "77", "13", "<null>" }, { "78", "11", "<null>" } }));
    EXPECT_EQ(hub->ValoreTabX("PercorsoExportRIBA", false), cartella);

    // An existing file is kept unless the user says to overwrite it.
    QFile::remove(percorso);
    // Recreates the destination with known content. If the refusal were ignored, the export's
    // lines would replace "vecchio".
    QFile vecchio(percorso);
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    vecchio.close();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(false, "Attenzione: il file di destinazione è già esistente.\nSovrascrivere il file?");
        form.ButtonEsportaClick();
    }
    EXPECT_EQ(Leggi(percorso), "vecchio");
}

// The marks reach the exported instalments of the session and no other,
// however their codes interleave with the rows left out.
TEST_F(ExpRibaFormTest, OnlyTheExportedInstalmentsAreMarked)
{
    // Codes 12 and 14 lie between the exported ones: marking everything from 11 to 15 would catch
    // them too, and the final query would then list five rows in place of three.
    for (const int codice : { 11, 12, 13, 14, 15 })
        RigaSessione(77, codice, "C01");
    // Same code as an exported row but in another session, so a mark that looked at the code alone
    // would reach it.
    RigaSessione(78, 13, "C01");
    TExpRibaForm form(nullptr, *modulo);
    form.CaricaScadenze("77", banca, { 15, 11, 13 });
    form.EditFileDestinazione->setText(cartella + "/marcate.TXT");
    form.CheckEmessaRichiestaPagamento->setChecked(true);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Esportazione file terminata", MessageKind::Information);
        form.ButtonEsportaClick();
    }
    EXPECT_EQ(Righe("SELECT CODICESESSIONE, CODICEINTERNO FROM EDITASCA WHERE EMESSARICHIESTAPAGAMENTO=1 "
                    "ORDER BY CODICESESSIONE, CODICEINTERNO"),
        QList<QStringList>({ { "77", "11" }, { "77", "13" }, { "77", "15" } }));
}

// Apostrophes are stored as "´" and foreign names keep their letters: the
// file written for the bank carries their plain forms and not one "?".
TEST_F(ExpRibaFormTest, TheFileCarriesApostrophesAndForeignLettersInTheirPlainForms)
{
    // Replaces the company name given by SetUp. It has to precede CaricaScadenze, which builds the
    // lines from the settings.
    hub->SettaValoreTabX("FTE_RagSocCedente", QString("Ferramenta Dell\u00B4Acqua"), false);
    hub->SettaValoreTabX("FTE_IndirizzoCedente", QString("Via dell\u00B4Emilia 4"), false);
    CompanyExec(QString("UPDATE CLIENTI SET RAGSOC='Gro\u00DFhandel M\u00FCller \u00C6r\u00F8 \u0141\u00F3d\u017A', "
                        "INDIRIZZO='Hauptstra\u00DFe 5', CITTA='Sull\u00B4Argine' WHERE CODICE='C02'"));
    RigaSessione(77, 11, "C01");
    RigaSessione(77, 12, "C02");
    // A different sign from the one above: the typographic apostrophe U+2019, which must end up as
    // the same plain "'".
    CompanyExec(QString("UPDATE EDITASCA SET DESCRIZIONEBANCA='Banca dell\u2019Adda' WHERE CODICEINTERNO=12"));
    TExpRibaForm form(nullptr, *modulo);
    form.CaricaScadenze("77", banca, { 11, 12 });
    const QString percorso = cartella + "/apostrofi.TXT";
    form.EditFileDestinazione->setText(percorso);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Esportazione file terminata", MessageKind::Information);
        form.ButtonEsportaClick();
    }
    const QByteArray file = Leggi(percorso);
    EXPECT_EQ(ValidaFileCBI(file), QStringList());
    EXPECT_FALSE(file.contains('?')) << file.toStdString();
    // Lines are separated by CR and LF; skipping empty parts keeps a closing separator from
    // counting as a seventeenth line.
    const QStringList righe = QString::fromLatin1(file).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(righe.size(), 16);
    for (const int rata : { 0, 7 }) {
        EXPECT_EQ(righe[2 + rata].mid(10, 48).trimmed(), "Ferramenta Dell'Acqua");
        EXPECT_EQ(righe[2 + rata].mid(58, 24).trimmed(), "Via dell'Emilia 4");
        // The name is 21 characters long and 20 are read here, so its last "a" is missing from the
        // expected text.
        EXPECT_EQ(righe[6 + rata].mid(20, 20), "Ferramenta Dell'Acqu");
    }
    // Some letters become two: ß gives "ss" and Æ gives "AE", while ü, ø, Ł, ó and ź each give
    // one. The fields after the name must stay in their columns even so, which the validator's
    // check above covers.
    EXPECT_EQ(righe[10].mid(10, 60).trimmed(), "Grosshandel Muller AEro Lodz");
    EXPECT_EQ(righe[11].mid(10, 30).trimmed(), "Hauptstrasse 5");
    // City and province share this field, as the setting that separates them is off by default.
    EXPECT_EQ(righe[11].mid(45, 25).trimmed(), "Sull'Argine TO");
    EXPECT_EQ(righe[11].mid(70, 50).trimmed(), "Banca dell'Adda");
}

// The same row names C01 as its customer and C02 as the alternative, so the setting alone decides
// who appears as debtor.
TEST_F(ExpRibaFormTest, TheDebtorIsTheAlternativePersonWhenEnabled)
{
    RigaSessione(77, 11, "C01");
    CompanyExec("UPDATE EDITASCA SET CODICEPERSONAALTERNATIVO='C02'");
    // The setting is changed before a new dialog is built for each pass, so nothing read by the
    // previous one can affect the result.
    for (const auto& [abilita, debitore] : { std::pair { "", "Rossi S.r.l." }, { "1", "Societa Pero" } }) {
        hub->SettaValoreTabX("AbilitaCodPersAlternativo", abilita, false);
        TExpRibaForm form(nullptr, *modulo);
        form.CaricaScadenze("77", banca, { 11 });
        EXPECT_EQ(form.Righe()[3].mid(10, 60).trimmed(), debitore);
    }
}

// Takes a single dialog through each refusal in turn. None of them closes it, so the next step can
// correct the cause of the previous one and go on.
TEST_F(ExpRibaFormTest, RefusalsAndClosingStoreTheFolder)
{
    // Not an existing folder: the company database's folder.
    hub->SettaValoreTabX("PercorsoExportRIBA", Path("nessuna"), false);
    TExpRibaForm form(nullptr, *modulo);
    EXPECT_EQ(QFileInfo(form.EditFileDestinazione->text()).path(), QFileInfo(hub->GetV("Archivio")).path());
    {
        // Nothing has been loaded yet, and the dialog must say so before it looks at the path.
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Nessun dato da esportare", MessageKind::Warning);
        form.ButtonEsportaClick();
    }
    RigaSessione(77, 11, "C01");
    form.CaricaScadenze("77", banca, { 11 });
    form.EditFileDestinazione->setText(Path("nessuna/R.TXT"));
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Il percorso impostato non esiste", MessageKind::Warning);
        form.ButtonEsportaClick();
    }
    EXPECT_FALSE(QFile::exists(Path("nessuna/R.TXT")));
    // A file that cannot be written is reported, and nothing is marked.
    QDir().mkpath(cartella + "/CARTELLA.TXT");
    // A folder bearing the file's name makes a destination that exists and cannot be opened for
    // writing. The overwrite question therefore comes first and the write error after it.
    form.EditFileDestinazione->setText(cartella + "/CARTELLA.TXT");
    // Ticked so that the count of zero below means something: the marks are wanted, and a failed
    // write must still prevent them.
    form.CheckEmessaRichiestaPagamento->setChecked(true);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Sovrascrivere il file?");
        dialogs.ExpectMessage("Impossibile scrivere il file \"" + cartella + "/CARTELLA.TXT\"", MessageKind::Error);
        QTest::mouseClick(form.ButtonEsporta, Qt::LeftButton);
    }
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE EMESSARICHIESTAPAGAMENTO=1"), QList<QStringList>({ { "0" } }));

    // The file dialog's choice replaces the path.
    {
        ScriptedDialogs dialogs;
        dialogs.HandleModal([this](QDialog& dialog) {
            // The cast is to a reference, so a dialog of another type throws at once and is not
            // mistaken for the expected one.
            auto& scelta = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(scelta.windowTitle(), "Selezione nome file da generare");
            EXPECT_EQ(scelta.nameFilters(), QStringList({ "*.TXT" }));
            scelta.selectFile(cartella + "/SCELTO.TXT");
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(form.ButtonFileDestinazione, Qt::LeftButton);
    }
    EXPECT_EQ(form.EditFileDestinazione->text(), cartella + "/SCELTO.TXT");
    // Closed without writing: the folder is stored all the same.
    QTest::mouseClick(form.ButtonChiudi, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(cartella + "/SCELTO.TXT"));
    // The setting held a folder that does not exist; it now holds the folder of the path chosen in
    // the file dialog, although nothing was exported.
    EXPECT_EQ(hub->ValoreTabX("PercorsoExportRIBA", false), cartella);
}

// The file is written before the marks are made, so a failed marking leaves a complete file on
// disk. The marks themselves must be all or none.
TEST_F(ExpRibaFormTest, AFailedMarkingMarksNoneAndKeepsTheDialogOpen)
{
    RigaSessione(77, 11, "C01");
    RigaSessione(77, 12, "C02");
    CompanyExec("CREATE EXCEPTION NO_MARCA 'riga bloccata'");
    // Refuses the update of instalment 12 alone. Should 11 be updated first, its mark has to be
    // undone as well for the count below to be 0.
    CompanyExec("CREATE TRIGGER NO_MARCA_12 FOR EDITASCA BEFORE UPDATE AS BEGIN "
                "IF (NEW.CODICEINTERNO = 12) THEN EXCEPTION NO_MARCA; END");
    hub->SettaValoreTabX("PercorsoExportRIBA", cartella, false);
    TExpRibaForm form(nullptr, *modulo);
    form.CaricaScadenze("77", banca, { 11, 12 });
    form.CheckEmessaRichiestaPagamento->setChecked(true);
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Errore interno durante il settaggio di \"emessa richiesta pagamento\":", MessageKind::Error);
        form.ButtonEsportaClick();
    }
    // Same content as the dialog's lines: the failure comes after the writing and does not spoil
    // the file.
    EXPECT_EQ(Leggi(form.EditFileDestinazione->text()), ContenutoFileRiba(form.Righe()));
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM EDITASCA WHERE EMESSARICHIESTAPAGAMENTO=1"), QList<QStringList>({ { "0" } }));
    EXPECT_NE(form.result(), QDialog::Accepted);
}

// Runs the whole command from the due-date form: confirmation, comparison of the banks, export
// dialog, closing message. Here the marks go to the live instalments in SCADCLI and not to an
// editing session.
TEST_F(ExpRibaFormTest, TheExportCommandWritesTheFileAndMarksTheInstalments)
{
    Profilo(1, "RiBa", "SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0, CODICENSBANCA=3");
    RataBanca(1, "C01");
    // These are the bank codes C02 also has as a customer; the difference the warning needs is
    // made later, on the customer's side.
    RataBanca(2, "C02", "02008", "12100");
    RataBanca(3, "C01");
    CompanyExec("UPDATE SCADCLI SET CODICENSBANCA=NULL WHERE CODICEINTERNO=3"); // not of this profile
    auto form = Form();
    ASSERT_TRUE(form->FrameIntScadEdit1_1->ButtonEsporta->isEnabled());
    const QString percorso = cartella + "/RIBA.TXT";
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Confermare generazione flusso presentazione RIBA in formato SETIF?");
        // The customers' banks differ from the instalments' ones for C02: shown, then on.
        dialogs.HandleModal([](QDialog& dialog) {
            auto& avvisi = dynamic_cast<TSegnalazioniScadForm&>(dialog);
            EXPECT_EQ(avvisi.windowTitle(), "Errori banche - Utente: mario - Ditta: ACME");
            EXPECT_EQ(avvisi.LabelTitolo->text(), "Elenco discrepanze dati banche anagrafica cliente/scadenze");
            EXPECT_TRUE(avvisi.PanelChiudi->isVisible());
            EXPECT_FALSE(avvisi.PanelOkCancel->isVisible());
            QTest::mouseClick(avvisi.ButtonChiudi, Qt::LeftButton);
            return avvisi.result();
        });
        dialogs.HandleModal([&percorso](QDialog& dialog) {
            auto& esporta = dynamic_cast<TExpRibaForm&>(dialog);
            // Again 1 + 2 * 7 + 1 lines: instalment 3, which has no bank of ours, is not in the
            // export.
            EXPECT_EQ(esporta.Righe().size(), 16);
            EXPECT_EQ(ValidaFileCBI(ContenutoFileRiba(esporta.Righe())), QStringList());
            esporta.EditFileDestinazione->setText(percorso);
            esporta.CheckEmessaRichiestaPagamento->setChecked(true);
            QTest::mouseClick(esporta.ButtonEsporta, Qt::LeftButton);
            return esporta.result();
        });
        // Queued after the dialog's handler because the message appears while that handler is
        // still inside its click on the export button.
        dialogs.ExpectMessage("Esportazione file terminata", MessageKind::Information);
        // The customer's bank codes become 03069 and 99999 while the instalment keeps 02008 and
        // 12100. It must happen before the click, as the command compares the two.
        CompanyExec("UPDATE CLIENTI SET CODICEBANCAABI='03069', CODICESPORTELLOCAB='99999' WHERE CODICE='C02'");
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEsporta, Qt::LeftButton);
    }
    EXPECT_EQ(ValidaFileCBI(Leggi(percorso)), QStringList());
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, EMESSARICHIESTAPAGAMENTO FROM SCADCLI ORDER BY CODICEINTERNO"),
        QList<QStringList>({ { "1", "1" }, { "2", "1" }, { "3", "<null>" } }));
    EXPECT_EQ(form->NotebookIntScad->currentIndex(), 0);
    // The profile and the instalments are free again.
    TDataModuleViduRozF altro(NuovoHub());
    // A second session can take the locks only if the first has let them go. Taking them is a real
    // lock, so they are released again just below with an empty code and false.
    EXPECT_TRUE(altro.CheckLockIntScaC("1", true));
    EXPECT_TRUE(altro.CheckLockScadCli("1", true));
    altro.CheckLockIntScaC({}, false);
    altro.CheckLockScadCli({}, false);
    ScriptedDialogs dialogs;
    form->reject();
}

// A debtor written in Cyrillic reaches the bank in Latin letters; one whose
// name has nothing to write stops the export before the file, naming him.
TEST_F(ExpRibaFormTest, ADebtorInCyrillicIsWrittenInLatinLettersAndAnEmptyNameStopsTheExport)
{
    Profilo(1, "RiBa", "SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0, CODICENSBANCA=3");
    RataBanca(1, "C01");
    // The name is "Иван Петров", written with escapes; it has a Latin form for each letter.
    CompanyExec(QString("UPDATE CLIENTI SET RAGSOC='\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432' "
                        "WHERE CODICE='C01'"));
    auto form = Form();
    const QString percorso = cartella + "/CIRILLICO.TXT";
    const QString conferma = "Confermare generazione flusso presentazione RIBA in formato SETIF?";
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, conferma);
        dialogs.HandleModal([&percorso](QDialog& dialog) {
            auto& esporta = dynamic_cast<TExpRibaForm&>(dialog);
            esporta.EditFileDestinazione->setText(percorso);
            QTest::mouseClick(esporta.ButtonEsporta, Qt::LeftButton);
            return esporta.result();
        });
        dialogs.ExpectMessage("Esportazione file terminata", MessageKind::Information);
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEsporta, Qt::LeftButton);
    }
    const QByteArray file = Leggi(percorso);
    EXPECT_EQ(ValidaFileCBI(file), QStringList());
    const QStringList righe = QString::fromLatin1(file).split("\r\n", Qt::SkipEmptyParts);
    // A single instalment: 1 + 7 + 1 lines.
    ASSERT_EQ(righe.size(), 9);
    EXPECT_EQ(righe[3].mid(10, 60).trimmed(), "Ivan Petrov");

    // An emoji has no Latin form, so the name becomes empty once converted, although the column in
    // the database is not.
    CompanyExec(QString("UPDATE CLIENTI SET RAGSOC='\U0001F600' WHERE CODICE='C01'"));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, conferma);
        // The export dialog is not scripted here because the command must stop before opening it.
        // The message identifies the instalment with the values Rata wrote: document 1 of
        // 2026-01-10, instalment 1.
        dialogs.ExpectMessage("Attenzione: la scadenza del documento 1 del 10/01/2026, rata 1, cliente C01, ha il campo "
                              "\"ragione sociale\" vuoto nel file RiBa: esportazione annullata",
            MessageKind::Error);
        QTest::mouseClick(form->FrameIntScadEdit1_1->ButtonEsporta, Qt::LeftButton);
    }
    // COALESCE counts a NULL as 0. The first export left the box unticked and the second was
    // stopped, so neither may have marked the row.
    EXPECT_EQ(Righe("SELECT COALESCE(EMESSARICHIESTAPAGAMENTO, 0) FROM SCADCLI"), QList<QStringList>({ { "0" } }));
    ScriptedDialogs dialogs;
    form->reject();
}

// Goes through the reasons for stopping one at a time on the same form. Each block repairs the
// datum broken by the previous one, otherwise the earlier check would answer first and hide the
// one being tested.
TEST_F(ExpRibaFormTest, TheExportCommandStopsOnMissingBankSuppliersAndBlockingWarnings)
{
    Profilo(1, "Senza banca");
    Profilo(2, "RiBa", "SELEZIONE1=2, SELEZIONE=4, ORDINAMENTO=0, CODICENSBANCA=3");
    RataBanca(1, "C01", "3069");   // a 4-digit ABI: a warning
    auto form = Form();
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage("Attenzione: non è possibile effettuare l'esportazione senza indicare il codice ns. banca",
            MessageKind::Warning);
        form->FrameIntScadEdit1_1ButtonEsportaClick();
    }
    // The form stands on profile 1, which has no bank; the following blocks all need profile 2 as
    // the current record.
    ASSERT_TRUE(form->IntScad_Query.Locate("ID", { 2 }));
    // A warning only: Ok and Cancel; Cancel stops before the export dialog.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "formato SETIF");
        dialogs.HandleModal([](QDialog& dialog) {
            auto& avvisi = dynamic_cast<TSegnalazioniScadForm&>(dialog);
            EXPECT_EQ(avvisi.windowTitle(), "Errori ABI - CAB - Utente: mario - Ditta: ACME");
            EXPECT_EQ(avvisi.LabelTitolo->text(), "Situazione Errori presenti in ABI e CAB delle Riba selezionate");
            EXPECT_TRUE(avvisi.PanelOkCancel->isVisible());
            EXPECT_FALSE(avvisi.PanelChiudi->isVisible());
            EXPECT_TRUE(avvisi.LabelMessaggio->text().startsWith("E' stato rilevato almeno un AVVISO di errore."));
            // Yellow goes with a warning the user may accept and red, further down, with an error
            // that leaves only the closing button.
            EXPECT_EQ(avvisi.PanelMessaggio->palette().color(QPalette::Window), QColor(Qt::yellow));
            EXPECT_EQ(avvisi.ListViewSegnalazioni->rowCount(), 1);
            EXPECT_EQ(avvisi.ListViewSegnalazioni->item(0, 0)->text(), "10/01/2026");
            EXPECT_EQ(avvisi.ListViewSegnalazioni->item(0, 4)->text(), "Codice ABI \"3069\" incompleto");
            // The new size needs its layout events handled before the screenshot is taken.
            avvisi.resize(900, 360);
            QApplication::processEvents();
            SaveScreenshot(avvisi, "SegnalazioniScadForm");
            QTest::mouseClick(avvisi.ButtonCancel, Qt::LeftButton);
            return avvisi.result();
        });
        form->FrameIntScadEdit1_1ButtonEsportaClick();
    }
    // A blocking one: "Chiudi" alone on red, and nothing more.
    CompanyExec("UPDATE SCADCLI SET CODICEBANCAABI=NULL WHERE CODICEINTERNO=1");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "formato SETIF");
        dialogs.HandleModal([](QDialog& dialog) {
            auto& avvisi = dynamic_cast<TSegnalazioniScadForm&>(dialog);
            EXPECT_TRUE(avvisi.PanelChiudi->isVisible());
            EXPECT_FALSE(avvisi.PanelOkCancel->isVisible());
            EXPECT_TRUE(avvisi.LabelMessaggio->text().startsWith("E' stato rilevato almeno un errore BLOCCANTE"));
            EXPECT_EQ(avvisi.PanelMessaggio->palette().color(QPalette::Window), QColor(Qt::red));
            SaveScreenshot(avvisi, "SegnalazioniScadForm_bloccante");
            QTest::mouseClick(avvisi.ButtonChiudi, Qt::LeftButton);
            return avvisi.result();
        });
        form->FrameIntScadEdit1_1ButtonEsportaClick();
    }
    // A company datum missing: the check's own error, and nothing more.
    CompanyExec("UPDATE SCADCLI SET CODICEBANCAABI='03069' WHERE CODICEINTERNO=1");
    // The ABI code has just been put back to five digits, so the bank check passes and the empty
    // postcode is what stops the command.
    hub->SettaValoreTabX("FTE_CapCedente", "", false);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "formato SETIF");
        dialogs.ExpectMessage("Attenzione: Cap ditta non impostato", MessageKind::Error);
        form->FrameIntScadEdit1_1ButtonEsportaClick();
    }
    hub->SettaValoreTabX("FTE_CapCedente", "35100", false);
    // An amount wider than its field: refused, naming the instalment.
    CompanyExec("UPDATE SCADCLI SET IMPORTORATA=12345678901 WHERE CODICEINTERNO=1");
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "formato SETIF");
        // The amount field is 13 characters wide: ten digits, the comma and two decimals.
        // 12345678901 has eleven digits, which makes 14 characters and a record of 121.
        dialogs.ExpectMessage("Attenzione: la scadenza del documento 1 del 10/01/2026, rata 1, cliente C01, darebbe "
                              "un record RiBa 14 di 121 caratteri invece di 120: esportazione annullata",
            MessageKind::Error);
        form->FrameIntScadEdit1_1ButtonEsportaClick();
    }
    TDataModuleViduRozF altro(NuovoHub());
    // Each stop above must have released both the profile and the instalments, whichever step it
    // happened at.
    EXPECT_TRUE(altro.CheckLockIntScaC("2", true));
    EXPECT_TRUE(altro.CheckLockScadCli("1", true));
    // Released before the next command, which has to lock profile 2 itself for the check that
    // follows it to prove anything.
    altro.CheckLockIntScaC({}, false);
    altro.CheckLockScadCli({}, false);
    // Cancelling the confirmation lets the profile go too.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(false, "formato SETIF");
        form->FrameIntScadEdit1_1ButtonEsportaClick();
    }
    EXPECT_TRUE(altro.CheckLockIntScaC("2", true));
    altro.CheckLockIntScaC({}, false);
    {
        ScriptedDialogs dialogs;
        form->reject();
    }

    // The suppliers' instalments have no debtor among the customers.
    CompanyExec("INSERT INTO INTSCAF (ID, TITOLO, CODICENSBANCA) VALUES (1, 'Fornitori', 3)");
    // The suppliers' profile does have a bank of ours, so the refusal cannot come from the check
    // for a missing bank.
    auto fornitori = Form(ScadenzeFornitori);
    ScriptedDialogs dialogs;
    dialogs.ExpectMessage("Attenzione: l'esportazione RiBa è prevista solo per le scadenze dei clienti", MessageKind::Warning);
    fornitori->FrameIntScadEdit1_1ButtonEsportaClick();
    fornitori->reject();
}

// Reads the stored tables, where STOSCACLIR rows belong to the heading whose id is in
// CODICETESTATA, here 4. The Form helper is not used because it passes false for the history flag.
TEST_F(ExpRibaFormTest, InHistoryModeTheMarksAreNotOffered)
{
    CompanyExec("INSERT INTO STOSCACLIT (ID, TITOLO, CODICENSBANCA) VALUES (4, 'Marzo', 3)");
    CompanyExec("INSERT INTO STOSCACLIR (CODICETESTATA, NRIGA, CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, "
                "NUMERORATA, CODICEPERSONA, DATASCADENZA, IMPORTORATA, DESCRIZIONEBANCA, CODICEBANCAABI, "
                "CODICESPORTELLOCAB, CODICENSBANCA, PAGATO) VALUES (4, 1, 1, '2026-03-01', '9', 1, 'C01', "
                "'2026-04-30', 10, 'Intesa', '03069', '12345', 3, 0)");
    auto form = std::make_unique<TIntScadForm>(nullptr, true, ScadenzeClienti, hub);
    ScriptedDialogs dialogs;
    dialogs.AnswerConfirm(true, "formato SETIF");
    dialogs.HandleModal([](QDialog& dialog) {
        auto& esporta = dynamic_cast<TExpRibaForm&>(dialog);
        // isHidden is true when the box itself has been hidden, whereas isVisible would also be
        // false merely because a parent was not shown.
        EXPECT_TRUE(esporta.CheckEmessaRichiestaPagamento->isHidden());
        EXPECT_EQ(esporta.Righe().size(), 9);
        // The amount 10 fills its 13 characters with leading zeros and a decimal comma.
        EXPECT_EQ(esporta.Righe()[1].mid(33, 13), "0000000010,00");
        QTest::mouseClick(esporta.ButtonChiudi, Qt::LeftButton);
        return esporta.result();
    });
    form->FrameIntScadEdit1_1ButtonEsportaClick();
    form->reject();
}

// The first part reads the settings with just the SIA code given by SetUp, so the other values are
// the defaults; the second part stores a value for each and reads them again.
TEST_F(ExpRibaFormTest, SettingsAreReadFromTheSharedRowsWithTheirDefaults)
{
    TParametriRiba p = TParametriRiba::DaTabX(*hub);
    EXPECT_EQ(p.CodFissoTestaRiba, "IB");
    EXPECT_EQ(p.CodFissoCodaRiba, "EF");
    EXPECT_EQ(p.PosCinRecord14, 1);
    EXPECT_EQ(p.SeparatoreDecimali, 0);
    // With no value stored the date is an invalid QDate, which stands for "not set".
    EXPECT_FALSE(p.DataConcessIntendenza.isValid());
    EXPECT_FALSE(p.ProvinciaSeparata);
    EXPECT_EQ(p.CodiceSIACliente, "A1B2C");
    EXPECT_EQ(p.Oggi, QDate::currentDate());
    const QList<QPair<QString, QString>> valori = { { "RIBA_CodFissoTestaRiba", "XX" }, { "RIBA_CodFissoCodaRiba", "YY" },
        { "RIBA_PosCinRecord14", "3" }, { "RIBA_SeparatoreDecimali", "2" }, { "RIBA_DataConcessIntendenza", "10/05/2001" },
        { "RIBA_ProvinciaSeparata", "1" }, { "RIBA_NomeSupporto", "SUP" } };
    for (const auto& [nome, valore] : valori)
        hub->SettaValoreTabX(nome, valore, false);
    // Read as shared rows: a user's own row does not count.
    hub->SettaValoreTabX("RIBA_NomeSupporto", "MIO", true);
    p = TParametriRiba::DaTabX(*hub);
    EXPECT_EQ(p.CodFissoTestaRiba, "XX");
    EXPECT_EQ(p.CodFissoCodaRiba, "YY");
    EXPECT_EQ(p.PosCinRecord14, 3);
    EXPECT_EQ(p.SeparatoreDecimali, 2);
    // The text is day first: 10/05/2001 is the 10th of May.
    EXPECT_EQ(p.DataConcessIntendenza, QDate(2001, 5, 10));
    EXPECT_TRUE(p.ProvinciaSeparata);
    EXPECT_EQ(p.NomeSupporto, "SUP");
    // A day that does not exist gives an invalid date, as if nothing were set, and is not carried
    // over into March.
    hub->SettaValoreTabX("RIBA_DataConcessIntendenza", "31/02/2001", false);
    EXPECT_FALSE(TParametriRiba::DaTabX(*hub).DataConcessIntendenza.isValid());
}

// Tests the warnings dialog by itself, without an export. The form is shown early because
// isVisible stays false for the panels of a hidden window.
TEST_F(ExpRibaFormTest, TheWarningsDialogButtonsAndList)
{
    TSegnalazioniScadForm form(nullptr, *modulo);
    form.SettaTitoloFinestra("Prova");
    EXPECT_EQ(form.windowTitle(), "Prova - Utente: mario - Ditta: ACME");
    form.show();
    EXPECT_FALSE(form.PanelMessaggio->isVisible());
    // 1 leaves the closing button alone and 0 offers Ok and Cancel; another number, such as 7
    // below, keeps the panels as they were.
    form.MostraPulsanti(1);
    EXPECT_TRUE(form.PanelChiudi->isVisible());
    EXPECT_FALSE(form.PanelOkCancel->isVisible());
    form.MostraPulsanti(7); // nothing changes
    EXPECT_TRUE(form.PanelChiudi->isVisible());
    form.MostraPulsanti(0);
    EXPECT_FALSE(form.PanelChiudi->isVisible());
    EXPECT_TRUE(form.PanelOkCancel->isVisible());
    TSegnalazioniScad s;
    s.DATADOCUMENTO = QDate(2026, 3, 5);
    s.NUMERODOCUMENTO = "F/7";
    s.CODICEPERSONA = "C01";
    s.NUMERORATA = 3;
    s.Segnalazione = "Codice CAB mancante";
    // The same warning twice must give two rows, with no merging. The second one is read below, to
    // see that later rows are filled like the first.
    form.CaricaSegnalazioni({ s, s });
    ASSERT_EQ(form.ListViewSegnalazioni->rowCount(), 2);
    QStringList riga;
    for (int c = 0; c < 5; ++c)
        riga << form.ListViewSegnalazioni->item(1, c)->text();
    EXPECT_EQ(riga, QStringList({ "05/03/2026", "F/7", "C01", "3", "Codice CAB mancante" }));
    // Giving a message is what makes its panel appear, and a lone carriage return in the text
    // becomes a line break.
    form.SettaMessaggio(1, "uno\rdue");
    EXPECT_TRUE(form.PanelMessaggio->isVisible());
    EXPECT_EQ(form.LabelMessaggio->text(), "uno\ndue");
    QTest::mouseClick(form.ButtonOk, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace
