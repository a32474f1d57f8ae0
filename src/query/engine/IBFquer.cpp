/*
 * Turns a query definition into a SELECT statement, runs it in a read-only transaction and keeps
 * the last statement so the answer can be sorted again. EseguiInterrogazione is the way in: it
 * clears the cached columns and routines, then calls Interroga for the whole definition or block
 * by block for a union. Interroga gets the text from SQLBlocco, where NomiBlocco checks names and
 * user texts against the catalogue, and opens it through ApriRisposta. A definition that cannot
 * become a statement travels up as DefinizioneRifiutata and ends as a message. OrdinaRisposta
 * needs an earlier run, since it works on the statement or the working answer that run left.
 */
#include "query/engine/IBFquer.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/data/Catalogue.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/NamedParams.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/ControlloCondizioni.h"
#include "session/Utilita.h"

namespace {

const QString MessaggioSintassi = QStringLiteral("Si prega di verificare la sintassi delle condizioni o dei collegamenti");

// A definition the engine will not turn into a statement. An empty message
// stands for the general one (what the database would have answered).
struct DefinizioneRifiutata : std::runtime_error {
    // The text is kept twice: as UTF-8 in what(), for handlers that know only std::exception, and
    // as a QString for those that show it directly.
    explicit DefinizioneRifiutata(const QString& messaggio = {})
        : std::runtime_error(messaggio.toStdString()), Messaggio(messaggio)
    {
    }
    QString Messaggio;
};

bool TestoCalc(const QString& condizione)
{
    // The word counts wherever it stands and in any letter case. A condition holding it becomes an
    // entry of the SELECT list and is left out of the WHERE.
    return condizione.toUpper().contains(QLatin1String("CALC"));
}

bool TestoExtract(const QString& condizione)
{
    return condizione.toUpper().contains(QLatin1String("EXTRACT"));
}

// The answer table of the previous query of a chain.
QString TabellaCatena(int utente, int livello)
{
    // Reads one level back: user 7 at level 2 gets "TMP_RSUCC0007_0001". Both numbers are filled
    // with zeros to four digits.
    return QStringLiteral("TMP_RSUCC%1_%2").arg(utente, 4, 10, QChar(u'0')).arg(livello - 1, 4, 10, QChar(u'0'));
}

int CodiceTipoVCL(FieldType tipo)
{
    // These numbers are the ones ClasseDelCampo and InserimentoComeData compare with, and
    // SQLBlocco tests for 15 and 16, so a change here must be made there too. An unknown type
    // gives 0, which the condition writers treat as text.
    switch (tipo) {
    case FieldType::String: return 1;
    case FieldType::Smallint: return 2;
    case FieldType::Integer: return 3;
    case FieldType::Boolean: return 5;
    case FieldType::Float: return 6;
    case FieldType::BCD: return 8;
    case FieldType::Date: return 9;
    case FieldType::Time: return 10;
    case FieldType::DateTime: return 11;
    case FieldType::Blob: return 15;
    case FieldType::Memo: return 16;
    case FieldType::Largeint: return 25;
    case FieldType::Unknown: break;
    }
    return 0;
}

} // namespace

namespace {

// The tables one block of a definition names, checked against the
// catalogue, with their aliases: every name and user text enters a
// statement through it.
class NomiBlocco {
public:
    // `aliasPrincipale`: what stands before a main-table field ("XX.", or
    // nothing where the main table has no alias).
    NomiBlocco(TIBFQuerForm& motore, const QString& tabellaPrincipale, const DefinizioneQuery& righe,
        const QString& aliasPrincipale)
        : motore_(motore)
        , principale_(motore.ColonneTabella(tabellaPrincipale).Tabella)
        , aliasPrincipale_(aliasPrincipale)
    {
        // The headers are read before any field is resolved, because the SELECT list is built
        // ahead of the joins and already needs the aliases.
        for (const RigaQuery& riga : righe)
            if (TestataTabella(riga.Mostra))
                Testata(riga);
    }

    const QString& Principale() const { return principale_; }

    // Header "TABLE = A": the table (with the header's join prefix, which
    // only a stored query's header carries) and its alias letter.
    std::pair<QString, QChar> Testata(const RigaQuery& testata)
    {
        // In "CLIENTI = B" the three characters from position 7 must be " = " and the last one a
        // capital from A to Z. The shortest name that passes has five characters, as in "T = A".
        // The letter goes into the statement without quotes, which is why its range is checked
        // here.
        const QString& nome = testata.Nome;
        const QChar lettera = nome.isEmpty() ? QChar() : nome.back();
        if (nome.size() < 5 || nome.mid(nome.size() - 4, 3) != QLatin1String(" = ") || lettera < u'A' || lettera > u'Z')
            throw DefinizioneRifiutata();
        // On a left join "P" is the mark for conditions in the ON and no part of the table's name.
        // On a right join the condition is put before the name whatever it holds.
        const bool prefisso = testata.Mostra == TipoRiga::TestataRightJoin || testata.Condizione != QLatin1String("P");
        const QString tabella = motore_.ColonneTabella((prefisso ? testata.Condizione : QString()) + nome.left(nome.size() - 4)).Tabella;
        alias_[lettera] = tabella;
        return {tabella, lettera};
    }

