/*
 * Writes the texts that go into the conditions of a query definition and changes the definition's
 * rows. The text functions work on their arguments alone and return SQL fragments that open with a
 * parenthesis, which the engine takes as the sign of a written condition, while other text is a
 * search text. A linked table is a run of rows, with the header first, then its link rows, then
 * its fields, held together by a one-letter alias. AggiungiTabellaCollegata appends such a run
 * under the alias AliasSuccessivo gives, and EliminaTabellaCollegata finds the run again through
 * AliasTestata and renumbers what is left.
 */
#include "query/editing/ScrittureCondizione.h"

#include <algorithm>

#include "query/engine/IBFquer.h"

ClasseCampo ClasseDelCampo(int tipo)
{
    switch (tipo) {
    case 2:  // small integer
    case 3:  // integer
    case 4:  // word
    case 6:  // float
        return ClasseCampo::Numerico;
    case 9:  // date
    case 10: // time
    case 11: // date-time
        return ClasseCampo::Data;
    default: return ClasseCampo::Altro;
    }
}

bool InserimentoComeData(int tipo)
{
    return tipo == 9 || tipo == 11;
}

EsitoParentesi MettiParentesi(const QString& condizione)
{
    // Repeated calls open and then close a condition: an empty text gives "(", "A=1" gives "(A=1",
    // and "(A=1" gives "(A=1)". The closing step leaves the editor shut because the text is
    // finished.
    if (condizione.isEmpty())
        return {QStringLiteral("("), true};
    if (condizione.startsWith(u'('))
        return {condizione + u')', false};
    return {u'(' + condizione, true};
}

QString TestoRange(const QString& nome, int tipo, const QString& iniziale, const QString& finale)
{
    // Only numbers go in bare; dates and texts (a time typed as text too)
    // between quotes.
    const QString virgolette = ClasseDelCampo(tipo) == ClasseCampo::Numerico ? QString() : QStringLiteral("'");
    // Both ends belong to the range: a numeric PREZZO with 10 and 20 gives
    // "(PREZZO>=10)AND(PREZZO<=20)". With one end empty, the half built for it is dropped.
    const QString da = '(' + nome + ">=" + virgolette + iniziale + virgolette + ')';
    const QString a = '(' + nome + "<=" + virgolette + finale + virgolette + ')';
    if (!iniziale.isEmpty() && !finale.isEmpty())
        return da + "AND" + a;
    if (!iniziale.isEmpty())
        return da;
    if (!finale.isEmpty())
        return a;
    return {};
}

QString TestoValore(const QString& nome, int tipo, const QString& valore)
{
    if (ClasseDelCampo(tipo) == ClasseCampo::Numerico)
        return '(' + nome + '=' + valore + ')';
    return '(' + nome + "='" + valore + "')";
}

QString TestoFormula(const QString& formula, const QString& nomeRisposta)
{
    // Formula "A*2" with the name "DOPPIO" gives "(CALC (A*2) AS DOPPIO)". The name stays inside
    // the outer parenthesis because EstraiCalc keeps what stands between "CALC" and that closing
    // parenthesis.
    return "(CALC (" + formula + ')' + (nomeRisposta.isEmpty() ? QString() : " AS " + nomeRisposta) + ')';
}

QString TestoEstrazione(const QString& campoData, bool anno, const QString& nomeRisposta)
{
    // Here the name follows the last parenthesis, as in "(EXTRACT (YEAR from DATA)) AS ANNO": the
    // engine puts the whole condition into its SELECT list, where a name must stand outside the
    // expression.
    return (anno ? QStringLiteral("(EXTRACT (YEAR from ") : QStringLiteral("(EXTRACT (MONTH from ")) + campoData + ")) AS "
        + nomeRisposta;
}

QString TestoSommaRaggruppamento(const QString& campo, const QString& nomeRisposta)
{
    return "(Calc (Sum(" + campo + ")) as " + nomeRisposta + ')';
}

QString TestoConteggio(bool conteggio, const QString& nome, const QString& nomeColonna)
{
    return (conteggio ? QStringLiteral("(CALC (COUNT(") : QStringLiteral("(CALC (SUM(")) + nome + "))" + " AS " + nomeColonna + ')';
}

QString EliminaInvio2(const QString& testo)
{
    QString risultato = testo;
    // Nothing takes the place of a line break, so the words on its two sides run together.
    risultato.remove(u'\r');
    risultato.remove(u'\n');
    return risultato;
}

bool SelezionaRiga(RigaQuery& riga)
{
    if (riga.Mostra == TipoRiga::CampoMostrato)
        riga.Mostra = TipoRiga::CampoNascosto;
    else if (riga.Mostra == TipoRiga::CampoNascosto)
        riga.Mostra = TipoRiga::CampoMostrato;
    else
        return false;
    return true;
}

void SelezionaTutto(DefinizioneQuery& definizione)
{
    for (RigaQuery& riga : definizione)
        if (riga.Mostra == TipoRiga::CampoNascosto)
            riga.Mostra = TipoRiga::CampoMostrato;
}

void DeselezionaTutto(DefinizioneQuery& definizione)
{
    // Kinds 5 and 6 are shown fields too, but they stay as they are: they also carry the union
    // mark, which kind 0 would lose.
    for (RigaQuery& riga : definizione)
        if (riga.Mostra == TipoRiga::CampoMostrato)
            riga.Mostra = TipoRiga::CampoNascosto;
}

