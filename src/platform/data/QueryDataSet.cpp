#include "platform/data/QueryDataSet.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/data/Catalogue.h"
#include "platform/db/Transaction.h"

QueryDataSet::QueryDataSet(Database* database, Transaction* transaction)
    : query_(database, transaction)
{
}

QueryDataSet::~QueryDataSet()
{
    // A data set freed while open closes without its handlers, like a query.
    cursore_.reset();
    lasciato_.reset();
    query_.Close();
}

void QueryDataSet::SetChiusuraDifferita(bool on)
{
    chiusuraDifferita_ = on;
    if (!on)
        lasciato_.reset();
}

Transaction& QueryDataSet::CurrentTransaction() const
{
    Transaction* transaction = GetTransaction();
    if (!transaction && GetDatabase())
        transaction = GetDatabase()->DefaultTransaction();
    if (!transaction)
        throw DbError(QStringLiteral("Nessuna transazione per il data set"), 0, {});
    return *transaction;
}

void QueryDataSet::SetCacheRows(int rows)
{
    maxChunks_ = std::max(2, (rows + ChunkRows - 1) / ChunkRows);
}

namespace {

// The fields the list shows: the columns a versioned statement reads after
// them (`nascoste`) are the rows' own, not the list's.
std::vector<DataField> QueryDataSetFields(Query& query, int nascoste = 0)
{
    std::vector<DataField> fields;
    for (int i = 0; i < query.FieldCount() - nascoste; ++i) {
        const Field& f = query.Fields(i);
        DataField field;
        field.FieldName = f.FieldName();
        field.RelationName = f.RelationName().trimmed();
        field.ColumnName = f.ColumnName().trimmed();
        field.DataType = f.DataType();
        field.Size = f.Size();
        field.Scale = f.Scale();
        field.Required = !f.Nullable();
        field.WithoutCharSet = f.WithoutCharSet();
        fields.push_back(field);
    }
    return fields;
}

}

void QueryDataSet::Prepare()
{
    query_.Prepare();
    fields_ = QueryDataSetFields(query_);
}

// No rows read, in any way.
void QueryDataSet::Svuota()
{
    chunks_.clear();
    recent_.clear();
    prima_.clear();
    riserva_.clear();
    riservaInizio_ = false;
    read_ = 0;
    ancorata_ = false;
    finestre_ = false;
    avanti_.clear();
    fineAvanti_ = false;
    primiChunk_.clear();
    dalCursore_ = 0;
    ultimaDalCursore_.clear();
    improntaCursore_ = 0;
    cursoreFinito_ = false;
    seguito_.reset();
    incompleta_ = false;
}

void QueryDataSet::DoOpen()
{
    Svuota();
    DecidiVersioni();
    const std::optional<Ancora> ancora = std::exchange(ancora_, std::nullopt);
    const bool ordinata = ancora && PreparaOrdine(*ancora);
    if (ordinata && (ancora->Ultima || !ancora->EspressioneRiga.isEmpty()) && ApriAncorata(*ancora)) {
        ancorata_ = true;
        OpenedInTheMiddle();
        return;
    }
    if (!ordinata)
        campiOrdine_.clear(); // no sort values to carry
    cursore_ = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
    cursore_->SetSQL(ConVersioni(query_.SQL()));
    CopyParams(*cursore_);
    if (ordinata && Ordina(*cursore_, std::nullopt)) {
        cursore_.reset();
        return;
    }
    Esegui(*cursore_);
    fields_ = QueryDataSetFields(*cursore_, nascoste_);
}

void QueryDataSet::DoClose()
{
    lasciato_.reset();
    if (chiusuraDifferita_ && cursore_ && cursore_->Active() && cursore_->Plan().contains(QLatin1String("SORT (")))
        lasciato_ = std::move(cursore_);
    cursore_.reset();
    readBack_.reset();
    Svuota();
}

namespace {

// Where each word of a statement at the outermost level starts and ends,
// upper-cased: what is in brackets, quotes and comments is left out.
struct ParolaSql {
    qsizetype inizio, fine;
    QString testo;
};
std::vector<ParolaSql> ParoleEsterne(const QString& sql)
{
    std::vector<ParolaSql> parole;
    int livello = 0;
    const auto parola = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype chiusa = sql.indexOf(c, i + 1);
            i = chiusa < 0 ? sql.size() : chiusa + 1;
        } else if (c == u'-' && sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype riga = sql.indexOf(u'\n', i);
            i = riga < 0 ? sql.size() : riga + 1;
        } else if (c == u'/' && sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype chiusa = sql.indexOf(QLatin1String("*/"), i + 2);
            i = chiusa < 0 ? sql.size() : chiusa + 2;
        } else if (c == u'(') {
            ++livello;
            ++i;
        } else if (c == u')') {
            --livello;
            ++i;
        } else if (parola(c)) {
            qsizetype fine = i;
            while (fine < sql.size() && parola(sql[fine]))
                ++fine;
            if (livello == 0)
                parole.push_back({i, fine, sql.mid(i, fine - i).toUpper()});
            i = fine;
        } else
            ++i;
    }
    return parole;
}

} // namespace

// The list reads the version and the place of each row of its first
// field's reading beside its own columns, where its statement can carry
// them: the statement with them must be one the engine takes, and give
// its own columns and the two more.
void QueryDataSet::DecidiVersioni()
{
    const QString testo = query_.Text();
    if (testo == testoVersioni_)
        return;
    testoVersioni_ = testo;
    qualificatore_.clear();
    nascoste_ = 0;
    try {
        Query descrizione(query_.GetDatabase(), query_.GetTransaction());
        descrizione.SetSQL(query_.SQL());
        const std::vector<Query::ColumnSource> fonti = descrizione.ColumnSources();
        if (fonti.empty() || fonti[0].Relation.isEmpty() || !fonti[0].SingleReading)
            return;
        qualificatore_ = QuotedIdentifier(fonti[0].Alias.isEmpty() ? fonti[0].Relation : fonti[0].Alias);
        nascoste_ = 2;
        Query versionata(query_.GetDatabase(), query_.GetTransaction());
        versionata.SetSQL(ConVersioni(query_.SQL()));
        versionata.Prepare();
        if (versionata.FieldCount() == descrizione.FieldCount() + nascoste_)
            return;
    } catch (const DbError&) {
    }
    qualificatore_.clear();
    nascoste_ = 0;
}

