/*
 * Checks the giro that moves the tax withheld on an invoice into the journal, at two levels. The
 * component is used directly: ID and date are set, Prepara builds the registration or throws the
 * reason for refusal, and Esegui writes it together with the code that marks the invoice row. The
 * form is then driven through its single and its mass button, with dialog answers queued before
 * the click. GIRORITENUTA links the two tables: while it is empty the row can be posted, and once
 * it is filled the button opens the registration.
 */
#include <QLabel>
#include <QPlainTextEdit>

#include "accounting/FattRaSessione.h"
#include "accounting/journal/PartitaForm.h"
#include "accounting/withholding/FattRaEdit1.h"
#include "accounting/withholding/GiroRitenuta.h"
#include "framework/RIVAvod.h"
#include "session/EditData.h"
#include "support/ScriptedDialogs.h"

namespace {

class GiroRitenutaTest : public FattRaSessioneTest {
protected:
    // The journal as a bookkeeper reads it: header, then lines.
    QList<QStringList> Registrazione(int codice)
    {
        // Header and lines come back as one list, so a single comparison covers the values, the
        // number of lines and their order.
        auto righe = Righe(QString("SELECT DATAREGISTRAZIONE, CAUSALE, CODICEFORNITORE, NDOCUMENTO, DATADOCUMENTO, IMPORTO FROM PNOTA "
                                   "WHERE CODICEINTERNO=%1")
                               .arg(codice));
        righe += Righe(
            QString("SELECT NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=%1 ORDER BY NRIGA").arg(codice));
        return righe;
    }
    // The deadline filter set and the list read with it.
    void Filtra(const QString& data)
    {
        // Needs a form from Open. Setting the text does not count as a filter until the list is
        // read again.
        form->FrameFattRaEdit1->EditFiltroDataScadVers->setText(data);
        form->AggiornaVisualizzazione();
    }
    // A mark of the row that the database refuses, after its registration
    // was written.
    void RifiutaMarcatura(int id)
    {
        // The exception must exist before the trigger that names it. The trigger lets other rows
        // pass, as well as updates that leave GIRORITENUTA empty, so a test can still change dates
        // while it is in place. Both are created by name, so call this once per test.
        CompanyExec("CREATE EXCEPTION MARCA_RIFIUTATA 'marcatura rifiutata'");
        CompanyExec(QString("CREATE TRIGGER FATTRA_MARCA FOR FATTRA BEFORE UPDATE AS BEGIN "
                            "IF (NEW.GIRORITENUTA IS NOT NULL AND NEW.ID=%1) THEN EXCEPTION MARCA_RIFIUTATA; END")
                        .arg(id));
    }
    // A change made by another session, seen by the session's next snapshot.
    void CambiaAltrove(const QString& sql)
    {
        CompanyExec(sql);
        // The session goes on seeing its old snapshot until its transaction ends, so the
        // transaction is ended and a new one started. The rollback also drops whatever the session
        // had not committed.
        if (hub->IBTransaction1.Active())
            hub->IBTransaction1.Rollback();
        hub->IBTransaction1.StartTransaction();
    }
    static std::function<int(QDialog&)> Conferma(const QString& proposta, const QString& data)
    {
        // Captures by value because the dialog opens later, when the arguments of the call may be
        // gone. The cast to a reference throws if a different dialog turns up.
        return [=](QDialog& dialog) {
            auto& conferma = dynamic_cast<TConfGiroRitAccForm&>(dialog);
            EXPECT_EQ(conferma.windowTitle(), "Conferma");
            EXPECT_EQ(conferma.EditDataVersamento->text(), proposta);
            conferma.EditDataVersamento->setText(data);
            conferma.ButtonOk->click();
            // If OK was refused the dialog is still open; cancelling it keeps the modal loop from
            // waiting for ever.
            if (conferma.isVisible())
                conferma.ButtonCancel->click();
            return conferma.result();
        };
    }
};

TEST_F(GiroRitenutaTest, ARowThatCannotBePostedIsRefusedWithItsReason)
{
    // Prepara follows a chain from supplier to withholding causal, to giro causal, to accounts,
    // and these rows break it one link later each time. F5, for example, has withholding causal 3,
    // which exists, but that names giro causal 99, which does not. F7 gets as far as causal 11,
    // which moves the counter-account the supplier lacks.
    for (const char* sql : {
             "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F3', 'TERZO')",
             "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F4', 'QUARTO')",
             "INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F5', 'QUINTO')",
             "INSERT INTO FORNITO (CODICE, RAGSOC, CONTO) VALUES ('F6', 'SESTO', '09999999999')",
             "INSERT INTO FORNITO (CODICE, RAGSOC, CONTO) VALUES ('F7', 'SETTIMO', '04001000001')",
             "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F3', 7)",
             "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F4', 2)",
             "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F5', 3)",
             "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F6', 1)",
             "INSERT INTO FORNRA (CODICE, CAUSALERITENUTA) VALUES ('F7', 4)",
             "INSERT INTO CAURITA (CODICE, DESCRIZIONE) VALUES (2, 'SENZA GIRO')",
             "INSERT INTO CAURITA (CODICE, DESCRIZIONE, CAUSALEGIRORITENUTA) VALUES (3, 'GIRO IGNOTO', 99)",
             "INSERT INTO CAURITA (CODICE, DESCRIZIONE, CAUSALEGIRORITENUTA) VALUES (4, 'CON CONTROPARTITA', 11)",
             "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE, DACLIFOR, MOVIMENTACPARTITA) "
             "VALUES (11, 'GIRO CON CONTROPARTITA', 0, 1, 'D', 1)",
         })
        CompanyExec(sql);
    // F9 is inserted nowhere, while F2 and F8 come from the fixture: F2 has no FORNRA row, and F8
    // has a complete causal but no account.
    const struct {
        const char* Fornitore;
        const char* Motivo;
    } casi[] = {{"F9", "Il fornitore \"F9\" non è codificato"}, {"F2", "Il fornitore \"F2\" non ha una causale ritenuta impostata"},
        {"F3", "Il fornitore \"F3\" ha una causale ritenuta \"7\" che non è codificata"},
        {"F4", "Il fornitore \"F4\" ha la causale ritenuta \"2\" che non ha una causale contabile per il giro"},
        {"F5", "Il fornitore \"F5\" ha la causale ritenuta \"3\" con la causale contabile per il giro \"99\" che non è codificata"},
        {"F8", "Il fornitore \"F8\" non ha un conto impostato"},
        {"F6", "Il fornitore \"F6\" ha il conto \"09999999999\" che non è codificato"},
        {"F7", "Il fornitore \"F7\" non ha una contropartia impostata"}};
    TGiroRitenutaComponent giro(modulo);
    for (const auto& caso : casi) {
        // Invoice 2 is handed to one supplier after another, in a new snapshot, or the component
        // would go on reading the previous one.
        CambiaAltrove(QString("UPDATE FATTRA SET FORNITORE='%1' WHERE ID=2").arg(caso.Fornitore));
        giro.ID = 2;
        try {
            giro.Prepara();
            ADD_FAILURE() << caso.Fornitore << " was not refused";
        } catch (const std::exception& errore) {
            EXPECT_EQ(QString::fromUtf8(errore.what()), caso.Motivo);
        }
    }
    giro.ID = 999;
    // The inner handler checks the text and throws again, so that the outer check can still see
    // the exception's type.
    EXPECT_THROW(
        try { giro.Prepara(); } catch (const std::exception& errore) {
            EXPECT_STREQ(errore.what(), "Record ID 999 non trovato in archivio");
            throw;
        },
        std::runtime_error);
}

TEST_F(GiroRitenutaTest, TheCausalDecidesTheLinesOfTheRegistration)
{
    // The two causals differ in what surrounds their slots: 11 has a subject and moves the
    // counter-account, 12 has no subject at all.
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE, DACLIFOR, MOVIMENTACPARTITA, CONTO1, DA1, TIPOIMPORTO1, "
                "CONTO2, DA2, TIPOIMPORTO2) VALUES (11, 'CON CONTROPARTITA', 0, 1, 'D', 1, '02005000001', 'A', 1, '02005000001', 'D', 6)");
    CompanyExec("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, FORNITORE, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, TIPOIMPORTO2) "
                "VALUES (12, 'SENZA SOGGETTO', 0, 0, '02005000001', 'A', 1, '04001000001', 'D', 3)");
    // Writes each line as account, side and amount, so the order of the lines is compared too.
    const auto righe = [](const TRegistrazione& registrazione) {
        QStringList testo;
        for (const TPNotaMov& riga : registrazione.Movimenti)
            testo << riga.Conto + " " + riga.DareAvere + " " + QString::number(riga.ImportoTotale);
        return testo;
    };
    TGiroRitenutaComponent giro(modulo);
    giro.ID = 1;
    giro.SettaDataRegistrazione(QDate(2026, 2, 16));
    giro.Prepara();
    // The supplier's line comes first, on side D as DACLIFOR says, then the causal's own slot on
    // A. Both carry the 200 withheld on invoice 1.
    EXPECT_EQ(righe(giro.Registrazione()), (QStringList {"04001000001 D 200", "02005000001 A 200"}));
    EXPECT_EQ(giro.Registrazione().PNota.CodiceFornitore, "F1");
    EXPECT_EQ(giro.Registrazione().PNota.DataRegistrazione, QDate(2026, 2, 16));

