/*
 * Drives the internet settings form with real widget events against a company database, then
 * checks what the form shows and what it writes to TABX. SetUp seeds the lines, document types and
 * transport tables behind the combos. Tests put stored values in place with Setting, create the
 * form with Open, act on its widgets by name, and read the rows back with Stored. Rows have to be
 * in TABX before Open for the form to show them. The last test carries on from the saved settings
 * to a real order import.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <cstring>

#include "documents/core/DataModuleDocF.h"
#include "host/Exports.h"
#include "session/TabXForm.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"
#include "support/ShopDatabase.h"
#include "support/TestDatabases.h"
#include "web/ExportWorkers.h"
#include "web/settings/ImpoInternetForm.h"
#include "web/settings/SelDirForm.h"

namespace {

// A program folder with user 1 and a company with order lines A and B,
// daily-takings line K, their document types and the transport tables.
class ImpoInternetFormTest : public SessionFolderTest {
protected:
    // The base set-up runs first, and the rows added here go into the company database it leaves
    // behind.
    void SetUp() override
    {
        SessionFolderTest::SetUp();
        // A and B are both of type ORDC, so ComboLineaOrdini holds three items with the empty one.
        // K is of type CORR and must stay out of that list.
        for (const char* line : {"A", "B"})
            CompanyExec(QString("INSERT INTO LINEE (NOME, TIPO, NCIFRENUMDOC) VALUES ('%1', 'ORDC', 5)").arg(line));
        CompanyExec("INSERT INTO LINEE (NOME, TIPO) VALUES ('K', 'CORR')");
        // The pairs carry their own quotes and go into the statement as they stand. A has two
        // document types but B has just one, which is why the aggregation test can expect OB as
        // soon as B is chosen.
        for (const char* row : {"'A','OC'", "'A','OW'", "'B','OB'", "'K','CO'"})
            CompanyExec(QString("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO) VALUES (%1)").arg(row));
        CompanyExec("INSERT INTO CAUTRAS (CODICE, DESCRIZIONE) VALUES ('V', 'Vendita')");
        // Port and carrier are stored by code but shown by description: a stored 2 has to appear
        // as Franco. No carrier has code 99, which a later test uses as a code without a match.
        CompanyExec("INSERT INTO PORTO (CODICE, DESCRIZIONE) VALUES (2, 'Franco')");
        CompanyExec("INSERT INTO VETTORI (CODICE, DESCRIZIONE) VALUES (7, 'Rapido')");
        CompanyExec("INSERT INTO ASPETTO (DESCRIZIONE) VALUES ('Scatole')");
    }

    // Each call makes a new session for user 1, so a second Open reads the settings afresh. The
    // form is shown at once because isVisible() is false for children of a window that is not
    // shown.
    std::unique_ptr<TImpoInternetForm> Open()
    {
        auto hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}});
        auto form = std::make_unique<TImpoInternetForm>(nullptr, std::make_shared<TDataModuleDocF>(hub));
        form->show();
        return form;
    }

    // A shared setting has NULL as its user, the others belong to user 1. Name and value are put
    // between quotes unchanged, so they must not contain an apostrophe.
    void Setting(const QString& name, const QString& value, bool shared = false)
    {
        CompanyExec(QString("INSERT INTO TABX (CODICE, NOME, TESTO, UTENTE) VALUES (GEN_ID(CODICETABXCOUNTER,1), '%1', '%2', %3)")
                        .arg(name, value, shared ? "NULL" : "1"));
    }

    // Columns are name, user and text, in that order. Sorting by CODICE is what lets the first
    // test compare the rows with Chiavi() position by position.
    QList<QStringList> Stored() { return RowsOn(companyPath, "SELECT NOME, UTENTE, TESTO FROM TABX ORDER BY CODICE"); }
    // A key with no row also gives an empty string, so this cannot tell a missing key from an
    // empty one. Use the overload without a name to count rows.
    QString Stored(const QString& name)
    {
        // An empty text may be stored as NULL or as the empty string.
        const QString value = RowsOn(companyPath, "SELECT TESTO FROM TABX WHERE NOME='" + name + "'").value(0).value(0);
        return value == "<null>" ? QString() : value;
    }

    // Brings the page of a control forward as the user does, through its tab.
    static void Reveal(TImpoInternetForm& form, QWidget* widget)
    {
        // Climbs from the widget to the nearest scroll area, whose index in the stack is also its
        // tab number. A widget outside any scroll area, whatever its name, is left as it is.
        for (QWidget* parent = widget; parent; parent = parent->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(parent);
            if (!scroll)
                continue;
            auto* tabs = form.findChild<QTabBar*>("TabControl");
            const int page = form.findChild<QStackedWidget*>("PageControl")->indexOf(scroll);
            if (tabs->currentIndex() != page)
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
            // The page just brought forward needs its layout done before the scroll position can
            // be worked out. The second round of events lets the scrolling settle, so that the
            // click that follows lands on the widget.
            QCoreApplication::processEvents();
            scroll->ensureWidgetVisible(widget);
            QCoreApplication::processEvents();
            return;
        }
    }
    // Check boxes and radio buttons answer on their box and text, at the left.
    static QPoint ClickPoint(QAbstractButton* button)
    {
        if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
            return QPoint(6, button->height() / 2);
        return button->rect().center();
    }
    static void Click(TImpoInternetForm& form, const QString& button)
    {
        auto* widget = form.Controllo<QAbstractButton>(button);
        // A fatal assertion leaves this helper but not the test that called it, so later steps
        // still run after a wrong name. It also requires the helper to return void.
        ASSERT_NE(widget, nullptr) << qPrintable(button);
        Reveal(form, widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, ClickPoint(widget));
    }
    static void Type(TImpoInternetForm& form, const QString& edit, const QString& text)
    {
        auto* widget = form.Controllo<QLineEdit>(edit);
        Reveal(form, widget);
        widget->clear();
        // Real key events pass through the edit's own input handling, which setText() would partly
        // bypass. The old text is cleared first because keys are added to what is there.
        QTest::keyClicks(widget, text);
    }
    static void Choose(TImpoInternetForm& form, const QString& combo, const QString& item)
    {
        auto* widget = form.Controllo<QComboBox>(combo);
        Reveal(form, widget);
        widget->setFocus();
        // findText() matches the whole text and its case by default, so the item must be spelled
        // exactly as shown.
        const int index = widget->findText(item);
        ASSERT_GE(index, 0) << qPrintable(item);
        widget->setCurrentIndex(index);
        // Qt sends activated() for a user's choice but not for setCurrentIndex(), so it is sent by
        // hand. The index is set first so that a slot reading the combo finds the new item.
        emit widget->activated(index);
    }
    static void Radio(TImpoInternetForm& form, const QString& group, int item)
    {
        // The item number is the button's id in the group, the same number the tests compare with
        // ItemIndex().
        QAbstractButton* button = form.Controllo<TRadioGroup>(group)->Buttons->button(item);
        Reveal(form, button);
        QTest::mouseClick(button, Qt::LeftButton, {}, ClickPoint(button));
    }
};

TEST_F(ImpoInternetFormTest, NewUserSeesTheDefaultsAndOkWritesEveryKeyInOrder)
{
    // Declared before the form so that it is destroyed after it, and is still there for a dialog
    // opened at any time in the form's life.
    ScriptedDialogs dialogs;
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), "Impostazioni internet - Ditta: ACME - Utente: mario");
    for (const char* edit : {"EditHost", "EditPwd", "EditHostDB", "EditShopifyStoreUrl", "EditGiorniOrdiniWeb"})
        EXPECT_TRUE(form->Controllo<QLineEdit>(edit)->text().isEmpty()) << edit;
    for (const auto& [box, on] : {std::pair {"CheckBox6CaratteriCliente", true}, {"CheckBoxPortaleQaxTabClienti", true},
             {"CheckBoxStamapOrdiniWeb", true}, {"CheckBoxImpegnoOrdini", true}, {"CheckBoxStamapCorrispWeb", true},
             {"CheckBoxStressTestOrdini", false}, {"CheckBoxControlloOrdiniStampati", false}, {"CheckFTPPassivo", false}})
        EXPECT_EQ(form->Controllo<QCheckBox>(box)->isChecked(), on) << box;
    EXPECT_EQ(form->Controllo<TRadioGroup>("RadioGroupModoWeb")->ItemIndex(), 0);
    EXPECT_EQ(form->Controllo<TRadioGroup>("RadioGroupModalitaRicezioneStore")->ItemIndex(), 0);
    EXPECT_EQ(form->Controllo<TRadioGroup>("RadioTipoAccesso")->ItemIndex(), 0);
    EXPECT_EQ(form->Controllo<QComboBox>("ComboLineaOrdini")->count(), 3); // the empty item, A and B
    EXPECT_EQ(form->Controllo<QComboBox>("ComboCausaleTrasporto")->itemText(1), "Vendita");
    // Passwords, keys and tokens never show what was typed.
    for (const char* secret : {"EditPwd", "EditPwdZezarArchi", "EditPasswordDB", "EditFFWWebServicePwd",
             "EditShopifyChiaveAPI", "EditShopifyTokenAdminAPI"})
        EXPECT_EQ(form->Controllo<QLineEdit>(secret)->echoMode(), QLineEdit::Password) << secret;
    SaveScreenshot(*form, "ImpoInternetForm");

    Click(*form, "ButtonOk");
    const QList<QStringList> rows = Stored();
    // The loop below uses the row number as an index into Chiavi(), so a wrong count has to stop
    // the test here. A new key changes this number and the 109 in the failed-write test.
    ASSERT_EQ(rows.size(), 110);
    // On and off have two stored forms: a boolean key such as WEBSTAMPACORR uses -1 and 0, a flag
    // such as FTPPASSIVO uses 1 and 0. Radio groups store either the item number or a fixed word,
    // as FFWTIPOEXPORT does.
    const QMap<QString, QString> expected = {{"TIPOACCESSOFTP", "0"}, {"FTPPASSIVO", "0"},
        {"TIPOACCESSOFTPVELMOARCHI", "0"}, {"WEBCARATTERICODICECLIENTE", "-1"}, {"WEBSTRESSORDINI", "0"},
        {"WEBMODOORDINI", "0"}, {"WEBMODALITASTOREORDINI", "0"}, {"FFWMODALITAWEBSERVICE", "0"},
        {"FFWTIPOEXPORT", "PRODUCTCODE_TAGLIA"}, {"FFWTIPORICCODICI", "0"}, {"FFWSCARICATIPORICCODICI", "0"},
        {"TipoAggregazioniAmmesse", "QualsiasiAbbinamentoLinea"}, {"WEBSTAMPACORR", "-1"}, {"RipetiAcqRigheOrder", "0"}};
    for (int i = 0; i < rows.size(); ++i) {
        const ChiaveImpostazione& key = TImpoInternetForm::Chiavi()[i];
        EXPECT_EQ(rows[i][0], key.nome);
        EXPECT_EQ(rows[i][1], key.condivisa ? "<null>" : "1") << key.nome;
        if (expected.contains(key.nome)) {
            EXPECT_EQ(rows[i][2], expected[key.nome]) << key.nome;
        } else if (key.forma == FormaImpostazione::Testo) {
            EXPECT_EQ(rows[i][2], "<null>") << key.nome; // empty texts are written too
        }
    }
    // The loop compares each user with the key table itself, so a wrong condivisa there would go
    // unnoticed. This fixed count catches it.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const QStringList& row) { return row[1] == "<null>"; }), 11);
}

TEST_F(ImpoInternetFormTest, StoredValuesShowAndTypedOnesAreSavedInTheirForms)
{
    Setting("HOSTFTP", "ftp.shop.it");
    Setting("WEBSTRESSORDINI", "1"); // a flag's "1" reads as on for a boolean key
    Setting("WEBSTAMPAORDINI", "0");
    Setting("WEBLINEABORDINI", "B");
    Setting("WEBTIPOBORDINI", "OB");
    Setting("WEBLINEACORRISP", "GONE"); // a line no longer there
    Setting("WPOCPORTO", "2");
    Setting("WPOCVETTORE", "99");
    // Item 10 is the last of the group. The 42 is shown as item 10, and Ok then writes 10 back, as
    // the end of this test checks.
    Setting("WEBMODOORDINI", "42");
    Setting("FFWTIPORICCODICI", "1");
    Setting("HOSTFTPVELMOARCHI", "archi", true);
    ScriptedDialogs dialogs;
    auto form = Open();
    EXPECT_EQ(form->Controllo<QLineEdit>("EditHost")->text(), "ftp.shop.it");
    EXPECT_TRUE(form->Controllo<QCheckBox>("CheckBoxStressTestOrdini")->isChecked());
    EXPECT_FALSE(form->Controllo<QCheckBox>("CheckBoxStamapOrdiniWeb")->isChecked());
    EXPECT_EQ(form->Controllo<QComboBox>("ComboTipoDocBOrdini")->currentText(), "OB");
    EXPECT_EQ(form->Controllo<QComboBox>("ComboLineaCorrisp")->currentIndex(), -1);
    EXPECT_EQ(form->Controllo<QComboBox>("ComboPorto")->currentText(), "Franco");
    EXPECT_EQ(form->Controllo<QComboBox>("ComboVettore")->currentIndex(), -1);
    EXPECT_EQ(form->Controllo<TRadioGroup>("RadioGroupModoWeb")->ItemIndex(), 10); // beyond the last: the last
    EXPECT_EQ(form->Controllo<TRadioGroup>("RadioGroupFFWTipoRiconoscimentoCodici")->ItemIndex(), 1);
    EXPECT_EQ(form->Controllo<QLineEdit>("EditHostZezarArchi")->text(), "archi");

    Type(*form, "EditPwd", "s3gr'eto");
    Radio(*form, "RadioTipoAccesso", 1);
    Radio(*form, "RadioGroupFFWTipoExport", 1);
    // This one group feeds two keys. Item 2 goes to FFWSCARICATIPORICCODICI as 2, while
    // FFWTIPORICCODICI has no such value and keeps the 1 stored above.
    Radio(*form, "RadioGroupFFWTipoRiconoscimentoCodici", 2);
    // This click and the next flip boxes away from their defaults: passive FTP goes from off to on
    // and is stored as 1, the customer code box from on to off and is stored as 0.
    Click(*form, "CheckFTPPassivo");
    Click(*form, "CheckBox6CaratteriCliente");
    Type(*form, "EditHostZezarArchi", "nuovo");
    Choose(*form, "ComboTrasportoACura", "MITTENTE");
    // Choosing MITTENTE must disable the carrier combo at once, before anything is saved.
    EXPECT_FALSE(form->Controllo<QWidget>("ComboVettore")->isEnabled());
    Click(*form, "ButtonOk");

    // The typed apostrophe is stored as an acute accent, so the text read back differs from the
    // text typed.
    EXPECT_EQ(Stored("PWDFTP"), "s3gr´eto");
    EXPECT_EQ(Stored("TIPOACCESSOFTP"), "1");
    EXPECT_EQ(Stored("FFWTIPOEXPORT"), "SKU");
    EXPECT_EQ(Stored("FFWSCARICATIPORICCODICI"), "2");
    EXPECT_EQ(Stored("FFWTIPORICCODICI"), "1"); // the third item leaves the two-valued key as it was
    EXPECT_EQ(Stored("FTPPASSIVO"), "1");
    EXPECT_EQ(Stored("WEBCARATTERICODICECLIENTE"), "0");
    // Nobody touched this box. The stored 1 was read as on, and saving rewrites it in the boolean
    // form, -1.
    EXPECT_EQ(Stored("WEBSTRESSORDINI"), "-1");
    // GONE matched no line, so the combo had no current item and saving replaces the old text with
    // an empty one. The carrier code 99 below ends the same way.
    EXPECT_EQ(Stored("WEBLINEACORRISP"), "");
    EXPECT_EQ(Stored("WPOCPORTO"), "2");
    EXPECT_EQ(Stored("WPOCVETTORE"), "");
    EXPECT_EQ(Stored("WPOCTRASPCURA"), "MITTENTE");
    EXPECT_EQ(Stored("HOSTFTPVELMOARCHI"), "nuovo");
    EXPECT_EQ(Stored("WEBMODOORDINI"), "10");
}

TEST_F(ImpoInternetFormTest, VisibilityFollowsTheModeAndTheSwitches)
{
    Setting("WEBMODOORDINI", "3");
    ScriptedDialogs dialogs;
    auto form = Open();
    // isVisible() needs every parent to be visible too, so the page has to be in front before the
    // checks that follow.
    Reveal(*form, form->Controllo<QGroupBox>("GroupBoxFFW"));
    EXPECT_TRUE(form->Controllo<QGroupBox>("GroupBoxFFW")->isVisible());
    EXPECT_TRUE(form->Controllo<QWidget>("RadioGroupModalitaRicezioneStore")->isVisible());
    EXPECT_FALSE(form->Controllo<QGroupBox>("GroupBoxOlmenaB")->isVisible());
    EXPECT_TRUE(form->Controllo<QGroupBox>("GroupBoxOlmenaC")->isVisible());
    EXPECT_FALSE(form->Controllo<QWidget>("LabelForzaSincro")->isVisible());
    Click(*form, "CheckForzaSincroConOrdNonScar");
    EXPECT_TRUE(form->Controllo<QWidget>("LabelForzaSincro")->isVisible());
    SaveScreenshot(*form, "ImpoInternetForm_Ordini");

    Radio(*form, "RadioGroupModoWeb", 1);
    // isHidden() reports the widget's own state whichever page is in front, so these checks need
    // no Reveal. The store group reacts to the mode at once, unlike GroupBoxFFW.
    EXPECT_TRUE(form->Controllo<QWidget>("RadioGroupModalitaRicezioneStore")->isHidden());
    EXPECT_FALSE(form->Controllo<QGroupBox>("GroupBoxFFW")->isHidden()); // until the form opens again

    EXPECT_TRUE(form->Controllo<QWidget>("EditFTPPercorsoSuDisco")->isHidden());
    Click(*form, "CheckUsaFTPECommerce");
    EXPECT_FALSE(form->Controllo<QWidget>("EditFTPPercorsoSuDisco")->isHidden());
    Click(*form, "ButtonCancel");
    // The one row is the WEBMODOORDINI value of 3 inserted at the start of the test.
    EXPECT_EQ(Stored().size(), 1); // Cancel saves nothing

    Setting("WEBMODOORDINI", "1");
    // Removes the earlier row by its text, 3, so that the key is left with the single value 1 when
    // the form opens again.
    CompanyExec("DELETE FROM TABX WHERE TESTO='3'");
    auto again = Open();
    EXPECT_TRUE(again->Controllo<QGroupBox>("GroupBoxFFW")->isHidden());
    EXPECT_FALSE(again->Controllo<QGroupBox>("GroupBoxOlmenaB")->isHidden());
}

TEST_F(ImpoInternetFormTest, PredefinedAggregationNeedsAllThreeLinesAndCascades)
{
    // A is linked to warehouse 1, Z to warehouse 2 and B to none. With A as origin, Z must
    // therefore be absent from the destinations.
    CompanyExec("UPDATE LINEE SET MAGAZZINOCOLLEGATO=1 WHERE NOME='A'");
    CompanyExec("INSERT INTO LINEE (NOME, TIPO, MAGAZZINOCOLLEGATO) VALUES ('Z', 'ORDC', 2)");
    ScriptedDialogs dialogs;
    auto form = Open();
    Radio(*form, "RadioTipoAggregazioniAmmesse", 1);
    EXPECT_FALSE(form->Controllo<QGroupBox>("PanelLineePredefinite")->isHidden());
    Choose(*form, "Aggregazioni_ComboLineaOrigine", "A");
    // Warehouse 1: line A itself and B, which has no warehouse of its own.
    auto* destination = form->Controllo<QComboBox>("Aggregazioni_ComboLineaDest");
    EXPECT_EQ(destination->count(), 2);
    EXPECT_EQ(destination->itemText(1), "B");
    // Setting the index from code does not send activated(), so the document type is emptied
    // separately to get the incomplete state the check must refuse.
    destination->setCurrentIndex(-1);
    form->Controllo<QComboBox>("Aggregazioni_ComboTipoDocDest")->clear();
    // The message names all three fields even though A was chosen as origin. The refusal comes
    // before any writing, hence the empty table afterwards.
    dialogs.ExpectMessage("Con il tipo aggregazione \"Solo fra linee predefinite\" è necessario impostare:\n"
                          "- Linea origine\n- Linea dest.\n- Tipo doc. Dest.",
        MessageKind::Warning);
    Click(*form, "ButtonOk");
    EXPECT_TRUE(Stored().isEmpty());

    // Goes through Choose so that activated() is sent and the document type is filled again with
    // B's one type, OB.
    Choose(*form, "Aggregazioni_ComboLineaDest", "B");
    EXPECT_EQ(form->Controllo<QComboBox>("Aggregazioni_ComboTipoDocDest")->currentText(), "OB");
    Click(*form, "ButtonOk");
    EXPECT_EQ(Stored("TipoAggregazioniAmmesse"), "SoloFraLineePredefinite");
    EXPECT_EQ(Stored("AggregaOrdCli_LineaDestForz"), "B");
    EXPECT_EQ(Stored("AggregaOrdCli_TipoDocDestForz"), "OB");
}

TEST_F(ImpoInternetFormTest, AKeyThatCannotBeWrittenIsToldAndTheFormStaysOpen)
{
    ScriptedDialogs dialogs;
    auto form = Open();
    Type(*form, "EditHost", QString(300, 'h')); // longer than the settings' text column
    dialogs.ExpectMessage("Impostazioni non salvate: HOSTFTP", MessageKind::Error);
    Click(*form, "ButtonOk");
    EXPECT_TRUE(form->isVisible());
    // One key out of 110 fails and the other 109 stay written: a failure does not undo the rest of
    // the save.
    EXPECT_EQ(Stored().size(), 109);
}

TEST_F(ImpoInternetFormTest, TransportDefaultsFillOnlyEmptyFieldsAfterYes)
{
    ScriptedDialogs dialogs;
    // Open() makes its own session, so this test builds one by hand to put the two defaults into
    // it before the form is created.
    auto hub = CreaSessioneUtente(1, {{"Archivio", "Archivio"}});
    // The port default is the code 2, which must come out as Franco, while the default below is
    // the description itself.
    hub->Inserisci("SFT", "PortoDefault", {}, "2", {}, {}, {}, {}, "1");
    hub->Inserisci("SFT", "AspettoBeniDefault", {}, "Scatole", {}, {}, {}, {}, "1");
    TImpoInternetForm form(nullptr, std::make_shared<TDataModuleDocF>(hub));
    form.show();
    // Answering no must leave the fields empty. The same click is then repeated with yes, so the
    // difference comes from the answer alone.
    dialogs.AnswerConfirm(false, "Assegnare i dati di trasporto di default?");
    Click(form, "ButtonDefault");
    EXPECT_TRUE(form.Controllo<QComboBox>("ComboPorto")->currentText().isEmpty());
    dialogs.AnswerConfirm(true, "Assegnare i dati di trasporto di default?");
    Click(form, "ButtonDefault");
    EXPECT_EQ(form.Controllo<QComboBox>("ComboPorto")->currentText(), "Franco");
    EXPECT_EQ(form.Controllo<QComboBox>("ComboAspettoBeni")->currentText(), "Scatole");
}

TEST_F(ImpoInternetFormTest, FolderButtonsChooseAFolderWithTheFolderDialog)
{
    const QString chosen = Path("storico");
    // The folder must exist on disk, or the file system model would give an invalid index for it
    // further down.
    QDir().mkpath(chosen);
    ScriptedDialogs dialogs;
    auto form = Open();
    Type(*form, "EditStoExpZezarArchi", "/no/such/start");
    // The handler is set before the click because a modal dialog holds up the click until it
    // closes. This first round cancels: the dialog receives the typed path even though it does not
    // exist, and the edit keeps its text.
    dialogs.HandleModal([&](QDialog& dialog) {
        auto& folders = static_cast<TSelDirForm&>(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Selezione percorso");
        EXPECT_EQ(folders.Percorso, "/no/such/start");
        QTest::mouseClick(folders.ButtonCancel, Qt::LeftButton);
        return dialog.result();
    });
    Click(*form, "ButtonEditStoExpZezarArchi");
    EXPECT_EQ(form->Controllo<QLineEdit>("EditStoExpZezarArchi")->text(), "/no/such/start");

    dialogs.HandleModal([&](QDialog& dialog) {
        auto& folders = static_cast<TSelDirForm&>(dialog);
        // The cast holds as long as the view uses the file system model directly. With a proxy
        // model in between, both the cast and the index would be wrong.
        auto* model = static_cast<QFileSystemModel*>(folders.DirectoryListBoxSelDir->model());
        folders.DirectoryListBoxSelDir->setCurrentIndex(model->index(chosen));
        SaveScreenshot(dialog, "SelDirForm");
        QTest::mouseClick(folders.ButtonOk, Qt::LeftButton);
        return dialog.result();
    });
    Click(*form, "ButtonEditStoExpZezarArchi");
    EXPECT_EQ(form->Controllo<QLineEdit>("EditStoExpZezarArchi")->text(), chosen);
}

TEST_F(ImpoInternetFormTest, FlatCaptionButtonsAreClickedButNeverATabStop)
{
    ScriptedDialogs dialogs;
    auto form = Open();
    // Counts the flat buttons found. Without the check after the loop, the test would pass on a
    // form that had none.
    int flat = 0;
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        if (!button->isFlat())
            continue;
        ++flat;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
    }
    EXPECT_GT(flat, 0);
    auto* edit = form->Controllo<QLineEdit>("EditStoExpZezarArchi");
    // QApplication::focusWidget() is null unless the application has an active window, and the
    // loop below sends its keys to that widget.
    QApplication::setActiveWindow(form.get());
    edit->setFocus();
    for (int i = 0; i < 20; ++i) {
        // The key goes to whichever widget has the focus now, so twenty presses walk along the tab
        // order from the edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        // The name is read just when the check fails, and then button is not null, so a focused
        // widget of another kind does no harm here.
        EXPECT_FALSE(button && button->isFlat()) << button->objectName().toStdString();
    }
}

// The settings typed into the form are those the import reads.
class ImpoInternetImportTest : public ImpoInternetFormTest {
protected:
    // Both databases are members, so they are built before SetUp runs and last until after
    // TearDown.
    ShopDatabase commerce {"commerce", {"commerce.sql"}};
    ShopDatabase joomla {"joomla", {"joomla.sql"}};
};

TEST_F(ImpoInternetImportTest, SettingsTypedInTheFormDriveARealImport)
{
    // The customer is reached in steps: the order's user mrossi has id 1 in jos_users,
    // jos_comprofiler ties id 1 to 000123, and that code must exist in CLIENTI. The article code
    // ART1 must likewise match in ANAMAG and stoinscar.
    CompanyExec("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('000123', 'Rossi Srl')");
    CompanyExec("INSERT INTO ANAMAG (ID, CODICE, DESCRIZIONE1, CODIVA, UDM, PREZZOVENDITA) VALUES (1, 'ART1', 'Vite', 22, 'PZ', 1)");
    CompanyExec("INSERT INTO CODIVA (CODICE, ALIQUOTA) VALUES (22, 22)");
    joomla.RunScript("INSERT INTO jos_users (id, username) VALUES (1, 'mrossi');\n"
                     "INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (1, '000123');");
    commerce.RunScript("INSERT INTO ordini (IdSessione, NumeroOrdine, STATUS, DataOraInizioOrdine, IdUtente)"
                       " VALUES (11, 101, 'INVIATO', NOW() - INTERVAL 1 HOUR, 'mrossi');\n"
                       "INSERT INTO stoinscar (IdSessione, Status, CodiceProdotto, Quantita, PrezzoNetto, Disp)"
                       " VALUES (11, 1, 'ART1', 2, 8.5, 7);");
    {
        // The block ends the life of the form and its dialogs before the import starts, so the
        // import has just the saved rows to work from.
        ScriptedDialogs dialogs;
        auto form = Open();
        Type(*form, "EditHostDB", ShopDatabase::Host());
        Type(*form, "EditUserDB", ShopDatabase::User());
        Type(*form, "EditPasswordDB", ShopDatabase::Password());
        Type(*form, "EditCommerceDB", commerce.Name());
        Type(*form, "EditJoomlaDB", joomla.Name());
        // The box is on by default, so this click turns it off.
        Click(*form, "CheckBoxStamapOrdiniWeb");
        // The line comes before the document type, and OC is one of the two types SetUp gives to
        // line A.
        Choose(*form, "ComboLineaOrdini", "A");
        Choose(*form, "ComboTipoDocOrdini", "OC");
        Type(*form, "EditGiorniOrdiniWeb", "30");
        SaveScreenshot(*form, "ImpoInternetForm_Import");
        Click(*form, "ButtonOk");
    }
    EXPECT_EQ(Stored("PWDDB"), ShopDatabase::Password());

    ScriptedDialogs dialogs;
    char buffer[DIVIRAVE_RESULT_BUFFER_SIZE];
    // Filled with a non-zero byte so that the buffer does not look like an empty, terminated
    // string before the call.
    std::memset(buffer, 'z', sizeof buffer);
    ASSERT_GT(EseguiImportOrdiniWeb(buffer, 1, "ordini", nullptr), 0);
    // The web reference is the order number 101, not the session number 11 that joins the order to
    // its lines in the shop database.
    EXPECT_EQ(RowsOn(companyPath, "SELECT LINEA, TIPODOCUMENTO, CODICECLIENTE, RIFNUMWEB FROM ORDC"),
        (QList<QStringList> {{"A", "OC", "000123", "101"}}));
    // The single stoinscar line must give exactly one document line.
    EXPECT_EQ(RowsOn(companyPath, "SELECT CODICEARTICOLO FROM RIGHEORDC").size(), 1);
}

} // namespace