// The statement reading the version and the place of each row of the
// first field's reading after its own columns; a select list that is a
// bare "*" names that reading's columns, which the engine takes with more.
QStringList QueryDataSet::ConVersioni(const QStringList& sql) const
{
    if (nascoste_ == 0)
        return sql;
    QString testo = sql.join('\n');
    const std::vector<ParolaSql> parole = ParoleEsterne(testo);
    const auto select = std::find_if(parole.begin(), parole.end(), [](const ParolaSql& p) { return p.testo == "SELECT"; });
    const auto from = std::find_if(select, parole.end(), [](const ParolaSql& p) { return p.testo == "FROM"; });
    if (select == parole.end() || from == parole.end())
        return sql;
    QString elenco = testo.mid(select->fine, from->inizio - select->fine);
    const qsizetype stella = elenco.trimmed().endsWith(u'*') ? elenco.lastIndexOf(u'*') : -1;
    const QString prima = stella >= 0 ? elenco.left(stella).trimmed() : QString();
    if (stella >= 0 && (prima.isEmpty() || prima.back().isLetterOrNumber()))
        elenco.replace(stella, 1, qualificatore_ + ".*");
    const QString colonne = ", " + qualificatore_ + ".RDB$RECORD_VERSION, " + qualificatore_ + ".RDB$DB_KEY ";
    testo.replace(select->fine, from->inizio - select->fine, elenco.trimmed().prepend(u' ') + colonne);
    return {testo};
}

QVariant QueryDataSet::Nascosta(int row, int indice)
{
    if (nascoste_ == 0)
        return {};
    const QVariantList* record = Record(row);
    return record && record->size() >= nascoste_ ? record->value(record->size() - nascoste_ + indice) : QVariant();
}

QVariant QueryDataSet::RowVersion(int row)
{
    return Nascosta(row, 0);
}

QVariant QueryDataSet::RowDbKey(int row)
{
    return Nascosta(row, 1);
}

namespace {

const QString AncoraParametro = QStringLiteral("DATASETANCORA%1");
const QString AncoraLimite = QStringLiteral("DATASETLIMITE");
const QString ConfineDopo = QStringLiteral("DATASETDOPO");
const QString ConfineFino = QStringLiteral("DATASETFINO");
const QString ConfineSalto = QStringLiteral("DATASETSALTO");
const QString Derivata = QStringLiteral("DATASETLISTA");

// The least and greatest value of an integer column of this type.
std::optional<std::pair<qint64, qint64>> Estremi(FieldType tipo)
{
    switch (tipo) {
    case FieldType::Smallint: return std::pair<qint64, qint64>{-32768, 32767};
    case FieldType::Integer: return std::pair<qint64, qint64>{INT32_MIN, INT32_MAX};
    case FieldType::Largeint: return std::pair<qint64, qint64>{INT64_MIN, INT64_MAX};
    default: return std::nullopt;
    }
}

} // namespace

void QueryDataSet::Esegui(Query& query)
{
    ++istruzioni_;
    query.Open();
}

// A row as the list shows it, followed, when the list has a sort order of
// its own, by the row's sort values as the engine holds them (a time to the
// tenth of a millisecond, where the value shown stops at the millisecond),
// so that the rows before and after it are read from exactly where it stands.
QVariantList QueryDataSet::LeggiRecord(Query& query)
{
    const int mostrati = query.FieldCount() - nascoste_;
    QVariantList record;
    record.reserve(query.FieldCount() + qsizetype(campiOrdine_.size()));
    for (int i = 0; i < mostrati; ++i)
        record.append(query.Fields(i).Value());
    for (const int campo : campiOrdine_)
        record.append(query.Fields(campo).ExactValue());
    // Then each time (and text of no character set) as the engine keeps it
    // (ExactRowValue): the key of a write, and a row found again, must be
    // the row's to the last digit and byte.
    for (int i = 0; i < mostrati; ++i)
        if (Esatto(query.Fields(i).DataType(), query.Fields(i).WithoutCharSet()))
            record.append(query.Fields(i).ExactValue());
    // Last the row's version and place, as the list read them.
    for (int i = mostrati; i < query.FieldCount(); ++i)
        record.append(query.Fields(i).Value());
    return record;
}

bool QueryDataSet::Esatto(FieldType tipo, bool senzaCharSet)
{
    return tipo == FieldType::DateTime || tipo == FieldType::Time || (tipo == FieldType::String && senzaCharSet);
}

// Where a record keeps the field's value as the engine keeps it: after the
// fields and the sort values, the times in field order.
qsizetype QueryDataSet::PosizioneEsatta(int field) const
{
    qsizetype posizione = FieldCount() + qsizetype(campiOrdine_.size());
    for (int i = 0; i < field; ++i)
        posizione += Esatto(fields_[size_t(i)].DataType, fields_[size_t(i)].WithoutCharSet) ? 1 : 0;
    return posizione;
}

// The sort values a row read by LeggiRecord carries.
QVariantList QueryDataSet::ValoriOrdine(const QVariantList& record) const
{
    return record.mid(FieldCount(), qsizetype(campiOrdine_.size()));
}

int QueryDataSet::IndiceCampo(const QString& nome, const QString& espressione) const
{
    int trovato = nome.isEmpty() ? -1 : FieldIndex(nome);
    for (int i = 0; trovato < 0 && i < FieldCount(); ++i)
        if (fields_[size_t(i)].Origin().compare(espressione, Qt::CaseInsensitive) == 0)
            trovato = i;
    return trovato;
}

