/*
 * Feeds JSON texts to a dialog that looks a customer or supplier up in the database and either
 * reports how the stored subject differs or inserts a new one under a confirmed code. Payload
 * builds the texts, Open creates the form for one register, Importa pastes the text and clicks,
 * and NuovoCodice scripts the two follow-up dialogs, so it has to come before Importa. Results are
 * read from the messages, the form's state and queries through Righe. The last test reaches the
 * same dialog from the buttons of the two register forms.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "dataservices/DataModuleCliForF.h"
#include "dataservices/NuovoCliForForm.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/QrCodeForm.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// The payload of a subject as a QR code holds it; members can be changed
// or removed by their path.
struct Payload {
    // The defaults equal the row C1 inserted by SetUp, so an unchanged payload shows no
    // difference. Changing one side without the other would break the tests that expect Presente.
    QJsonObject anag {{"cf", "RSSMRA80A01H501U"}, {"piva", "00743110157"}, {"denom", "Alfa Srl"},
        {"domFisc", QJsonObject {{"prov", "MI"}, {"cap", "20100"}, {"com", "Milano"}, {"ind", "Via Roma 1"}, {"naz", "IT"}}}};
    QJsonObject sdi {{"pec", "alfa@pec.it"}, {"cod", "ABC1234"}};

    Payload& Anag(const QString& name, const QJsonValue& value)
    {
        anag[name] = value;
        return *this;
    }
    Payload& Dom(const QString& name, const QJsonValue& value)
    {
        // toObject returns a copy, so the changed address has to be written back into anag or the
        // change is lost.
        QJsonObject dom = anag["domFisc"].toObject();
        dom[name] = value;
        anag["domFisc"] = dom;
        return *this;
    }
    QString Text() const { return QJsonDocument(QJsonObject {{"anag", anag}, {"SDI", sdi}}).toJson(); }
};

const QString Presente = "IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I DATI CORRETTI.";
// The header ends with a line break. Each difference then adds two lines, the stored value and the
// payload's, such as "CAP trovato: 20100" and "CAP qrcode: 20121".
const QString DaCorreggere = "IL SOGGETTO E' GIA' IN ANAGRAFICA - CON I SEGUENTI DATI DA CORREGGERE: \r\n";

class QrCodeFormTest : public BareSessionTest {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("INSERT INTO CLIENTI (CODICE, CF, PI, RAGSOC, PROVINCIA, CAP, CITTA, INDIRIZZO, CODICEPAESE,"
             " PEC_PERFATTURAELETTRONICA, SDI_PERFATTURAELETTRONICA)"
             " VALUES ('C1', 'RSSMRA80A01H501U', '00743110157', 'Alfa Srl', 'MI', '20100', 'Milano', 'Via Roma 1', 'IT',"
             " 'alfa@pec.it', 'ABC1234')");
        // The hub is not owned by this pointer; the empty deleter keeps shared_ptr from deleting
        // it.
        modulo = std::make_shared<TDataModuleCliForF>(std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
    }
    void TearDown() override
    {
        // The form was given modulo, so it goes first, and both go before the base class takes
        // down what its SetUp prepared.
        form.reset();
        modulo.reset();
        BareSessionTest::TearDown();
    }

    TQrCodeForm& Open(const QString& tipo)
    {
        // This replaces the previous form, so a reference returned by an earlier Open is no longer
        // valid afterwards.
        form = std::make_unique<TQrCodeForm>(nullptr, tipo, modulo);
        form->show();
        return *form;
    }
    // The text pasted into the memo, then "Nuovo".
    static void Importa(TQrCodeForm& qr, const QString& text)
    {
        qr.MemoQrCode->setPlainText(text);
        QTest::mouseClick(qr.ButtonNuovo, Qt::LeftButton);
    }
    // The new-code dialog accepted with its proposal, then the code typed.
    static void NuovoCodice(ScriptedDialogs& dialogs, const std::optional<QString>& typed, const QString& caption = "Codice")
    {
        // The two answers are queued in the order in which the dialogs appear: the code proposal,
        // then the input box. The static_cast is unchecked, so the next modal dialog has to be a
        // TNuovoCliForForm. A typed value of nullopt stands for cancelling the input box.
        dialogs.HandleModal([](QDialog& dialog) {
            QTest::mouseClick(static_cast<TNuovoCliForForm&>(dialog).ButtonOk, Qt::LeftButton);
            return dialog.result();
        });
        dialogs.AnswerInput(typed, caption);
    }
    QList<QStringList> Righe(const QString& sql) { return RowsOn(dbPath, sql); }
    // The count comes back as text, hence the comparisons with "1". The table name is joined into
    // the statement, so pass only fixed names.
    QString Conta(const QString& tabella) { return Righe("SELECT COUNT(*) FROM " + tabella).first().first(); }

    std::shared_ptr<TDataModuleCliForF> modulo;
    std::unique_ptr<TQrCodeForm> form;
};

TEST_F(QrCodeFormTest, TextThatIsNotAPayloadIsRefusedAndNothingIsWritten)
{
    ScriptedDialogs dialogs;
    TQrCodeForm& qr = Open("clienti");
    EXPECT_EQ(qr.windowTitle(), "QrCode");
    qr.MemoQrCode->setFocus();
    QTest::keyClicks(qr.MemoQrCode, "{\"anag\": ");
    SaveScreenshot(qr, "QrCodeForm");

    // Well-formed JSON, but with 1024 * 1024 = 1048576 characters in one name. It gets the same
    // plain refusal as text that is not JSON, not the error that names a missing member.
    const QString megabyte = "{\"anag\":{\"denom\":\"" + QString(1024 * 1024, u'x') + "\"}}";
    const QString annidato = QString(10000, u'[') + QString(10000, u']');
    // Each of the 10000 opening braces becomes {"a":, which gives balanced JSON nested 10000
    // levels below anag with a 1 at its centre.
    const QString annidatoInOggetto = "{\"anag\":" + QString(10000, u'{').replace("{", "{\"a\":") + "1" + QString(10000, u'}') + "}";
    for (const QString& testo : {QString("non json"), QString(), megabyte, annidato, annidatoInOggetto}) {
        dialogs.ExpectMessage("Formato non valido", MessageKind::Information);
        Importa(qr, testo);
    }
    // JSON of another shape: the member named.
    const std::pair<QString, QString> forme[] = {
        {"[1, 2]", "Formato non valido: il testo non è un oggetto JSON"},
        {Payload().Dom("cap", 20100).Text(), "Formato non valido: il campo anag.domFisc.cap manca o non è un testo"},
        {Payload().Anag("domFisc", "Milano").Text(), "Formato non valido: il campo anag.domFisc.prov manca o non è un testo"},
        {"{\"anag\": {}}", "Formato non valido: il campo anag.cf manca o non è un testo"},
    };
    // A wrong shape is reported as an Error, unlike the Information above. With domFisc a string
    // instead of an object, the member named is prov, the first one looked for inside it.
    for (const auto& [testo, messaggio] : forme) {
        dialogs.ExpectMessage(messaggio, MessageKind::Error);
        Importa(qr, testo);
    }
    EXPECT_TRUE(qr.isVisible());
    EXPECT_EQ(Conta("CLIENTI"), "1");
    // A refusal must not repeat the pasted text: its message stays within 80 characters even for
    // the megabyte.
    for (const auto& mostrato : dialogs.Shown())
        EXPECT_FALSE(mostrato.text.startsWith("Formato non valido") && mostrato.text.size() > 80) << mostrato.text.size();
}

TEST_F(QrCodeFormTest, ASubjectAlreadyRegisteredIsListedWithItsDifferences)
{
    ScriptedDialogs dialogs;
    TQrCodeForm& qr = Open("clienti");
    dialogs.ExpectMessage(Presente, MessageKind::Information);
    Importa(qr, Payload().Text());

    dialogs.ExpectMessage(DaCorreggere + "CAP trovato: 20100\r\nCAP qrcode: 20121\r\n", MessageKind::Information);
    Importa(qr, Payload().Dom("cap", "20121").Text());
    // Differences are only reported: no second row is added and the dialog stays open for another
    // text.
    EXPECT_EQ(Conta("CLIENTI"), "1");
    EXPECT_TRUE(qr.isVisible());
}

// Found by the VAT number alone; the stored name has the acute accent where
// the payload has the apostrophe, which is no difference.
TEST_F(QrCodeFormTest, AStoredApostropheIsNoDifferenceAndAnEmptyStoredValueIsOne)
{
    // The missing fiscal code is not listed as a difference although the payload has one, while
    // the missing mail address is, with nothing after "Pec trovata".
    Exec("UPDATE CLIENTI SET RAGSOC='L´Alfa Srl', CF=NULL, PEC_PERFATTURAELETTRONICA=NULL WHERE CODICE='C1'");
    ScriptedDialogs dialogs;
    TQrCodeForm& qr = Open("clienti");
    dialogs.ExpectMessage(DaCorreggere + "Città trovata: Milano\r\nCittà qrcode: Milano Due\r\nPec trovata: \r\nPec qrcode: alfa@pec.it\r\n",
        MessageKind::Information);
    Importa(qr, Payload().Anag("denom", "L'Alfa Srl").Dom("com", "Milano Due").Text());
    EXPECT_EQ(Conta("CLIENTI"), "1");
    EXPECT_TRUE(qr.isVisible());
}

// Two registered subjects may share the identifiers of one payload, and the
// database finds "X" for "X ": every subject found is compared, and no
// subject found is inserted again.
TEST_F(QrCodeFormTest, EverySubjectFoundIsComparedNotOnlyTheFirst)
{
    // A1 has the payload's VAT number and A2 its fiscal code, so both are found. A1 disagrees in
    // name and address, A2 agrees in name, address, PEC and SDI, and one agreeing subject is
    // enough for the Presente message.
    Exec("DELETE FROM CLIENTI");
    Exec("INSERT INTO CLIENTI (CODICE, CF, PI, RAGSOC) VALUES ('A1', 'XXXXXX00X00X000X', '00743110157', 'Altro')");
    Exec("INSERT INTO CLIENTI (CODICE, CF, PI, RAGSOC, PROVINCIA, CAP, CITTA, INDIRIZZO, CODICEPAESE,"
         " PEC_PERFATTURAELETTRONICA, SDI_PERFATTURAELETTRONICA)"
         " VALUES ('A2', 'RSSMRA80A01H501U', '01234560157', 'Alfa Srl', 'MI', '20100', 'Milano', 'Via Roma 1', 'IT',"
         " 'alfa@pec.it', 'ABC1234')");
    Exec("INSERT INTO FORNITO (CODICE, PI, RAGSOC, PROVINCIA, CAP, CITTA, INDIRIZZO, CODICEPAESE,"
         " PEC_PERFATTURAELETTRONICA, SDI_PERFATTURAELETTRONICA)"
         " VALUES ('F1', '00743110157', 'Alfa Srl', 'MI', '20100', 'Milano', 'Via Roma 1', 'IT', 'alfa@pec.it', 'ABC1234')");
    ScriptedDialogs dialogs;
    {
        TQrCodeForm& qr = Open("clienti");
        dialogs.ExpectMessage(Presente, MessageKind::Information);
        Importa(qr, Payload().Text());
    }
    TQrCodeForm& qr = Open("fornitori");
    dialogs.ExpectMessage(DaCorreggere + "Ragione sociale trovata: Alfa Srl\r\nRagione sociale qrcode: Alfa Spa\r\n",
        MessageKind::Information);
    // F1 has to be found by the VAT number alone, in spite of the blank after it; otherwise the
    // dialog would go on to ask for a new code.
    Importa(qr, Payload().Anag("cf", "").Anag("piva", "00743110157 ").Anag("denom", "Alfa Spa").Text());
    // Identifiers are values, never statement text: this one finds nobody
    // and goes on to the new code (cancelled here).
    NuovoCodice(dialogs, std::nullopt);
    // Placed between quotes in a statement, this text would read PI='' OR PI<>'' and match F1; as
    // a value it equals no stored number.
    Importa(qr, Payload().Anag("cf", "").Anag("piva", "' OR PI<>'").Text());
    EXPECT_EQ(Conta("CLIENTI"), "2");
    EXPECT_EQ(Conta("FORNITO"), "1");
}

TEST_F(QrCodeFormTest, CustomerIdentifiersAreCheckedSupplierOnesAreNot)
{
    // The last digit of an Italian VAT number is a check digit. For 1234567890 the odd places add
    // up to 25 and the doubled even places, less 9 where above 9, to 22; the total 47 calls for 3,
    // not 1. The empty fiscal code leaves the VAT number as the only thing to refuse.
    const QString partitaErrata = Payload().Anag("piva", "12345678901").Anag("cf", "").Text();
    {
        ScriptedDialogs dialogs;
        TQrCodeForm& qr = Open("clienti");
        dialogs.ExpectMessage("Errore: c'è una cifra errata nella partita iva", MessageKind::Warning);
        Importa(qr, partitaErrata);
        dialogs.ExpectMessage("Errore: il codice fiscale ha lunghezza diversa da 16 caratteri", MessageKind::Warning);
        Importa(qr, Payload().Anag("cf", "RSSMRA80").Text());
        // A company's fiscal code may be its VAT number.
        dialogs.ExpectMessage(DaCorreggere, MessageKind::Information);
        // The eleven digits pass in place of a code of 16 characters, and the search then finds C1
        // under another name.
        Importa(qr, Payload().Anag("cf", "00743110157").Anag("denom", "Alfa Spa").Text());
    }
    ScriptedDialogs dialogs;
    TQrCodeForm& qr = Open("fornitori");
    // The text that stopped a customer goes through for a supplier, wrong digit included, and
    // CodiceNuovo holds the code it was stored under.
    NuovoCodice(dialogs, "F9");
    Importa(qr, partitaErrata);
    EXPECT_EQ(qr.result(), QDialog::Accepted);
    EXPECT_EQ(qr.CodiceNuovo, "F9");
    EXPECT_EQ(Righe("SELECT PI, CF, RAGSOC, OP1 FROM FORNITO WHERE CODICE='F9'"),
        (QList<QStringList> {{"12345678901", "", "Alfa Srl", "7"}}));
}

TEST_F(QrCodeFormTest, ANewCustomerIsInsertedUnderTheConfirmedCode)
{
    ScriptedDialogs dialogs;
    TQrCodeForm& qr = Open("clienti");
    const QString nuovo = Payload()
                              .Anag("piva", "")
                              .Anag("cf", "VRDGPP85M12F205Z")
                              .Anag("denom", "L'Ape di Verdi")
                              .Dom("ind", "Via dell'Orso 3")
                              .Text();
    // Cancelling the code dialog or the input box, or a code in use: nothing written.
    dialogs.HandleModal([](QDialog&) { return int(QDialog::Rejected); });
    Importa(qr, nuovo);
    NuovoCodice(dialogs, std::nullopt);
    Importa(qr, nuovo);
    // C1 is the row from SetUp. The warning ends this attempt without asking for another code, so
    // the next one starts again from Importa.
    NuovoCodice(dialogs, "C1");
    dialogs.ExpectMessage("Attenzione: il codice inserito è già in uso", MessageKind::Warning);
    Importa(qr, nuovo);
    EXPECT_EQ(Conta("CLIENTI"), "1");
    EXPECT_TRUE(qr.isVisible());

    // A value too long for its column: the insert fails, the dialog stays.
    NuovoCodice(dialogs, "Q1");
    dialogs.ExpectMessage("Errore interno: impossibile inserire un nuovo record", MessageKind::Error);
    Importa(qr, Payload().Anag("piva", "").Anag("cf", "VRDGPP85M12F205Z").Dom("prov", "MILANO").Text());
    EXPECT_EQ(Conta("CLIENTI"), "1");
    // CodiceNuovo stays empty after a failed insert, and Q1 is still free for the attempt below.
    EXPECT_TRUE(qr.CodiceNuovo.isEmpty());

    NuovoCodice(dialogs, "Q1");
    Importa(qr, nuovo);
    EXPECT_EQ(qr.result(), QDialog::Accepted);
    EXPECT_EQ(qr.CodiceNuovo, "Q1");
    // Apostrophes in the name and address are stored as acute accents, so L'Ape becomes L´Ape. The
    // creation date is compared inside the database, which keeps the test independent of how dates
    // are written as text.
    EXPECT_EQ(Righe("SELECT CF, PI, RAGSOC, PROVINCIA, CAP, CITTA, INDIRIZZO, CODICEPAESE, PEC_PERFATTURAELETTRONICA,"
                    " SDI_PERFATTURAELETTRONICA, OP1, IIF(DATACREAZIONE = CURRENT_DATE, 'oggi', 'altro')"
                    " FROM CLIENTI WHERE CODICE='Q1'"),
        (QList<QStringList> {{"VRDGPP85M12F205Z", "", "L´Ape di Verdi", "MI", "20100", "Milano", "Via dell´Orso 3", "IT",
            "alfa@pec.it", "ABC1234", "7", "oggi"}}));
}

TEST_F(QrCodeFormTest, TheRegistersOpenItFromTheirQRButtonAndStandOnTheNewSubject)
{
    ScriptedDialogs dialogs;
    const auto hubCell = std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {});
    const QString nuovo = Payload().Anag("piva", "01234560157").Anag("cf", "").Text();
    const auto importa = [&](const QString& testo) {
        // testo is captured by value because the handler runs later, when the button opens the
        // dialog. The dynamic_cast to a reference throws if some other dialog comes up.
        dialogs.HandleModal([testo](QDialog& dialog) {
            auto& qr = dynamic_cast<TQrCodeForm&>(dialog);
            Importa(qr, testo);
            return dialog.result();
        });
    };
    {
        TClientiForm clienti(nullptr, hubCell);
        clienti.show();
        importa(nuovo);
        // Queued after importa because the code dialogs open from within the QR dialog, once its
        // ButtonNuovo is clicked.
        NuovoCodice(dialogs, "N1");
        QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonQRCode, Qt::LeftButton);
        EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "N1");
        EXPECT_EQ(clienti.QueryClienti.FieldText("PI"), "01234560157");
        // Closed with "Chiudi": the list stays where it was.
        dialogs.HandleModal([](QDialog& dialog) {
            QTest::mouseClick(dynamic_cast<TQrCodeForm&>(dialog).ButtonChiudi, Qt::LeftButton);
            return dialog.result();
        });
        QTest::mouseClick(clienti.FrameClientiButtonEdit1_1->ButtonQRCode, Qt::LeftButton);
        EXPECT_EQ(clienti.QueryClienti.FieldText("CODICE"), "N1");
    }
    TFornitoForm fornitori(nullptr, hubCell);
    fornitori.show();
    // The same subject is new again here: N1 was stored in CLIENTI, and a supplier is looked for
    // in FORNITO.
    importa(nuovo);
    NuovoCodice(dialogs, "FN1");
    QTest::mouseClick(fornitori.FrameFornitoButtonEdit1_1->ButtonQRCode, Qt::LeftButton);
    EXPECT_EQ(fornitori.QueryFornito.FieldText("CODICE"), "FN1");
    EXPECT_EQ(Righe("SELECT COUNT(*) FROM FORNITO WHERE PI='01234560157'"), (QList<QStringList> {{"1"}}));
}

} // namespace