    // A field as the statement names it: checked against its table, quoted.
    QString Campo(const QString& nome) const
    {
        // With alias B known, "B.CODICE" becomes B."CODICE". An unqualified CODICE becomes
        // XX."CODICE" under the alias "XX.", or just "CODICE" when the main table has none.
        QString tabella = principale_;
        QString campo = nome;
        QString prefisso = aliasPrincipale_;
        if (NomeQualificato(nome)) {
            const auto it = alias_.find(nome[0]);
            if (it == alias_.end())
                throw DefinizioneRifiutata();
            tabella = it->second;
            campo = nome.mid(2);
            prefisso = nome.left(2);
        }
        // The name goes between quotes only after it was found among the table's columns. A name
        // that is not there refuses the whole definition.
        const TIBFQuerForm::Colonne& colonne = motore_.ColonneTabella(tabella);
        if (colonne.Tipi.find(campo) == colonne.Tipi.end())
            throw DefinizioneRifiutata();
        return prefisso + '"' + campo + '"';
    }

    // A condition or formula of the user's, refused when it could write.
    void Controlla(const QString& testo, const QString& campo) const
    {
        // `campo` serves the message alone, so the user can tell which row to correct. A text with
        // nothing to refuse returns without effect.
        const ParteNonAmmessa parte = ControllaTestoUtente(testo, motore_.RoutineDatabase());
        if (parte.tipo == ParteNonAmmessa::Routine)
            throw DefinizioneRifiutata(
                QStringLiteral("La condizione del campo %1 chiama %2, una routine del database che non è ammessa in una query").arg(campo, parte.testo));
        if (parte.tipo == ParteNonAmmessa::Parola)
            throw DefinizioneRifiutata(
                QStringLiteral("La condizione del campo %1 contiene \"%2\", che non è ammesso in una query").arg(campo, parte.testo));
    }

    // "(Set)" names the main table's column Set.
    QString SostituisciSet(QString testo) const
    {
        // Found in any letter case, so it also works on the EXTRACT texts that SQLBlocco has
        // already put in capitals. The five characters replaced are those of "(SET)", parentheses
        // included.
        const qsizetype set = testo.toUpper().indexOf(QLatin1String("(SET)"));
        if (set >= 0)
            testo.replace(set, 5, "(\"" + principale_ + "\".\"Set\")");
        return testo;
    }

    // A search text: the field's text contains it, in any letter case. The
    // text is bound, under a name of its row.
    QString Contenimento(const RigaQuery& riga, bool blob, TestoSQL& sql) const
    {
        // Row 4 gives TESTO4. The name is in capitals because TestoConValori looks values up that
        // way, and the value is bound, so quotes in the search text need no doubling.
        const QString parametro = QStringLiteral("TESTO%1").arg(riga.Numero);
        sql.Valori[parametro] = '%' + riga.Condizione + '%';
        if (blob)
            return "(UPPER(" + Campo(riga.Nome) + ") LIKE (:" + parametro + "))";
        // The cast gives numbers and dates a text form that UPPER and LIKE can work on. Blob
        // fields take the branch above, without it.
        return "(UPPER (CAST(" + Campo(riga.Nome) + " AS CHARACTER(256)) ) LIKE UPPER(:" + parametro + "))";
    }

private:
    TIBFQuerForm& motore_;
    QString principale_;
    QString aliasPrincipale_;
    std::map<QChar, QString> alias_;
};

} // namespace

QString TestoSQL::TestoConValori() const
{
    // Used for the text shown to the user; the statement that runs keeps its parameters. A name
    // without a value gets an empty QVariant.
    return InlineNamedParams(Righe.join('\n'), [this](const QString& nome) {
        const auto it = Valori.find(nome.toUpper());
        return it == Valori.end() ? QVariant() : it->second;
    });
}

// `definizione` and `tabella` are kept as pointers: they must outlive their use here, and rows
// changed between two runs are seen by the next one. `tabella` may be null, and the main table's
// name is then empty until EseguiInterrogazione sets it.
TIBFQuerForm::TIBFQuerForm(QWidget* owner, int utente, Database* dati, Database* storico, DefinizioneQuery* definizione,
    TableDataSet* tabella, const QString& cartellaTabelle, const QString& cartellaLavoro, int livelloCatena,
    const QString& ditta, const QString& binDir, const QString& baseLavoro)
    : QDialog(owner)
    , utente_(utente)
    , dati_(dati)
    , storico_(storico)
    , definizione_(definizione)
    , tabella_(tabella)
    , cartellaTabelle_(cartellaTabelle)
    , cartellaLavoro_(cartellaLavoro)
    , ditta_(ditta)
    , binDir_(binDir)
    , baseLavoro_(baseLavoro.isEmpty() ? cartellaLavoro : baseLavoro)
    , livelloCatena_(livelloCatena)
    , tabellaPrincipale_(tabella ? tabella->TableName() : QString())
    , lettura_(dati)
{
    // Whatever a condition says, the answer cannot write.
    lettura_.SetParams({"isc_tpb_read", "isc_tpb_concurrency", "isc_tpb_nowait"});
    setWindowTitle(QStringLiteral("Form di appoggio per funzioni query"));
    setObjectName(QStringLiteral("IBFQuerForm"));
    MemoPerClipboard = new QPlainTextEdit(this);
    MemoPerClipboard->setTabChangesFocus(true);
    MemoPerClipboard->setObjectName(QStringLiteral("MemoPerClipboard"));
    MemoPerClipboard->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoPerClipboard->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoPerClipboard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoPerClipboard);
    layout->addWidget(ButtonOk, 0, Qt::AlignHCenter);
    resize(520, 360);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonOkClick(); }); });
}