// The list's columns, numbered in a derived table: the conditions go after
// the whole statement, whatever it holds, and compare with the columns' own
// types and collations.
bool QueryDataSet::PreparaOrdine(const Ancora& ancora)
{
    if (ancora.Ordine.empty())
        return false;
    // The columns are those of the list's own statement, the selection and
    // its order: preparing that one, which the list opens with from the top,
    // spares preparing the selection alone as well.
    Query base(query_.GetDatabase(), query_.GetTransaction());
    const bool ordinata = query_.SQL().mid(0, ancora.Selezione.size()) == ancora.Selezione;
    base.SetSQL(ConVersioni(ordinata ? query_.SQL() : ancora.Selezione));
    base.Prepare();
    fields_ = QueryDataSetFields(base, nascoste_);
    QStringList colonne;
    for (int i = 0; i < FieldCount() + nascoste_; ++i)
        colonne << QStringLiteral("C%1").arg(i);
    derivata_ = QStringList {QStringLiteral("SELECT * FROM (")} + ConVersioni(ancora.Selezione)
        + QStringList {") " + Derivata + " (" + colonne.join(',') + ')'};
    campiOrdine_.clear();
    ordine_.clear();
    insensibili_.clear();
    for (const Ancora::Chiave& chiave : ancora.Ordine) {
        const int indice = IndiceCampo(chiave.Campo, chiave.Espressione);
        if (indice < 0)
            return false;
        const bool insensibile = Insensibile(fields_[size_t(indice)]);
        campiOrdine_.push_back(indice);
        insensibili_.push_back(insensibile);
        ordine_.push_back({{}, fields_[size_t(indice)].FieldName, chiave.Discendente});
        ordine_.back().Espressione = ColonnaOrdine(ordine_.size() - 1, Derivata);
    }
    return true;
}

bool QueryDataSet::ApriAncorata(const Ancora& ancora)
{
    auto colonna = [](int i) { return Derivata + QStringLiteral(".C%1").arg(i); };
    // The row's sort values, read through the list's own statement: a row
    // the list does not hold is not found. The last row is the first of the
    // list read backwards, the engine sorting only the sort values.
    QStringList valori;
    for (const int campo : campiOrdine_)
        valori << colonna(campo);
    QStringList sql = derivata_;
    sql.front() = "SELECT " + valori.join(',') + " FROM (";
    Query riga(query_.GetDatabase(), query_.GetTransaction());
    if (ancora.Ultima)
        riga.SetSQL(sql + QStringList {OrdineAncora(true, Derivata), QStringLiteral("ROWS 1")});
    else {
        const int indice = IndiceCampo(ancora.EspressioneRiga, ancora.EspressioneRiga);
        if (indice < 0)
            return false;
        riga.SetSQL(sql + QStringList {"WHERE " + colonna(indice) + " = :DATASETRIGA"});
    }
    CopyParams(riga);
    if (!ancora.Ultima)
        riga.ParamByName("DATASETRIGA").SetValue(ancora.ValoreRiga);
    Esegui(riga);
    if (riga.Eof())
        return false;
    // The values as the engine holds them (a time to the tenth of a
    // millisecond), to compare with.
    valoriPrima_.clear();
    for (int i = 0; i < riga.FieldCount(); ++i)
        valoriPrima_.append(riga.Fields(i).ExactValue());
    riga.Close();
    cursore_ = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
    cursore_->SetSQL(derivata_ + QStringList {"WHERE " + CondizioneAncora(false, valoriPrima_), OrdineAncora(false, Derivata)});
    LegaAncora(*cursore_);
    if (Ordina(*cursore_, valoriPrima_))
        cursore_.reset();
    else
        Esegui(*cursore_);
    return true;
}

// Where the engine would sort whole rows for the cursor (every row after
// the first wanted, for the first page), the list is read a few pages at a
// time instead, from `da` on (from the top without): true, and the first
// rows are read.
bool QueryDataSet::Ordina(Query& cursore, const std::optional<QVariantList>& da)
{
    if (!cursore.Plan().contains(QLatin1String("SORT (")))
        return false;
    finestre_ = true;
    lungoIndice_ = false;
    if (!insensibili_.front()) {
        Query confine(query_.GetDatabase(), query_.GetTransaction());
        confine.SetSQL(ConfineSQL(false, std::nullopt));
        lungoIndice_ = !confine.Plan().contains(QLatin1String("SORT ("));
    }
    Accoda(LeggiDopo(da, true, RighePrima));
    return true;
}

void QueryDataSet::Accoda(Lettura lettura)
{
    fineAvanti_ = lettura.fine;
    if (lettura.righe.empty())
        return;
    ultimiValori_ = ValoriOrdine(lettura.righe.back());
    avanti_.insert(avanti_.end(), std::make_move_iterator(lettura.righe.begin()), std::make_move_iterator(lettura.righe.end()));
}

// At least `righe` rows after the row whose sort values are `valori` (from
// it when `compresa`; from the top without), in the list's order, unless
// the list ends before.
QueryDataSet::Lettura QueryDataSet::LeggiDopo(const std::optional<QVariantList>& valori, bool compresa, int righe)
{
    if (lungoIndice_)
        return LeggiLungoIndice(valori, compresa, righe);
    Lettura lettura;
    lettura.righe = LeggiPerChiavi(righe, false, valori, compresa);
    lettura.fine = int(lettura.righe.size()) < righe;
    return lettura;
}

