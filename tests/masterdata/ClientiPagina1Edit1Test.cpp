/*
 * Exercises the first page of the customer form in its viewing frame, without the form around it.
 * The frame follows a list owned by the fixture: a test moves the list, calls RecordCorrente, and
 * reads the controls, some filled at once and others after a pause. Copy and paste pass a customer
 * through the clipboard as tagged text, and the tests compare the resulting rows in the database.
 * Settings and the layout script have to be in place before Apri, which initialises the frame.
 */
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ClientiPagina1Fixture.h"
#include "masterdata/customers/ClientiPagina1Edit1.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

namespace {

// The 81 columns a paste writes after the code.
const char* const ColonneIncollate =
    "CONTO,RAGSOC,DESCRIZIONESINTETICA,NATURAGIURIDICA,INDIRIZZO,CAP,CITTA,PROVINCIA,NAZIONE,CODICEPAESE,TIPOPAESE,"
    "TELEFONO1,TELEFONO2,FAX,PI,CF,PIESTERA,CODICEPAGAMENTO,CODICEBANCA,AGENTE,TIPOPREZZO,PERCSCONTO,ALLEGATOIVA,"
    "MODELLO101,NUMPROTLETTESIVA,DATALETTESIVA,NUMPROTINTLETTESIVA,DATAREGLETTESIVA,TIPOIVA,CODIVAABITUALE,"
    "SPESEINCASSO,NOTE,NUMEROFATTURE,SALDO,CONTROPARTITAABITUALE,DATAULTIMOAGGIORNAMENTO,DESCRIZIONEBANCA,"
    "CODICEBANCAABI,CODICESPORTELLOCAB,NCONTOCORRENTE,CLASSIFICAZIONE1,CLASSIFICAZIONE2,DRAGSOC1,DINDIRIZZO1,DCAP1,"
    "DCITTA1,DPROVINCIA1,DNAZIONE1,DCODICEPAESE1,DTIPOPAESE1,DRAGSOC2,DINDIRIZZO2,DCAP2,DCITTA2,DPROVINCIA2,"
    "DNAZIONE2,DCODICEPAESE2,DTIPOPAESE2,VETTOREABITUALE,INFO1,INFO2,INFO3,INFO4,INFO5,INFO6,INFO7,INFO8,INFO9,"
    "INFO10,INFO11,INFO12,INFO13,CIN,EMAIL,CODICEIBAN,MAILFATTURAZIONE,MAILORDINI,NSBANCA,CLIENTEDISABILITATO,"
    "FIDOCONCESSO,ZONA";

// Adds to the page fixture the steps these tests share: opening the frame, moving to a row,
// finding a control, waiting for a description and reading a row back.
class ClientiPagina1Edit1Test : public ClientiPagina1Test {
protected:
    // The order counts: the session supplies hub, cliFor and lista, and the frame needs its source
    // before it is initialised and told to show the current row. The caller owns the frame.
    std::unique_ptr<TFrameClientiPagina1Edit1> Apri()
    {
        ApriSessione();
        auto frame = std::make_unique<TFrameClientiPagina1Edit1>(nullptr, hub, *cliFor);
        // A plain pointer: the list stays with the fixture and has to outlive the frame.
        frame->Sorgente = lista.get();
        frame->Inizializza();
        frame->RecordCorrente();
        frame->show();
        return frame;
    }
    // Moving the list is not enough here; the frame is told by hand to read the new row.
    void Vai(TFrameClientiPagina1Edit1& frame, const QString& codice)
    {
        ASSERT_TRUE(lista->Locate("CODICE", {codice}));
        frame.RecordCorrente();
    }
    // Looks for a QLineEdit unless another type is given. A missing control is recorded as a
    // failure and null is still returned.
    template <class T = QLineEdit> static T* C(QWidget& frame, const char* nome)
    {
        T* controllo = frame.findChild<T*>(nome);
        EXPECT_TRUE(controllo) << nome;
        return controllo;
    }
    // Events keep running during the wait, so the frame's timers can fire. Returns false if the
    // text has not come within 30 seconds.
    static bool Mostra(QLineEdit* descrizione, const QString& testo)
    {
        return QTest::qWaitFor([&] { return descrizione->text() == testo; }, 30000);
    }
    // CODICE is not among the columns, so a customer and its pasted copy give equal rows.
    QList<QStringList> Riga(const QString& codice)
    {
        return RowsOn(companyPath, QString("SELECT %1 FROM CLIENTI WHERE CODICE='%2'").arg(ColonneIncollate, codice));
    }
};

// Separates what is filled as soon as the row is read from what follows later on timers, and then
// moves to a row that lacks most of it.
TEST_F(ClientiPagina1Edit1Test, TheViewShowsTheCurrentRowAndItsDescriptions)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Vai(*frame, "C1");
    EXPECT_EQ(C(*frame, "EditCodice")->text(), "C1");
    EXPECT_EQ(C<QPlainTextEdit>(*frame, "MemoRagSoc")->toPlainText(), "Rossi Mario S.r.l.");
    EXPECT_EQ(C(*frame, "EditPercSconto")->text(), "10");
    EXPECT_EQ(C(*frame, "EditDataCreazione")->text(), "15/01/2024");
    EXPECT_EQ(C<QPlainTextEdit>(*frame, "EditNote")->toPlainText(), "Prima riga\nseconda riga");
    EXPECT_TRUE(C<QCheckBox>(*frame, "CheckSegnalazione")->isChecked());
    EXPECT_FALSE(C<QCheckBox>(*frame, "CheckBlocco")->isChecked());
    EXPECT_TRUE(C<QCheckBox>(*frame, "CheckSedeDiDestinazioneMerce")->isChecked());
    // At once, from the lists.
    EXPECT_EQ(C(*frame, "EditSpeseIncasso")->text(), "Spese RiBa");
    EXPECT_EQ(C(*frame, "StaticZona")->text(), "Italia settentrionale");
    EXPECT_EQ(C(*frame, "StaticOpCreazione")->text(), "mario");
    EXPECT_EQ(C(*frame, "StaticOpUltimoAgg")->text(), "luisa");
    EXPECT_EQ(C(*frame, "StaticTipoPersonaRitAcc")->text(), "Persona giuridica");
    // Shown for C1, whose CheckSegnalazione is ticked, and no longer visible for C2 below.
    EXPECT_TRUE(C(*frame, "EditTestoSegnalazione")->isVisible());
    // After the pause.
    EXPECT_EQ(C(*frame, "StaticConto")->text(), "");
    // Each description has a timer of its own: each is waited for.
    EXPECT_TRUE(Mostra(C(*frame, "StaticConto"), "Rossi & C."));
    EXPECT_TRUE(Mostra(C(*frame, "StaticNaturaGiuridica"), "Società a responsabilità limitata"));
    EXPECT_TRUE(Mostra(C(*frame, "StaticControPartita"), "Merci c/vendite"));
    EXPECT_TRUE(Mostra(C(*frame, "StaticPagamento"), "Rimessa diretta"));
    EXPECT_TRUE(Mostra(C(*frame, "StaticDescrizioneNsBanca"), "Banca nostra"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return C<QPlainTextEdit>(*frame, "MemoRagSocIntestatario")->toPlainText() == "Bianchi S.p.A."; }, 30000));
    // AbilitaQRCliFor is not set in this test, so the panel stays out of sight.
    EXPECT_FALSE(C<QWidget>(*frame, "PanelQR")->isVisible());
    SaveScreenshot(*frame, "FrameClientiPagina1Edit1");

    // Another row clears what it does not have.
    Vai(*frame, "C2");
    // Checked without waiting: the old description has to go with the move itself, or the account
    // name of C1 would stand beside the data of C2.
    EXPECT_EQ(C(*frame, "StaticConto")->text(), "");
    EXPECT_EQ(C(*frame, "StaticZona")->text(), "");
    EXPECT_EQ(C(*frame, "StaticOpCreazione")->text(), "");
    EXPECT_EQ(C(*frame, "StaticTipoPersonaRitAcc")->text(), "");
    EXPECT_FALSE(C(*frame, "EditTestoSegnalazione")->isVisible());
}

