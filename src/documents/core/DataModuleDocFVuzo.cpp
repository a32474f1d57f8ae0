// Structured serials of the "ZODO2012" customisation: decoding a serial into
// the article code, extension, description and classification values.

#include "documents/core/DataModuleDocF.h"

#include "documents/warehouse/DataModuleMagF.h"
#include "platform/ui/Dialogs.h"

namespace {

// Where a layout keeps its keys: levels 1 to 4 and the extension (which is
// also the key of level 5), as 1-based start and length.
struct LayoutVuzo {
    // Indexed by level minus one, so the fifth pair is the extension. The keys need not touch:
    // with {9, 4} followed by {14, 3}, character 13 belongs to no key.
    int chiavi[5][2];
    // The limit is one less than the length that holds the whole extension: {14, 3} ends at
    // character 16, so a serial must be longer than 15.
    int limiteEstensione; // an extension only in a serial longer than this
    // Zero in the classic layout, whose code is composed from classification rows by
    // DecodificaCodiceArticoloVUZO_Old and not cut from the serial. In the other layouts it is the
    // position where the level 4 key ends.
    int lunghezzaCodice;  // the article code: the serial's first characters
};

// By the warehouse module's layout number: the classic one, then Standard2 to Standard5.
const LayoutVuzo layoutVuzo[] = {
    {{{1, 2}, {3, 2}, {5, 4}, {9, 4}, {14, 3}}, 15, 0},
    {{{1, 3}, {4, 2}, {6, 3}, {9, 1}, {10, 3}}, 11, 9},
    {{{1, 2}, {3, 2}, {5, 4}, {9, 4}, {14, 3}}, 15, 12},
    {{{1, 2}, {3, 2}, {5, 3}, {8, 5}, {14, 3}}, 15, 12},
    {{{1, 2}, {3, 2}, {5, 5}, {10, 7}, {17, 3}}, 18, 16},
};
constexpr int VuzoClassico = 0;
constexpr int VuzoStandard2 = 1;
// One past the last row of layoutVuzo, which has rows 0 to 4. This number must be turned away
// before the table is indexed; the decoders return an empty text for it.
constexpr int VuzoStandard6 = 5;

QString VuzoParte(const QString& seriale, int inizio, int lunghezza)
{
    // QString::mid counts from 0. A serial that ends early gives a shorter part, or an empty one
    // when it ends before the start, so no length check is needed before the call.
    return seriale.mid(inizio - 1, lunghezza);
}

// Needs a layout number from 0 to 4 and a level from 1 to 5; neither is checked here. For layout 1
// and level 3 the pair is {6, 3}, which gives characters 6 to 8.
QString VuzoChiave(const QString& seriale, int standard, int livello)
{
    const auto& chiave = layoutVuzo[standard].chiavi[livello - 1];
    return VuzoParte(seriale, chiave[0], chiave[1]);
}

// The setting numbered N links level N to level N+1: when it is "1", the row found at level N
// restricts the search at level N+1. A different value leaves the next level without a parent.
bool VuzoCollegata(TDataModuleDocF& doc, int livello)
{
    return doc.ValoreTabX(QString("CollegaClass%1").arg(livello), false) == "1";
}

} // namespace

bool TDataModuleDocF::PersonalizzazioneVuzo()
{
    // Asked again by each generic operation below, so the warning appears once per call when the
    // model differs, not once per session.
    if (ModelloPersonalizzazioni == "ZODO2012")
        return true;
    Dialogs().ShowMessage(MessageKind::Warning, "Attenzione: personalizzazione DecodificaCodiceArticolo non trovata");
    return false;
}