// Along the index on the first key, ascending or descending as the key: the
// value `righe` rows on bounds the read, which the index gives without
// sorting, so the engine sorts only the rows up to it; every row of that
// value is in, so the rows read are the list's own whatever the later keys.
// A value with more ties than rows wanted takes another bound after it.
QueryDataSet::Lettura QueryDataSet::LeggiLungoIndice(const std::optional<QVariantList>& valori, bool compresa, int righe)
{
    const QString& e = ordine_.front().Espressione;
    const bool discendente = ordine_.front().Discendente;
    // NULL, the least value, is among the rows ascending only from the top
    // or from a row whose first key is NULL; descending it ends the list, so
    // from such a row the rest of the list is read at once.
    const bool nulli = !valori || valori->front().isNull();
    const bool coda = discendente && valori && valori->front().isNull();
    Lettura lettura;
    std::optional<QVariant> dopo; // the previous read's bound
    while (int(lettura.righe.size()) < righe) {
        const std::optional<QVariant> fino = coda ? std::nullopt : Confine(valori, dopo, righe - int(lettura.righe.size()));
        // Descending, a NULL bound is the last value: the read takes the rest.
        const bool ultima = !fino || (discendente && fino->isNull());
        QStringList condizioni;
        if (valori)
            condizioni << CondizioneAncora(false, *valori, compresa);
        if (dopo && dopo->isNull())
            condizioni << e + " IS NOT NULL";
        else if (dopo && !discendente)
            condizioni << e + " > :" + ConfineDopo;
        else if (dopo && ultima) // descending, the rest ends with the NULLs
            condizioni << "(" + e + " < :" + ConfineDopo + " OR " + e + " IS NULL)";
        else if (dopo)
            condizioni << e + " < :" + ConfineDopo;
        if (!ultima) {
            if (discendente)
                condizioni << e + " >= :" + ConfineFino;
            else if (fino->isNull())
                condizioni << e + " IS NULL";
            else if (nulli && !dopo)
                condizioni << "(" + e + " <= :" + ConfineFino + " OR " + e + " IS NULL)";
            else
                condizioni << e + " <= :" + ConfineFino;
        }
        Query finestra(query_.GetDatabase(), query_.GetTransaction());
        finestra.SetSQL(derivata_ + QStringList {condizioni.isEmpty() ? QString() : "WHERE " + condizioni.join(" AND "), OrdineAncora(false, Derivata)});
        if (valori)
            LegaValori(finestra, *valori);
        else
            CopyParams(finestra);
        if (dopo && !dopo->isNull())
            finestra.ParamByName(ConfineDopo).SetValue(*dopo);
        if (!ultima && !fino->isNull())
            finestra.ParamByName(ConfineFino).SetValue(*fino);
        for (Esegui(finestra); !finestra.Eof(); finestra.Next())
            lettura.righe.push_back(LeggiRecord(finestra));
        finestra.Close();
        if (ultima) {
            lettura.fine = true;
            break;
        }
        dopo = fino;
    }
    return lettura;
}

// The first key's values in the list's order along the index, from the
// first row's (`daValore`) or after the value `dopo`.
QString QueryDataSet::ConfineSQL(bool daValore, const std::optional<QVariant>& dopo) const
{
    const QString& e = ordine_.front().Espressione;
    const bool discendente = ordine_.front().Discendente;
    QStringList condizioni;
    if (daValore)
        condizioni << e + (discendente ? " <= :" : " >= :") + AncoraParametro.arg(0);
    if (dopo)
        condizioni << (dopo->isNull() ? e + " IS NOT NULL" : e + (discendente ? " < :" : " > :") + ConfineDopo);
    QStringList sql = derivata_;
    sql.front() = "SELECT " + e + " FROM (";
    return (sql + QStringList {condizioni.isEmpty() ? QString() : "WHERE " + condizioni.join(" AND "),
                   "ORDER BY " + e + (discendente ? " DESC" : ""), "ROWS :" + ConfineSalto + " TO :" + ConfineSalto})
        .join('\n');
}

// The first key's value `salto` rows on from the row whose sort values are
// `valori` (counted from its first key's first row) or after the value
// `dopo`; none when the list ends before. A NULL value is a bound too.
std::optional<QVariant> QueryDataSet::Confine(const std::optional<QVariantList>& valori, const std::optional<QVariant>& dopo, int salto)
{
    const bool daValore = valori && !valori->front().isNull() && !dopo;
    Query confine(query_.GetDatabase(), query_.GetTransaction());
    confine.SetSQL(ConfineSQL(daValore, dopo));
    CopyParams(confine);
    if (daValore)
        confine.ParamByName(AncoraParametro.arg(0)).SetValue(valori->front());
    if (dopo && !dopo->isNull())
        confine.ParamByName(ConfineDopo).SetValue(*dopo);
    confine.ParamByName(ConfineSalto).SetInteger(salto);
    Esegui(confine);
    std::optional<QVariant> valore;
    if (!confine.Eof())
        valore = confine.Fields(0).ExactValue();
    confine.Close();
    return valore;
}

