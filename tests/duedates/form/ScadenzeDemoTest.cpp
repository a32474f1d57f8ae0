// The customers' due dates of the demo company (the schema and the demo's
// scripts, as `makedb` builds it), used from the keyboard as the README
// invites a user to.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "duedates/ScadenzeFixture.h"
#include "duedates/form/IntScadForm.h"
#include "duedates/frames/EditaScadEdit1Frame.h"
#include "duedates/posting/ContPag.h"
#include "framework/RIVAvod.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"

namespace {

class ScadenzeDemoTest : public ScadenzeTest {
protected:
    void SetUp() override
    {
        ScadenzeTest::SetUp();
        modulo.reset();
        hub.reset();
        DittaDemo();
        hub = NuovoHub();
        modulo = std::make_unique<TDataModuleViduRozF>(hub);
    }
    QList<QStringList> Righe(const QString& sql) { return RowsOn(companyPath, sql); }
};

TEST_F(ScadenzeDemoTest, ACollectedInstalmentIsPostedOnceWithTheDemosPaymentCausal)
{
    auto form = std::make_unique<TIntScadForm>(nullptr, false, ScadenzeClienti, hub);
    form->show();
    QApplication::processEvents();
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Trovate ");
        form->FrameIntScadEdit1_1ButtonEditaScadenzeClick();
    }
    TEditaScadEdit1Frame& pagina = *form->FrameEditaScadEdit1_1;
    ASSERT_TRUE(pagina.isVisible());
    SaveScreenshot(*form, "TIntScadForm_Demo");

    // The instalment of 000124, collected by entry 4, is not offered again.
    {
        ScriptedDialogs dialogs;
        dialogs.ExpectMessage(
            "Non è stata individuata nessuna scadenza contabilizzabile nella sessione di editazione corrente", MessageKind::Warning);
        // The accelerator clicks the button as a person sees it pressed.
        PremiDa(form->EditaScad_Grid, Qt::Key_T, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.Shown().isEmpty(); }, 10000));
    }

    // 000125's instalment is collected: marked, then posted to the bank.
    ASSERT_TRUE(form->EditaScad_Riapri("4"));
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "Settare pagata la scadenza selezionata?");
        QTest::mouseClick(pagina.ButtonSegnaViduRozata, Qt::LeftButton);
    }
    {
        ScriptedDialogs dialogs;
        int offerte = -1;
        dialogs.HandleModal([&](QDialog& dialogo) {
            auto& contab = dynamic_cast<TContPagForm&>(dialogo);
            offerte = int(contab.Anteprima().size());
            contab.EditCausalePag->setText("1");
            SaveScreenshot(contab, "TContPagForm_Demo");
            ScriptedDialogs interni;
            interni.ExpectMessage("Contabilizzazione effettuata");
            QTest::mouseClick(contab.ButtonContabilizza, Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        PremiDa(form->EditaScad_Grid, Qt::Key_T, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return offerte >= 0; }, 10000));
        EXPECT_EQ(offerte, 1);
    }
    const QString entry = Righe("SELECT ID_CONTABILIZZATO FROM EDITASCA WHERE CODICEINTERNO=4").value(0).value(0);
    ASSERT_TRUE(!entry.isEmpty() && entry != "<null>");
    EXPECT_EQ(Righe("SELECT CONTO, DAREAVERE, CAST(IMPORTOTOTALE * 100 AS INTEGER) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE="
                  + entry + " ORDER BY NRIGA"),
        QList<QStringList>({{"01001000001", "D", "142750"}, {"04002000001", "A", "142750"}}));

    // Alt+C is "&Chiudi"'s alone: the session closes and its marks are kept.
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerConfirm(true, "procedere con l'aggiornamento?");
        PremiDa(form->EditaScad_Grid, Qt::Key_C, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pagina.isVisible(); }, 10000));
    }
    EXPECT_EQ(Righe("SELECT CODICEINTERNO, PAGATO, CONTABILIZZATO, ID_CONTABILIZZATO FROM SCADCLI WHERE CONTABILIZZATO=1 "
                    "ORDER BY CODICEINTERNO"),
        QList<QStringList>({{"3", "1", "1", "4"}, {"4", "1", "1", entry}}));
    form->reject();
}

} // namespace
