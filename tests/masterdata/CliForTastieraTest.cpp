#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include "masterdata/common/CliForButtonEdit.h"
#include "masterdata/common/CliForForm.h"
#include "masterdata/customers/ClientiForm.h"
#include "masterdata/suppliers/FornitoForm.h"
#include "support/ScriptedDialogs.h"
#include "support/Tastiera.h"
#include "support/TestDatabases.h"

namespace {

// The keyboard of the two registers as a bookkeeper uses it, typing into the
// fields of a subject being edited.
struct Registro {
    const char* nome;
    const char* tabella;
    const char* codice;
    const char* memoNote;
    std::function<std::unique_ptr<TCliForForm>(std::shared_ptr<TTabXForm>)> crea;
};

void PrintTo(const Registro& registro, std::ostream* os) { *os << registro.nome; }

const Registro Registri[] = {
    {"clienti", "CLIENTI", "C1", "MemoNote",
        [](std::shared_ptr<TTabXForm> hub) { return std::make_unique<TClientiForm>(nullptr, hub); }},
    {"fornitori", "FORNITO", "F1", "MemoNoteF",
        [](std::shared_ptr<TTabXForm> hub) { return std::make_unique<TFornitoForm>(nullptr, hub); }},
};

class CliForTastieraTest : public BareSessionTest, public testing::WithParamInterface<Registro> {
protected:
    void SetUp() override
    {
        BareSessionTest::SetUp();
        Exec("INSERT INTO CLIENTI (CODICE, RAGSOC, PI, BLOCCO) VALUES ('C1', 'Rossi Mario S.r.l.', '01234560157', '0')");
        Exec("INSERT INTO FORNITO (CODICE, RAGSOC) VALUES ('F1', 'Rossi Mario S.r.l.')");
        form = GetParam().crea(std::shared_ptr<TTabXForm>(&hub, [](TTabXForm*) {}));
        form->show();
        ASSERT_TRUE(form->Posiziona(GetParam().codice));
        QTest::mouseClick(form->BarraConsultazione->ButtonEdit, Qt::LeftButton);
        ASSERT_EQ(form->Modo(), TFormAnagrafica::Editazione);
    }
    void TearDown() override
    {
        if (form && form->Modo() != TFormAnagrafica::Consultazione)
            QTest::mouseClick(form->BarraEditazione->ButtonAnnulla, Qt::LeftButton);
        form.reset();
        BareSessionTest::TearDown();
    }
    // A control of the edit page shown now.
    template <class T> T* Campo(const char* nome)
    {
        T* campo = form->NoteBookEditazione->currentWidget()->findChild<T*>(nome);
        EXPECT_NE(campo, nullptr) << nome;
        return campo;
    }
    // The first field of the page shown now that a user can type into.
    QLineEdit* PrimoCampo() const
    {
        for (QLineEdit* edit : form->NoteBookEditazione->currentWidget()->findChildren<QLineEdit*>())
            if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && (edit->focusPolicy() & Qt::ClickFocus))
                return edit;
        return nullptr;
    }
    int Scheda() const { return form->TabSet->currentIndex(); }

    std::unique_ptr<TCliForForm> form;
};

// F4 and F3 turn the pages from whatever field holds the cursor, a memo and
// a list included: the key goes where the user typed it.
TEST_P(CliForTastieraTest, PageKeysWorkFromEveryKindOfField)
{
    for (const char* nome : {"EditCitta", "EditPi", "MemoRagSoc", "ComboTipo", GetParam().memoNote}) {
        SCOPED_TRACE(nome);
        QWidget* campo = Campo<QWidget>(nome);
        ASSERT_TRUE(campo);
        PremiDa(campo, Qt::Key_F4);
        EXPECT_EQ(Scheda(), TCliForForm::SchedaPagina2);
        QLineEdit* pagina2 = PrimoCampo();
        ASSERT_TRUE(pagina2);
        PremiDa(pagina2, Qt::Key_F3);
        EXPECT_EQ(Scheda(), TCliForForm::SchedaPagina1);
    }
}

// Tab in a memo moves on and leaves no TAB in the text that is saved.
TEST_P(CliForTastieraTest, TabLeavesTheMemosAndIsNeverSaved)
{
    ScriptedDialogs dialogs;
    for (const char* nome : {"MemoRagSoc", GetParam().memoNote}) {
        SCOPED_TRACE(nome);
        auto* memo = Campo<QPlainTextEdit>(nome);
        ASSERT_TRUE(memo);
        PremiDa(memo, Qt::Key_End, Qt::ControlModifier);
        PremiDa(memo, Qt::Key_Tab);
        EXPECT_FALSE(memo->hasFocus());
        EXPECT_FALSE(memo->toPlainText().contains('\t'));
    }
    QTest::mouseClick(form->BarraEditazione->ButtonMemorizza, Qt::LeftButton);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(RowsOn(dbPath, QString("SELECT RAGSOC FROM %1").arg(GetParam().tabella)),
        QList<QStringList>({{"Rossi Mario S.r.l."}}));
}

// Tab goes from field to field of page 1: the flat caption buttons beside the
// fields take no Tab stop, yet a click on one still moves the cursor.
TEST_P(CliForTastieraTest, TabGoesFromFieldToFieldSkippingTheCaptions)
{
    QWidget* pagina = form->NoteBookEditazione->currentWidget();
    PremiDa(Campo<QLineEdit>("EditPi"), Qt::Key_Tab);
    int campi = 0;
    while (pagina->isAncestorOf(QApplication::focusWidget()) && campi < 80) {
        QWidget* fuoco = QApplication::focusWidget();
        EXPECT_EQ(qobject_cast<QPushButton*>(fuoco), nullptr) << fuoco->objectName().toStdString();
        ++campi;
        QTest::keyClick(fuoco, Qt::Key_Tab);
    }
    EXPECT_GT(campi, 10);
    for (QPushButton* didascalia : pagina->findChildren<QPushButton*>()) {
        if (didascalia->isFlat()) {
            EXPECT_FALSE(didascalia->focusPolicy() & Qt::TabFocus) << didascalia->objectName().toStdString();
        }
    }
    QTest::mouseClick(Campo<QPushButton>("ButtonCitta"), Qt::LeftButton);
    EXPECT_TRUE(Campo<QLineEdit>("EditCitta")->hasFocus());
}

// A city of ordinary length shows whole in this platform's font.
TEST_P(CliForTastieraTest, TheCityFieldShowsAnOrdinaryNameWhole)
{
    auto* citta = Campo<QLineEdit>("EditCitta");
    ASSERT_TRUE(citta);
    citta->setText("Reggio nell'Emilia");
    QStyleOptionFrame opzioni;
    opzioni.initFrom(citta);
    const QRect testo = citta->style()->subElementRect(QStyle::SE_LineEditContents, &opzioni, citta);
    EXPECT_GE(testo.width(), citta->fontMetrics().horizontalAdvance(citta->text()) + 4);
}

INSTANTIATE_TEST_SUITE_P(Registri, CliForTastieraTest, testing::ValuesIn(Registri),
    [](const testing::TestParamInfo<Registro>& info) { return std::string(info.param.nome); });

} // namespace
