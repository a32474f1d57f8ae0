#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "accounting/journal/PartitaEdit1.h"
#include "accounting/journal/PartitaEdit2.h"
#include "accounting/journal/PartitaForm.h"
#include "dataservices/ContabSessione.h"
#include "platform/format/Formats.h"
#include "platform/format/NumeroDigitato.h"
#include "support/ImportiDigitati.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

namespace {

// A giro in a foreign currency with a taxable amount and no subject: every
// amount editor of the journal entry can be filled and saved alone.
class ImportiPartitaTest : public ContabSessioneTest {
public:
    void SetUp() override
    {
        ContabSessioneTest::SetUp();
        module.reset();
        for (const char* sql : {
                 "INSERT INTO CAUSALI (CODICE, DESCRIZIONE, TIPOREGISTROIVA, CLIENTE, FORNITORE, IMPONIBILE, DIVISA) "
                 "VALUES (5, 'GIROCONTO IN DIVISA', '0', 0, 0, 1, 1)",
                 "INSERT INTO DIVISE (CODICE, DESCRIZIONE, CAMBIO) VALUES (2, 'DOLLARO USA', 1.1)",
                 "INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA) VALUES (22, 22, 'IVA 22%')",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('06001000001', 'COSTI SERVIZI', 3)",
                 "INSERT INTO PCONTI (CODICE, DESCRIZIONE, TIPO) VALUES ('04001000001', 'FORNITORI', 3)",
                 "INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, ESERCIZIO, CAUSALE, IMPORTO, IMPONIBILE, "
                 "DIVISA, CAMBIO) VALUES (1, '2026-03-10', 1, 'C', 5, 1220, 1000, 2, 1234.5678)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA, IMPORTOTOTALE) "
                 "VALUES (1, 1, '06001000001', 'D', 0, 0, 0, 1220)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA, IMPORTOTOTALE) "
                 "VALUES (1, 2, '04001000001', 'A', 0, 0, 0, 1220)",
                 "INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA, IMPORTOTOTALE) "
                 "VALUES (1, 3, 'D', 22, 1000, 220, 0)",
                 "ALTER SEQUENCE PNOTACODICEINTERNO RESTART WITH 100",
             })
            CompanyExec(sql);
    }
    void TearDown() override
    {
        form.reset();
        ContabSessioneTest::TearDown();
    }
    void Open()
    {
        form = std::make_unique<TPartitaForm>(nullptr, hub);
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    TPartitaEdit2Frame& F() { return *form->FramePartitaEdit2_1; }
    QLineEdit* Edit(const char* name) { return F().findChild<QLineEdit*>(name); }
    QString Valore(const QString& sql) { return Righe(sql).value(0).value(0); }
    void Clicca(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A new registration on the giro, its grids shown.
    void Nuova()
    {
        Clicca(form->FramePartitaEdit1_1->ButtonNuovo);
        ASSERT_EQ(form->Modo(), TFormAnagrafica::Inserimento);
        Edit("EditCausale")->setText("5");
        QTest::keyClick(Edit("EditCausale"), Qt::Key_Return);
        Clicca(F().findChild<QPushButton*>("ButtonMostraMovimenti"));
    }
    void Riga(QTableWidget* griglia, std::initializer_list<std::pair<int, QString>> celle)
    {
        F().NuovaRiga(griglia);
        for (const auto& [colonna, testo] : celle)
            griglia->setItem(griglia->rowCount() - 1, colonna, new QTableWidgetItem(testo));
    }
    // The case's text into a grid cell: opened with F2 as a user opens it,
    // left with Enter; a text the form shows is the cell's own.
    void InCella(QTableWidget* griglia, int riga, int colonna, const CasoImporto& caso)
    {
        griglia->setFocus();
        griglia->setCurrentCell(riga, colonna);
        if (caso.modo == CasoImporto::Modo::Mostrato) {
            griglia->item(riga, colonna)->setText(caso.testo);
            return;
        }
        QTest::keyClick(griglia, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && griglia->isAncestorOf(editor));
        Immetti(editor, caso);
        EXPECT_EQ(editor->text(), caso.mostrato);
        // The view commits the cell and closes its editor once the key is handled.
        const QPointer<QLineEdit> aperto = editor;
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return aperto.isNull(); }, 10000));
    }
    QString Cella(QTableWidget* griglia, int riga, int colonna)
    {
        QTableWidgetItem* item = griglia->item(riga, colonna);
        return item ? item->text() : QString();
    }

