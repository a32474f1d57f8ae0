/*
 * Drives the settings form of the Poi export, mostly by mouse and keys, and checks what it shows
 * and what it writes to the company's TABX table. The fixture gives every test a company with
 * three rows in LINEE. A test may put settings in TABX before it opens the form, as stored values
 * must be there when the widgets are filled. It then clicks ButtonOk or ButtonCancel and reads the
 * table back through Stored.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "session/TabXForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "web/settings/ImpoInternetForm.h"
#include "web/settings/ZerodoDidForm.h"

namespace {

// The keys in the order the form writes them: the first test compares row i with entry i, so
// reordering either side fails it.
const QStringList PoiKeys = {"ExpDaPoi_ExpCorrMeseCorr", "ExpDaPoi_ExpCorrMesiPrec", "ExpDaPoi_ExpCorrLinea",
    "ExpDaPoi_ExpFattMeseCorr", "ExpDaPoi_ExpFattMesiPrec", "ExpDaPoi_ExpFattLinea", "ExpDaPoi_FTPUrl",
    "ExpDaPoi_FTPUser", "ExpDaPoi_FTPPassword", "ExpDaPoi_FTPDirClient", "ExpDaPoi_ExpDDTMeseCorr",
    "ExpDaPoi_ExpDDTMesiPrec", "ExpDaPoi_ExpDDTLinea", "ExpDaPoi_ExpFattLinea2", "ExpDaPoi_AttivitaDatiFlagFTEl",
    "ExpDaPoi_ExpDatiFlagFTElMesiPrec", "TipoMailRiepImport", "MailRiepImport"};

// A company with daily-takings line K and invoice lines F1 and F2; no
// delivery-note line.
class ZerodoDidFormTest : public SessionFolderTest {
protected:
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // F2 goes in before F1, yet the first test expects F1 at index 1 of the combo, so the
        // form's list cannot simply follow insertion order.
        for (const char* row : {"'K','CORR'", "'F2','FT'", "'F1','FT'"})
            CompanyExec(QString("INSERT INTO LINEE (NOME, TIPO) VALUES (%1)").arg(row));
    }

    std::unique_ptr<TZerodoDidForm> Open()
    {
        auto form = std::make_unique<TZerodoDidForm>(nullptr, CreaSessioneUtente(1, {{"Archivio", "Archivio"}}));
        form->show();
        return form;
    }
    void Setting(const QString& name, const QString& value)
    {
        CompanyExec(QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2', 4)")
                        .arg(name, value));
    }
    QList<QStringList> Stored() { return RowsOn(companyPath, "SELECT NOME, UTENTE, TESTO FROM TABX ORDER BY CODICE"); }

    static void Click(QAbstractButton* button)
    {
        // Qt check boxes and radio buttons react only over their indicator and label, so a click
        // at the centre of a widget wider than its text would be lost. Six pixels from the left
        // edge falls on the indicator; push buttons take the centre.
        const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(6, button->height() / 2) : button->rect().center());
    }
    static void Click(TZerodoDidForm& form, const QString& name) { Click(form.findChild<QAbstractButton*>(name)); }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void Months(QSpinBox* spin, int months)
    {
        spin->setFocus();
        // The selection makes the typed digits replace the number shown: typing 2 over 0 gives 2,
        // not 20 or 02.
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(months));
    }
    static void Choose(QComboBox* combo, const QString& item)
    {
        // An item not in the list makes findText return -1, which clears the choice without any
        // failure here, so a misspelt name shows up only in the later checks.
        combo->setCurrentIndex(combo->findText(item));
    }
};

TEST_F(ZerodoDidFormTest, NoKeyShowsNothingChosenAndOkWritesAllEighteenShared)
{
    ScriptedDialogs dialogs;
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "Impostazioni Export Poi - Utente: mario - Ditta: ACME");
    EXPECT_EQ(form->ComboExpFattLinea->count(), 3); // the empty item, F1, F2
    EXPECT_EQ(form->ComboExpFattLinea->itemText(1), "F1");
    EXPECT_EQ(form->ComboExpDDTLinea->count(), 0);  // no line of the kind: not even the empty item
    EXPECT_EQ(form->ComboExpCorrLinea->currentIndex(), -1);
    EXPECT_EQ(form->AttivitaDatiFlagFTEl(), 0);
    EXPECT_EQ(form->TipoMailRiepImport(), 0);
    EXPECT_EQ(form->EditFTPPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form->SpinExpDatiFlagFTElMesiPrec->isHidden());
    SaveScreenshot(*form, "ZerodoDidForm");
    Click(*form, "ButtonOk");
    const QList<QStringList> rows = Stored();
    ASSERT_EQ(rows.size(), 18);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(rows[i][0], PoiKeys[i]);
        EXPECT_EQ(rows[i][1], "<null>");
        // Nine keys hold text and are stored null when nothing is chosen: four with "Linea", four
        // with "FTP", and MailRiepImport. That last is compared whole, because a search for it
        // would also match TipoMailRiepImport, a number stored as 0 like the other eight.
        const bool text = PoiKeys[i].contains("Linea") || PoiKeys[i].contains("FTP") || PoiKeys[i] == "MailRiepImport";
        EXPECT_EQ(rows[i][2], text ? "<null>" : "0") << qPrintable(PoiKeys[i]);
    }
}

TEST_F(ZerodoDidFormTest, ValidationAsksOnlyForWhatTheChosenExportsNeed)
{
    const QTemporaryDir local;
    struct Case {
        std::function<void(TZerodoDidForm&)> fill;
        const char* message; // nullptr: accepted
    };
    const auto ftp = [&](TZerodoDidForm& form, const QString& folder) {
        Type(form.EditFTPUrl, "ftp.poi.it");
        Type(form.EditFTPUser, "poi");
        Type(form.EditFTPPassword, "pw");
        Type(form.EditFTPDirClient, folder);
    };
    // The cases also fix the order of the checks: two months of invoices with neither line nor FTP
    // data must complain of the line first. The second invoice combo alone is enough, as the F2
    // case passes with the first left empty.
    const Case cases[] = {
        {[](TZerodoDidForm&) {}, nullptr},
        {[](TZerodoDidForm& f) { Months(f.SpinExpFattMesiPrec, 2); }, "Specificare una linea fatture da esportare"},
        {[](TZerodoDidForm& f) { Months(f.SpinExpFattMesiPrec, 2); Choose(f.ComboExpFattLinea, "F1"); Choose(f.ComboExpFattLinea2, "F1"); },
            "E' stata specificata 2 volte la stessa linea fatture da esportare"},
        {[&](TZerodoDidForm& f) { Months(f.SpinExpFattMesiPrec, 2); Choose(f.ComboExpFattLinea2, "F2"); ftp(f, local.path()); }, nullptr},
        {[](TZerodoDidForm& f) { Click(f.CheckExpCorrMeseCorr); }, "Specificare una linea corrispettivi da esportare"},
        {[](TZerodoDidForm& f) { Click(f.CheckExpCorrMeseCorr); Choose(f.ComboExpCorrLinea, "K"); }, "Specificare un URL FTP"},
        {[&](TZerodoDidForm& f) { Click(f.CheckExpCorrMeseCorr); Choose(f.ComboExpCorrLinea, "K"); ftp(f, "/no/such/folder"); },
            "Il percorso \"/no/such/folder\" non è stato trovato"},
        {[](TZerodoDidForm& f) { Click(f.RadioTipoMailRiepImport->Buttons->button(1)); },
            "Per l'invio mail di riepilogo import è necessario impostare un indirizzo mail di recapito"},
        {[](TZerodoDidForm& f) { Click(f.RadioAttivitaDatiFlagFTEl->Buttons->button(1)); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "accepted");
        // An accepted case leaves 18 rows, which would fill the next form and spoil the count of 0
        // expected after a refusal.
        CompanyExec("DELETE FROM TABX");
        ScriptedDialogs dialogs;
        auto form = Open();
        c.fill(*form);
        if (c.message)
            dialogs.ExpectMessage(c.message, MessageKind::Warning);
        Click(*form, "ButtonOk");
        EXPECT_EQ(form->isVisible(), c.message != nullptr);
        EXPECT_EQ(Stored().size(), c.message ? 0 : 18);
    }
}

TEST_F(ZerodoDidFormTest, StoredValuesAreHeldToWhatTheFormOffers)
{
    // Each value meets its own limit: GONE is no line of LINEE and selects nothing, 15 months come
    // down to 12, and abc, no number, reads as 0.
    Setting("ExpDaPoi_ExpFattLinea", "GONE");
    Setting("ExpDaPoi_ExpFattLinea2", "F2");
    Setting("ExpDaPoi_ExpCorrMesiPrec", "15");
    Setting("ExpDaPoi_ExpDDTMesiPrec", "abc");
    Setting("ExpDaPoi_AttivitaDatiFlagFTEl", "1");
    Setting("ExpDaPoi_ExpDatiFlagFTElMesiPrec", "3");
    ScriptedDialogs dialogs;
    auto form = Open();
    EXPECT_EQ(form->ComboExpFattLinea->currentIndex(), -1);
    EXPECT_EQ(form->ExpFattLinea2(), "F2");
    EXPECT_EQ(form->ExpCorrMesiPrec(), 12);
    EXPECT_EQ(form->ExpDDTMesiPrec(), 0);
    EXPECT_FALSE(form->SpinExpDatiFlagFTElMesiPrec->isHidden());
    Click(form->RadioAttivitaDatiFlagFTEl->Buttons->button(2));
    EXPECT_TRUE(form->SpinExpDatiFlagFTElMesiPrec->isHidden());
    // Cancel keeps every key as it was.
    Click(*form, "ButtonCancel");
    // These are the six rows inserted above; only their count is compared, not their texts.
    EXPECT_EQ(Stored().size(), 6);
}

} // namespace