// The list's order, or its exact mirror. NULL is the least value to the
// engine (first ascending, last descending): the mirror places it at the
// other end, and says so rather than rely on the defaults.
QString QueryDataSet::OrdineAncora(bool inverso, const QString& tabella) const
{
    QStringList chiavi;
    for (size_t i = 0; i < ordine_.size(); ++i) {
        const bool discendente = ordine_[i].Discendente != inverso;
        chiavi << ColonnaOrdine(i, tabella) + (discendente ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    }
    return "ORDER BY " + chiavi.join(',');
}

// The sort key `chiave` as a column of the list's derived table, or of
// another with the same column names.
QString QueryDataSet::ColonnaOrdine(size_t chiave, const QString& tabella) const
{
    return tabella + QStringLiteral(".C%1").arg(campiOrdine_[chiave]) + (insensibili_[chiave] ? QStringLiteral(" COLLATE UNICODE") : QString());
}

// A parameter compared with the sort key `chiave`: a text takes the column's
// own type, and so its collation, as a literal would; bound as it is, it
// would be compared under its character set's plain collation, which orders
// otherwise than a case- or accent-insensitive column.
QString QueryDataSet::Confrontabile(const QString& parametro, int chiave) const
{
    if (!insensibili_[size_t(chiave)])
        return parametro;
    return "CAST(" + parametro + " AS TYPE OF COLUMN " + fields_[size_t(campiOrdine_[size_t(chiave)])].Origin() + ") COLLATE UNICODE";
}

// A text column of a collation that ignores case or accents (UNICODE_CI,
// UNICODE_CI_AI): its `=` holds rows equal that its ORDER BY still tells
// apart, case and accents breaking the ties as UNICODE orders them. The
// list's keys on it are compared and ordered under UNICODE, which orders
// as the column does and is equal only where the order is.
bool QueryDataSet::Insensibile(const DataField& campo)
{
    if (campo.DataType != FieldType::String || campo.Origin().isEmpty())
        return false;
    // A column's collation is read once: every jump asks again.
    const auto nota = collazioni_.find(campo.Origin());
    if (nota != collazioni_.end())
        return nota->second;
    Query collazione(query_.GetDatabase(), query_.GetTransaction());
    collazione.SetSQL(QStringList {"SELECT CO.RDB$COLLATION_ATTRIBUTES, CS.RDB$CHARACTER_SET_NAME",
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE",
        "JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID",
        "JOIN RDB$COLLATIONS CO ON CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID",
        "  AND CO.RDB$COLLATION_ID = COALESCE(RF.RDB$COLLATION_ID, F.RDB$COLLATION_ID, 0)",
        "WHERE RF.RDB$RELATION_NAME = :TABELLA AND RF.RDB$FIELD_NAME = :CAMPO"});
    collazione.ParamByName("TABELLA").SetString(campo.RelationName);
    collazione.ParamByName("CAMPO").SetString(campo.ColumnName);
    Esegui(collazione);
    const bool insensibile = !collazione.Eof() && (collazione.Fields(0).AsInteger() & 6) != 0
        && collazione.Fields(1).Value().toString().trimmed() == QLatin1String("UTF8");
    collazione.Close();
    collazioni_.emplace(campo.Origin(), insensibile);
    return insensibile;
}

// The list's parameters, and the sort values that the conditions of a
// reading from a row compare with.
void QueryDataSet::LegaValori(Query& target, const QVariantList& valori)
{
    CopyParams(target);
    // A NULL value is written into the condition as IS NULL: no parameter.
    for (int i = 0; i < valori.size(); ++i)
        if (!valori[i].isNull())
            target.ParamByName(AncoraParametro.arg(i)).SetValue(valori[i]);
}

// The rows from (prima false; after, without `compresa`) or strictly before
// the row whose sort values are `valori`, in the list's order; NULL is the
// least value, as the engine orders it. Every comparison is the engine's, on
// the column itself, so it agrees with the order under any collation.
QString QueryDataSet::CondizioneAncora(bool prima, const QVariantList& valori, bool compresa) const
{
    auto parametro = [&](int i) { return Confrontabile(':' + AncoraParametro.arg(i), i); };
    auto uguale = [&](int i) {
        const QString& e = ordine_[size_t(i)].Espressione;
        return valori[i].isNull() ? e + " IS NULL" : e + " = " + parametro(i);
    };
    auto minore = [&](int i) {
        const QString& e = ordine_[size_t(i)].Espressione;
        return valori[i].isNull() ? QString() : "(" + e + " IS NULL OR " + e + " < " + parametro(i) + ")";
    };
    auto maggiore = [&](int i) {
        const QString& e = ordine_[size_t(i)].Espressione;
        return valori[i].isNull() ? e + " IS NOT NULL" : e + " > " + parametro(i);
    };
    QStringList alternative;
    QStringList uguali;
    for (int i = 0; i < int(ordine_.size()); ++i) {
        const QString passo = prima != ordine_[size_t(i)].Discendente ? minore(i) : maggiore(i);
        if (!passo.isEmpty())
            alternative << "(" + (uguali + QStringList {passo}).join(" AND ") + ")";
        uguali << uguale(i);
    }
    if (!prima && compresa)
        alternative << "(" + uguali.join(" AND ") + ")";
    QString condizione = alternative.isEmpty() ? QStringLiteral("1=0") : alternative.join(" OR ");
    // The first key's own bound, which an index on it starts from.
    const QString& e = ordine_.front().Espressione;
    if (!valori[0].isNull()) {
        if (prima == ordine_.front().Discendente)
            condizione = e + " >= " + parametro(0) + " AND (" + condizione + ")";
        else
            condizione = "(" + e + " <= " + parametro(0) + " OR " + e + " IS NULL) AND (" + condizione + ")";
    }
    return "(" + condizione + ")";
}

// A value of the first sort key (ascending) a little before `valore`, from
// how far the rows held run on from it (`lontano`): the rows from it up to
// the first held are read in the list's own order, which an index on the
// key gives without sorting. Only a hint of where to start: the rows come
// from the condition, and too few send the read to the list's order
// reversed. None where no such value is sure to be a value of the column.
std::optional<QVariant> QueryDataSet::LimiteVicino(const QVariant& valore, const QVariant& lontano, FieldType tipo) const
{
    if (valore.isNull() || lontano.isNull())
        return std::nullopt;
    switch (valore.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const std::optional<std::pair<qint64, qint64>> estremi = Estremi(tipo);
        if (!estremi)
            return std::nullopt;
        const qint64 v = valore.toLongLong();
        const qint64 l = lontano.toLongLong();
        if (l < v)
            return std::nullopt;
        // v - 2 (l - v) - 1, only when it stays within the column's type.
        const qint64 spazio = l - v > (INT64_MAX - 1) / 4 ? INT64_MAX / 2 : 2 * (l - v) + 1;
        if (v < estremi->first + spazio)
            return std::nullopt;
        return QVariant(v - spazio);
    }
    case QMetaType::Double: {
        const double v = valore.toDouble();
        const double limite = v - 2 * (lontano.toDouble() - v) - 1;
        if (!std::isfinite(limite) || limite >= v || tipo != FieldType::Float)
            return std::nullopt;
        return QVariant(limite);
    }
    case QMetaType::QDate: {
        const qint64 giorni = valore.toDate().daysTo(lontano.toDate());
        const QDate limite = valore.toDate().addDays(-2 * giorni - 1);
        if (giorni < 0 || !limite.isValid() || limite.year() < 1)
            return std::nullopt;
        return QVariant(limite);
    }
    case QMetaType::QString: {
        const QString v = valore.toString();
        const QString l = lontano.toString();
        qsizetype comune = 0;
        while (comune < v.size() && comune < l.size() && v[comune] == l[comune])
            ++comune;
        // Codes number their rows in a run of digits ("C00050000" on to
        // "C00050255"): the same distance twice over before it, as for a
        // number, written as wide.
        auto cifra = [](QChar c) { return c >= u'0' && c <= u'9'; };
        qsizetype inizio = comune;
        while (inizio > 0 && cifra(v[inizio - 1]))
            --inizio;
        qsizetype fine = comune;
        while (fine < v.size() && fine < l.size() && cifra(v[fine]) && cifra(l[fine]))
            ++fine;
        const qsizetype cifre = fine - inizio;
        if (fine > comune && cifre <= 18 && (fine == v.size() || !cifra(v[fine])) && (fine == l.size() || !cifra(l[fine]))) {
            const qint64 n = v.mid(inizio, cifre).toLongLong();
            const qint64 limite = n - 2 * (l.mid(inizio, cifre).toLongLong() - n) - 1;
            if (limite >= 0 && limite < n)
                return QVariant(v.left(inizio) + QString::number(limite).rightJustified(cifre, u'0'));
            comune = inizio;
        }
        // Else the part both texts share: every text that starts with it, up
        // to the first held, is before it.
        if (comune == 0)
            return std::nullopt;
        return QVariant(v.left(comune));
    }
    default:
        return std::nullopt;
    }
}