TIBFQuerForm::~TIBFQuerForm()
{
    // The answer reads through the engine's transaction: it closes first.
    if (risposta_)
        risposta_->Close();
}

void TIBFQuerForm::RiempiTabIntTmp(DefinizioneQuery& definizione, const DataSet& tabella)
{
    // Earlier rows are dropped: the definition starts again with one shown field per column,
    // numbered from 1 in the table's order.
    definizione.clear();
    for (int i = 0; i < tabella.FieldCount(); ++i)
        definizione.push_back({i + 1, tabella.Fields(i).FieldName, TipoRiga::CampoMostrato, {}});
}

// Gives the table's catalogue name and column types, read once per run and kept under the name in
// capitals. The entries are held by pointer, so a reference stays good while other tables are
// added, but not beyond the clearing at the start of the next run. A table that fails is not
// stored, and the exception leaves before the insertion.
const TIBFQuerForm::Colonne& TIBFQuerForm::ColonneTabella(const QString& tabella)
{
    const QString chiave = tabella.toUpper();
    auto it = colonne_.find(chiave);
    if (it != colonne_.end())
        return *it->second;
    auto colonne = std::make_unique<Colonne>();
    try {
        // Checked where the statement runs.
        colonne->Tabella = CheckedTableName(tabella, *dati_, lettura_);
        // The statement is prepared and not opened, since its column descriptions are enough and
        // no row is needed.
        Query campi(dati_, &lettura_);
        campi.SetSQL("SELECT * FROM \"" + colonne->Tabella + '"');
        campi.Prepare();
        for (int i = 0; i < campi.FieldCount(); ++i)
            colonne->Tipi[campi.Fields(i).FieldName()] = campi.Fields(i).DataType();
    } catch (const DbError&) {
        // The empty message makes EseguiInterrogazione show its general text in place of the
        // database's words.
        throw DefinizioneRifiutata();
    }
    return *colonne_.emplace(chiave, std::move(colonne)).first->second;
}

const QStringList& TIBFQuerForm::RoutineDatabase()
{
    if (routine_)
        return *routine_;
    // Legacy external functions are the installation's own library
    // (string and date helpers) and stay callable.
    QStringList nomi;
    try {
        Query catalogo(dati_, &lettura_);
        // The catalogue pads these names with blanks, and the check compares whole names, hence
        // the TRIM. A null legacy flag counts as 0, so such a function is on the list.
        catalogo.SetSQL({"SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES",
            "UNION ALL SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$LEGACY_FLAG, 0) = 0",
            "UNION ALL SELECT TRIM(RDB$PACKAGE_NAME) FROM RDB$PACKAGES"});
        for (catalogo.Open(); !catalogo.Eof(); catalogo.Next())
            nomi << catalogo.Fields(0).AsString();
    } catch (const DbError&) {
        // Without the list a condition cannot be checked, so the definition is refused instead of
        // being checked against an empty one.
        throw DefinizioneRifiutata();
    }
    // Stored once the reading is complete: after a failure the next call reads the catalogue
    // again.
    routine_ = nomi;
    return *routine_;
}