// Looks up one classification row by key and, when codicePadre is not null, only among the
// children of that parent. A null parent means no restriction, not "no match". When nothing is
// found the result is false and classe keeps what it held. The level and the column name become
// part of the SQL text, so they must come from the code; the key and the parent are bound as
// parameters.
bool TDataModuleDocF::LeggiClasseVuzo(int livello, const QString& colonnaChiave, const QString& chiave,
    const QVariant& codicePadre, TClassifRecord& classe)
{
    // QueryAux1 is a member shared with other methods, such as CodificaInAnaMAg. It is closed
    // before its SQL is replaced and again after reading, so nothing may rely on its contents
    // across a call.
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList{"SELECT", "  CODICE,", "  DESCRIZIONE,", "  DESCRIZIONE1,", "  DESCRIZIONE2", "FROM",
        QString("  CLASSIFICAZIONE%1").arg(livello), "WHERE", "  " + colonnaChiave + "=" + ParametroCodice("CHIAVE")});
    if (!codicePadre.isNull())
        QueryAux1.SQL() << "  AND" << "  CODICECOLLEGAMENTO=:PADRE";
    QueryAux1.ParamByName("CHIAVE").SetString(chiave);
    if (!codicePadre.isNull())
        QueryAux1.ParamByName("PADRE").SetInteger(codicePadre.toInt());
    QueryAux1.Open();
    // Only the first row is read. The query asks for no order, so a key that matches several rows
    // gets whichever one the database returns first.
    const bool trovata = !QueryAux1.Eof();
    if (trovata) {
        classe.Codice = QueryAux1.FieldByName("CODICE").AsInteger();
        classe.Descrizione = QueryAux1.FieldByName("DESCRIZIONE").AsString();
        classe.Descrizione1 = QueryAux1.FieldByName("DESCRIZIONE1").AsString();
        classe.Descrizione2 = QueryAux1.FieldByName("DESCRIZIONE2").AsString();
    }
    QueryAux1.Close();
    return trovata;
}

// Gives the row's code, or a null value when there is none. Callers must test for null before
// using the result as a parent, because LeggiClasseVuzo would take it as a request to search under
// every parent.
QVariant TDataModuleDocF::CodiceClasseVuzo(int livello, const QString& colonna, const QString& valore,
    const QVariant& codicePadre)
{
    TClassifRecord classe;
    return LeggiClasseVuzo(livello, colonna, valore, codicePadre, classe) ? QVariant(classe.Codice) : QVariant();
}

// A 0 in position 4 marks a serial of the old seasons, whose key is worked out from other
// positions. Otherwise the key is characters 3 and 4: a serial starting "AB15" gives "15", one
// starting "AB10" goes to RiconoscimentoStagioniVecchieVuzo.
QString TDataModuleDocF::ChiaveStagioneVuzo(const QString& seriale)
{
    return VuzoParte(seriale, 4, 1) == "0" ? RiconoscimentoStagioniVecchieVuzo(seriale) : VuzoParte(seriale, 3, 2);
}

// ---- the generic operations of the customisation

QString TDataModuleDocF::DecodificaCodiceArticolo(const QString& seriale)
{
    // Without the customisation the serial comes back unchanged, and the next decoders do the
    // same. With it, an empty text means that the serial could not be decoded.
    return PersonalizzazioneVuzo() ? DecodificaCodiceArticoloVUZO(seriale) : seriale;
}

QString TDataModuleDocF::DecodificaCodiceArticolo2(const QString& seriale)
{
    return PersonalizzazioneVuzo() ? DecodificaCodiceArticolo2VUZO(seriale) : seriale;
}

QString TDataModuleDocF::DecodificaDescrizione(const QString& seriale)
{
    return PersonalizzazioneVuzo() ? DecodificaDescrizioneVUZO(seriale) : seriale;
}

QString TDataModuleDocF::DecodificaClassificazione1(const QString& seriale)
{
    return PersonalizzazioneVuzo() ? DecodificaClassificazione1VUZO(seriale) : seriale;
}

QString TDataModuleDocF::DecodificaClassificazione2(const QString& seriale)
{
    return PersonalizzazioneVuzo() ? DecodificaClassificazione2VUZO(seriale) : seriale;
}

QString TDataModuleDocF::DecodificaClassificazione3(const QString& seriale, const QString& classificazione2)
{
    return PersonalizzazioneVuzo() ? DecodificaClassificazione3VUZO(seriale, classificazione2) : seriale;
}

QString TDataModuleDocF::DecodificaClassificazione4(const QString& seriale, const QString& classificazione3,
    const QString& classificazione2)
{
    return PersonalizzazioneVuzo() ? DecodificaClassificazione4VUZO(seriale, classificazione3, classificazione2) : seriale;
}

QString TDataModuleDocF::DecodificaClassificazione5(const QString& seriale)
{
    return PersonalizzazioneVuzo() ? DecodificaClassificazione5VUZO(seriale) : seriale;
}

