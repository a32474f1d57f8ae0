/*
 * Runs small layout scripts on a sample form and checks what became of its controls. A script goes
 * as text into the Script folder of a temporary program folder, TFormaXFScript reads it from there
 * and changes the form, and a callback then inspects the result. Most cases sit in tables, each
 * with a fresh form, and differ in whether the script runs before or after the form is shown.
 * Failing scripts are checked through scripted dialogs, which must be expecting the message before
 * the script runs.
 */
#include "framework/FormaXFScript.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "platform/sys/ProgramFolder.h"
#include "platform/ui/DBControls.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabases.h"

namespace {

// A small form laid out by coordinates, as the forms the scripts were written for:
//   FormProva 400×300
//     PanelX (10,10 200×100): EditCodice (5,5 80×20), LabelCodice "Codice" (5,30 80×20)
//     Panel1 (10,120 200×100)
//     SourceClienti: data source over one row CODICE "C001", ATTIVO "S"
struct FormaXFProva {
    // Declared first because the initialisers below pass it, or a child of it, as parent. It owns
    // them through the Qt object tree, so the raw pointers are not deleted here.
    QWidget form;
    QFrame* PanelX = new QFrame(&form);
    QFrame* Panel1 = new QFrame(&form);
    QLineEdit* EditCodice = new QLineEdit(PanelX);
    QLabel* LabelCodice = new QLabel(QStringLiteral("Codice"), PanelX);
    QStandardItemModel* clienti = new QStandardItemModel(1, 2, &form);
    QDataWidgetMapper* SourceClienti = new QDataWidgetMapper(&form);

    FormaXFProva()
    {
        // Scripts address controls by object name and Trova searches by it, so a control without a
        // name could not be reached.
        form.setObjectName("FormProva");
        form.setGeometry(50, 50, 400, 300);
        PanelX->setObjectName("PanelX");
        PanelX->setGeometry(10, 10, 200, 100);
        Panel1->setObjectName("Panel1");
        Panel1->setGeometry(10, 120, 200, 100);
        EditCodice->setObjectName("EditCodice");
        EditCodice->setGeometry(5, 5, 80, 20);
        LabelCodice->setObjectName("LabelCodice");
        LabelCodice->setGeometry(5, 30, 80, 20);
        clienti->setHorizontalHeaderLabels({"CODICE", "ATTIVO"});
        clienti->setItem(0, 0, new QStandardItem("C001"));
        clienti->setItem(0, 1, new QStandardItem("S"));
        SourceClienti->setObjectName("SourceClienti");
        SourceClienti->setModel(clienti);
        // A mapper has no current row until it is moved to one; bound controls read their values
        // from this row.
        SourceClienti->toFirst();
    }

    // Searches all descendants for the exact name, letter case included, and gives null when the
    // name is absent or belongs to another type.
    template <typename T>
    T* Trova(const char* name) { return form.findChild<T*>(QString::fromLatin1(name)); }
};

// One row of the table: the script to apply and the check to run once the form has been both
// scripted and shown.
struct FormaXFCaso {
    const char* nome;
    bool primaDiAprire; // applied while the form initialises, before it is shown
    const char* script;
    std::function<void(FormaXFProva&)> verifica;
};

class FormaXFScriptTest : public WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        // The program folder is shared by the whole process, so TearDown has to clear it again.
        SetProgramFolder(Path({}));
        ASSERT_TRUE(QDir().mkpath(ProgramFolder() + "Script"));
    }
    void TearDown() override
    {
        SetProgramFolder({});
        WorkFolderTest::TearDown();
    }

    // Writes the script where the forms look for theirs and applies it to the form.
    void Applica(FormaXFProva& prova, const char* script)
    {
        // Each call overwrites the same file. Truncation matters when a test applies two scripts
        // in turn, or the tail of a longer first one would remain.
        const QString path = ProgramFolder() + "Script/ClientiPagina1Edit1.txt";
        QFile file(path);
        // A failed assertion leaves only this helper; the calling test carries on with an
        // unscripted form.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The tables write plain line feeds; the file gets CR LF line ends.
        file.write(QByteArray(script).replace("\n", "\r\n"));
        // Closing flushes the text to disk before the script object opens the path.
        file.close();
        TFormaXFScript(&prova.form, path).ApplicaScriptMostrandoErrori();
    }

    // Builds a new form for each case, so no change leaks into the next one.
    void Esegui(const FormaXFCaso& caso)
    {
        SCOPED_TRACE(caso.nome);
        FormaXFProva prova;
        // The order affects visibility: Qt shows existing children together with their form, but a
        // control added to a form already on screen stays hidden until it is shown itself.
        if (caso.primaDiAprire) {
            Applica(prova, caso.script);
            prova.form.show();
        } else {
            prova.form.show();
            Applica(prova, caso.script);
        }
        caso.verifica(prova);
    }
};