int TIBFQuerForm::DeterminaTipoCampo(const QString& nome)
{
    // There are three sources: a name with a dot is looked up in its linked table, a plain one in
    // the open main table, and in a chain the plain one in the previous query's answer table. What
    // cannot be found gives 0.
    QString tabella;
    QString campo = nome;
    if (nome.contains(u'.')) {
        // The linked table: the nearest header above the field's row.
        campo = nome.mid(2);
        const auto riga = std::find_if(definizione_->begin(), definizione_->end(),
            [&](const RigaQuery& r) { return r.Nome == nome; });
        if (riga == definizione_->end())
            return 0;
        // The search runs upwards from the row above the field. For "B.CODICE" under "CLIENTI = B"
        // it stops at that header, where "=" is at position 8, and the first 7 characters are the
        // table. A header without "=" gives 0.
        const auto testata = std::find_if(std::make_reverse_iterator(riga), definizione_->rend(),
            [](const RigaQuery& r) { return TestataTabella(r.Mostra); });
        if (testata == definizione_->rend() || testata->Nome.indexOf(u'=') < 1)
            return 0;
        tabella = testata->Nome.left(testata->Nome.indexOf(u'=') - 1);
    } else if (livelloCatena_ <= 0) {
        const DataField* campoTabella = tabella_ ? tabella_->FindField(nome) : nullptr;
        return campoTabella ? CodiceTipoVCL(campoTabella->DataType) : 0;
    } else {
        tabella = TabellaCatena(utente_, livelloCatena_);
    }
    // A refused table must not stop the caller, who asks only for a type, so the refusal becomes
    // the unknown type.
    try {
        const Colonne& colonne = ColonneTabella(tabella);
        const auto it = colonne.Tipi.find(campo);
        return it == colonne.Tipi.end() ? 0 : CodiceTipoVCL(it->second);
    } catch (const DefinizioneRifiutata&) {
        return 0;
    }
}

QString TIBFQuerForm::EstraiCalc(const QString& condizione)
{
    // Takes what follows "CALC" up to the parenthesis that closes the one before it. In "(CALC
    // (SUM(A)) AS T)" the depth goes 1, 2, 1, 0, and the last ")" would make it -1, so the result
    // is " (SUM(A)) AS T". At most 255 characters after the word are read.
    const qsizetype inizio = condizione.toUpper().indexOf(QLatin1String("CALC"));
    if (inizio < 0)
        return {};
    const QString resto = condizione.mid(inizio + 4, 255);
    QString risultato;
    int profondita = 0;
    for (QChar c : resto) {
        if (c == u'(')
            ++profondita;
        else if (c == u')')
            --profondita;
        if (profondita < 0)
            break;
        risultato += c;
    }
    return risultato;
}

QString TIBFQuerForm::EstraiExtract(const QString& condizione)
{
    return TestoExtract(condizione) ? condizione.toUpper() : QString();
}

bool TIBFQuerForm::TestGroupBy(const QString& testo)
{
    // One of the five words anywhere in an entry is enough for SQLBlocco to group the statement.
    const QString maiuscolo = testo.toUpper();
    for (const char* parola : {"SUM", "COUNT", "MIN", "MAX", "AVG"})
        if (maiuscolo.contains(QLatin1String(parola)))
            return true;
    return false;
}

QString TIBFQuerForm::IncrementaIdentificatore(const QString& alias)
{
    // Just the first character moves on, so "B." gives "C." and the rest of the text is kept.
    if (alias.isEmpty())
        return QStringLiteral("A.");
    return QChar(alias[0].unicode() + 1) + alias.mid(1);
}

