/*
 * Drives the customer edit page through its real widgets and checks both what the widgets show and
 * the column values handed over for saving. A typical test adjusts the sample database, opens the
 * page with Apri, loads a customer with Edita, then types or clicks and reads the result.
 * Memorizza is the point where the page's content becomes a PezzoSet, which Assegnazioni turns
 * into text that can be compared. Message boxes and modal dialogs stop the code that raises them,
 * so a test registers the expected answer before the action. The list dataset, the session hub and
 * the data modules come from the base fixture and have to outlive the page.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

#include "ClientiPagina1Fixture.h"
#include "framework/PezzoSet.h"
#include "masterdata/customers/ClientiPagina1Edit2.h"
#include "platform/db/Query.h"
#include "platform/format/Formats.h"
#include "session/Utilita.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "buildfolders/BuildFolders.h"

namespace {

// The lookup library opens the company database beside the session.
const bool edit2SharedEngine = ShareEmbeddedEngine();

// The piece as "COLUMN=value": NULL, a text between quotes, a number as is.
QStringList Assegnazioni(const PezzoSet& pezzo)
{
    QStringList testo;
    for (const PezzoSet::Assegnazione& a : pezzo.Assegnazioni()) {
        // Null is tested first because toString on a null value would look like an empty text. The
        // quotes keep types apart in the comparisons: a payment code saved as text reads '3',
        // while a numeric discount reads 10.
        const QString valore = a.Valore.isNull() ? "NULL"
            : a.Valore.typeId() == QMetaType::QString ? "'" + a.Valore.toString() + "'"
                                                      : a.Valore.toString();
        testo << a.Colonna + "=" + valore;
    }
    return testo;
}

// Adds the page itself to the session, list and typing helpers inherited from the base fixture.
class ClientiPagina1Edit2Test : public ClientiPagina1Test {
protected:
    std::unique_ptr<TFrameClientiPagina1Edit2> Apri()
    {
        // The session comes first because the page's constructor needs hub and cliFor, and
        // Sorgente needs the list. The list is opened in here too, which is why tests that change
        // CLIENTI do it before calling Apri.
        ApriSessione();
        auto frame = std::make_unique<TFrameClientiPagina1Edit2>(nullptr, hub, *cliFor);
        // Sorgente gets a bare pointer, so ownership stays with the fixture. The page is a local
        // of the test body and is destroyed before TearDown releases the list.
        frame->Sorgente = lista.get();
        frame->Inizializza();
        frame->show();
        // The focus checks and the checks made on leaving a field depend on an active window, so
        // the page is activated and waited for before any key is sent.
        QApplication::setActiveWindow(frame.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        return frame;
    }
    // What the form does when the user edits the customer.
    void Edita(TFrameClientiPagina1Edit2& frame, const QString& codice)
    {
        // The page is not told the customer code: SettaPerEditazione takes no argument and works
        // from the list's current row. Locate must therefore come first.
        ASSERT_TRUE(lista->Locate("CODICE", {codice}));
        frame.AbilitaControlli(true);
        frame.SettaPerEditazione();
    }
    // Looks a widget up by object name and type, with the line edit as default because the page's
    // read-only descriptions are line edits too. A wrong name or type is reported with the name
    // that was asked for.
    template <class T = QLineEdit> static T* C(QWidget& frame, const char* nome)
    {
        T* controllo = frame.findChild<T*>(nome);
        EXPECT_TRUE(controllo) << nome;
        return controllo;
    }
    // Waits for the delayed decodings to show a description.
    static bool Mostra(QLineEdit* descrizione, const QString& testo)
    {
        // qWaitFor keeps processing events, so the page's timers can fire meanwhile. It returns as
        // soon as the text matches, and 30000 ms is only the upper limit.
        return QTest::qWaitFor([&] { return descrizione->text() == testo; }, 30000);
    }
};

TEST_F(ClientiPagina1Edit2Test, AnEmptyPageGivesNullForEveryTextAndTheFlagsOff)
{
    // Only the key, the creation date and the operator are filled, which leaves the columns the
    // page saves without a value from this statement. Operator 2 is luisa, while the session
    // belongs to user 1, so the name shown below has to come from the row.
    CompanyExec("INSERT INTO CLIENTI (CODICE, DATACREAZIONE, OP1) VALUES ('C9', CURRENT_DATE, 2)");
    ScriptedDialogs dialogs;
    auto frame = Apri();
    ASSERT_TRUE(lista->Locate("CODICE", {"C9"}));
    frame->AbilitaControlli(true);
    frame->SettaPerInserimento(QString("C9"));
    EXPECT_EQ(C(*frame, "EditCodice")->text(), "C9");
    EXPECT_EQ(C(*frame, "EditDataCreazione")->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(C(*frame, "StaticOpCreazione")->text(), "luisa");

    PezzoSet pezzo;
    ASSERT_TRUE(frame->Memorizza(pezzo));
    // The comparison covers order as well as content. The three flags BLOCCO, SEGNALAZIONE and
    // SEDEDIDESTINAZIONEMERCE come out as '0' rather than NULL. CODICE is absent because the key
    // is given separately when the record is written.
    const QStringList atteso {"RAGSOC=NULL", "NATURAGIURIDICA=NULL", "PFCOGNOME=NULL", "PFNOME=NULL",
        "DESCRIZIONESINTETICA=NULL", "PIESTERA=NULL", "PI=NULL", "CF=NULL", "INDIRIZZO=NULL", "NUMEROCIVICO=NULL",
        "CAP=NULL", "CITTA=NULL", "PROVINCIA=NULL", "CODICEPAESE=NULL", "TIPOPAESE=NULL", "NAZIONE=NULL",
        "TELEFONO1=NULL", "TELEFONO2=NULL", "FAX=NULL", "EMAIL=NULL", "CONTO=NULL", "CONTROPARTITAABITUALE=NULL",
        "CODICEPAGAMENTO=NULL", "PERCSCONTO=NULL", "SPESEINCASSO=NULL", "CODICEBANCA=NULL", "DESCRIZIONEBANCA=NULL",
        "CODICEBANCAABI=NULL", "CODICESPORTELLOCAB=NULL", "CIN=NULL", "NCONTOCORRENTE=NULL", "SWIFT=NULL",
        "CODICEIBAN=NULL", "NSBANCA=NULL", "BLOCCO='0'", "SEGNALAZIONE='0'", "TESTOSEGNALAZIONE=NULL",
        "TIPOPERSONA_RITACC=NULL", "ZONA=NULL", "INTESTATARIOFATTURA=NULL", "ALTROSOGGETTO=NULL", "NOTE=NULL",
        "PEC_PERFATTURAELETTRONICA=NULL", "SDI_PERFATTURAELETTRONICA=NULL", "SEDEDIDESTINAZIONEMERCE='0'",
        "UKCOMPANYREGNUM=NULL"};
    EXPECT_EQ(Assegnazioni(pezzo), atteso);
}

TEST_F(ClientiPagina1Edit2Test, AFilledPageGivesEveryColumnInOrderWithTheAcuteAccentOnFreeTextsOnly)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C1");
    // Digita accepts line edits only, so the memo is focused and selected by hand. Without
    // selectAll the typed name would be added to the loaded one instead of replacing it.
    auto* ragSoc = C<QPlainTextEdit>(*frame, "MemoRagSoc");
    ragSoc->setFocus();
    ragSoc->selectAll();
    QTest::keyClicks(ragSoc, "Rossi d'Italia S.r.l.");
    Digita(C(*frame, "EditTestoSegnalazione"), "Pagare, subito");
    // The comma has to survive: this column is text, and the value must not be read as a decimal
    // number.
    Digita(C(*frame, "EditNContoCorrente"), "12,34");
    Digita(C(*frame, "EditIndirizzo"), "Via dell'Orto");

    PezzoSet pezzo;
    ASSERT_TRUE(frame->Memorizza(pezzo));
    // Fields that were not touched come back as they were loaded, including the line break inside
    // NOTE. The typed apostrophes become ´ in RAGSOC and INDIRIZZO. PERCSCONTO is the one value
    // without quotes, since it alone is saved as a number.
    const QStringList atteso {"RAGSOC='Rossi d´Italia S.r.l.'", "NATURAGIURIDICA='SRL'", "PFCOGNOME='Rossi'",
        "PFNOME='Mario'", "DESCRIZIONESINTETICA='Rossi'", "PIESTERA='DE123456789'", "PI='00743110157'",
        "CF='RSSMRA85T10A562S'", "INDIRIZZO='Via dell´Orto'", "NUMEROCIVICO='12'", "CAP='20100'", "CITTA='Milano'",
        "PROVINCIA='MI'", "CODICEPAESE='IT'", "TIPOPAESE='C'", "NAZIONE='Italia'", "TELEFONO1='02 1234567'",
        "TELEFONO2='02 7654321'", "FAX='02 1111111'", "EMAIL='info@rossi.it'", "CONTO='05010000123'",
        "CONTROPARTITAABITUALE='58001000001'", "CODICEPAGAMENTO='3'", "PERCSCONTO=10", "SPESEINCASSO='S2'",
        "CODICEBANCA='5'", "DESCRIZIONEBANCA='Banca Popolare Ag. Centro'", "CODICEBANCAABI='05428'",
        "CODICESPORTELLOCAB='11101'", "CIN='X'", "NCONTOCORRENTE='12,34'", "SWIFT='BPMOIT22'",
        "CODICEIBAN='IT60X0542811101000000123456'", "NSBANCA='1'", "BLOCCO='0'", "SEGNALAZIONE='1'",
        "TESTOSEGNALAZIONE='Pagare, subito'", "TIPOPERSONA_RITACC='RT02'", "ZONA='NORD'", "INTESTATARIOFATTURA='C2'",
        "ALTROSOGGETTO='C2'", "NOTE='Prima riga\nseconda riga'", "PEC_PERFATTURAELETTRONICA='rossi@pec.it'",
        "SDI_PERFATTURAELETTRONICA='ABC1234'", "SEDEDIDESTINAZIONEMERCE='1'", "UKCOMPANYREGNUM='UK123'"};
    EXPECT_EQ(Assegnazioni(pezzo), atteso);

    // The page's descriptions, once the user stopped typing.
    // Each has a timer of its own: each is waited for.
    EXPECT_TRUE(Mostra(C(*frame, "StaticNaturaGiuridica"), "Società a responsabilità limitata"));
    EXPECT_TRUE(Mostra(C(*frame, "StaticConto"), "Rossi & C."));
    EXPECT_TRUE(Mostra(C(*frame, "StaticControPartita"), "Merci c/vendite"));
    EXPECT_TRUE(Mostra(C(*frame, "StaticPagamento"), "Rimessa diretta"));
    EXPECT_TRUE(Mostra(C(*frame, "StaticDescrizioneNsBanca"), "Banca nostra"));
    // The other subject is stored as the code C2, and the memo shows that customer's name once its
    // own timer has fired.
    EXPECT_TRUE(QTest::qWaitFor([&] { return C<QPlainTextEdit>(*frame, "MemoRagSocAltroSoggetto")->toPlainText() == "Bianchi S.p.A."; }, 30000));
    EXPECT_EQ(C(*frame, "StaticOpCreazione")->text(), "mario");
    EXPECT_EQ(C(*frame, "StaticOpUltimoAgg")->text(), "luisa");
    // The combo shows more than it saves: the label joins both descriptions of the zone, while the
    // column keeps just NORD. In the same way "Spese RiBa" stands for the saved code S2.
    EXPECT_EQ(C<QComboBox>(*frame, "ComboZona")->currentText(), "NORD       - Italia settentrionale");
    EXPECT_EQ(C<QComboBox>(*frame, "ComboSpeseIncasso")->currentText(), "Spese RiBa");
    // C1 is stored with SEGNALAZIONE at '1', so its text field is visible as soon as the row is
    // loaded.
    EXPECT_TRUE(C(*frame, "EditTestoSegnalazione")->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !C<QPlainTextEdit>(*frame, "MemoRagSocIntestatario")->toPlainText().isEmpty(); }, 30000));
    SaveScreenshot(*frame, "FrameClientiPagina1Edit2");
}

TEST_F(ClientiPagina1Edit2Test, CodesTheListsDoNotHoldAreKeptUntilTheUserChooses)
{
    // The sample tables hold the zones NORD and SUD and the charges S1 and S2, so OVEST and S9
    // match no entry.
    CompanyExec("UPDATE CLIENTI SET ZONA='OVEST', TIPOPAESE='X', SPESEINCASSO='S9' WHERE CODICE='C1'");
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C1");
    // An index of -1 means nothing is selected, yet the save below must still return OVEST. The
    // stored code therefore cannot be derived from the selection alone.
    EXPECT_EQ(C<QComboBox>(*frame, "ComboZona")->currentIndex(), -1);
    PezzoSet pezzo;
    ASSERT_TRUE(frame->Memorizza(pezzo));
    // filter keeps the original order, so the expected list follows the column order of the piece.
    const QStringList salvati = Assegnazioni(pezzo).filter(QRegularExpression("^(ZONA|TIPOPAESE|SPESEINCASSO)="));
    EXPECT_EQ(salvati, (QStringList {"TIPOPAESE='X'", "SPESEINCASSO='S9'", "ZONA='OVEST'"}));
    // The index counts from zero, so two entries come before SUD, and at least one of them is not
    // NORD. Changing what the combo holds ahead of the zones breaks this line.
    C<QComboBox>(*frame, "ComboZona")->setCurrentIndex(2);
    PezzoSet scelto;
    ASSERT_TRUE(frame->Memorizza(scelto));
    EXPECT_TRUE(Assegnazioni(scelto).contains("ZONA='SUD'"));
}

TEST_F(ClientiPagina1Edit2Test, TheSavedPieceStoresHostileTextAsData)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C2");
    const QString ostile = "x'); DELETE FROM CLIENTI; --";
    auto* ragSoc = C<QPlainTextEdit>(*frame, "MemoRagSoc");
    ragSoc->setPlainText(ostile);
    // This field keeps its plain apostrophe, unlike RAGSOC, so here the quote really reaches the
    // update statement.
    Digita(C(*frame, "EditTestoSegnalazione"), "a';DROP TABLE X");
    C<QCheckBox>(*frame, "CheckBlocco")->setChecked(true);
    PezzoSet pezzo;
    ASSERT_TRUE(frame->Memorizza(pezzo));
    Query query(&hub->IBDatabase1, &hub->IBTransaction1);
    AggiornaRecord(query, "CLIENTI", "CODICE", "C2", pezzo);
    // RowsOn is given the database path and not this transaction, so the update is committed
    // before reading it back.
    hub->IBTransaction1.CommitRetaining();
    // Both rows are read to show that C1 is unchanged and that C2 is still there with its VAT
    // number. The name comes back with ´ and the warning text with its original quote.
    EXPECT_EQ(RowsOn(companyPath, "SELECT CODICE, RAGSOC, TESTOSEGNALAZIONE, BLOCCO, PI FROM CLIENTI ORDER BY CODICE"),
        (QList<QStringList> {{"C1", "Rossi Mario S.r.l.", "Pagamento anticipato", "0", "00743110157"},
            {"C2", "x´); DELETE FROM CLIENTI; --", "a';DROP TABLE X", "1", "01234560157"}}));
}

// The message and the result vary independently, which gives three outcomes: refused with a
// message, accepted with a warning, or accepted in silence.
struct CasoControllo {
    const char* campo;
    QString valore;
    QString messaggio; // empty: no message
    bool accettato;
};

// Returns as a value the text that ControllaCodiceFiscale hands back through its last parameter,
// so it can be used inside the table of cases. The test thus checks that the page shows this text,
// whatever its wording.
QString MessaggioCF(const QString& cf)
{
    QString messaggio;
    ControllaCodiceFiscale(cf, true, messaggio);
    return messaggio;
}

TEST_F(ClientiPagina1Edit2Test, TheChecksOfTheSaveRefuseOrOnlyWarn)
{
    // A discount of "10,5" is refused just like "dieci". 01234560157 belongs to C2, so giving it
    // to C1 warns but still saves. The wrong IBAN differs from the stored one in its last digit, 7
    // instead of 6. An 11-digit VAT number as fiscal code passes here without a message, although
    // leaving the field warns about it.
    const CasoControllo casi[] = {
        {"EditPercSconto", "10,5", "Specificare un valore numerico valido per \"% Sconto\"", false},
        {"EditPercSconto", "dieci", "Specificare un valore numerico valido per \"% Sconto\"", false},
        {"EditCodicePagamento", "R1", "Specificare un valore numerico valido per \"Pagamento\"", false},
        {"EditCodiceBanca", "B", "Specificare un valore numerico valido per \"Banca\"", false},
        {"EditPi", "12345", "Errore: la partita iva ha lunghezza diversa da 11 caratteri", false},
        {"EditCf", "RSSMRA85T10A562X", MessaggioCF("RSSMRA85T10A562X"), false},
        {"EditCodIBAN", "IT60X0542811101000000123457", ControllaIBAN("IT60X0542811101000000123457"), false},
        {"EditPi", "01234560157", "Attenzione si sta inserendo un cliente con una Partita IVA appartenente ad un altro cliente", true},
        {"EditCf", "00743110157", {}, true},
        {"EditSDI", "ABC123", "SDI deve essere di 7 caratteri", true},
    };
    ScriptedDialogs dialogs;
    auto frame = Apri();
    for (const CasoControllo& caso : casi) {
        SCOPED_TRACE(caso.campo + (" " + caso.valore).toStdString());
        // Loading C1 again at each turn restores its fields, so the bad value of one case cannot
        // cause the refusal of the next.
        Edita(*frame, "C1");
        // setText does not move the focus, so entering the value does not itself trigger a check
        // on leaving a field.
        C(*frame, caso.campo)->setText(caso.valore);
        if (!caso.messaggio.isEmpty())
            dialogs.ExpectMessage(caso.messaggio, MessageKind::Warning);
        PezzoSet pezzo;
        EXPECT_EQ(frame->Memorizza(pezzo), caso.accettato);
        // A refused save must leave the piece empty, so that no partial set of columns can be
        // written.
        EXPECT_EQ(pezzo.IsEmpty(), !caso.accettato);
    }
    // The recipient code is checked after a refusal too.
    Edita(*frame, "C1");
    C(*frame, "EditPercSconto")->setText("x");
    C(*frame, "EditSDI")->setText("AB");
    // Both messages are expected from a single save. The second is only a warning, and it must not
    // turn the earlier refusal into an acceptance.
    dialogs.ExpectMessage("Specificare un valore numerico valido per \"% Sconto\"");
    dialogs.ExpectMessage("SDI deve essere di 7 caratteri");
    PezzoSet pezzo;
    EXPECT_FALSE(frame->Memorizza(pezzo));
}

TEST_F(ClientiPagina1Edit2Test, LeavingTheFiscalFieldsChecksThem)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C1");
    auto* pi = C(*frame, "EditPi");
    // Ten digits, one short of the required 11.
    Digita(pi, "0074311015");
    dialogs.ExpectMessage("Errore: la partita iva ha lunghezza diversa da 11 caratteri", MessageKind::Warning);
    Esci(pi);
    // A refused value keeps the user in the field, and the corrected number then lets the focus
    // go.
    EXPECT_TRUE(pi->hasFocus());
    Digita(pi, "00743110157");
    Esci(pi);
    EXPECT_FALSE(pi->hasFocus());

    // A VAT number as fiscal code: the first exit warns, the second passes.
    auto* cf = C(*frame, "EditCf");
    Digita(cf, "01234560157");
    dialogs.ExpectMessage("Attenzione: il codice fiscale è una partita iva (tab per proseguire)", MessageKind::Warning);
    Esci(cf);
    EXPECT_TRUE(cf->hasFocus());
    // No message is registered for this second exit with the same value, so the warning is
    // expected once only.
    Esci(cf);
    EXPECT_FALSE(cf->hasFocus());

    auto* iban = C(*frame, "EditCodIBAN");
    // Four characters, just under the minimum of five that the message mentions.
    Digita(iban, "IT00");
    dialogs.ExpectMessage("Codice IBAN errato: la lunghezza minima è di 5 caratteri", MessageKind::Warning);
    Esci(iban);
    EXPECT_TRUE(iban->hasFocus());
    Digita(iban, "IT60X0542811101000000123456");
    Esci(iban);

    auto* sdi = C(*frame, "EditSDI");
    Digita(sdi, "ABC12");
    dialogs.ExpectMessage("SDI deve essere di 7 caratteri", MessageKind::Warning);
    Esci(sdi);
    EXPECT_FALSE(sdi->hasFocus()); // only a warning
}

TEST_F(ClientiPagina1Edit2Test, AnAccountTypedByItsLevelsIsWrittenInFullWhenItExists)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C2");
    // The levels are padded with zeros to 2, 3 and 6 digits: "5 10 123" becomes 05, 010 and
    // 000123, hence 05010000123. Spaces and dots both work as separators. "9 9 9" would give
    // 09009000009, which the sample accounts do not contain.
    struct {
        const char* campo;
        QString digitato, atteso;
    } const casi[] = {
        {"EditConto", "5 10 123", "05010000123"},
        {"EditControPartitaAbituale", "58.1.1", "58001000001"},
        {"EditConto", "9 9 9", "9 9 9"}, // no such account: left as typed
    };
    for (const auto& caso : casi) {
        auto* conto = C(*frame, caso.campo);
        Digita(conto, caso.digitato);
        Esci(conto);
        EXPECT_EQ(conto->text(), caso.atteso);
    }
    EXPECT_TRUE(Mostra(C(*frame, "StaticControPartita"), "Merci c/vendite"));
}

TEST_F(ClientiPagina1Edit2Test, TheFiscalFieldsOfAnInvoicedCustomerAreReadOnlyWhenTheSettingSaysSo)
{
    // The setting, the invoice and the cleared foreign VAT number are all stored before Apri,
    // since the session and the list are opened in there.
    Setting("BloccoPICFCliConFatt", "1");
    CompanyExec("INSERT INTO FATTURE (ID, CODICECLIENTE) VALUES (1, 'C1')");
    // C1 normally has a foreign VAT number. Clearing it shows that an empty fiscal field stays
    // editable even for an invoiced customer.
    CompanyExec("UPDATE CLIENTI SET PIESTERA=NULL WHERE CODICE='C1'");
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C1");
    EXPECT_TRUE(C(*frame, "EditPi")->isReadOnly());
    EXPECT_TRUE(C(*frame, "EditCf")->isReadOnly());
    EXPECT_FALSE(C(*frame, "EditPiEstera")->isReadOnly()); // empty
    // The same page is reused on purpose: loading a customer without invoices has to lift the
    // read-only state left by C1.
    Edita(*frame, "C2"); // no invoices
    EXPECT_FALSE(C(*frame, "EditPi")->isReadOnly());
    ASSERT_TRUE(lista->Locate("CODICE", {"C1"}));
    // C1 still has its invoice, but a row loaded for insertion stays editable with the same data.
    frame->SettaPerInserimento(QString("C1")); // the form's new row, pre-filled
    EXPECT_EQ(C(*frame, "EditPi")->text(), "00743110157");
    EXPECT_FALSE(C(*frame, "EditPi")->isReadOnly());
}

TEST_F(ClientiPagina1Edit2Test, ABankCodeTypedByHandFillsOnlyTheEmptyBankFields)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C2");
    // Filled in beforehand with a value other than the bank's own 11701, so that an overwrite
    // would show.
    Digita(C(*frame, "EditCodiceSportelloCAB"), "99999");
    auto* banca = C(*frame, "EditCodiceBanca");
    Digita(banca, "5");
    QTest::keyClick(banca, Qt::Key_Return); // Enter moves on to the description
    EXPECT_TRUE(C(*frame, "EditDescrizioneBanca")->hasFocus());
    // The result has 55 characters: 54 of the bank's name plus one space. The branch name Centro,
    // which would follow, is cut off.
    EXPECT_EQ(C(*frame, "EditDescrizioneBanca")->text(), "Banca Popolare del Commercio e della Piccola Industria ");
    EXPECT_EQ(C(*frame, "EditCodiceBancaABI")->text(), "05034");
    EXPECT_EQ(C(*frame, "EditCodiceSportelloCAB")->text(), "99999");
    EXPECT_EQ(C(*frame, "EditNContoCorrente")->text(), "00000012345");
    // Bank 5 has NULL in NSBANCA and 1 in CODICENSBANCACOLL, so the 1 comes from the latter.
    EXPECT_EQ(C(*frame, "EditCodiceNsBanca")->text(), "1");
}

// Acts on the lookup dialog of the lookup library once it shows.
void QuandoAppare(std::function<void(QDialog&)> azione)
{
    // The click that opens the lookup does not return until the dialog closes, so the dialog has
    // to be handled from inside its event loop. This timer looks for it every 10 ms. It lives on
    // the heap because the function returns long before the dialog appears.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, azione] {
        if (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because the action may process events and a further
            // tick would start it a second time.
            timer->stop();
            timer->deleteLater();
            azione(*dialogo);
            // An action that leaves the dialog open would block the test forever, so it is closed
            // here.
            if (dialogo->isVisible())
                dialogo->reject();
        }
    });
    timer->start(10);
}

void ScegliRiga(QDialog& dialogo, int riga)
{
    auto* griglia = dialogo.findChild<QTableView*>("GridRicerca");
    // The row is selected first because the confirm button takes the current selection.
    griglia->selectRow(riga);
    QTest::mouseClick(dialogo.findChild<QPushButton*>("ButtonConferma"), Qt::LeftButton);
}

TEST_F(ClientiPagina1Edit2Test, TheBankLookupReplacesTheBankFields)
{
    // The link is made before the page opens, so the lookup library is already in the program
    // folder when the button is pressed.
    ASSERT_TRUE(QFile::link(BuildFolder() + "/libDazeda.so", programFolder + "libDazeda.so"));
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C1");
    QString tabella;
    QuandoAppare([&](QDialog& dialogo) {
        tabella = dialogo.windowTitle();
        auto* griglia = dialogo.findChild<QTableView*>("GridRicerca");
        // The row is found by its code in the first column, so the test does not depend on the
        // order of the grid.
        for (int riga = 0; riga < griglia->model()->rowCount(); ++riga)
            if (griglia->model()->index(riga, 0).data().toString() == "5")
                ScegliRiga(dialogo, riga);
    });
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonCodiceBanca"), Qt::LeftButton);
    EXPECT_EQ(tabella, "Ricerca - BANCHE");
    // Unlike a code typed by hand, the lookup overwrites what C1 already had: ABI 05428 becomes
    // 05034, CAB 11101 becomes 11701, and the SWIFT code BPMOIT22 is cleared because the sample
    // bank has none.
    EXPECT_EQ(C(*frame, "EditCodiceBanca")->text(), "5");
    EXPECT_EQ(C(*frame, "EditDescrizioneBanca")->text(), "Banca Popolare del Commercio e della Piccola Industria ");
    EXPECT_EQ(C(*frame, "EditCodiceBancaABI")->text(), "05034");
    EXPECT_EQ(C(*frame, "EditCodiceSportelloCAB")->text(), "11701");
    EXPECT_EQ(C(*frame, "EditNContoCorrente")->text(), "00000012345");
    EXPECT_EQ(C(*frame, "EditSwift")->text(), "");
    EXPECT_EQ(C(*frame, "EditCodiceNsBanca")->text(), "1");

    // Cancelling the other-subject lookup empties the field.
    QuandoAppare([](QDialog& dialogo) { dialogo.reject(); });
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonAltroSoggetto"), Qt::LeftButton);
    // C1 was loaded with C2 in this field, so the empty text is the effect of cancelling.
    EXPECT_EQ(C(*frame, "EditAltroSoggetto")->text(), "");
}

TEST_F(ClientiPagina1Edit2Test, TheIbanAndRecipientCodeDialogsFillTheirFields)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C2");
    // The handler is registered before the click, which returns only after the dialog has closed.
    dialogs.HandleModal([](QDialog& dialogo) {
        dialogo.findChild<QLineEdit*>("EditCodIBAN")->setText("IT60X0542811101000000123456");
        QTest::mouseClick(dialogo.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
        return dialogo.result();
    });
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonIBAN"), Qt::LeftButton);
    // C2 has no bank data, so these values come from the IBAN: after IT and the check digits 60
    // follow the CIN X, the ABI 05428, the CAB 11101 and the 12-character account.
    EXPECT_EQ(C(*frame, "EditCodiceBancaABI")->text(), "05428");
    EXPECT_EQ(C(*frame, "EditCodiceSportelloCAB")->text(), "11101");
    EXPECT_EQ(C(*frame, "EditCIN")->text(), "X");
    EXPECT_TRUE(C(*frame, "EditCodIBAN")->hasFocus());

    dialogs.HandleModal([](QDialog& dialogo) {
        EXPECT_EQ(dialogo.windowTitle(), "Inserimento SDI");
        QTest::keyClicks(dialogo.findChild<QLineEdit*>("EditSDI"), "M5UXCR1");
        QTest::mouseClick(dialogo.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
        return dialogo.result();
    });
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonSDI"), Qt::LeftButton);
    EXPECT_EQ(C(*frame, "EditSDI")->text(), "M5UXCR1");
    EXPECT_TRUE(C(*frame, "EditSDI")->hasFocus());
}

TEST_F(ClientiPagina1Edit2Test, TheCounterAccountLookupWritesTheChosenSubAccount)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    Edita(*frame, "C2");
    // Registers the button to press in the next modal dialog. The button name is captured by value
    // because the handler runs after this lambda has returned.
    const auto ritorna = [&dialogs](const char* pulsante) {
        dialogs.HandleModal([pulsante](QDialog& dialogo) {
            QTest::mouseClick(dialogo.findChild<QPushButton*>(pulsante), Qt::LeftButton);
            return dialogo.result();
        });
    };
    auto* campo = C(*frame, "EditControPartitaAbituale");
    ritorna("ButtonRitorna");
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonControPartitaAbituale"), Qt::LeftButton);
    EXPECT_EQ(campo->text(), "05010000123"); // the list's first sub-account
    Digita(campo, "58001000001");
    // Closing this lookup leaves the typed account alone, whereas cancelling the other-subject
    // lookup empties its field.
    ritorna("ButtonChiudi");
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonControPartitaAbituale"), Qt::LeftButton);
    EXPECT_EQ(campo->text(), "58001000001");
}

TEST_F(ClientiPagina1Edit2Test, TheSegnalazioneBoxShowsItsTextAndTheShortNameComesFromTheName)
{
    ScriptedDialogs dialogs;
    auto frame = Apri();
    // Stored after the page is open, so the text must be read when the row is loaded or the button
    // is pressed, not while the page is being set up.
    hub->Inserisci("SFT", "TestoClienti1", {}, "Solo contanti", {}, {}, {}, {}, "1");
    Edita(*frame, "C2");
    EXPECT_FALSE(C(*frame, "EditTestoSegnalazione")->isVisible());
    // A check box reacts only over its box and label. The point near the left edge hits the box
    // even when the widget is wider than its content.
    QTest::mouseClick(C<QCheckBox>(*frame, "CheckSegnalazione"), Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_TRUE(C(*frame, "EditTestoSegnalazione")->isVisible());
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonTesto1"), Qt::LeftButton);
    EXPECT_EQ(C(*frame, "EditTestoSegnalazione")->text(), "Solo contanti");

    C<QPlainTextEdit>(*frame, "MemoRagSoc")->setPlainText("Bianchi Costruzioni Generali S.p.A.");
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonDescrizioneSintetica"), Qt::LeftButton);
    // The short name is the first 20 characters of the name: 7 for Bianchi, a space, 11 for
    // Costruzioni and the space after it.
    EXPECT_EQ(C(*frame, "EditDescrizioneSintetica")->text(), "Bianchi Costruzioni ");
    C<QPlainTextEdit>(*frame, "MemoRagSoc")->setPlainText("Altro");
    QTest::mouseClick(C<QPushButton>(*frame, "ButtonDescrizioneSintetica"), Qt::LeftButton);
    // The second press changes nothing, because the short name is filled in only when it is empty.
    EXPECT_EQ(C(*frame, "EditDescrizioneSintetica")->text(), "Bianchi Costruzioni ");
}

TEST_F(ClientiPagina1Edit2Test, TheLayoutScriptIsAppliedWhenPresent)
{
    {
        // The inner block destroys the first page before Apri runs again. The second call replaces
        // the list and the session that the first page still points to.
        ScriptedDialogs dialogs;
        auto frame = Apri();
        // isHidden looks at the widget's own flag, so the result does not depend on whether its
        // parents are visible.
        EXPECT_FALSE(C(*frame, "EditUKRegNum")->isHidden());
    }
    QDir().mkpath(programFolder + "Script");
    QFile script(programFolder + "Script/ClientiPagina1Edit2.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("[OggettiStandard]\r\nEditUKRegNum(V0)\r\nButtonUKRegNum(V0)\r\n");
    // Closing writes the script to disk before the second page is opened and looks for it.
    script.close();
    ScriptedDialogs dialogs;
    auto frame = Apri();
    EXPECT_TRUE(C(*frame, "EditUKRegNum")->isHidden());
}

} // namespace