namespace {

// "TABLE = A" gives "TABLE".
QString TabellaDellaTestata(const RigaQuery& testata)
{
    // The tail is four characters long, " = " and the letter: "CLIENTI = B" has 11 characters and
    // the first 7 are the table.
    return testata.Nome.left(testata.Nome.size() - 4);
}

bool LetteraAliasUsata(const DefinizioneQuery& definizione, QChar lettera)
{
    return std::any_of(definizione.begin(), definizione.end(), [&](const RigaQuery& riga) {
        return TestataTabella(riga.Mostra) && !riga.Nome.isEmpty() && riga.Nome.back() == lettera;
    });
}

void AccodaRigaQuery(DefinizioneQuery& definizione, const QString& nome, int mostra, const QString& condizione)
{
    // The number is worked out before the row goes in, so with three rows present the new one gets
    // 4, its own position.
    definizione.push_back({int(definizione.size()) + 1, nome, mostra, condizione});
}

} // namespace

bool TabellaGiaPresente(const DefinizioneQuery& definizione, const QString& tabella, const QString& cartella)
{
    return std::any_of(definizione.begin(), definizione.end(), [&](const RigaQuery& riga) {
        // The folder counts as well: the same table name from another folder is another table. A
        // header marked "P" does not match an empty folder.
        return riga.Mostra == TipoRiga::TestataLeftJoin && TabellaDellaTestata(riga) == tabella && riga.Condizione == cartella;
    });
}

QString AliasSuccessivo(const DefinizioneQuery& definizione)
{
    // The count goes on from the last row: after "B.CODICE" the proposal is "C.". A definition
    // that is empty or ends with an unqualified name starts from "A.".
    QString alias = QStringLiteral("A.");
    if (!definizione.empty() && NomeQualificato(definizione.back().Nome))
        alias = TIBFQuerForm::IncrementaIdentificatore(definizione.back().Nome.left(2));
    // After a row without alias the count would start again from "A" and
    // two tables would share a letter, which joins the wrong one: the next
    // free letter is taken instead.
    while (LetteraAliasUsata(definizione, alias[0]))
        alias = TIBFQuerForm::IncrementaIdentificatore(alias);
    return alias;
}

void AggiungiTabellaCollegata(DefinizioneQuery& definizione, const QString& tabella, const QString& cartella,
    ModoJoin modo, const std::vector<CoppiaCollegamento>& collegamenti, const QStringList& campi)
{
    // Must come before the header is appended, since the alias is read from the row that is last
    // at this moment.
    const QString alias = AliasSuccessivo(definizione);
    QString condizione = modo == ModoJoin::LeftCondizioniPrima ? QStringLiteral("P") : QString();
    // The header's condition holds one thing, the folder when there is one, otherwise the mode
    // mark or nothing.
    if (!cartella.isEmpty())
        condizione = cartella;
    AccodaRigaQuery(definizione, tabella + " = " + alias[0],
        modo == ModoJoin::RightConBuchi ? TipoRiga::TestataRightJoin : TipoRiga::TestataLeftJoin, condizione);
    // The link rows must follow the header directly: the engine and AliasTestata stop reading
    // links at the first row of another kind.
    for (const CoppiaCollegamento& coppia : collegamenti)
        AccodaRigaQuery(definizione, alias + coppia.CampoTabella, TipoRiga::Collegamento, coppia.CampoQuery);
    for (const QString& campo : campi)
        AccodaRigaQuery(definizione, alias + campo, TipoRiga::CampoMostrato, {});
}

QStringList TestateRimovibili(const DefinizioneQuery& definizione)
{
    QStringList nomi;
    for (const RigaQuery& riga : definizione)
        if (riga.Mostra == TipoRiga::TestataLeftJoin)
            nomi << riga.Nome;
    return nomi;
}

QString AliasTestata(const DefinizioneQuery& definizione, const QString& nomeTestata)
{
    QString alias;
    for (size_t i = 0; i < definizione.size(); ++i) {
        if (!TestataTabella(definizione[i].Mostra) || definizione[i].Nome != nomeTestata)
            continue;
        // The letter comes from the link rows and not from the header's name. When several rows
        // are qualified, the last one decides.
        for (size_t k = i + 1; k < definizione.size() && definizione[k].Mostra == TipoRiga::Collegamento; ++k)
            if (definizione[k].Nome.contains(u'.'))
                alias = definizione[k].Nome.left(1);
    }
    return alias;
}

bool AliasUsato(const DefinizioneQuery& definizione, const QString& alias)
{
    // Without this, an empty alias would make the search below look for conditions starting with
    // ".".
    if (alias.isEmpty())
        return false;
    return std::any_of(definizione.begin(), definizione.end(),
        [&](const RigaQuery& riga) { return riga.Condizione.startsWith(alias + u'.'); });
}

void EliminaTabellaCollegata(DefinizioneQuery& definizione, const QString& nomeTestata)
{
    // Read before the deletion, which takes away the link rows that hold the letter.
    const QString alias = AliasTestata(definizione, nomeTestata);
    std::erase_if(definizione, [&](const RigaQuery& riga) {
        if (TestataTabella(riga.Mostra))
            return riga.Nome == nomeTestata;
        // A header without qualified link rows gives no alias: then the header goes alone and the
        // field rows stay.
        return !alias.isEmpty() && riga.Nome.startsWith(alias + u'.');
    });
    // Closes the gaps in the numbers, because the engine uses Numero as a row's position when it
    // cuts a definition into blocks.
    for (size_t i = 0; i < definizione.size(); ++i)
        definizione[i].Numero = int(i) + 1;
}