TEST_F(FormaXFScriptTest, layoutScriptMovesHidesCreatesAndReparentsControls)
{
    const FormaXFCaso casi[] = {
        {"a colour line changes only the colour", false,
         "[ProprietaOggettiStandard]\nEditCodice(COLOR;CLBACKGROUND)\n",
         [](FormaXFProva& p) {
             const QPalette piattaforma = QApplication::palette();
             // If the platform gave both roles the same colour, the next check could not tell a
             // changed edit from an untouched one.
             ASSERT_NE(piattaforma.color(QPalette::Window), piattaforma.color(QPalette::Base));
             EXPECT_EQ(p.EditCodice->palette().color(QPalette::Base), piattaforma.color(QPalette::Window));
             EXPECT_EQ(p.EditCodice->geometry(), QRect(5, 5, 80, 20));
             EXPECT_EQ(p.EditCodice->parentWidget(), p.PanelX);
             EXPECT_TRUE(p.EditCodice->isVisible());
             EXPECT_EQ(p.LabelCodice->palette().color(QPalette::Base), piattaforma.color(QPalette::Base));
         }},
        {"any other colour is the window colour", false,
         "[ProprietaOggettiStandard]\nEditCodice(COLOR;CLBACKGROUND)\nEditCodice(COLOR;clRed)\n",
         [](FormaXFProva& p) {
             // The second line replaces the effect of the first, so the edit ends with the
             // ordinary Base colour and not red.
             EXPECT_EQ(p.EditCodice->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
         }},
        {"V0 hides without D0, a move needs D0", false,
         "[OggettiStandard]\nPanelX(V0)\nPanel1(L+10)\n",
         [](FormaXFProva& p) {
             EXPECT_FALSE(p.PanelX->isVisible());
             // Without D0 the L+10 is ignored, so x stays 10 instead of becoming 20.
             EXPECT_EQ(p.Panel1->geometry(), QRect(10, 120, 200, 100));
         }},
        {"an unknown class creates nothing and the next line still creates its control", true,
         "[OggettiNew]\nBottone1(TBUTTON;P1;L5;)\nLabelNuova(TLABEL;P1;L5;T+7;W60;H15)\n",
         [](FormaXFProva& p) {
             EXPECT_EQ(p.Trova<QObject>("Bottone1"), nullptr);
             auto* label = p.Trova<QLabel>("LabelNuova");
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->parentWidget(), p.Panel1);
             // T+7 is added to the position a new label starts with, so that start is measured on
             // a sample label. L5 has no sign and is taken as it stands.
             QWidget campione;
             const int topPredefinito = QLabel(&campione).y();
             EXPECT_EQ(label->geometry(), QRect(5, topPredefinito + 7, 60, 15));
             EXPECT_TRUE(label->isVisible());
         }},
        {"every class of the script, by its class", false,
         "[OggettiNew]\nBottoneX(TSPEEDBUTTON;P0;)\nEditX(TEDIT;P0;)\nDBEditX(TDBEDIT;P0;)\nCheckX(TDBCHECKBOX;P0;)\n",
         [](FormaXFProva& p) {
             EXPECT_NE(p.Trova<QToolButton>("BottoneX"), nullptr);
             EXPECT_NE(p.Trova<QLineEdit>("EditX"), nullptr);
             // A TDBEdit is found as a QLineEdit too, so only the cast tells the plain edit from
             // the data-aware one.
             EXPECT_EQ(dynamic_cast<TDBEdit*>(p.Trova<QLineEdit>("EditX")), nullptr);
             EXPECT_NE(dynamic_cast<TDBEdit*>(p.Trova<QLineEdit>("DBEditX")), nullptr);
             EXPECT_NE(p.Trova<TDBCheckBox>("CheckX"), nullptr);
             EXPECT_TRUE(p.Trova<QWidget>("CheckX")->isVisible());
         }},
        {"keys need a \";\" after them, else the new control gets no parent and stays invisible", false,
         "[OggettiNew]\nLabelA(TLABEL;L10)\nEditB(TEDIT;L10;T20)\n",
         [](FormaXFProva& p) {
             auto* label = p.Trova<QLabel>("LabelA");
             ASSERT_NE(label, nullptr);
             EXPECT_FALSE(label->isVisible());
             // The only key, L10, stands right before the bracket with no ";" after it, and it is
             // not applied.
             EXPECT_NE(label->x(), 10);
             auto* edit = p.Trova<QLineEdit>("EditB");
             ASSERT_NE(edit, nullptr);
             EXPECT_TRUE(edit->isVisible());
             EXPECT_EQ(edit->parentWidget(), &p.form);
             // Here L10 is followed by ";", and then even the last key counts: T20 before the
             // bracket sets y to 20. With no P the parent is the form.
             EXPECT_EQ(edit->pos(), QPoint(10, 20));
         }},
        {"FORM(D0;W-50) narrows the form", false,
         "[OggettiStandard]\nFORM(D0;W-50)\n",
         [](FormaXFProva& p) {
             // FORM addresses the form itself, and W-50 takes 50 from its width of 400.
             EXPECT_EQ(p.form.width(), 350);
             EXPECT_TRUE(p.form.isVisible());
         }},
        {"FORM(V0;D0;W-50) only hides the form", false,
         "[OggettiStandard]\nFORM(V0;D0;W-50)\n",
         [](FormaXFProva& p) {
             EXPECT_FALSE(p.form.isVisible());
             // V0 ends the handling of its line, so the D0 and W-50 after it leave the width at
             // 400.
             EXPECT_EQ(p.form.width(), 400);
         }},
        {"S sets the window state of a form", false,
         "[OggettiStandard]\nFORM(D0;S3)\n",
         [](FormaXFProva& p) { EXPECT_TRUE(p.form.windowState() & Qt::WindowMaximized); }},
        {"comments and empty lines are skipped, \"[\" ends a section, every occurrence is read", true,
         "[oggettistandard]\n// PanelX(V0)\n\nEditCodice(D0;P1;L+5;T7)\n[Altro]\nPanelX(V0)\n"
         "[OggettiStandard]\nLabelCodice(V0;D0;P1)\n",
         [](FormaXFProva& p) {
             // PanelX(V0) occurs twice, once commented out and once under [Altro]; a visible panel
             // shows that neither was applied.
             EXPECT_TRUE(p.PanelX->isVisible());
             EXPECT_EQ(p.EditCodice->parentWidget(), p.Panel1);
             // L+5 moves x from 5 to 10, T7 sets y outright, and the size is kept because W and H
             // are absent.
             EXPECT_EQ(p.EditCodice->geometry(), QRect(10, 7, 80, 20));
             EXPECT_TRUE(p.EditCodice->isVisible());
             // This line sits in the second section of that name, while the first is spelt in
             // lower case; both are read.
             EXPECT_FALSE(p.LabelCodice->isVisible());
             // V0 also stops the P1 behind it, so the label is hidden but not moved to Panel1.
             EXPECT_EQ(p.LabelCodice->parentWidget(), p.PanelX);
         }},
        {"a panel that does not exist, P0 and no P all mean the form itself", true,
         "[OggettiStandard]\nEditCodice(D0;P9;T+1)\nLabelCodice(D0;P0)\nPanel1(D0;L+1)\n",
         [](FormaXFProva& p) {
             EXPECT_EQ(p.EditCodice->parentWidget(), &p.form);
             // Coordinates are not converted when the parent changes: the old (5,5) inside PanelX
             // becomes (5,6) in the form, T+1 included.
             EXPECT_EQ(p.EditCodice->geometry(), QRect(5, 6, 80, 20));
             EXPECT_EQ(p.LabelCodice->parentWidget(), &p.form);
             // Panel1 already lies in the form, so only L+1 has an effect: 10 becomes 11.
             EXPECT_EQ(p.Panel1->geometry(), QRect(11, 120, 200, 100));
             EXPECT_TRUE(p.EditCodice->isVisible());
             EXPECT_TRUE(p.LabelCodice->isVisible());
         }},
        {"V1 shows a hidden control again and lets D0 move it", false,
         "[OggettiStandard]\nPanelX(V0)\nPanelX(V1;V0;D0;L0;T0;W+5;H-5)\n",
         [](FormaXFProva& p) {
             EXPECT_TRUE(p.PanelX->isVisible());
             // V1 takes precedence over the V0 beside it, so the bounds are read: 200+5 gives 205
             // and 100-5 gives 95.
             EXPECT_EQ(p.PanelX->geometry(), QRect(0, 0, 205, 95));
         }},
        {"properties are set by class and value", false,
         "[ProprietaOggettiStandard]\nLabelCodice(CAPTION;Codice cliente)\nLabelCodice(TEXT;ignorato)\n"
         "EditCodice(TEXT;C001)\nEditCodice(READONLY;TRUE)\nEditCodice(TABSTOP;FALSE)\n"
         "Panel1(VISIBLE;FALSE)\nPanelX(VISIBLE;TRUE)\nLABELCODICE(visible;true)\n",
         [](FormaXFProva& p) {
             // A label takes CAPTION and ignores TEXT, while an edit takes TEXT.
             EXPECT_EQ(p.LabelCodice->text(), "Codice cliente");
             EXPECT_EQ(p.EditCodice->text(), "C001");
             EXPECT_TRUE(p.EditCodice->isReadOnly());
             // TABSTOP FALSE takes the edit out of the Tab order, but a click can still focus it.
             EXPECT_EQ(p.EditCodice->focusPolicy(), Qt::ClickFocus);
             EXPECT_TRUE(p.Panel1->isVisible());
             EXPECT_FALSE(p.LabelCodice->isVisible());
         }},
    };
    for (const FormaXFCaso& caso : casi)
        Esegui(caso);
}