    // Moving the counter-account: its line on the other side, the first
    // slot's amount 0.
    CambiaAltrove("UPDATE CAURITA SET CAUSALEGIRORITENUTA=11 WHERE CODICE=1");
    // The same component prepares again, so the lines of the previous causal must be replaced and
    // not added to.
    giro.Prepara();
    // The supplier is on D, so the counter-account takes A. The slot with amount type 1, worth 200
    // under causal 10, is worth 0 here, and the slot with type 6 carries the 200.
    EXPECT_EQ(righe(giro.Registrazione()),
        (QStringList {"04001000001 D 200", "06001000001 A 200", "02005000001 A 0", "02005000001 D 200"}));

    // A causal without subject: its own slots only, no supplier.
    CambiaAltrove("UPDATE CAURITA SET CAUSALEGIRORITENUTA=12 WHERE CODICE=1");
    giro.Prepara();
    EXPECT_EQ(righe(giro.Registrazione()), (QStringList {"02005000001 A 200", "04001000001 D 200"}));
    // The supplier was F1 in the two preparations before, so it must also have been cleared from
    // the header.
    EXPECT_TRUE(giro.Registrazione().PNota.CodiceFornitore.isEmpty());
}

TEST_F(GiroRitenutaTest, SingleGiroWritesTheRegistrationAndItsLinkThenOpensIt)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    ASSERT_TRUE(fattRa.Posiziona(1));
    // The date dialog wants a date.
    dialogs.HandleModal([](QDialog& dialog) {
        auto& conferma = dynamic_cast<TConfGiroRitAccForm&>(dialog);
        // An empty field and a day that does not exist have separate warnings, and the dialog must
        // outlive both. It is then cancelled, and nothing may be posted.
        conferma.EditDataVersamento->clear();
        conferma.ButtonOk->click();
        conferma.EditDataVersamento->setText("31/02/2026");
        conferma.ButtonOk->click();
        EXPECT_TRUE(conferma.isVisible());
        conferma.ButtonCancel->click();
        return conferma.result();
    });
    dialogs.ExpectMessage("E' necessario indicare la data", MessageKind::Warning);
    dialogs.ExpectMessage("E' necessario indicare una data valida", MessageKind::Warning);
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenuta);
    // The one registration is number 42 from the fixture.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "1");

    // The dialog proposes the row's payment deadline, 16/02/2026; the user's 20/02/2026 is what
    // must reach the journal.
    dialogs.HandleModal(Conferma("16/02/2026", "20/02/2026"));
    dialogs.ExpectMessage("Giro effettuato", MessageKind::Information);
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenuta);
    // The header takes the entered date, the supplier and the invoice's number and date. The lines
    // balance, 200 in D against 200 in A.
    EXPECT_EQ(Registrazione(500), (QList<QStringList> {{"20/02/2026", "10", "F1", "1/A", "10/01/2026", "200"},
                                      {"1", "04001000001", "D", "200"}, {"2", "02005000001", "A", "200"}}));
    EXPECT_EQ(Value("SELECT GIRORITENUTA FROM FATTRA WHERE ID=1"), "500");
    // The form's own query must show the code as well, since the next click on the same row
    // depends on it.
    EXPECT_EQ(fattRa.QueryFattRa.FieldText("GIRORITENUTA"), "500");

    // The posted row opens its registration in the journal.
    dialogs.HandleModal([](QDialog& dialog) {
        // The row now has a code, so the same button opens the journal instead of the date dialog.
        // The journal must come up already filtered on that code, with no second record to move
        // to.
        auto& partita = dynamic_cast<TPartitaForm&>(dialog);
        EXPECT_TRUE(partita.PanelSelezione->isVisible());
        EXPECT_EQ(partita.EditSelezione->text(), "CODICEINTERNO=500;");
        EXPECT_EQ(partita.QueryPNota.FieldText("CODICEINTERNO"), "500");
        EXPECT_FALSE(partita.QueryPNota.MoveTo(1));
        return int(QDialog::Rejected);
    });
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenuta);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "2");

    // A row that cannot be posted.
    ASSERT_TRUE(fattRa.Posiziona(3));
    // The refusal comes before a date is asked for: no answer for the date dialog is queued here.
    dialogs.ExpectMessage("Operazione non consentita\r\nIl fornitore \"F8\" non ha un conto impostato", MessageKind::Warning);
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenuta);
}