// Builds the statement for the rows from `primo` to `ultimo`, both counted from 1 and both
// included; positions outside the definition are skipped. The text has placeholders for the search
// texts, whose values travel beside it in Valori. Throws DefinizioneRifiutata when a name or a
// condition does not pass.
TestoSQL TIBFQuerForm::SQLBlocco(int primo, int ultimo)
{
    DefinizioneQuery righe;
    for (int i = primo - 1; i < ultimo && i < int(definizione_->size()); ++i)
        if (i >= 0)
            righe.push_back((*definizione_)[size_t(i)]);

    // Built from the block's own rows, so an alias of another union block is unknown here and
    // refused.
    NomiBlocco nomi(*this, tabellaPrincipale_, righe, QStringLiteral("XX."));
    TestoSQL sql;
    auto contenimento = [&](const RigaQuery& riga, bool blob) { return nomi.Contenimento(riga, blob, sql); };

    // SELECT
    QStringList voci;
    // Kept apart from `voci` because the GROUP BY takes the plain fields and not the formulas that
    // stand among the entries.
    QStringList campiMostrati;
    bool raggruppa = false;
    int contaRaggruppamento = 0;
    for (const RigaQuery& riga : righe) {
        if (CampoMostrato(riga.Mostra)) {
            campiMostrati << nomi.Campo(riga.Nome);
            voci << campiMostrati.back();
            ++contaRaggruppamento;
        }
        // One row can give two entries, the field when it is shown and then its formula. A hidden
        // field with a formula gives the formula alone.
        if (TestoCalc(riga.Condizione)) {
            const QString calc = EstraiCalc(riga.Condizione);
            const QString maiuscolo = calc.toUpper();
            // These two words are no SQL. Interroga looks for them again once the answer is open
            // and does their work there.
            if (maiuscolo.contains(QLatin1String("SOMMAPROG")) || maiuscolo.contains(QLatin1String("INTEROKRV")))
                continue;
            // The check reads the user's own formula, before SostituisciSet puts a quoted name
            // into it.
            nomi.Controlla(calc, riga.Nome);
            voci << nomi.SostituisciSet(calc);
            raggruppa = raggruppa || TestGroupBy(voci.back());
        } else if (TestoExtract(riga.Condizione)) {
            nomi.Controlla(riga.Condizione, riga.Nome);
            voci << nomi.SostituisciSet(riga.Condizione.toUpper());
            raggruppa = raggruppa || TestGroupBy(voci.back());
            ++contaRaggruppamento;
        }
    }
    sql.Righe << QStringLiteral("SELECT");
    for (int i = 0; i < voci.size(); ++i)
        sql.Righe << voci[i] + (i + 1 < voci.size() ? QStringLiteral(",") : QString());

    // FROM, joins nesting from the left
    QStringList join{'"' + nomi.Principale() + "\" XX "};
    // Keeps a condition from being applied twice, once in the ON and again in the WHERE.
    std::vector<bool> inOn(righe.size(), false); // rows whose conditions went into an ON
    int testate = 0;
    for (size_t i = 0; i < righe.size();) {
        const RigaQuery& testata = righe[i];
        if (!TestataTabella(testata.Mostra)) {
            ++i;
            continue;
        }
        const auto [tabella, lettera] = nomi.Testata(testata);
        // In the ON of a left join a condition limits the joined rows, while main rows without a
        // match stay in the answer. In the WHERE the same condition would usually drop them.
        const bool condizioniPrima = testata.Mostra == TipoRiga::TestataLeftJoin && testata.Condizione == QLatin1String("P");
        const QString riga = (testata.Mostra == TipoRiga::TestataLeftJoin ? QStringLiteral("LEFT JOIN ") : QStringLiteral("RIGHT JOIN "))
            + '"' + tabella + "\"  " + lettera;
        // A lone "(" means that nothing has been written yet, so the first part gets no AND. Two
        // links end up as "ON ((a=b) AND (c=d))", where the outer pair is added when the line is
        // stored.
        QString on = QStringLiteral("(");
        size_t k = i + 1;
        for (; k < righe.size() && righe[k].Mostra == TipoRiga::Collegamento; ++k) {
            if (on != QLatin1String("("))
                on += QStringLiteral(") AND (");
            on += nomi.Campo(righe[k].Nome) + '=' + nomi.Campo(righe[k].Condizione);
        }
        if (condizioniPrima) {
            for (; k < righe.size() && (righe[k].Mostra == TipoRiga::CampoNascosto || righe[k].Mostra == TipoRiga::CampoMostrato); ++k) {
                // Marked even when the condition is empty, so the WHERE passes over the whole run
                // of fields below this header.
                inOn[k] = true;
                const RigaQuery& campo = righe[k];
                if (campo.Condizione.isEmpty())
                    continue;
                if (on != QLatin1String("("))
                    on += QStringLiteral(") AND (");
                if (campo.Condizione.startsWith(u'(')) {
                    nomi.Controlla(campo.Condizione, campo.Nome);
                    on += campo.Condizione;
                } else {
                    on += contenimento(campo, false);
                }
            }
        }
        on += u')';
        // From the second join on, what stands so far is wrapped in parentheses. This must happen
        // before the new lines are added, while the last line is still the previous ON: two joins
        // give ("T" XX LEFT JOIN "U" A ON (...)) LEFT JOIN "V" B ON (...).
        if (++testate >= 2) {
            join[0].prepend(u'(');
            join.back() += u')';
        }
        join << riga << "ON (" + on + ')';
        // Goes on after the rows just read. Fields left unread by a join without "P" are passed
        // over one at a time.
        i = k;
    }
    sql.Righe << QStringLiteral("FROM ") << join;

    // WHERE
    QStringList condizioni;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaQuery& riga = righe[i];
        if (!RigaCampo(riga.Mostra) || inOn[i] || riga.Condizione.isEmpty() || TestoCalc(riga.Condizione)
            || TestoExtract(riga.Condizione))
            continue;
        if (riga.Condizione.startsWith(u'(')) {
            QString condizione = riga.Condizione;
            // A joined table may have a column of the same name, so the bare field gets its alias:
            // for PREZZO, "(PREZZO>10)" becomes "(XX."PREZZO">10)". A condition with a dot in it
            // stays as the user wrote it.
            if (!riga.Condizione.contains(u'.') && !NomeQualificato(riga.Nome))
                condizione = SostituisciNome(condizione, riga.Nome, nomi.Campo(riga.Nome));
            nomi.Controlla(condizione, riga.Nome);
            condizioni << ConvertiDateTestoSQL(condizione);
        } else {
            // 15 and 16 are the blob and memo codes of CodiceTipoVCL, whose search text is
            // compared without the cast.
            const int tipo = DeterminaTipoCampo(riga.Nome);
            condizioni << contenimento(riga, tipo == 15 || tipo == 16);
        }
    }
    if (!condizioni.isEmpty()) {
        sql.Righe << QStringLiteral("WHERE ");
        // Each condition gets its own parentheses, so an OR inside one row does not reach across
        // the "and" to the next.
        for (int i = 0; i < condizioni.size(); ++i)
            sql.Righe << '(' + condizioni[i] + (i + 1 < condizioni.size() ? QStringLiteral(") and") : QStringLiteral(")"));
    }

    // GROUP BY
    if (raggruppa && contaRaggruppamento > 0) {
        // Beside an aggregate the database wants the plain columns grouped: a shown CODICE with a
        // SUM formula gives GROUP BY XX."CODICE".
        sql.Righe << QStringLiteral("GROUP BY");
        for (int i = 0; i < campiMostrati.size(); ++i)
            sql.Righe << campiMostrati[i] + (i + 1 < campiMostrati.size() ? QStringLiteral(",") : QString());
    }
    return sql;
}