// Five moves follow each other with no wait between them, and no description may appear until they
// end. The last row is C1, so its texts are the ones awaited.
TEST_F(ClientiPagina1Edit1Test, MovingQuicklyThroughTheListReadsOnlyTheLastRow)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    for (const char* codice : {"C1", "C2", "C1", "C2", "C1"})
        Vai(*frame, codice);
    // Nothing read yet: the descriptions wait for the list to stand still.
    EXPECT_EQ(C(*frame, "StaticConto")->text(), "");
    EXPECT_EQ(C(*frame, "StaticPagamento")->text(), "");
    EXPECT_TRUE(Mostra(C(*frame, "StaticConto"), "Rossi & C."));
    EXPECT_TRUE(Mostra(C(*frame, "StaticPagamento"), "Rimessa diretta"));
}

// The setting is written before Apri, since the frame looks at it when it is set up.
TEST_F(ClientiPagina1Edit1Test, WithTheQrSettingTheCodeGetsItsPicture)
{
    Setting("AbilitaQRCliFor", "1");
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Vai(*frame, "C1");
    EXPECT_TRUE(C<QWidget>(*frame, "PanelQR")->isVisible());
    EXPECT_TRUE(C<QPushButton>(*frame, "ButtonDavPhoto")->isVisible());
    auto* immagine = C<QLabel>(*frame, "ImageQR");
    // The picture also comes after a pause, so the label is polled until its pixmap is no longer
    // null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !immagine->pixmap().isNull(); }, 30000));
    EXPECT_GE(C<QWidget>(*frame, "PanelQR")->width(), 48);
    SaveScreenshot(*frame, "FrameClientiPagina1Edit1QR");
}