TEST_F(FormaXFScriptTest, dataAwareControlsCreatedByTheScriptFollowTheDataSource)
{
    FormaXFProva prova;
    // The property lines address controls that [OggettiNew] creates, so that section stands first.
    // Source and column names match in any letter case, as sourceclienti and codice show.
    Applica(prova,
            "[OggettiNew]\nEditAttivo(TDBEDIT;P1;L5;T5;)\nCheckAttivo(TDBCHECKBOX;P1;L5;T30;)\n"
            "[ProprietaOggettiStandard]\nEditAttivo(DATASOURCE;sourceclienti)\nEditAttivo(DATAFIELD;codice)\n"
            "EditAttivo(TEXT;ignorato)\nCheckAttivo(VALUECHECKED;S)\nCheckAttivo(VALUEUNCHECKED;N)\n"
            "CheckAttivo(DATASOURCE;SourceClienti)\nCheckAttivo(DATAFIELD;ATTIVO)\nCheckAttivo(READONLY;TRUE)\n"
            "CheckAttivo(CAPTION;Attivo)\n");
    prova.form.show();
    auto* edit = prova.Trova<TDBEdit>("EditAttivo");
    auto* casella = prova.Trova<TDBCheckBox>("CheckAttivo");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(casella, nullptr);
    // The text comes from column CODICE of the current row; the TEXT line has no effect on a
    // data-aware edit.
    EXPECT_EQ(edit->text(), "C001");
    // ATTIVO holds "S", which equals the VALUECHECKED given in the script.
    EXPECT_TRUE(casella->isChecked());
    EXPECT_EQ(casella->text(), "Attivo");

    QTest::mouseClick(casella, Qt::LeftButton);
    EXPECT_TRUE(casella->isChecked()) << "a read-only box ignores clicks";

    // READONLY stops clicks but not code, so the state can change here; submit then writes the
    // VALUEUNCHECKED text "N" to the model.
    casella->setChecked(false);
    prova.SourceClienti->submit();
    EXPECT_EQ(prova.clienti->item(0, 1)->text(), "N");
    // A lower-case "s" still counts as the checked value "S". The revert reloads the bound
    // controls from the model.
    prova.clienti->item(0, 1)->setText("s");
    prova.SourceClienti->revert();
    EXPECT_TRUE(casella->isChecked());

    // A data source the form does not have leaves the control unbound.
    Applica(prova, "[ProprietaOggettiStandard]\nEditAttivo(DATASOURCE;Nessuna)\n");
    EXPECT_EQ(edit->DataSource(), nullptr);
    // Column 0 is CODICE: the earlier mapping has to go from the mapper too, not just from the
    // control.
    EXPECT_EQ(prova.SourceClienti->mappedWidgetAt(0), nullptr);
}