// Ascending on an index, the rows before the first held are quicker read
// forward from a value a little before it, when there are enough rows
// between them: at most `righe` of them, the nearest, in the list's order;
// none when the engine would sort for it or too few rows are there.
std::deque<QVariantList> QueryDataSet::LeggiDaVicino(int count, int righe)
{
    if (ordine_.front().Discendente)
        return {};
    // The row a page after the first read, which tells how far apart the
    // values of a page lie.
    const int lontana = ChunkRows - 1 - int(riserva_.size());
    QVariant lontano;
    if (lontana < 0)
        lontano = riserva_[size_t(ChunkRows - 1)].value(campiOrdine_.front());
    else if (lontana < int(prima_.size()) + read_)
        lontano = RowValue(lontana, campiOrdine_.front());
    const std::optional<QVariant> limite = LimiteVicino(valoriPrima_[0], lontano, fields_[size_t(campiOrdine_.front())].DataType);
    if (!limite)
        return {};
    // Both ends bound the index's range (a value between them is not NULL),
    // so the read ends at the first row read, not at the index's end.
    const QString& e = ordine_.front().Espressione;
    Query vicine(query_.GetDatabase(), query_.GetTransaction());
    vicine.SetSQL(derivata_ + QStringList {"WHERE " + e + " >= " + Confrontabile(':' + AncoraLimite, 0) + " AND " + e + " <= "
            + Confrontabile(':' + AncoraParametro.arg(0), 0) + " AND " + CondizioneAncora(true, valoriPrima_),
        OrdineAncora(false, Derivata)});
    // Without an index to follow, the engine would sort every row from the
    // limit on: the read by the keys costs no more and never fails.
    if (vicine.Plan().contains(QLatin1String("SORT (")))
        return {};
    LegaAncora(vicine);
    vicine.ParamByName(AncoraLimite).SetValue(*limite);
    std::deque<QVariantList> lette;
    for (Esegui(vicine); !vicine.Eof(); vicine.Next()) {
        lette.push_back(LeggiRecord(vicine));
        if (int(lette.size()) > righe)
            lette.pop_front();
    }
    vicine.Close();
    if (int(lette.size()) < count)
        lette.clear();
    return lette;
}

// The `righe` rows before (`prima`) or after the row whose sort values are
// `valori` (from it when `compresa`; from an end of the list without), in
// the list's order: the list's order, or its mirror, from there, the engine
// sorting only the rows' sort values (a sort of whole rows costs many times
// more), and the whole rows then found by those values, which end in a
// unique key. One statement.
std::deque<QVariantList> QueryDataSet::LeggiPerChiavi(int righe, bool prima, const std::optional<QVariantList>& valori, bool compresa)
{
    const QString Chiavi = QStringLiteral("DATASETCHIAVI");
    const QString Righe = QStringLiteral("DATASETRIGHE");
    std::vector<int> campi = campiOrdine_;
    std::sort(campi.begin(), campi.end());
    campi.erase(std::unique(campi.begin(), campi.end()), campi.end());
    QStringList colonne, uguali;
    for (const int campo : campi) {
        const QString c = QStringLiteral("C%1").arg(campo);
        colonne << Derivata + '.' + c + ' ' + c;
        // Equal as stored, whatever the column's collation says is equal:
        // each sort value finds its own row and no other.
        const QString esatto = Insensibile(fields_[size_t(campo)]) ? QStringLiteral(" COLLATE UTF8") : QString();
        uguali << Righe + '.' + c + esatto + " IS NOT DISTINCT FROM " + Chiavi + '.' + c + esatto;
    }
    Query lettura(query_.GetDatabase(), query_.GetTransaction());
    lettura.SetSQL(QStringList {"SELECT " + Righe + ".* FROM (SELECT " + colonne.join(',') + " FROM ("} + derivata_
        + QStringList {") " + Derivata, valori ? "WHERE " + CondizioneAncora(prima, *valori, compresa) : QString(),
            OrdineAncora(prima, Derivata), QStringLiteral("ROWS %1) ").arg(righe) + Chiavi, "JOIN ("}
        + derivata_ + QStringList {") " + Righe + " ON " + uguali.join(" AND "), OrdineAncora(false, Chiavi)});
    if (valori)
        LegaValori(lettura, *valori);
    else
        CopyParams(lettura);
    std::deque<QVariantList> lette;
    for (Esegui(lettura); !lettura.Eof(); lettura.Next())
        lette.push_back(LeggiRecord(lettura));
    lettura.Close();
    return lette;
}