// The copy writes every value in its displayed form and the paste has to turn it back into the
// stored one, so equal rows prove the way there and back.
TEST_F(ClientiPagina1Edit1Test, ACopiedCustomerPastedUnderANewCodeIsEqualInTheListedColumns)
{
    // Gives C1 values that are easily damaged on the way: a date, a decimal number, and a text
    // with angle brackets, the very signs that mark the columns on the clipboard.
    CompanyExec("UPDATE CLIENTI SET DATAREGLETTESIVA='2024-04-02', INFO2=3.25, FIDOCONCESSO=5000, NUMEROFATTURE=4, "
                "DRAGSOC1='Magazzino <nord>', INFO3='1', AGENTE=7 WHERE CODICE='C1'");
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Vai(*frame, "C1");
    frame->Copiaclienteinritaglio1->trigger();
    const QString testo = QGuiApplication::clipboard()->text();
    // Each column is one element closed by a carriage return and line feed. Numbers take a decimal
    // comma, dates are day first, and an empty column is an empty element.
    EXPECT_TRUE(testo.startsWith("<CODICE>C1</CODICE>\r\n<RAGSOC>Rossi Mario S.r.l.</RAGSOC>\r\n"));
    EXPECT_TRUE(testo.contains("<SALDO>1234,5</SALDO>\r\n"));
    EXPECT_TRUE(testo.contains("<DATALETTESIVA>31/03/2024</DATALETTESIVA>\r\n"));
    // A line break inside a value stays a single line feed.
    EXPECT_TRUE(testo.contains("<NOTE>Prima riga\nseconda riga</NOTE>\r\n"));
    EXPECT_TRUE(testo.contains("<MAILORDINI></MAILORDINI>\r\n"));
    // The copied text goes on to OP2, which the paste does not write.
    EXPECT_TRUE(testo.endsWith("</OP2>\r\n"));

    // The two answers are queued in the order the paste asks: first the dialog for a new code,
    // then the plain input box.
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); }); // the new-code dialog, cancelled
    dialogs.AnswerInput("C7", "Codice");
    frame->Incollaclientedaritaglio1->trigger();
    EXPECT_EQ(Riga("C7"), Riga("C1"));
    // These columns stay null in the new row although C1 has, for one, a creation date: they
    // belong to the customer copied and are not pasted.
    EXPECT_EQ(RowsOn(companyPath, "SELECT DATACREAZIONE, OP1, SWIFT, PEC_PERFATTURAELETTRONICA FROM CLIENTI WHERE CODICE='C7'"),
        (QList<QStringList> {{"<null>", "<null>", "<null>", "<null>"}}));
    EXPECT_EQ(C(*frame, "EditCodice")->text(), "C7");
}

// Text with quotes, semicolons and SQL words has to arrive in the columns character by character.
// An element that names no column is passed over, and a column without an element stays null.
TEST_F(ClientiPagina1Edit1Test, AHostileClipboardTextIsStoredAsData)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    QGuiApplication::clipboard()->setText("<RAGSOC>x'); DELETE FROM CLIENTI; --</RAGSOC>\r\n"
                                          "<NOTE>a;b\"c' OR '1'='1</NOTE>\r\n<PI>0'||'1</PI><UNKNOWN>z</UNKNOWN>");
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.AnswerInput("C8", "Codice");
    frame->Incollaclientedaritaglio1->trigger();
    // Reads the whole table, which shows both the new row and that C1 and C2 are still as they
    // were.
    EXPECT_EQ(RowsOn(companyPath, "SELECT CODICE, RAGSOC, NOTE, PI, CONTO FROM CLIENTI ORDER BY CODICE"),
        (QList<QStringList> {{"C1", "Rossi Mario S.r.l.", "Prima riga\nseconda riga", "00743110157", "05010000123"},
            {"C2", "Bianchi S.p.A.", "<null>", "01234560157", "<null>"},
            {"C8", "x'); DELETE FROM CLIENTI; --", "a;b\"c' OR '1'='1", "0'||'1", "<null>"}}));
}