TEST_F(GiroRitenutaTest, ALostRegistrationCodeIsMendedOnlyWithOneThatExists)
{
    // No registration has code 777, so both rows point to nothing.
    CompanyExec("UPDATE FATTRA SET GIRORITENUTA=777 WHERE ID IN (2, 3)");
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    ASSERT_TRUE(fattRa.Posiziona(2));
    const QString domanda = "Il codice registrazione memorizzato non esiste.";
    // The question comes back after each bad answer: abc is not a number, 888 is a number without
    // a registration, and 42 exists and is stored. The answers are queued in the order in which
    // they will be asked for.
    dialogs.AnswerInput("abc", domanda);
    dialogs.ExpectMessage("Inserire un valore numerico", MessageKind::Warning);
    dialogs.AnswerInput("888", domanda);
    dialogs.ExpectMessage("Attenzione: la registrazione cod.int. 888 non esiste", MessageKind::Warning);
    dialogs.AnswerInput("42", domanda);
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenuta);
    EXPECT_EQ(Value("SELECT GIRORITENUTA FROM FATTRA WHERE ID=2"), "42");

    ASSERT_TRUE(fattRa.Posiziona(3));
    // No value stands for a cancelled question. The row is then left without a code rather than
    // with the lost 777, and COALESCE makes that empty column readable as -1.
    dialogs.AnswerInput(std::nullopt, domanda);
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenuta);
    EXPECT_EQ(Value("SELECT COALESCE(GIRORITENUTA, -1) FROM FATTRA WHERE ID=3"), "-1");
}

