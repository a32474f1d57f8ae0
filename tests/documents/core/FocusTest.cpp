/*
 * Loads the focus sequences stored for a line type and follows them on a real form. The lists
 * filled by CaricaListeFocus are passed on to ImpostaFocus, which looks up the current edit's
 * field in the origins and moves to an edit showing the paired destination.
 */
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include "documents/DocumentiFixture.h"
#include "platform/ui/DBControls.h"

namespace {

class FocusTest : public DocumentiTest {
protected:
    TDBEdit* Edit(const QString& nome, const QString& campo)
    {
        auto* edit = new TDBEdit(&form);
        edit->setObjectName(nome);
        edit->SetDataField(campo);
        return edit;
    }

    QWidget form;
};

TEST_F(FocusTest, SequenzaDelTipoLinea)
{
    // The doubled quote stores the name DDT', so the lookup must cope with a quote in it.
    Scrivi("INSERT INTO SEQINVIO VALUES ('DDT''', 'QUANTITA', 'PREZZO', '0', '1', '1')");
    Scrivi("INSERT INTO SEQINVIO VALUES ('DDT''', 'CODICEARTICOLO', 'QUANTITA', '1', '0', '0')");
    Scrivi("INSERT INTO SEQINVIO VALUES ('FT', 'PREZZO', 'SCONTO', '0', '0', '0')");
    QStringList origine{"gia"}, destinazione{"gia"}, decodifica, nuovo, eccezioni;
    Doc().CaricaListeFocus("DDT'", origine, destinazione, decodifica, nuovo, &eccezioni);
    // Loading appends to what the lists hold, and the pairs come back ordered by origin, not as
    // inserted. The two lists must stay aligned by index.
    EXPECT_EQ(origine, QStringList({"gia", "CODICEARTICOLO", "QUANTITA"}));
    EXPECT_EQ(destinazione, QStringList({"gia", "QUANTITA", "PREZZO"}));
    EXPECT_EQ(decodifica, QStringList({"CODICEARTICOLO"}));
    EXPECT_EQ(nuovo, QStringList({"QUANTITA"}));
    EXPECT_EQ(eccezioni, QStringList({"QUANTITA"}));
    Doc().CaricaListeFocus("NESSUNO", origine, destinazione, decodifica, nuovo);
    EXPECT_EQ(origine.size(), 3);

    // A plain field first in the tab order is no field of the document.
    auto* nota = new QLineEdit(&form);
    nota->setObjectName("EditNota");
    TDBEdit* codice = Edit("DBEditCodice", "CODICEARTICOLO");
    // Created before the enabled edit of the same field, so a search that took the first match
    // would stop on the disabled one.
    TDBEdit* spento = Edit("DBEditQuantitaVecchia", "QUANTITA");
    TDBEdit* quantita = Edit("DBEditQuantita", "QUANTITA");
    spento->setEnabled(false);
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_TRUE(Doc().ImpostaFocus(form, "DBEditCodice", false, origine, destinazione));
    EXPECT_EQ(form.focusWidget(), quantita);
    EXPECT_FALSE(Doc().ImpostaFocus(form, "DBEditQuantita", false, {"PREZZO"}, {"SCONTO"}));
    EXPECT_FALSE(Doc().ImpostaFocus(form, "DBEditQuantita", false, origine, destinazione)); // no edit shows PREZZO
    EXPECT_EQ(form.focusWidget(), quantita);
    // With no current edit and the flag set, focus goes to the first edit bound to a field.
    EXPECT_TRUE(Doc().ImpostaFocus(form, "", true, origine, destinazione));
    EXPECT_EQ(form.focusWidget(), codice);
}

} // namespace