void TIBFQuerForm::RiempiMemo(const TestoSQL& testo)
{
    MemoPerClipboard->clear();
    // The values stand in the text in place of the parameters, and quotes are doubled afterwards:
    // 'A' is shown as ''A''.
    MemoPerClipboard->setPlainText(testo.TestoConValori().replace(u'\'', QStringLiteral("''")));
}

bool TIBFQuerForm::ApriRisposta(QueryDataSet& risposta, const TestoSQL& testo)
{
    // Closed before the commit below, because its rows are read through that transaction.
    risposta.Close();
    // A new run sees what others committed since the last one.
    if (lettura_.Active())
        lettura_.Commit();
    risposta.SetDatabase(dati_);
    risposta.SetTransaction(&lettura_);
    risposta.SetSQL(testo.Righe);
    try {
        // Binding is inside the try as well, so a parameter the statement does not know ends like
        // a failed opening. The caller gets false and shows the message.
        for (const auto& [nome, valore] : testo.Valori)
            risposta.ParamByName(nome).SetValue(valore);
        risposta.Open();
    } catch (const std::exception& errore) {
        // The user is told to check the definition; the database's own words
        // go to the log for whoever looks into it.
        qWarning("Query tool: %s", errore.what());
        risposta.Close();
        return false;
    }
    return true;
}

bool TIBFQuerForm::Interroga(int primo, int ultimo, QueryDataSet& risposta)
{
    // The address is kept for OrdinaRisposta and for the destructor, so the data set must outlive
    // the engine or the next run. A working answer left by an earlier run is dropped here.
    risposta_ = &risposta;
    rispostaCorrente_ = &risposta;
    rispostaLavoro_.reset();
    TestoSQL testo;
    try {
        testo = SQLBlocco(primo, ultimo);
    } catch (const DefinizioneRifiutata& rifiuto) {
        messaggio_ = rifiuto.Messaggio;
        return false;
    }
    // Kept before the statement runs: OrdinaRisposta adds its order to it, and the union collects
    // its blocks from it.
    ultimo_ = testo;
    // In copy mode the text goes to the memo and counts as a success, without a statement being
    // opened.
    if (ModoCopia) {
        RiempiMemo(testo);
        return true;
    }
    if (!ApriRisposta(risposta, testo))
        return false;

    const int righeDefinizione = int(definizione_->size());
    // Turns row numbers into positions: rows 3 to 5 give the start 2 and the end 5, which is not
    // included. Both are held within the definition, so the copy cannot run past its end.
    const int da = std::clamp(primo - 1, 0, righeDefinizione);
    const DefinizioneQuery righe(definizione_->begin() + da, definizione_->begin() + std::clamp(ultimo, da, righeDefinizione));
    bool sommaProg = false;
    bool intero = false;
    for (const RigaQuery& riga : righe) {
        const QString calc = EstraiCalc(riga.Condizione).toUpper();
        sommaProg = sommaProg || calc.contains(QLatin1String("SOMMAPROG"));
        intero = intero || calc.contains(QLatin1String("INTEROKRV"));
    }
    try {
        bool riuscito = true;
        // Runs on the answer already opened, with the rows of this block. If it fails, the
        // INTEROKRV step is left out.
        if (sommaProg)
            riuscito = EseguiSommaProg(risposta, righe);
        if (riuscito && intero)
            EseguiIntero(righe);
        return riuscito;
    } catch (const std::exception& errore) {
        messaggio_ = QString::fromUtf8(errore.what());
        return false;
    }
}

