#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include "framework/FrameAnagrafica.h"
#include "framework/RIVAvod.h"
#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/CliForForm.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"
#include "support/TestDatabases.h"

namespace {

// The pages of the two registers that the opening does not show: their
// frames come when a user first opens the page or starts an edit, and then
// show and save what the eager ones did.
struct RegistroPagine {
    const char* nome;
    const char* tabella;
    std::function<std::unique_ptr<TCliForForm>(std::shared_ptr<TTabXForm>)> crea;
};

void PrintTo(const RegistroPagine& registro, std::ostream* os) { *os << registro.nome; }

const RegistroPagine RegistriPagine[] = {
    {"Clienti", "CLIENTI", [](std::shared_ptr<TTabXForm> hub) { return std::make_unique<TClientiForm>(nullptr, hub); }},
    {"Fornito", "FORNITO", [](std::shared_ptr<TTabXForm> hub) { return std::make_unique<TFornitoForm>(nullptr, hub); }},
};

class CliForPagineTest : public BareSessionTest, public testing::WithParamInterface<RegistroPagine> {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        for (const char* riga : {"('S1', 'ALFA SPA', 'MILANO', 'VIA ROMA 1')", "('S2', 'BETA SRL', 'TORINO', 'CORSO FRANCIA 7')"})
            Exec(QString("INSERT INTO %1 (CODICE, RAGSOC, CITTA, DINDIRIZZO1) VALUES %2").arg(GetParam().tabella, riga));
        form = GetParam().crea(std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form->show();
        ASSERT_TRUE(form->Posiziona("S1"));
    }
    void TearDown() override
    {
        if (form && form->Modo() != TFormAnagrafica::Consultazione)
            QTest::mouseClick(form->BarraEditazione->ButtonAnnulla, Qt::LeftButton);
        form.reset();
        BareSessionTest::TearDown();
    }
    // The frames the form has built, by name without the register's prefix.
    QStringList Frame() const
    {
        const QString prefisso = QString("Frame") + GetParam().nome;
        QStringList nomi;
        for (const TFrameAnagrafica* frame : form->findChildren<TFrameAnagrafica*>())
            nomi << frame->objectName().mid(prefisso.size());
        nomi.sort();
        return nomi;
    }
    void Scheda(int scheda) { QTest::mouseClick(form->TabSet, Qt::LeftButton, {}, form->TabSet->tabRect(scheda).center()); }
    // A field of the page shown now, of the mode's notebook.
    QLineEdit* Campo(const char* nome) const
    {
        const bool consulta = form->Modo() == TFormAnagrafica::Consultazione;
        QStackedWidget* notebook = consulta ? form->NoteBookConsultazione : form->NoteBookEditazione;
        auto* campo = notebook->currentWidget()->findChild<QLineEdit*>(nome);
        EXPECT_NE(campo, nullptr) << nome;
        return campo;
    }
    // The warning of a number refused: the field's caption is its button's.
    QString Rifiuto(const char* numero) const
    {
        QWidget* pagina = form->NoteBookEditazione->currentWidget();
        const QString caption = pagina->findChild<QPushButton*>(QString("ButtonInfo") + numero)->text();
        return "Specificare un valore numerico valido per \"" + caption + "\"";
    }
    QStringList Riga(const char* codice) const
    {
        const QString sql = QString("SELECT CITTA, DINDIRIZZO1, INFO9, OP2 FROM %1 WHERE CODICE='%2'");
        return RowsOn(dbPath, sql.arg(GetParam().tabella, codice)).value(0);
    }

