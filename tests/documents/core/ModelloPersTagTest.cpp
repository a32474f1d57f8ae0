/*
 * Checks how a customization model is picked from tags written in a customer's free-text notes.
 * The parameterized cases go through the document module with a note, a line and a document type.
 * The last test works on the parts beneath: reading one field, loading one tag and collecting the
 * tags of a text.
 */
#include <vector>

#include "documents/DocumentiFixture.h"
#include "documents/core/ModelloPersTag.h"

namespace {

struct CasoModello {
    const char* nome;
    const char* note;
    const char* linea;
    const char* tipo;
    bool trovato;
    const char* modello;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name
// instead of the raw bytes of the structure.
void PrintTo(const CasoModello& caso, std::ostream* out)
{
    *out << caso.nome;
}

const char* const dueTipi = "<MODELLO PERSONALIZZAZIONI: A; LINEA: FT1; TIPODOC: FTI>\n"
                            "<MODELLO PERSONALIZZAZIONI: C; LINEA: FT1; TIPODOC: NC>";
const char* const conESenzaTipo = "<MODELLO PERSONALIZZAZIONI: A; LINEA: FT1; TIPODOC: FTI> e "
                                  "<MODELLO PERSONALIZZAZIONI: B; LINEA: FT1>";

// A tag counts only if it is closed and names both a model and a line. Among tags for the line,
// one without a type beats one whose type matches, even if it comes later. Of several without a
// type the last wins; of several with the same matching type the first wins. Keys, lines and types
// ignore case.
const std::vector<CasoModello> casiModello = {
    {"NoteVuote", "", "FT1", "FTI", false, ""},
    {"SenzaTag", "Cliente puntuale nei pagamenti", "FT1", "FTI", false, ""},
    {"TagSenzaLinea", "<MODELLO PERSONALIZZAZIONI: A>", "FT1", "FTI", false, ""},
    {"TagSenzaModello", "<LINEA: FT1; TIPODOC: FTI>", "FT1", "FTI", false, ""},
    {"AltraLinea", conESenzaTipo, "FT2", "FTI", false, ""},
    {"SenzaTipoVinceSulTipo", conESenzaTipo, "FT1", "FTI", true, "B"},
    {"SenzaTipoPerOgniTipo", conESenzaTipo, "FT1", "DDT", true, "B"},
    {"TipoNC", dueTipi, "FT1", "NC", true, "C"},
    {"TipoFTI", dueTipi, "FT1", "FTI", true, "A"},
    {"TipoNonPrevisto", dueTipi, "FT1", "DDT", false, ""},
    {"MaiuscoleEMinuscole", "<modello personalizzazioni : M1 ; linea : ft1 ; tipodoc : nc >", "Ft1", "nC", true, "M1"},
    {"TagNonChiuso", "<MODELLO PERSONALIZZAZIONI: A; LINEA: FT1", "FT1", "FTI", false, ""},
    {"ChiusaPrimaDiAprire", "> nota <MODELLO PERSONALIZZAZIONI: A; LINEA: FT1> altro testo", "FT1", "FTI", true, "A"},
    {"ChiaveRipetutaVinceLUltima", "<MODELLO PERSONALIZZAZIONI: A; LINEA: FT1; MODELLO PERSONALIZZAZIONI: Z>", "FT1", "X",
        true, "Z"},
    {"UltimoSenzaTipoVince", "<MODELLO PERSONALIZZAZIONI: A; LINEA: FT1><MODELLO PERSONALIZZAZIONI: B; LINEA: FT1>", "FT1",
        "X", true, "B"},
    {"PrimoConLoStessoTipoVince",
        "<MODELLO PERSONALIZZAZIONI: C; LINEA: FT1; TIPODOC: NC><MODELLO PERSONALIZZAZIONI: D; LINEA: FT1; TIPODOC: NC>", "FT1",
        "NC", true, "C"},
    {"VociIgnorate", "<PROVA;; COLORE: rosso; MODELLO PERSONALIZZAZIONI: A; LINEA: FT1>", "FT1", "X", true, "A"},
    // A "<" inside a span belongs to the span, which then names no model.
    {"AperturaDentroIlTag", "<x<MODELLO PERSONALIZZAZIONI: A; LINEA: FT1>", "FT1", "X", false, ""},
};

class ModelloPersTest : public DocumentiTest, public ::testing::WithParamInterface<CasoModello> { };

TEST_P(ModelloPersTest, ModelloDelleNote)
{
    const CasoModello& caso = GetParam();
    // The leftover text proves that the output is emptied when no model is found.
    QString modello = "da cancellare";
    EXPECT_EQ(Doc().EstraiModelloPersDaNoteCli(caso.note, caso.linea, caso.tipo, modello), caso.trovato);
    EXPECT_EQ(modello, QString(caso.modello));
}

// Case names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Casi, ModelloPersTest, ::testing::ValuesIn(casiModello),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(ModelloPersTagTest, LetturaDiUnTag)
{
    QString valore = "x";
    // Blanks around key and value are dropped, those inside the value stay.
    EXPECT_TRUE(TModelloPersTag::LeggiCampo(" linea :  FT 1 ", "LINEA", valore));
    EXPECT_EQ(valore, "FT 1");
    EXPECT_FALSE(TModelloPersTag::LeggiCampo("LINEA FT1", "LINEA", valore));
    EXPECT_TRUE(valore.isEmpty());
    // Only the first colon separates key from value.
    EXPECT_TRUE(TModelloPersTag::LeggiCampo("TIPODOC: a:b", "TIPODOC", valore));
    EXPECT_EQ(valore, "a:b");

    TModelloPersTag tag;
    EXPECT_TRUE(tag.CaricaDaTag("<MODELLO PERSONALIZZAZIONI: ZODO2012; LINEA: FT1; TIPODOC: NC>"));
    EXPECT_EQ(tag.Modello, "ZODO2012");
    EXPECT_EQ(tag.Linea, "FT1");
    EXPECT_EQ(tag.TipoDoc, "NC");
    // A tag without a model is refused but still read: the line becomes FT2, and the model and
    // type of the previous load are cleared.
    EXPECT_FALSE(tag.CaricaDaTag("<LINEA: FT2>"));
    EXPECT_TRUE(tag.Modello.isEmpty());
    EXPECT_EQ(tag.Linea, "FT2");
    EXPECT_TRUE(tag.TipoDoc.isEmpty());

    TModelloPersTagList lista;
    // Only the first tag is kept: the second has no model and the third is never closed.
    lista.CaricaDaTesto("<MODELLO PERSONALIZZAZIONI: A; LINEA: L1> <LINEA: L2> <MODELLO PERSONALIZZAZIONI: B; LINEA: L3");
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista.GetItem(0).Modello, "A");
    lista.Clear();
    EXPECT_EQ(lista.Count(), 0);
}

} // namespace