bool TIBFQuerForm::EseguiInterrogazione(int livelloCatena, const QString& nomeTabella, QueryDataSet& risposta, bool unione)
{
    // In a chain the main table is the previous query's answer and `nomeTabella` is not used.
    tabellaPrincipale_ = livelloCatena > 0 ? TabellaCatena(utente_, livelloCatena) : nomeTabella;
    // An old refusal must not show up again: an empty message at the end means the general syntax
    // text.
    messaggio_.clear();
    // Columns and routines are read afresh at every run: they may have
    // changed.
    colonne_.clear();
    routine_.reset();
    bool riuscito = false;
    if (!unione) {
        // The statement about to be built has no ORDER BY, so there will be nothing to remove at
        // the first sort.
        OrdineApplicato = false;
        riuscito = Interroga(1, int(definizione_->size()), risposta);
    } else {
        // Blocks end at a lock row, or at a chain marker of a block that does
        // not start at the first row; after a block the union header of the
        // next one is skipped.
        TestoSQL unito;
        // With a lock row at 5 and a union header at 6, the first block is 1 to 5 and the next
        // begins at 7. Without that header it begins at 6. Rows after the last end mark form no
        // block.
        int inizio = 1;
        riuscito = true;
        for (int i = 0; riuscito && i < int(definizione_->size()); ++i) {
            const RigaQuery& riga = (*definizione_)[size_t(i)];
            if (!(riga.Mostra == TipoRiga::RigaBlocco || (riga.Mostra == TipoRiga::MarcaQueryCollegata && inizio != 1)))
                continue;
            OrdineApplicato = false;
            // Outside copy mode each block is also run by itself, so a faulty one stops the loop
            // before the union is put together.
            riuscito = Interroga(inizio, riga.Numero, risposta);
            if (!riuscito)
                break;
            if (!unito.Righe.isEmpty())
                unito.Righe << QStringLiteral("UNION");
            unito.Righe << ultimo_.Righe;
            // Parameter names come from row numbers, which differ between blocks, so no value
            // takes another's place.
            unito.Valori.insert(ultimo_.Valori.begin(), ultimo_.Valori.end());
            inizio = riga.Numero + 1;
            if (i + 1 < int(definizione_->size()) && TestataTabella((*definizione_)[size_t(i + 1)].Mostra))
                inizio = riga.Numero + 2;
        }
        if (riuscito) {
            // Interroga left the last block here. Sorting must work on the whole union, so the
            // complete statement replaces it.
            ultimo_ = unito;
            rispostaCorrente_ = &risposta;
            rispostaLavoro_.reset();
            risposta.Close();
            if (ModoCopia)
                RiempiMemo(unito);
            else
                riuscito = !unito.Righe.isEmpty() && ApriRisposta(risposta, unito);
        }
    }
    // The failures of the steps above are reported here, once, with the refusal's own message when
    // there is one.
    if (!riuscito)
        Dialogs().ShowMessage(MessageKind::Warning, messaggio_.isEmpty() ? MessaggioSintassi : messaggio_);
    return riuscito;
}

DataSet& TIBFQuerForm::Risposta()
{
    // Asking for the answer before a run is a programming error and not a case for the user, hence
    // the exception.
    if (!rispostaCorrente_)
        throw std::logic_error("Query tool: nessuna risposta");
    return *rispostaCorrente_;
}

void TIBFQuerForm::ButtonOkClick()
{
    MemoPerClipboard->selectAll();
    QApplication::clipboard()->setText(MemoPerClipboard->toPlainText());
    done(QDialog::Accepted);
}