struct CasoIncolla {
    QString appunti;
    std::optional<QString> codice; // nullopt: the input box is not shown
    QString messaggio;
    MessageKind tipo;
};

// Goes through the points at which a paste can stop, from a clipboard without any known column to
// a row the save refuses, and counts the customers after each.
TEST_F(ClientiPagina1Edit1Test, APasteThatCannotBeDoneWritesNothing)
{
    // The first two cases end before a code is asked for. C2 already exists. The date has the
    // right form but names no day of the calendar. "tre" gets past the checks on the clipboard
    // text and fails only at the save, which is why its message is an error and not a warning.
    const CasoIncolla casi[] = {
        {"", std::nullopt, "Nessuna informazione rilevata", MessageKind::Warning},
        {"<FORNITORE>F1</FORNITORE>", std::nullopt, "Nessuna informazione rilevata", MessageKind::Warning},
        {"<RAGSOC>Nuovo</RAGSOC>", "C2", "Attenzione: il codice inserito è già in uso", MessageKind::Warning},
        {"<RAGSOC>Nuovo</RAGSOC><DATALETTESIVA>31/02/2024</DATALETTESIVA>", "C5",
            "Attenzione: il valore \"31/02/2024\" di DATALETTESIVA non è una data valida", MessageKind::Warning},
        {"<RAGSOC>Nuovo</RAGSOC><CODICEPAGAMENTO>tre</CODICEPAGAMENTO>", "C5",
            "Errore interno durante il salvataggio dei dati", MessageKind::Error},
    };
    ScriptedDialogs dialogs;
    auto frame = Apri();
    for (const CasoIncolla& caso : casi) {
        SCOPED_TRACE(caso.messaggio.toStdString());
        QGuiApplication::clipboard()->setText(caso.appunti);
        // Answers are queued only for the cases that get as far as asking for a code.
        if (caso.codice) {
            dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
            dialogs.AnswerInput(*caso.codice, "Codice");
        }
        dialogs.ExpectMessage(caso.messaggio, caso.tipo);
        frame->Incollaclientedaritaglio1->trigger();
        EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM CLIENTI"), (QList<QStringList> {{"2"}}));
    }
    // The failing save leaves this file in the current folder, as the relative name shows.
    EXPECT_TRUE(QFile::exists("Errore.sql"));
    // Cancelling the code leaves everything as it was.
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    // An empty optional stands for cancelling the input box. No message is expected after it.
    dialogs.AnswerInput(std::nullopt, "Codice");
    frame->Incollaclientedaritaglio1->trigger();
    EXPECT_EQ(RowsOn(companyPath, "SELECT COUNT(*) FROM CLIENTI"), (QList<QStringList> {{"2"}}));

    // Switches off the paste, which writes a customer, and leaves the copy, which only reads one.
    frame->DisabilitaEditazione();
    EXPECT_FALSE(frame->Incollaclientedaritaglio1->isEnabled());
    EXPECT_TRUE(frame->Copiaclienteinritaglio1->isEnabled());
}

// The script is looked for in the Script folder beside the program while the frame is being set
// up. One message comes up, and EditUKRegNum is hidden all the same, so an error does not undo the
// rest.
TEST_F(ClientiPagina1Edit1Test, TheLayoutScriptIsAppliedWhenPresentAndItsErrorShown)
{
    QDir().mkpath(programFolder + "Script");
    QFile script(programFolder + "Script/ClientiPagina1Edit1.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("[OggettiStandard]\r\nEditUKRegNum(V0)\r\nEditEmail(D0;LX)\r\n");
    // Closing writes the buffered text to disk before the frame reads it.
    script.close();
    ScriptedDialogs dialogs;
    // Announced before Apri, because the message comes up during that call.
    dialogs.ExpectMessage("Errore interno durante l'applicazione dello script FormaXF:", MessageKind::Error);
    auto frame = Apri();
    EXPECT_TRUE(C(*frame, "EditUKRegNum")->isHidden());
}

} // namespace