TEST_F(GiroRitenutaTest, RegistrationAndMarkAreWrittenTogetherOrNotAtAll)
{
    // Refuses the second of the two writes, so that the first has already been made and has to be
    // undone.
    RifiutaMarcatura(1);
    TGiroRitenutaComponent giro(modulo);
    giro.ID = 1;
    giro.SettaDataRegistrazione(QDate(2026, 2, 16));
    giro.Prepara();
    try {
        giro.Esegui();
        ADD_FAILURE() << "the mark was refused";
    } catch (const std::exception& errore) {
        // The message has two parts: the component's own heading and, after it, the text that came
        // from the database.
        EXPECT_TRUE(QString::fromUtf8(errore.what())
                        .startsWith("Errore interno durante il salvataggio delle modifiche nella ritenuta d'acconto:\r\n"))
            << errore.what();
        EXPECT_TRUE(QString::fromUtf8(errore.what()).contains("marcatura rifiutata")) << errore.what();
    }
    // Neither the registration nor its lines stay, nor anything pending on
    // the session's transaction.
    hub->IBTransaction1.Commit();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTAMOV"), "0");
    EXPECT_EQ(Value("SELECT COALESCE(GIRORITENUTA, -1) FROM FATTRA WHERE ID=1"), "-1");
}

TEST_F(GiroRitenutaTest, MassGiroPostsTheFilteredRowsOnceWithTheFilterDate)
{
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    // Reads the button from the open form at each call; the cases that follow press it again and
    // again.
    const auto massivo = [&] { Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenutaMassivo); };
    dialogs.ExpectMessage("Operazione non consentita\r\nImpostare una data scad. vers. di filtro", MessageKind::Warning);
    massivo();
    // An incomplete date has its own refusal, apart from a missing one. The third refusal, below,
    // needs a valid date that finds no rows.
    Filtra("16/02/");
    dialogs.ExpectMessage("Operazione non consentita\r\nData scad. vers. di filtro impostata non valida", MessageKind::Warning);
    massivo();
    Filtra("01/01/2020");
    dialogs.ExpectMessage("Operazione non consentita\r\nIl filtro impostato non individua nessun record", MessageKind::Warning);
    massivo();

    // Every row that cannot be posted is listed, and nothing is posted.
    Filtra("16/03/2026");
    dialogs.HandleModal([](QDialog& dialog) {
        // The filter of 16 March finds row 3 alone, whose supplier F8 has no account. The number
        // L'7 carries a quote and must appear unchanged in the list.
        auto& memo = dynamic_cast<TMemoDlgForm&>(dialog);
        EXPECT_EQ(memo.LabelTitolo->text(), "Rilevate segnalazioni bloccanti - Operazione non consentita");
        EXPECT_EQ(memo.MemoTesto->toPlainText(), "- Rit. acc. n° L'7 del 05/02/2026: Il fornitore \"F8\" non ha un conto impostato\n");
        return int(QDialog::Rejected);
    });
    massivo();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "1");

    // Rows 2 and 3 swap deadlines, so the filter of 16 February now takes 1 and 3 and leaves 2
    // out.
    CompanyExec("UPDATE FATTRA SET DATASCADENZAVERS='2026-02-16' WHERE ID=3");
    CompanyExec("UPDATE FATTRA SET DATASCADENZAVERS='2026-03-16' WHERE ID=2");
    Filtra("16/02/2026");
    // The row of F8 gets its account meanwhile, in another session.
    CompanyExec("UPDATE FORNITO SET CONTO='04001000001' WHERE CODICE='F8'");
    // Reads the list again so that the check of F8 finds the account just added; without it the
    // session may still see the supplier as it was.
    fattRa.AggiornaVisualizzazione();
    dialogs.AnswerConfirm(true, "Effettuare il giro per le 2 ritenute individuate?");
    dialogs.ExpectMessage("Elaborazione completata", MessageKind::Information);
    massivo();
    // Row 2 lies outside the filter and must stay unmarked; the others get consecutive codes in
    // order of ID.
    EXPECT_EQ(Righe("SELECT ID, GIRORITENUTA FROM FATTRA ORDER BY ID"),
        (QList<QStringList> {{"1", "500"}, {"2", "<null>"}, {"3", "501"}}));
    // No date dialog is involved: both registrations take the filter's date, with the tax of their
    // own row, 200 and 50.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, DATAREGISTRAZIONE, IMPORTO FROM PNOTA WHERE CODICEINTERNO>=500 ORDER BY 1"),
        (QList<QStringList> {{"500", "16/02/2026", "200"}, {"501", "16/02/2026", "50"}}));
    // The grid has to be usable again once the run is over.
    EXPECT_TRUE(fattRa.GridFattRa->isEnabled());

    // The same rows are still listed, but both now carry a code, so a second run finds nothing to
    // post. The count of 3 is 42, 500 and 501.
    dialogs.ExpectMessage("Operazione non consentita\r\nNessuna ritenuta da contabilizzare", MessageKind::Warning);
    massivo();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "3");
}