    std::unique_ptr<TPartitaForm> form;
};

// One amount editor of the entry: how a case's text goes in, where the
// saved value is read, the refusal of a text that is no number (told as it
// is typed into a cell or the tax's box, by the save in the header).
struct EditoreImporto {
    const char* nome;
    std::function<void(ImportiPartitaTest&, const CasoImporto&, ScriptedDialogs&)> immetti;
    // What the editor shows once the text is in and the field left.
    std::function<QString(ImportiPartitaTest&)> mostrato;
    int decimaliMostrati; // of the form's own format
    const char* colonna;  // of the saved registration: PNOTA, or its first line in PNOTAMOV
    QString rifiuto;
    bool rifiutoAllaMemorizzazione = false;
    bool negativoRifiutato = false;
    // The magnitude the editor's column stops below: an amount's, or the
    // rate's, as the columns the entry is posted from and to.
    double limite = 1e13;
};

void PrintTo(const EditoreImporto& editore, std::ostream* os)
{
    *os << editore.nome;
}

class ImportiPartitaEditori : public ImportiPartitaTest, public testing::WithParamInterface<EditoreImporto> {};

void InTestata(ImportiPartitaTest& test, const char* nome, const CasoImporto& caso)
{
    QLineEdit* edit = test.Edit(nome);
    ASSERT_TRUE(edit->isVisible()) << nome;
    edit->setFocus();
    Immetti(edit, caso);
    EXPECT_EQ(edit->text(), caso.mostrato);
    if (caso.modo != CasoImporto::Modo::Mostrato)
        QTest::keyClick(edit, Qt::Key_Tab);
}

// A debit line with the case's amount, and its credit counterpart.
void InRigaConto(ImportiPartitaTest& test, const CasoImporto& caso)
{
    QTableWidget* griglia = test.F().GridMovimenti1;
    test.Riga(griglia, {{TPartitaEdit2Frame::M1Conto, "06001000001"}, {TPartitaEdit2Frame::M1DareAvere, "D"}});
    test.Riga(griglia, {{TPartitaEdit2Frame::M1Conto, "04001000001"}, {TPartitaEdit2Frame::M1DareAvere, "A"},
                           {TPartitaEdit2Frame::M1ImportoTotale, caso.valore ? FloatToStr(*caso.valore) : QString()}});
    test.InCella(griglia, 0, TPartitaEdit2Frame::M1ImportoTotale, caso);
}

// A VAT line at 22 % without account (its tax squares with nothing).
void RigaIva(ImportiPartitaTest& test)
{
    QTableWidget* griglia = test.F().GridMovimenti2;
    test.Riga(griglia, {{TPartitaEdit2Frame::M2DareAvere, "D"}});
    griglia->setCurrentCell(0, TPartitaEdit2Frame::M2DareAvere);
    test.F().AgganciaCodIva("22");
}

void InImponibileIva(ImportiPartitaTest& test, const CasoImporto& caso, ScriptedDialogs& dialogs)
{
    RigaIva(test);
    test.InCella(test.F().GridMovimenti2, 0, TPartitaEdit2Frame::M2Imponibile, caso);
    if (caso.valore)
        dialogs.ExpectMessage("Avviso: potrebbe mancare un conto nei movimenti (sezione IVA)", MessageKind::Warning);
}

// The tax is typed into its box (F4 on the tax): the box's answer is the
// text as the amount fields hold it once typed (the box has no decimal key).
void InImpostaIva(ImportiPartitaTest& test, const CasoImporto& caso, ScriptedDialogs& dialogs)
{
    RigaIva(test);
    QTableWidget* griglia = test.F().GridMovimenti2;
    griglia->item(0, TPartitaEdit2Frame::M2Imponibile)->setText("100");
    test.F().AggiornaImposta();
    griglia->setFocus();
    griglia->setCurrentCell(0, TPartitaEdit2Frame::M2Imposta);
    dialogs.AnswerInput(caso.modo == CasoImporto::Modo::Digitato ? caso.mostrato : caso.testo, "Impostare il valore:");
    const bool accettato = caso.valore && *caso.valore >= 0;
    if (accettato) {
        dialogs.AnswerConfirm(true, "Confermare modifica imposta?");
    } else {
        dialogs.ExpectMessage("Impostare un valore numerico valido (positivo)", MessageKind::Warning);
        dialogs.AnswerInput(std::nullopt, "Impostare il valore:");
    }
    QTest::keyClick(griglia, Qt::Key_F4);
    if (accettato)
        dialogs.ExpectMessage("Avviso: potrebbe mancare un conto nei movimenti (sezione IVA)", MessageKind::Warning);
}