bool TDataModuleDocF::BarcodeCodiceArtSeriale(const QString& seriale, const QString& tipoDoc, const QString& cliente,
    const QString& dataDoc, QString& ultimoSeriale, bool carico, EditableDataSet& righe, bool& accodamento,
    bool& rigaFatta, const QLineEdit& editCodice)
{
    // When the customisation is absent the second call is not made: the rows, the last serial and
    // both flags stay as they were.
    return PersonalizzazioneVuzo()
        && BarcodeCodiceArtSerialeVUZO(seriale, tipoDoc, cliente, dataDoc, ultimoSeriale, carico, righe, accodamento,
            rigaFatta, editCodice);
}

// ---- codes and extension

QString TDataModuleDocF::DecodificaCodiceArticoloVUZO(const QString& seriale)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoClassico)
        return DecodificaCodiceArticoloVUZO_Old(seriale);
    if (standard == VuzoStandard6)
        return {};
    const int lunghezza = layoutVuzo[standard].lunghezzaCodice;
    // A serial too short for the whole code gives an empty text, not a partial code: layout 1
    // needs at least 9 characters.
    return seriale.size() >= lunghezza ? seriale.left(lunghezza) : QString();
}

// Composes the classic code from up to 3 characters of the level 1 row, up to 4 of the level 2
// row, and characters 5 to 8 and 9 to 12 of the serial, at most 15 in all. An unknown level 1
// gives an empty text.
QString TDataModuleDocF::DecodificaCodiceArticoloVUZO_Old(const QString& seriale)
{
    TClassifRecord livello1;
    if (!LeggiClasseVuzo(1, "DESCRIZIONE", VuzoParte(seriale, 1, 2), {}, livello1))
        return {};
    QString codice = livello1.Descrizione1.left(3);

    // A serial of the old seasons names its season by a key of its own, never chained.
    QVariant padre;
    QString chiave = VuzoParte(seriale, 3, 2);
    if (VuzoParte(seriale, 4, 1) == "0")
        chiave = RiconoscimentoStagioniVecchieVuzo(seriale);
    else if (VuzoCollegata(*this, 1))
        padre = livello1.Codice;
    TClassifRecord livello2;
    // When level 2 is not found the level 1 prefix is returned alone, so a code that is not empty
    // does not prove that the season was recognised.
    if (!LeggiClasseVuzo(2, "DESCRIZIONE", chiave, padre, livello2))
        return codice;
    return codice + livello2.Descrizione1.left(4) + VuzoParte(seriale, 5, 4) + VuzoParte(seriale, 9, 4);
}

// The same composition as the classic code without the level 1 prefix, at most 12 characters. The
// season is searched without a parent, whatever the link settings say, and an unknown season gives
// an empty text.
QString TDataModuleDocF::DecodificaCodiceArticolo2VUZO(const QString& seriale)
{
    TClassifRecord livello2;
    if (!LeggiClasseVuzo(2, "DESCRIZIONE", ChiaveStagioneVuzo(seriale), {}, livello2))
        return {};
    return livello2.Descrizione1.left(4) + VuzoParte(seriale, 5, 4) + VuzoParte(seriale, 9, 4);
}

QString TDataModuleDocF::DecodificaCodiceArticolo3VUZO(const QString& codice)
{
    // Filled by the warehouse module through the reference. If it stays empty,
    // BarcodeCodiceArtSerialeVUZO gives up creating the article.
    QString codice3;
    mag_->GeneraCodice3RandomDaCodice1(codice, codice3);
    return codice3;
}

QString TDataModuleDocF::DecodificaEstensioneCodiceArticoloVUZO(const QString& seriale)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoStandard6)
        return {};
    const LayoutVuzo& layout = layoutVuzo[standard];
    // The classic layout passes here too: 15 characters give no extension, 16 give characters 14
    // to 16.
    return seriale.size() > layout.limiteEstensione ? VuzoChiave(seriale, standard, 5) : QString();
}

// Position 18 chooses the key and position 3 settles the cases of 0 and 1: 1 in position 18 with 2
// in position 3 gives "2I", while 0 with 1 gives nothing. A serial shorter than 18 characters has
// no position 18 and so gets an empty key.
QString TDataModuleDocF::RiconoscimentoStagioniVecchieVuzo(const QString& seriale)
{
    const QString posizione18 = VuzoParte(seriale, 18, 1);
    const QString posizione3 = VuzoParte(seriale, 3, 1);
    if (posizione18 == "5")
        return "2E";
    if (posizione18 == "2")
        return "1I";
    if (posizione18 == "0" && posizione3 == "0")
        return "1E";
    if ((posizione18 == "0" || posizione18 == "1") && posizione3 == "2")
        return "2I";
    if (posizione18 == "6")
        return "2I";
    return {};
}