// Replaces SUMNOGROUP(...) in an expression with the total itself, computed by a statement of its
// own over rows `inizio` to `fine`. With a total of 250, "QTA*100/SUMNOGROUP(QTA)" becomes
// "QTA*100/250". A text without the word comes back unchanged. After a failure the message has
// been shown and the result is empty.
QString TIBFQuerForm::TrasformaSUMNOGROUP(const QString& tabellaPrincipale, int inizio, int fine, const QString& espressione)
{
    const qsizetype parola = espressione.toUpper().indexOf(QLatin1String("SUMNOGROUP"));
    if (parola < 0)
        return espressione;
    try {
        DefinizioneQuery righe;
        for (const RigaQuery& riga : *definizione_)
            if (riga.Numero >= inizio && riga.Numero <= fine)
                righe.push_back(riga);
        // The sum runs on the main table without an alias.
        NomiBlocco nomi(*this, tabellaPrincipale, righe, QString());
        nomi.Controlla(espressione, QStringLiteral("SUMNOGROUP"));
        // Only the sum is selected: the rest of the expression names the
        // row's own columns, which a statement of one total cannot read.
        const qsizetype chiusa = espressione.indexOf(u')', parola);
        // The argument is read up to the first ")" after the word, and without one there is no sum
        // to run.
        if (chiusa < 0)
            throw DefinizioneRifiutata();
        TestoSQL sql;
        // The word has 10 letters, and what follows is taken with both parentheses. In
        // "QTA*100/SUMNOGROUP(QTA)" the word is at 8 and the ")" at 22, so 22 - 8 - 9 = 5
        // characters, "(QTA)", go after SUM.
        sql.Righe << QStringLiteral("SELECT ") << nomi.SostituisciSet("SUM" + espressione.mid(parola + 10, chiusa - parola - 9))
                  << QStringLiteral("FROM ");
        QStringList join{'"' + nomi.Principale() + '"'};
        int testate = 0;
        for (size_t i = 0; i < righe.size(); ++i) {
            const RigaQuery& testata = righe[i];
            if (!TestataTabella(testata.Mostra))
                continue;
            const auto [tabella, lettera] = nomi.Testata(testata);
            QStringList uguaglianze;
            for (size_t k = i + 1; k < righe.size() && righe[k].Mostra == TipoRiga::Collegamento; ++k)
                uguaglianze << nomi.Campo(righe[k].Nome) + '=' + nomi.Campo(righe[k].Condizione);
            // The same nesting as in SQLBlocco, again before the new join is added.
            if (++testate >= 2) {
                join[0].prepend(u'(');
                join.back() += u')';
            }
            join << (testata.Mostra == TipoRiga::TestataLeftJoin ? QStringLiteral("LEFT JOIN ") : QStringLiteral("RIGHT JOIN "))
                    + '"' + tabella + "\"  " + lettera
                 << "ON (" + uguaglianze.join(QStringLiteral(") AND (")) + ')';
        }
        sql.Righe << join;
        QStringList condizioni;
        for (const RigaQuery& riga : righe) {
            // The row that asks for the total is left out, since its text is no condition. Other
            // formulas stay out for the same reason.
            if (!RigaCampo(riga.Mostra) || riga.Condizione.isEmpty() || riga.Condizione.toUpper().contains(QLatin1String("SUMNOGROUP"))
                || TestoCalc(riga.Condizione) || TestoExtract(riga.Condizione))
                continue;
            if (riga.Condizione.startsWith(u'(')) {
                nomi.Controlla(riga.Condizione, riga.Nome);
                condizioni << ConvertiDateTestoSQL(riga.Condizione);
            } else {
                condizioni << nomi.Contenimento(riga, false, sql);
            }
        }
        if (!condizioni.isEmpty()) {
            sql.Righe << QStringLiteral("WHERE");
            for (int i = 0; i < condizioni.size(); ++i)
                sql.Righe << condizioni[i] + (i + 1 < condizioni.size() ? QStringLiteral(" and") : QString());
        }

        Query somma(dati_, &lettura_);
        somma.SetSQL(sql.Righe);
        for (const auto& [nome, valore] : sql.Valori)
            somma.ParamByName(nome).SetValue(valore);
        somma.Open();
        // An answer without rows counts as a total of 0.
        const double totale = somma.Eof() ? 0 : somma.Fields(0).AsFloat();
        somma.Close();
        // Written into a statement: with the decimal point whatever the
        // module's separator.
        return espressione.left(parola) + QString::number(totale, 'g', 15) + espressione.mid(chiusa + 1);
    } catch (const DefinizioneRifiutata& rifiuto) {
        Dialogs().ShowMessage(MessageKind::Warning,
            rifiuto.Messaggio.isEmpty() ? QStringLiteral("Errore nell' esecuzione di SUMNOGROUP") : rifiuto.Messaggio);
    } catch (const std::exception& errore) {
        qWarning("Query tool: %s", errore.what());
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Errore nell' esecuzione di SUMNOGROUP"));
    }
    return {};
}

void TIBFQuerForm::RimuoviOrdinamento(QStringList& righe)
{
    // Searches from the end and cuts from the last line holding the words. OrdinaRisposta calls it
    // only when a sort was added, so a user's text with the same words is not cut from an unsorted
    // statement.
    for (qsizetype i = righe.size() - 1; i >= 0; --i) {
        if (righe[i].contains(QLatin1String("ORDER BY"))) {
            righe.erase(righe.begin() + i, righe.end());
            return;
        }
    }
}

bool TIBFQuerForm::OrdinaRisposta(const std::vector<int>& colonne, bool decrescente)
{
    // A working answer is sorted in memory, without going back to the database. Otherwise the kept
    // statement gets a new ORDER BY and runs again.
    if (rispostaLavoro_ && rispostaCorrente_ == rispostaLavoro_.get()) {
        QStringList nomi;
        // Columns are counted from 1, as in an ORDER BY, and fields from 0.
        for (int colonna : colonne)
            nomi << rispostaLavoro_->Fields(colonna - 1).FieldName;
        if (!nomi.isEmpty())
            rispostaLavoro_->SortOnFields(nomi.join(u';'), false, decrescente);
        OrdineApplicato = !colonne.empty();
        return true;
    }
    if (!risposta_)
        return false;
    // The old order goes first, or the statement would carry two. An empty `colonne` therefore
    // brings back the unsorted answer.
    if (OrdineApplicato)
        RimuoviOrdinamento(ultimo_.Righe);
    if (!colonne.empty()) {
        // One direction for the whole key: written after every column, as
        // the database reads a direction for the column it follows only.
        ultimo_.Righe << QStringLiteral("ORDER BY");
        // Columns 2 and 3 in descending order give "2 DESCENDING, " and "3 DESCENDING". Positions
        // also work on a union, whose result has no table alias to name.
        for (size_t i = 0; i < colonne.size(); ++i)
            ultimo_.Righe << QString::number(colonne[i]) + (decrescente ? QStringLiteral(" DESCENDING") : QString())
                    + (i + 1 < colonne.size() ? QStringLiteral(", ") : QString());
    }
    // Set before the opening, because the statement already carries the clause even if the run
    // fails, and the next sort must remove it.
    OrdineApplicato = !colonne.empty();
    if (ApriRisposta(*risposta_, ultimo_))
        return true;
    Dialogs().ShowMessage(MessageKind::Warning, MessaggioSintassi);
    return false;
}