// The `count` rows before the first read that a filter on the client
// accepts, in the list's order: it may refuse any row, so the rows are read
// on until it has accepted that many.
std::deque<QVariantList> QueryDataSet::LeggiTuttePrima(int count)
{
    Query lettura(query_.GetDatabase(), query_.GetTransaction());
    lettura.SetSQL(derivata_ + QStringList {"WHERE " + CondizioneAncora(true, valoriPrima_), OrdineAncora(true, Derivata)});
    LegaAncora(lettura);
    std::deque<QVariantList> lette;
    for (Esegui(lettura); !lettura.Eof() && int(lette.size()) < count; lettura.Next()) {
        QVariantList record = LeggiRecord(lettura);
        if (Accepts(record))
            lette.push_front(std::move(record));
    }
    lettura.Close();
    return lette;
}

int QueryDataSet::ReadRowsBefore(int count)
{
    if (!ancorata_)
        return 0;
    // Several pages are read at once, the sort the engine makes for them
    // costing the same as for one; those not yet wanted wait in reserve.
    if (int(riserva_.size()) < count && !riservaInizio_) {
        std::deque<QVariantList> lette;
        if (Filtered()) {
            lette = LeggiTuttePrima(count);
            riservaInizio_ = int(lette.size()) < count;
        } else {
            lette = LeggiDaVicino(count, RighePrima);
            if (lette.empty()) {
                lette = LeggiPerChiavi(RighePrima, true, valoriPrima_);
                riservaInizio_ = int(lette.size()) < RighePrima;
            }
        }
        if (!lette.empty())
            valoriPrima_ = ValoriOrdine(lette.front());
        riserva_.insert(riserva_.begin(), std::make_move_iterator(lette.begin()), std::make_move_iterator(lette.end()));
    }
    const int numero = std::min(count, int(riserva_.size()));
    const auto pagina = riserva_.end() - numero;
    prima_.insert(prima_.begin(), std::make_move_iterator(pagina), std::make_move_iterator(riserva_.end()));
    riserva_.erase(pagina, riserva_.end());
    return numero;
}

// The next row read forward, if the list has one: the cursor's, or the
// next of a few pages read at a time.
std::optional<QVariantList> QueryDataSet::Prossima()
{
    if (finestre_) {
        if (avanti_.empty() && !fineAvanti_)
            Accoda(LeggiDopo(ultimiValori_, false, RighePrima));
        if (avanti_.empty())
            return std::nullopt;
        QVariantList record = std::move(avanti_.front());
        avanti_.pop_front();
        return record;
    }
    // Query::Open already stands on the first row: the cursor's current row
    // is the next one to keep.
    Query* cursor = seguito_ ? seguito_.get() : &Cursor();
    if (cursoreFinito_)
        return std::nullopt;
    if (!cursor->Active()) {
        if (!Riprendi())
            return std::nullopt;
        cursor = seguito_.get();
    }
    if (cursor->Eof()) {
        cursoreFinito_ = true;
        return std::nullopt;
    }
    QVariantList record = LeggiRecord(*cursor);
    cursoreFinito_ = !cursor->Next();
    ++dalCursore_;
    improntaCursore_ = ImprontaRiga(improntaCursore_, record);
    ultimaDalCursore_ = record;
    return record;
}

// A row in the sequence of those read: where the engine keeps it, where the
// list reads that (an edit since leaves it the same row at the same place);
// else its values.
size_t QueryDataSet::ImprontaRiga(size_t impronta, const QVariantList& record) const
{
    if (nascoste_ > 0 && !record.isEmpty())
        return qHash(record.back().toByteArray(), impronta);
    for (const QVariant& valore : record) {
        impronta = qHash(valore.isNull(), impronta);
        if (!valore.isNull())
            impronta = qHash(valore.toString(), impronta);
    }
    return impronta;
}

// The cursor ended with its transaction before the list's last row (another
// list of that transaction saved, or was read again): the list reads on
// after its last row read, as the transaction now shows the rows after it.
// In a known order from that row's sort values. Else the list knows where
// it stopped only by the count of rows read: it reads on only where the
// statement gives again, one by one, the rows it read (rows of equal sort
// values may come in another order once one of them changed, and a row
// added or gone before shifts the rest: reading on by the count would then
// show rows twice and others never). Otherwise the list is incomplete, and
// says so: it never ends there as if that were all.
bool QueryDataSet::Riprendi()
{
    seguito_.reset();
    // The cursor's own statement with its own values (an anchored one's too).
    const auto comeIlCursore = [this](const QStringList& coda) {
        auto lettura = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
        lettura->SetSQL(Cursor().SQL() + coda);
        for (int i = 0; i < Cursor().ParamCount(); ++i)
            lettura->ParamByName(Cursor().Params(i).Name()).SetValue(Cursor().Params(i).Value());
        return lettura;
    };
    auto seguito = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
    if (dalCursore_ == 0) {
        seguito = comeIlCursore({});
        Esegui(*seguito);
        seguito_ = std::move(seguito);
        return true;
    }
    if (!campiOrdine_.empty() && !derivata_.isEmpty()) {
        const QVariantList valori = ValoriOrdine(ultimaDalCursore_);
        seguito->SetSQL(derivata_ + QStringList {"WHERE " + CondizioneAncora(false, valori, false), OrdineAncora(false, Derivata)});
        LegaValori(*seguito, valori);
        Esegui(*seguito);
        seguito_ = std::move(seguito);
        return true;
    }
    seguito = comeIlCursore({});
    Esegui(*seguito);
    size_t impronta = 0;
    int righe = 0;
    for (; righe < dalCursore_ && !seguito->Eof(); ++righe) {
        impronta = ImprontaRiga(impronta, LeggiRecord(*seguito));
        seguito->Next();
    }
    if (righe == dalCursore_ && impronta == improntaCursore_) {
        seguito_ = std::move(seguito);
        return true;
    }
    incompleta_ = true;
    cursoreFinito_ = true;
    emit RowsIncomplete();
    return false;
}