// ---- description

bool TDataModuleDocF::LeggiClassificazioni(const QString& seriale, int standard, TClassifRecord (&classi)[5])
{
    // Layout 1 matches its keys against another column than the other layouts. Levels 1 to 4 must
    // all be found, read from the top down because each may need the code of the one before.
    const QString colonna = standard == VuzoStandard2 ? "DESCRIZIONE1" : "DESCRIZIONE";
    for (int livello = 1; livello <= 4; ++livello) {
        classi[livello - 1] = {};
        QVariant padre;
        if (livello > 1 && VuzoCollegata(*this, livello - 1))
            padre = classi[livello - 2].Codice;
        if (!LeggiClasseVuzo(livello, colonna, VuzoChiave(seriale, standard, livello), padre, classi[livello - 1]))
            return false;
    }
    // Level 5 may have no row: the extension taken from the serial then stands as its description
    // and the reading still succeeds.
    classi[4] = {};
    classi[4].Descrizione = DecodificaClassificazione5VUZO(seriale);
    const QVariant padre = VuzoCollegata(*this, 4) ? QVariant(classi[3].Codice) : QVariant();
    TClassifRecord livello5;
    if (LeggiClasseVuzo(5, "DESCRIZIONE", classi[4].Descrizione, padre, livello5))
        classi[4] = livello5;
    return true;
}

QString TDataModuleDocF::DecodificaDescrizioneVUZO(const QString& seriale)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoClassico)
        return DecodificaDescrizioneVUZO_Old(seriale);
    if (standard == VuzoStandard6)
        return {};
    TClassifRecord classi[5];
    if (!LeggiClassificazioni(seriale, standard, classi))
        return {};
    QString descrizione;
    if (standard == VuzoStandard2) {
        // In this layout an article without an extension gets no description, which in a barcode
        // reading also stops its creation.
        if (classi[4].Descrizione.isEmpty())
            return {};
        // Joins the texts that are present: "A", an empty one, "C" and "D" give "A C D" once the
        // last space is trimmed.
        for (int livello = 0; livello < 4; ++livello)
            if (!classi[livello].Descrizione2.isEmpty())
                descrizione += classi[livello].Descrizione2 + " ";
    } else {
        if (!classi[2].Descrizione1.isEmpty())
            descrizione = classi[2].Descrizione1 + " ";
        descrizione += classi[3].Descrizione1;
    }
    return descrizione.trimmed();
}

// Levels 3 and 4 are searched under their parents whatever the link settings say. Level 3 is
// required, while a missing level 4 only shortens the text, which is cut to 50 characters.
QString TDataModuleDocF::DecodificaDescrizioneVUZO_Old(const QString& seriale)
{
    TClassifRecord livello2;
    if (!LeggiClasseVuzo(2, "DESCRIZIONE", ChiaveStagioneVuzo(seriale), {}, livello2))
        return {};
    TClassifRecord livello3;
    if (!LeggiClasseVuzo(3, "DESCRIZIONE", VuzoParte(seriale, 5, 4), livello2.Codice, livello3))
        return {};
    QString descrizione = livello3.Descrizione1;
    TClassifRecord livello4;
    if (LeggiClasseVuzo(4, "DESCRIZIONE", VuzoParte(seriale, 9, 4), livello3.Codice, livello4))
        descrizione += " " + livello4.Descrizione1;
    return descrizione.left(50);
}

// ---- single classification levels

QString TDataModuleDocF::ClassificazioneVuzo(int livello, const QString& seriale)
{
    const int standard = mag_->ValoreStdCompSeriali();
    // From level 1 up: each linked level's value names the parent of the
    // next, an unlinked one names none.
    QVariant padre;
    // Ends when it reaches the requested level or a level gives no value. For level 3 with level 1
    // unlinked and level 2 linked, level 1 is skipped without a query, level 2 is read without a
    // parent, and level 3 is read under the code of level 2.
    for (int corrente = 1;; ++corrente) {
        if (corrente < livello && !VuzoCollegata(*this, corrente)) {
            padre.clear();
            continue;
        }
        const QString colonna = standard == VuzoStandard2 && corrente <= 2 ? "DESCRIZIONE1" : "DESCRIZIONE";
        TClassifRecord classe;
        const QString valore =
            LeggiClasseVuzo(corrente, colonna, VuzoChiave(seriale, standard, corrente), padre, classe) ? classe.Descrizione
                                                                                                       : QString();
        if (corrente == livello || valore.isEmpty())
            return valore;
        // The code is searched by the description just found, under the same parent. A null result
        // must stop here, or the next level would be read without its parent restriction.
        padre = CodiceClasseVuzo(corrente, "DESCRIZIONE", valore, padre);
        if (padre.isNull())
            return {};
    }
}