QString InTestataMostrato(ImportiPartitaTest& test, const char* nome)
{
    return test.Edit(nome)->text();
}

QString InCellaMostrato(ImportiPartitaTest& test, QTableWidget* griglia, int colonna)
{
    return test.Cella(griglia, 0, colonna);
}

const EditoreImporto Editori[] = {
    {"Importo", [](auto& t, const auto& c, auto&) { InTestata(t, "EditImporto", c); },
        [](auto& t) { return InTestataMostrato(t, "EditImporto"); }, 0, "PNOTA.IMPORTO",
        "Attenzione: non è stato impostato un valore numerico valido per importo", true},
    {"Imponibile", [](auto& t, const auto& c, auto&) { InTestata(t, "EditImponibile", c); },
        [](auto& t) { return InTestataMostrato(t, "EditImponibile"); }, 0, "PNOTA.IMPONIBILE", "Inserire un imponibile valido",
        true},
    // A rate below zero is no rate.
    {"Cambio", [](auto& t, const auto& c, auto&) { InTestata(t, "EditCambio", c); },
        [](auto& t) { return InTestataMostrato(t, "EditCambio"); }, 0, "PNOTA.CAMBIO", "Attenzione: impostare un cambio valido",
        true, true, 1e9},
    {"ImportoTotale", [](auto& t, const auto& c, auto&) { InRigaConto(t, c); },
        [](auto& t) { return InCellaMostrato(t, t.F().GridMovimenti1, TPartitaEdit2Frame::M1ImportoTotale); }, 2,
        "PNOTAMOV.IMPORTOTOTALE", "Inserire un importo valido"},
    {"ImponibileIva", InImponibileIva,
        [](auto& t) { return InCellaMostrato(t, t.F().GridMovimenti2, TPartitaEdit2Frame::M2Imponibile); }, 2,
        "PNOTAMOV.IMPONIBILE", "Inserire un imponibile valido"},
    {"ImpostaIva", InImpostaIva,
        [](auto& t) { return InCellaMostrato(t, t.F().GridMovimenti2, TPartitaEdit2Frame::M2Imposta); }, 2,
        "PNOTAMOV.IMPOSTA", "Impostare un valore numerico valido (positivo)", false, true},
};