    std::unique_ptr<TCliForForm> form;
};

// The opening builds only what it shows; a page first shown after the list
// moved shows the row the list stands on, and follows it from then on.
TEST_P(CliForPagineTest, APageNeverShownCostsNoFrameAndShowsTheCurrentRowWhenFirstShown)
{
    const QStringList apertura {"ButtonEdit1_1", "ButtonEdit2_1", "Pagina1Edit1_1", "Ricerche1"};
    EXPECT_EQ(Frame(), apertura);
    ASSERT_TRUE(form->Posiziona("S2"));
    ASSERT_TRUE(form->Posiziona("S1"));
    // The search page and back build nothing either.
    Scheda(TCliForForm::SchedaRicerche);
    Scheda(TCliForForm::SchedaPagina1);
    EXPECT_EQ(Frame(), apertura);

    Scheda(TCliForForm::SchedaPagina2);
    ASSERT_EQ(form->TabSet->currentIndex(), TCliForForm::SchedaPagina2);
    EXPECT_EQ(Frame(), (QStringList {"ButtonEdit1_1", "ButtonEdit2_1", "Pagina1Edit1_1", "Pagina2Edit1_1", "Ricerche1"}));
    EXPECT_EQ(Campo("EditDIndirizzo1")->text(), "VIA ROMA 1");
    ASSERT_TRUE(form->Posiziona("S2"));
    EXPECT_EQ(Campo("EditDIndirizzo1")->text(), "CORSO FRANCIA 7");
    // The list, back from the search page, shows at the event loop's next turn.
    QCoreApplication::processEvents();
    SaveScreenshot(*form, QString("%1FormPagina2").arg(GetParam().nome));

    // F4 to the last page builds the pages it passes.
    PremiDa(form->GridLista, Qt::Key_F4);
    PremiDa(form->GridLista, Qt::Key_F4);
    EXPECT_EQ(form->TabSet->currentIndex(), TCliForForm::SchedaInfo);
    EXPECT_EQ(Frame(), (QStringList {"ButtonEdit1_1", "ButtonEdit2_1", "InfoEdit1_1", "Pagina1Edit1_1", "Pagina2Edit1_1",
                           "Progressivi_1", "Ricerche1"}));
}

// An edit started on page 1, before any other page was shown, builds every
// edit page at once: the pages the user then turns to show the row, and the
// save checks and writes them in the order of their pages.
TEST_P(CliForPagineTest, AnEditStartedOnPage1SavesThePagesNeverShownInTheirOrder)
{
    ScriptedDialogs dialogs;
    QTest::mouseClick(form->BarraConsultazione->ButtonEdit, Qt::LeftButton);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Editazione);
    EXPECT_EQ(Frame(), (QStringList {"ButtonEdit1_1", "ButtonEdit2_1", "InfoEdit2_1", "Pagina1Edit1_1", "Pagina1Edit2_1",
                           "Pagina2Edit2_1", "Progressivi_2", "Ricerche1"}));
    QLineEdit* citta = Campo("EditCitta");
    EXPECT_EQ(citta->text(), "MILANO");
    citta->clear();
    QTest::keyClicks(citta, "PAVIA");

    PremiDa(citta, Qt::Key_F4);
    ASSERT_EQ(form->TabSet->currentIndex(), TCliForForm::SchedaPagina2);
    QLineEdit* indirizzo = Campo("EditDIndirizzo1");
    EXPECT_EQ(indirizzo->text(), "VIA ROMA 1");
    indirizzo->clear();
    QTest::keyClicks(indirizzo, "VIA NUOVA 2");
    QLineEdit* info2 = Campo("EditInfo2");
    info2->setText("abc"); // pasted
    const QString rifiutoPagina2 = Rifiuto("2");

    Scheda(TCliForForm::SchedaInfo);
    ASSERT_EQ(form->TabSet->currentIndex(), TCliForForm::SchedaInfo);
    QTest::keyClicks(Campo("EditInfo9"), "NOTA");
    QLineEdit* info6 = Campo("EditInfo6");
    info6->setText("abc");
    const QString rifiutoInfo = Rifiuto("6");

    // Page 2 is checked before Info, and nothing is written while one refuses.
    const QStringList prima = Riga("S1");
    for (const auto& [rifiuto, campo] : {std::pair {rifiutoPagina2, info2}, std::pair {rifiutoInfo, info6}}) {
        dialogs.ExpectMessage(rifiuto, MessageKind::Warning);
        QTest::mouseClick(form->BarraEditazione->ButtonMemorizza, Qt::LeftButton);
        ASSERT_FALSE(dialogs.Shown().isEmpty());
        EXPECT_EQ(dialogs.Shown().last().text, rifiuto);
        EXPECT_EQ(form->Modo(), TFormAnagrafica::Editazione);
        EXPECT_EQ(Riga("S1"), prima);
        campo->clear();
    }
    QTest::mouseClick(form->BarraEditazione->ButtonMemorizza, Qt::LeftButton);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Riga("S1"), (QStringList {"PAVIA", "VIA NUOVA 2", "NOTA", QString::number(hub.GetNumUser())}));
    // The view of the page the save returned to is built now, on the saved row.
    EXPECT_EQ(form->TabSet->currentIndex(), TCliForForm::SchedaInfo);
    EXPECT_EQ(Campo("EditInfo9")->text(), "NOTA");
}

INSTANTIATE_TEST_SUITE_P(Registri, CliForPagineTest, testing::ValuesIn(RegistriPagine),
    [](const testing::TestParamInfo<RegistroPagine>& info) { return std::string(info.param.nome); });

} // namespace