QString TDataModuleDocF::DecodificaClassificazione1VUZO(const QString& seriale)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoClassico)
        return DecodificaClassificazione1VUZO_Old(seriale);
    return standard == VuzoStandard6 ? QString() : ClassificazioneVuzo(1, seriale);
}

QString TDataModuleDocF::DecodificaClassificazione2VUZO(const QString& seriale)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoClassico)
        return DecodificaClassificazione2VUZO_Old(seriale);
    return standard == VuzoStandard6 ? QString() : ClassificazioneVuzo(2, seriale);
}

QString TDataModuleDocF::DecodificaClassificazione3VUZO(const QString& seriale, const QString& classificazione2)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoClassico)
        return DecodificaClassificazione3VUZO_Old(seriale, classificazione2);
    // The caller's classificazione2 serves only the classic layout; here the parents are worked
    // out again from the serial.
    return standard == VuzoStandard6 ? QString() : ClassificazioneVuzo(3, seriale);
}

QString TDataModuleDocF::DecodificaClassificazione4VUZO(const QString& seriale, const QString& classificazione3,
    const QString& classificazione2)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoClassico)
        return DecodificaClassificazione4VUZO_Old(seriale, classificazione3, classificazione2);
    return standard == VuzoStandard6 ? QString() : ClassificazioneVuzo(4, seriale);
}

QString TDataModuleDocF::DecodificaClassificazione5VUZO(const QString& seriale)
{
    const int standard = mag_->ValoreStdCompSeriali();
    if (standard == VuzoClassico)
        return DecodificaClassificazione5VUZO_Old(seriale);
    return DecodificaEstensioneCodiceArticoloVUZO(seriale);
}

QString TDataModuleDocF::DecodificaClassificazione1VUZO_Old(const QString& seriale)
{
    TClassifRecord classe;
    return LeggiClasseVuzo(1, "DESCRIZIONE", VuzoParte(seriale, 1, 2), {}, classe) ? classe.Descrizione : QString();
}

QString TDataModuleDocF::DecodificaClassificazione2VUZO_Old(const QString& seriale)
{
    TClassifRecord classe;
    return LeggiClasseVuzo(2, "DESCRIZIONE", ChiaveStagioneVuzo(seriale), {}, classe) ? classe.Descrizione : QString();
}

// A parent value that names no row matches no child: the level is empty.
QString TDataModuleDocF::DecodificaClassificazione3VUZO_Old(const QString& seriale, const QString& classificazione2)
{
    const QVariant codice2 = CodiceClasseVuzo(2, "DESCRIZIONE", classificazione2, {});
    TClassifRecord classe;
    if (codice2.isNull() || !LeggiClasseVuzo(3, "DESCRIZIONE", VuzoParte(seriale, 5, 4), codice2, classe))
        return {};
    return classe.Descrizione;
}

QString TDataModuleDocF::DecodificaClassificazione4VUZO_Old(const QString& seriale, const QString& classificazione3,
    const QString& classificazione2)
{
    const QVariant codice2 = CodiceClasseVuzo(2, "DESCRIZIONE", classificazione2, {});
    // Level 3 is searched only once level 2 is known. Passing on a null codice2 would accept a
    // level 3 row of another branch.
    const QVariant codice3 = codice2.isNull() ? QVariant() : CodiceClasseVuzo(3, "DESCRIZIONE", classificazione3, codice2);
    TClassifRecord classe;
    if (codice3.isNull() || !LeggiClasseVuzo(4, "DESCRIZIONE", VuzoParte(seriale, 9, 4), codice3, classe))
        return {};
    return classe.Descrizione;
}

QString TDataModuleDocF::DecodificaClassificazione5VUZO_Old(const QString& seriale)
{
    // No minimum length here, unlike the extension: a serial of 15 characters gives its last two.
    return VuzoParte(seriale, 14, 3);
}