TEST_F(FormaXFScriptTest, scriptErrorIsShownAndTheFormStillOpens)
{
    struct Caso {
        const char* nome;
        const char* script;
        // The part of the message that differs by case; the test puts the fixed heading in front
        // of it.
        const char* motivo;
        std::function<void(FormaXFProva&)> verifica;
    };
    const Caso casi[] = {
        {"a bound that is not a number",
         "[OggettiStandard]\nPanelX(V0)\nEditCodice(D0;LX)\nPanel1(V0)\n[ProprietaOggettiStandard]\nLabelCodice(CAPTION;Dopo)\n",
         "'X' is not a valid integer value",
         [](FormaXFProva& p) {
             EXPECT_FALSE(p.PanelX->isVisible()) << "lines before the failing one stay applied";
             // The failure at LX drops everything after it, including the later section, so Panel1
             // stays visible and the caption does not become "Dopo".
             EXPECT_TRUE(p.Panel1->isVisible());
             EXPECT_EQ(p.LabelCodice->text(), "Codice");
         }},
        {"a new control's name already used, in any letter case",
         "[OggettiNew]\nLabelUno(TLABEL;P0;)\neditcodice(TEDIT;P0;)\n",
         "A component named editcodice already exists",
         [](FormaXFProva& p) {
             // The label made before the failing line stays in the form.
             EXPECT_NE(p.Trova<QLabel>("LabelUno"), nullptr);
             // The one edit is the original EditCodice; the rejected editcodice left no second one
             // behind.
             EXPECT_EQ(p.form.findChildren<QLineEdit*>().size(), 1);
         }},
        {"a new control's name that is not an identifier",
         "[OggettiNew]\n1Edit(TLABEL;P0;)\n",
         "'1Edit' is not a valid component name",
         [](FormaXFProva& p) { EXPECT_EQ(p.Trova<QObject>("1Edit"), nullptr); }},
        {"a panel moved into itself",
         "[OggettiStandard]\nPanel1(D0;P1)\n",
         "A control cannot have itself as its parent",
         [](FormaXFProva& p) { EXPECT_EQ(p.Panel1->parentWidget(), &p.form); }},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Created before the script runs, because the error is reported while Applica is still
        // executing.
        ScriptedDialogs dialogs;
        // A single carriage return separates heading and reason, and the expected text has to
        // contain it.
        dialogs.ExpectMessage(QStringLiteral("Errore interno durante l'applicazione dello script FormaXF:\r") + caso.motivo,
                              MessageKind::Error);
        FormaXFProva prova;
        Applica(prova, caso.script);
        prova.form.show();
        EXPECT_TRUE(prova.form.isVisible());
        caso.verifica(prova);
    }
}

TEST_F(FormaXFScriptTest, missingScriptChangesNothing)
{
    ScriptedDialogs dialogs;
    FormaXFProva prova;
    // Counts all descendants, the model and the mapper included, so even an invisible object added
    // by mistake would show.
    const int componenti = prova.form.findChildren<QObject*>().size();
    // Applica writes only the Edit1 name, so this path has no file; its absence must pass without
    // a message.
    TFormaXFScript(&prova.form, ProgramFolder() + "Script/ClientiPagina1Edit2.txt").ApplicaScriptMostrandoErrori();
    prova.form.show();
    EXPECT_EQ(prova.form.findChildren<QObject*>().size(), componenti);
    EXPECT_TRUE(dialogs.Shown().isEmpty());
}

} // namespace
