#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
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

#include "framework/RIVAvod.h"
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
    bool altPiuAggiorna; // Alt with "+" refreshes the list
    std::function<std::unique_ptr<TCliForForm>(std::shared_ptr<TTabXForm>)> crea;
};

void PrintTo(const Registro& registro, std::ostream* os) { *os << registro.nome; }

const Registro Registri[] = {
    {"clienti", "CLIENTI", "C1", "MemoNote", true,
        [](std::shared_ptr<TTabXForm> hub) { return std::make_unique<TClientiForm>(nullptr, hub); }},
    {"fornitori", "FORNITO", "F1", "MemoNoteF", false,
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
    int RigheLista() const
    {
        QAbstractItemModel* lista = form->GridLista->model();
        while (lista->canFetchMore({}))
            lista->fetchMore({});
        return lista->rowCount();
    }
    static QString Fuoco()
    {
        const QWidget* fuoco = QApplication::focusWidget();
        return fuoco ? fuoco->objectName() : QString("(none)");
    }
    // Where a control stands on the page shown now.
    QPoint Posizione(QWidget* controllo) const
    {
        return controllo->mapTo(form->NoteBookEditazione->currentWidget(), QPoint(0, 0));
    }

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

// Alt with "+" refreshes the customer list from whatever field holds the
// cursor (the supplier register leaves its list alone), from the numeric
// keypad and from the main keyboard alike, and never types the "+": what is
// saved is what was typed.
TEST_P(CliForTastieraTest, AltPlusRefreshesFromAnyFieldAndTypesNothing)
{
    const Registro& registro = GetParam();
    auto* citta = Campo<QLineEdit>("EditCitta");
    ASSERT_TRUE(citta);
    citta->setFocus();
    QTest::keyClicks(citta, "Padova");
    int righe = RigheLista();
    int nuovi = 0;
    for (const Qt::KeyboardModifiers tastiera : {Qt::KeypadModifier, Qt::NoModifier}) {
        for (const char* nome : {"EditCitta", "MemoRagSoc", "ComboTipo", registro.memoNote}) {
            SCOPED_TRACE(std::string(nome) + (tastiera == Qt::KeypadModifier ? " (keypad)" : ""));
            ExecuteOn(dbPath, QString("INSERT INTO %1 (CODICE, RAGSOC) VALUES ('N%2', 'Nuovo')").arg(registro.tabella).arg(++nuovi));
            QWidget* campo = Campo<QWidget>(nome);
            ASSERT_TRUE(campo);
            PremiDa(campo, Qt::Key_Plus, Qt::AltModifier | tastiera);
            if (registro.altPiuAggiorna)
                ++righe;
            EXPECT_EQ(RigheLista(), righe);
            EXPECT_EQ(form->Modo(), TFormAnagrafica::Editazione);
        }
    }
    QTest::mouseClick(form->BarraEditazione->ButtonMemorizza, Qt::LeftButton);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(RowsOn(dbPath, QString("SELECT CITTA, RAGSOC, NOTE FROM %1 WHERE CODICE='%2'").arg(registro.tabella, registro.codice)),
        QList<QStringList>({{"Padova", "Rossi Mario S.r.l.", "<null>"}}));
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

// A note pasted into its memo is saved whole at any length, past the 16
// bits a text's length once wrapped at.
TEST_P(CliForTastieraTest, ANotePastedIntoItsMemoIsSavedWhole)
{
    ScriptedDialogs dialogs;
    auto* memo = Campo<QPlainTextEdit>(GetParam().memoNote);
    ASSERT_TRUE(memo);
    for (const int lunghezza : {32765, 65535, 65536, 100000}) {
        SCOPED_TRACE(lunghezza);
        const QString nota = "abcd" + QString(lunghezza - 4, u'x');
        memo->setFocus();
        memo->selectAll();
        QGuiApplication::clipboard()->setText(nota);
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(memo->toPlainText().size(), lunghezza);
        QTest::mouseClick(form->BarraEditazione->ButtonMemorizza, Qt::LeftButton);
        ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
        EXPECT_EQ(RowsOn(dbPath, QString("SELECT NOTE FROM %1").arg(GetParam().tabella)), QList<QStringList>({{nota}}));
        QTest::mouseClick(form->BarraConsultazione->ButtonEdit, Qt::LeftButton);
        ASSERT_EQ(form->Modo(), TFormAnagrafica::Editazione);
    }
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

// Tab follows the page as it is read: down the left column, each row from
// left to right, then the same down the right column (one jump up).
// Editing starts in the first field, and after saving the cursor is back in
// the list, so that Enter runs no button of the bar.
TEST_P(CliForTastieraTest, TabFollowsTheScreenAndTheEditStartsAndEndsInPlace)
{
    QWidget* pagina = form->NoteBookEditazione->currentWidget();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(Fuoco(), "MemoRagSoc");
    QWidget* primo = Campo<QWidget>("MemoRagSoc");
    ASSERT_TRUE(primo);
    primo->setFocus();
    QStringList percorso {primo->objectName()};
    int salitePerColonna = 0;
    for (QWidget* fuoco = primo; percorso.size() < 80;) {
        QWidget* prima = fuoco;
        QTest::keyClick(fuoco, Qt::Key_Tab);
        fuoco = QApplication::focusWidget();
        if (!fuoco || !pagina->isAncestorOf(fuoco) || fuoco == primo)
            break;
        percorso << fuoco->objectName();
        const QPoint da = Posizione(prima), a = Posizione(fuoco);
        if (a.y() < da.y()) {
            // The top of the right column.
            ++salitePerColonna;
            EXPECT_GT(a.x(), da.x()) << percorso.join(' ').toStdString();
        } else if (a.y() == da.y()) {
            EXPECT_GT(a.x(), da.x()) << percorso.join(' ').toStdString();
        }
    }
    EXPECT_EQ(salitePerColonna, 1) << percorso.join(' ').toStdString();
    EXPECT_GT(percorso.size(), 30);

    // Saved and edited again from the keyboard, with the bars' accelerators.
    const auto premiNellaBarra = [&](Qt::Key lettera, int modo) {
        QTest::keyClick(QApplication::focusWidget(), lettera, Qt::AltModifier);
        return QTest::qWaitFor([&] { return form->Modo() == modo; });
    };
    ASSERT_TRUE(premiNellaBarra(Qt::Key_M, TFormAnagrafica::Consultazione)); // "&Memorizza"
    EXPECT_EQ(Fuoco(), form->GridLista->objectName());
    ASSERT_TRUE(premiNellaBarra(Qt::Key_X, TFormAnagrafica::Editazione)); // "Edit &X"
    EXPECT_EQ(Fuoco(), "MemoRagSoc");
    ASSERT_TRUE(premiNellaBarra(Qt::Key_A, TFormAnagrafica::Consultazione)); // "&Annulla"
    EXPECT_EQ(Fuoco(), form->GridLista->objectName());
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