TEST_F(GiroRitenutaTest, AFailureInTheMassPostingStopsAtItsRowAndKeepsTheRowsBefore)
{
    // Brings row 3 under the same deadline, and the next statement gives its supplier an account.
    // All three rows then pass the preliminary check, and the failure can only come while writing.
    CompanyExec("UPDATE FATTRA SET DATASCADENZAVERS='2026-02-16' WHERE ID=3");
    CompanyExec("UPDATE FORNITO SET CONTO='04001000001' WHERE CODICE='F8'");
    RifiutaMarcatura(2);
    ScriptedDialogs dialogs;
    TFattRaForm& fattRa = Open();
    Filtra("16/02/2026");
    dialogs.AnswerConfirm(true, "Effettuare il giro per le 3 ritenute individuate?");
    // The message names the row that failed by number and date, so the user knows where the run
    // stopped.
    dialogs.ExpectMessage("Operazione interrotta\r\nRit. acc. n° 2/A del 20/01/2026: Errore interno durante il salvataggio delle "
                          "modifiche nella ritenuta d'acconto:\r\n",
        MessageKind::Error);
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenutaMassivo);
    // Row 1 posted, row 2 neither registered nor marked, row 3 not reached.
    EXPECT_EQ(Righe("SELECT ID, GIRORITENUTA FROM FATTRA ORDER BY ID"),
        (QList<QStringList> {{"1", "500"}, {"2", "<null>"}, {"3", "<null>"}}));
    // Row 1 was complete before row 2 began, so its registration stays; undoing row 2 must not
    // reach back to it.
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, IMPORTO FROM PNOTA WHERE CODICEINTERNO>=500"), (QList<QStringList> {{"500", "200"}}));
    // Lines with another code would be remains of row 2, whose header was undone.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE<>500"), "0");

    // The single giro tells the same failure and leaves the row as it was.
    ASSERT_TRUE(fattRa.Posiziona(2));
    // The trigger still refuses row 2, so the date is accepted and the failure comes afterwards.
    // The single button reports it as a warning, the mass run as an error.
    dialogs.HandleModal(Conferma("16/02/2026", "16/02/2026"));
    dialogs.ExpectMessage("Operazione fallita\r\nErrore interno durante il salvataggio delle modifiche nella ritenuta d'acconto:",
        MessageKind::Warning);
    Click(fattRa.FrameFattRaEdit1->ButtonGiroRitenuta);
    // These are the seeded registration 42 and the 500 of row 1; the second failed attempt adds
    // nothing.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PNOTA"), "2");
}

} // namespace