int QueryDataSet::ReadRows(int count)
{
    int kept = 0;
    Chunk* filling = nullptr;
    int fillingIndex = -1;
    while (kept < count) {
        std::optional<QVariantList> record = Prossima();
        if (!record)
            break;
        if (!Accepts(*record))
            continue;
        if (read_ / ChunkRows != fillingIndex) {
            fillingIndex = read_ / ChunkRows;
            filling = &ChunkFor(fillingIndex);
        }
        if (finestre_ && read_ % ChunkRows == 0)
            primiChunk_[fillingIndex] = ValoriOrdine(*record);
        filling->push_back(std::move(*record));
        ++read_;
        ++kept;
    }
    Evict();
    return kept;
}

QueryDataSet::Chunk& QueryDataSet::ChunkFor(int index)
{
    auto it = chunks_.find(index);
    if (it == chunks_.end()) {
        it = chunks_.emplace(index, Chunk{}).first;
        it->second.reserve(ChunkRows);
    } else
        recent_.remove(index);
    recent_.push_front(index);
    return it->second;
}

void QueryDataSet::Evict()
{
    // The chunk being filled stays; so does everything while a filter is on,
    // since filtered row numbers cannot be read back by position.
    if (Filtered())
        return;
    const int filling = read_ / ChunkRows;
    while (int(chunks_.size()) > maxChunks_) {
        auto victim = std::find_if(recent_.rbegin(), recent_.rend(), [&](int i) { return i != filling; });
        if (victim == recent_.rend())
            return;
        chunks_.erase(*victim);
        recent_.erase(std::next(victim).base());
    }
}

void QueryDataSet::CopyParams(Query& target)
{
    for (int i = 0; i < query_.ParamCount(); ++i)
        target.ParamByName(query_.Params(i).Name()).SetValue(query_.Params(i).Value());
}

void QueryDataSet::ReadBack(int index)
{
    // Read a few pages at a time, a chunk is read again from its first row.
    if (finestre_) {
        Lettura lettura = LeggiDopo(primiChunk_.at(index), true, ChunkRows);
        Chunk& chunk = ChunkFor(index);
        chunk.assign(std::make_move_iterator(lettura.righe.begin()),
            std::make_move_iterator(lettura.righe.begin() + std::min<qsizetype>(ChunkRows, lettura.righe.size())));
        Evict();
        return;
    }
    if (!readBack_) {
        readBack_ = std::make_unique<Query>(query_.GetDatabase(), query_.GetTransaction());
        readBack_->SetSQL(Cursor().SQL() + QStringList{QStringLiteral("ROWS :DATASETPRIMA TO :DATASETULTIMA")});
    }
    for (int i = 0; i < Cursor().ParamCount(); ++i)
        readBack_->ParamByName(Cursor().Params(i).Name()).SetValue(Cursor().Params(i).Value());
    const int first = index * ChunkRows;
    readBack_->ParamByName("DATASETPRIMA").SetInteger(first + 1);
    readBack_->ParamByName("DATASETULTIMA").SetInteger(std::min(first + ChunkRows, read_));
    Esegui(*readBack_);
    Chunk& chunk = ChunkFor(index);
    chunk.clear();
    for (; !readBack_->Eof(); readBack_->Next())
        chunk.push_back(LeggiRecord(*readBack_));
    readBack_->Close();
    Evict();
}

const QVariantList* QueryDataSet::Record(int row)
{
    if (row < int(prima_.size()))
        return &prima_[size_t(row)];
    row -= int(prima_.size());
    const int index = row / ChunkRows;
    auto it = chunks_.find(index);
    if (it == chunks_.end()) {
        ReadBack(index);
        it = chunks_.find(index);
        if (it == chunks_.end())
            return nullptr;
    } else if (recent_.front() != index) {
        recent_.remove(index);
        recent_.push_front(index);
    }
    const Chunk& chunk = it->second;
    const int offset = row % ChunkRows;
    if (offset >= int(chunk.size()))
        return nullptr;
    return &chunk[size_t(offset)];
}

QVariant QueryDataSet::RowValue(int row, int field)
{
    const QVariantList* record = Record(row);
    return record ? record->value(field) : QVariant();
}

QVariant QueryDataSet::ExactRowValue(int row, int field)
{
    if (field < 0 || field >= FieldCount() || !Esatto(fields_[size_t(field)].DataType, fields_[size_t(field)].WithoutCharSet))
        return RowValue(row, field);
    const QVariantList* record = Record(row);
    return record ? record->value(PosizioneEsatta(field)) : QVariant();
}

bool QueryDataSet::RefreshRow(int row, const QVariantMap& values)
{
    QVariantList* found = nullptr;
    if (row < int(prima_.size()))
        found = &prima_[size_t(row)];
    else {
        row -= int(prima_.size());
        auto it = chunks_.find(row / ChunkRows);
        if (it == chunks_.end() || row % ChunkRows >= int(it->second.size()))
            return false;
        found = &it->second[size_t(row % ChunkRows)];
    }
    QVariantList& record = *found;
    for (int i = 0; i < FieldCount() && i < record.size(); ++i) {
        auto value = values.constFind(Fields(i).FieldName);
        if (value == values.constEnd())
            continue;
        // Bytes of no character set show as the engine's text shows them.
        record[i] = value->typeId() == QMetaType::QByteArray && Fields(i).WithoutCharSet ? QString::fromUtf8(value->toByteArray())
                                                                                        : ShownTime(*value);
        if (Esatto(Fields(i).DataType, Fields(i).WithoutCharSet) && PosizioneEsatta(i) < record.size())
            record[PosizioneEsatta(i)] = *value;
    }
    return true;
}

int QueryDataSet::ContaRecord()
{
    Query count(query_.GetDatabase(), query_.GetTransaction());
    count.SQL() << QStringLiteral("SELECT COUNT(*) FROM (") << query_.SQL() << QStringLiteral(")");
    CopyParams(count);
    Esegui(count);
    const int rows = count.Fields(0).AsInteger();
    count.Close();
    return rows;
}