// Every amount editor of the entry shows and stores each text as the
// bookkeeper reads it, and refuses a text that is no number with its own
// message, writing nothing.
TEST_P(ImportiPartitaEditori, StoresWhatTheFieldShows)
{
    const EditoreImporto& editore = GetParam();
    const bool cella = QString(editore.nome) == "ImportoTotale" || QString(editore.nome) == "ImponibileIva";
    // At the limits of the journal's columns.
    using M = CasoImporto::Modo;
    std::vector<CasoImporto> casi = CasiImporto();
    casi.push_back({"pasted 9.999.999.999.999,99", "9.999.999.999.999,99", M::Incollato, "9.999.999.999.999,99", 9999999999999.99});
    casi.push_back({"pasted 10.000.000.000.000", "10.000.000.000.000", M::Incollato, "10.000.000.000.000", 1e13});
    casi.push_back({"pasted 999.999.999,5", "999.999.999,5", M::Incollato, "999.999.999,5", 999999999.5});
    casi.push_back({"pasted 1.000.000.000", "1.000.000.000", M::Incollato, "1.000.000.000", 1e9});
    Open();
    for (CasoImporto caso : casi) {
        SCOPED_TRACE(caso.nome);
        if (caso.valore && std::abs(*caso.valore) >= editore.limite)
            caso.valore.reset(); // beyond the editor's column: no value
        ScriptedDialogs dialogs;
        Nuova();
        const QString codice = F().EditCodiceInterno->text();
        const bool rifiutato = !caso.valore || (editore.negativoRifiutato && *caso.valore < 0);
        QString mostrato;
        if (rifiutato && cella)
            dialogs.ExpectMessage(editore.rifiuto, MessageKind::Warning);
        editore.immetti(*this, caso, dialogs);
        if (rifiutato && !editore.rifiutoAllaMemorizzazione) {
            // Told at once; a cell opens again on the text typed, which the
            // user can mend or give up.
            if (cella) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.Shown().size() == 1; }, 10000));
                auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_TRUE(editor);
                EXPECT_EQ(editor->text(), caso.mostrato);
                QTest::keyClick(editor, Qt::Key_Escape);
            }
        } else {
            if (rifiutato)
                dialogs.ExpectMessage(editore.rifiuto, MessageKind::Warning);
            mostrato = editore.mostrato(*this);
            if (!rifiutato)
                SaveScreenshot(*form, QString("PartitaForm_") + editore.nome);
            Clicca(F().ButtonMemorizza);
        }
        if (rifiutato) {
            EXPECT_NE(form->Modo(), TFormAnagrafica::Consultazione);
            Clicca(F().ButtonAnnulla);
            EXPECT_EQ(Valore("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=" + codice), "0");
            continue;
        }
        ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
        const QString tabella = QString(editore.colonna).section('.', 0, 0);
        const QString dove = tabella == "PNOTA" ? "CODICEINTERNO=" + codice : "CODICEREGISTRAZIONE=" + codice + " AND NRIGA=1";
        const QString salvato = Valore("SELECT " + QString(editore.colonna).section('.', 1) + " FROM " + tabella + " WHERE " + dove);
        EXPECT_EQ(salvato, FloatToStr(*caso.valore));
        // What the field showed before the save is what the database holds,
        // in the form's own format once the user has left the field.
        double valoreSalvato = 0, valoreMostrato = 0;
        ASSERT_TRUE(LeggiNumeroDigitato(salvato, valoreSalvato)) << salvato.toStdString();
        EXPECT_TRUE(LeggiNumeroDigitato(mostrato, valoreMostrato) && valoreMostrato == valoreSalvato) << mostrato.toStdString();
        if (caso.modo != CasoImporto::Modo::Mostrato) {
            EXPECT_EQ(mostrato, TPartitaEdit2Frame::TestoNumero(valoreSalvato, editore.decimaliMostrati));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Editori, ImportiPartitaEditori, testing::ValuesIn(Editori),
    [](const testing::TestParamInfo<EditoreImporto>& info) { return std::string(info.param.nome); });

// A registration of amounts of a thousand and more, opened and saved again
// without a change, keeps every amount of its header and of its lines.
TEST_F(ImportiPartitaTest, ARegistrationSavedAgainUnchangedKeepsItsAmounts)
{
    const QString testata = "SELECT IMPORTO, IMPONIBILE, DIVISA, CAMBIO FROM PNOTA WHERE CODICEINTERNO=1";
    const QString righe = "SELECT NRIGA, CONTO, DAREAVERE, CODICEIVA, IMPONIBILE, IMPOSTA, IMPORTOTOTALE FROM PNOTAMOV "
                          "WHERE CODICEREGISTRAZIONE=1 ORDER BY NRIGA";
    const QList<QStringList> primaTestata = Righe(testata), primaRighe = Righe(righe);
    ScriptedDialogs dialogs;
    Open();
    ASSERT_TRUE(form->Posiziona(1));
    Clicca(form->FramePartitaEdit1_1->ButtonEdit);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Editazione);
    SaveScreenshot(*form, "PartitaEdit2Frame_Importi");
    dialogs.ExpectMessage("Avviso: potrebbe mancare un conto nei movimenti (sezione IVA)", MessageKind::Warning);
    Clicca(F().ButtonMemorizza);
    ASSERT_EQ(form->Modo(), TFormAnagrafica::Consultazione);
    EXPECT_EQ(Righe(testata), primaTestata);
    EXPECT_EQ(Righe(righe), primaRighe);
    EXPECT_EQ(primaTestata.value(0), QStringList({"1220", "1000", "2", "1234,5678"}));
}

} // namespace
