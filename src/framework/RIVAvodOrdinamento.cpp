// Sorting by a double click on the column titles, and the ORDER BY lines the
// grid adds to a query source at every opening.

#include <QHeaderView>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "framework/RIVAvod.h"
#include "platform/data/Catalogue.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString OrdinamentoNonIndicizzato = QStringLiteral(
    "Attenzione: Non è possibile eseguire la ricerca su un campo non indicizzato di una tabella di grandi dimensioni");
const QString OrdinamentoMemo = QStringLiteral("Attenzione: Non è possibile ordinare la lista su un campo memo");

}

QString TRIVAvod::EspressioneCampo(const QString& fieldName) const
{
    const int custom = CampiPersonalizzati.indexOf(fieldName.toUpper());
    if (custom >= 0)
        return CampiPersonalizzatiDecodifica.value(custom);
    const DataField* field = sorgente_ ? sorgente_->FindField(fieldName) : nullptr;
    if (field && !field->Origin().isEmpty())
        return field->Origin().toUpper();
    return fieldName;
}

bool TRIVAvod::CampoIndicizzato(const QString& fieldName) const
{
    for (const QString& name : CampiIndicizzati.split(';'))
        if (!name.trimmed().isEmpty() && name.trimmed().compare(fieldName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The large-table rule: on a large table only indexed columns sort. A memo
// column sorts only in memory, where its text is compared: the engine orders
// a BLOB by its identifier, which means nothing to the user, and a reading
// from a row, which compares the text, could not follow that order.
bool TRIVAvod::CampoOrdinabile(const QString& fieldName) const
{
    const DataField* field = sorgente_ ? sorgente_->FindField(fieldName) : nullptr;
    if (TipoTabella != SorgenteMemoria && field && field->IsBlob()) {
        Dialogs().ShowMessage(MessageKind::Information, OrdinamentoMemo);
        return false;
    }
    if (TabellaPiccola || AbilitaRicF5Sempre || TipoTabella == SorgenteMemoria || CampoIndicizzato(fieldName))
        return true;
    Dialogs().ShowMessage(MessageKind::Information, OrdinamentoNonIndicizzato);
    return false;
}

void TRIVAvod::CambiaModoOrdinamento()
{
    if (ModoOrdinamento == 2) {
        Ordinamenti.clear();
        if (!Ordinamento.Campo.isEmpty())
            Ordinamenti.push_back(Ordinamento);
    } else if (ModoOrdinamento == 1) {
        if (!Ordinamenti.empty())
            Ordinamento = Ordinamenti.front();
        Ordinamenti.clear();
    }
}

void TRIVAvod::DblClickTitolo(int column, bool ctrl)
{
    if (!AbilitaOrdinamento || !sorgente_ || column < 0 || column >= ColumnCount())
        return;
    ctrlUltimoDoppioClick_ = ctrl;
    if (ctrl && ModoOrdinamento == 1) {
        ModoOrdinamento = 2;
        CambiaModoOrdinamento();
    } else if (!ctrl && ModoOrdinamento == 2) {
        ModoOrdinamento = 1;
        CambiaModoOrdinamento();
    }
    const QString field = ColumnFieldName(column).toUpper();
    if (ModoOrdinamento == 2) {
        auto entry = std::find_if(Ordinamenti.begin(), Ordinamenti.end(),
            [&](const ColonnaOrdinamento& c) { return c.Campo.toUpper() == field; });
        if (!CampoOrdinabile(field))
            return;
        const DataField* source = sorgente_->FindField(field);
        const QString expression = source ? source->Origin().toUpper() : QString();
        if (entry != Ordinamenti.end()) {
            entry->Direzione = entry->Direzione == 1 ? 2 : 1;
            entry->Espressione = expression;
            entry->Colonna = column;
        } else
            Ordinamenti.push_back({field, expression, column, 1});
    } else {
        const int direction = (field == Ordinamento.Campo && Ordinamento.Direzione == 1) ? 2 : 1;
        if (!CampoOrdinabile(field))
            return;
        Ordinamento = {field, EspressioneCampo(field), column, direction};
    }
    SalvaAspettoGriglia();
    campoScelto_ = field;
    if (TipoTabella == SorgenteQuery) {
        auto& query = static_cast<QueryDataSet&>(*sorgente_);
        query.Close();
        query.SetSQL(SQLIniziale + QStringList{UltimaCondizione});
        query.Open();
        setCurrentIndex(model_.index(0, column));
    } else
        OrdinaMemoriaOTabella();
    ColoraTitoli(true);
}

// An in-memory source sorts itself; a table source takes the sort fields as
// its index field names.
void TRIVAvod::OrdinaMemoriaOTabella()
{
    QString keys;
    bool descending = false;
    if (ModoOrdinamento == 2) {
        for (const ColonnaOrdinamento& entry : Ordinamenti)
            keys += entry.Campo + ';';
        descending = !Ordinamenti.empty() && Ordinamenti.front().Direzione == 2;
    } else {
        keys = Ordinamento.Campo;
        descending = Ordinamento.Direzione == 2;
    }
    if (TipoTabella == SorgenteMemoria)
        static_cast<MemoryDataSet&>(*sorgente_).SortOnFields(keys, true, descending);
    else {
        static_cast<TableDataSet&>(*sorgente_).SetIndexFieldNames(keys);
        CaricaAspettoGriglia();
    }
}

void TRIVAvod::ColoraTitoli(bool ripristina)
{
    if (ripristina)
        for (int i = 0; i < ColumnCount(); ++i)
            model_.SetTitleColor(i, QColor());
    if (TipoTabella != SorgenteMemoria)
        for (int i = 0; i < ColumnCount(); ++i)
            if (CampoIndicizzato(ColumnFieldName(i)))
                model_.SetTitleColor(i, ColoreDaCodice(ColoreCampiIndic));
    if (ModoOrdinamento == 2) {
        for (size_t place = 0; place < Ordinamenti.size(); ++place) {
            const int column = Ordinamenti[place].Colonna;
            if (column < 0 || column >= ColumnCount())
                continue;
            const int colour = place == 0 ? ColoreCampoOrd : place == 1 ? ColoreSecondaColonna : ColoreAltreColonne;
            model_.SetTitleColor(column, ColoreDaCodice(colour));
        }
    } else if (!Ordinamento.Campo.isEmpty() && Ordinamento.Colonna >= 0 && Ordinamento.Colonna < ColumnCount())
        model_.SetTitleColor(Ordinamento.Colonna, ColoreDaCodice(ColoreCampoOrd));
}

void TRIVAvod::LeggiOrdinamentoSalvato()
{
    Database* database = DatabaseGriglia();
    if (!database)
        return;
    Transaction transaction(database);
    const QString table = '"' + CheckedTableName(TabellaAspettoGriglia, *database, transaction) + '"';
    auto keyed = [&](Query& query, const QString& select, const QString& last) {
        query.SQL() << select + table << "WHERE (CodiceSituazione=:SITUAZIONE)" << "AND (CodiceUtente=:UTENTE)"
                    << "AND (CodiceProgetto=:PROGETTO)";
        if (!last.isEmpty())
            query.SQL() << last;
        query.ParamByName("SITUAZIONE").SetInteger(situazione_);
        query.ParamByName("UTENTE").SetInteger(Utente);
        query.ParamByName("PROGETTO").SetInteger(CodiceProgetto);
    };
    auto saved = [&](Query& query) {
        ColonnaOrdinamento entry;
        entry.Campo = query.FieldByName("NOMECAMPO").AsString().toUpper();
        entry.Colonna = query.FieldByName("POSIZIONE").AsInteger();
        const int custom = CampiPersonalizzati.indexOf(entry.Campo);
        const QString origin = query.FieldByName("ORIGINE").AsString();
        entry.Espressione = custom >= 0 ? CampiPersonalizzatiDecodifica.value(custom)
            : !origin.isEmpty()        ? origin
                                       : entry.Campo;
        return entry;
    };
    if (ModoOrdinamento != 2) {
        // One reading of the layout's rows, the statement the layout itself
        // is read with (each statement costs a prepare at a form's first
        // open), tells the mode (a code beyond 2 is a sort on several
        // columns) and gives mode 1 its column: the first row with a code.
        Query read(database, &transaction);
        keyed(read, QStringLiteral("SELECT * FROM "), {});
        std::optional<std::pair<ColonnaOrdinamento, int>> first;
        bool several = false;
        for (read.Open(); !read.Eof() && !several && !(ModoOrdinamento == 1 && first); read.Next()) {
            if (read.FieldByName("ORDINAMENTO").IsNull())
                continue;
            const int code = read.FieldByName("ORDINAMENTO").AsInteger();
            if (!first)
                first = {saved(read), code};
            several = std::abs(code) > 2;
        }
        read.Close();
        if (ModoOrdinamento == 0)
            ModoOrdinamento = several ? 2 : 1;
        if (ModoOrdinamento == 1 && !first)
            Ordinamento.Campo.clear();
        else if (ModoOrdinamento == 1 && first->second != 0) {
            Ordinamento = first->first;
            Ordinamento.Direzione = first->second;
        }
    }
    if (ModoOrdinamento == 2) {
        Query read(database, &transaction);
        keyed(read, QStringLiteral("SELECT ABS(Ordinamento) AS ORD,Ordinamento,NomeCampo,Origine,Posizione FROM "),
            QStringLiteral("AND (Ordinamento IS NOT NULL) ORDER BY ORD"));
        Ordinamenti.clear();
        for (read.Open(); !read.Eof(); read.Next()) {
            const int code = read.FieldByName("ORDINAMENTO").AsInteger();
            if (code == 0)
                continue;
            ColonnaOrdinamento entry = saved(read);
            entry.Direzione = code < 1 ? 2 : 1;
            Ordinamenti.push_back(entry);
        }
        read.Close();
    }
    transaction.Commit();
}

// The sort keys of the saved sort, or of the base table's primary key.
// An expression enters the statement only when it is one of the module's
// own decoded expressions or the origin of a field the query really has,
// and is not a memo (a sort saved before memos stopped sorting).
std::vector<QueryDataSet::Ancora::Chiave> TRIVAvod::ChiaviOrdine()
{
    auto& query = static_cast<QueryDataSet&>(*sorgente_);
    std::vector<QueryDataSet::Ancora::Chiave> keys;
    const bool single = ModoOrdinamento != 2 && !Ordinamento.Campo.isEmpty();
    const bool several = ModoOrdinamento == 2 && !Ordinamenti.empty();
    bool perChiave = !single && !several;
    if (single || several) {
        Transaction own(query.GetDatabase());
        QueryDataSet base(query.GetDatabase(), &own);
        base.SetSQL(SQLIniziale);
        base.Prepare();
        // The field that holds the key's value, empty when there is none.
        bool memo = false;
        auto known = [&](const ColonnaOrdinamento& entry) -> std::optional<QString> {
            if (CampiPersonalizzati.contains(entry.Campo))
                return entry.Campo;
            if (entry.Espressione.isEmpty())
                return std::nullopt;
            for (int i = 0; i < base.FieldCount(); ++i) {
                if (base.Fields(i).Origin().compare(entry.Espressione, Qt::CaseInsensitive) != 0)
                    continue;
                if (!base.Fields(i).IsBlob())
                    return base.Fields(i).FieldName;
                memo = true;
                return std::nullopt;
            }
            return std::nullopt;
        };
        if (single) {
            const std::optional<QString> field = known(Ordinamento);
            if (field && (Ordinamento.Direzione == 1 || Ordinamento.Direzione == 2))
                keys.push_back({Ordinamento.Espressione, *field, Ordinamento.Direzione == 2});
        } else {
            for (const ColonnaOrdinamento& entry : Ordinamenti)
                if (const std::optional<QString> field = known(entry))
                    keys.push_back({entry.Espressione, *field, entry.Direzione == 2});
        }
        own.Commit();
        // A sort on memos alone leaves the list as if none were saved.
        perChiave = keys.empty() && memo;
    }
    if (perChiave && OrdinaPerChiavePrimaria && !NomeTabella.isEmpty()) {
        for (const QString& field : ChiavePrimaria())
            keys.push_back({NomeTabella + '.' + field, {}, false});
    }
    return keys;
}

QStringList TRIVAvod::ChiavePrimaria()
{
    auto& query = static_cast<QueryDataSet&>(*sorgente_);
    Transaction own(query.GetDatabase());
    const QStringList keys = PrimaryKeyFields(NomeTabella, *query.GetDatabase(), own);
    own.Commit();
    return keys;
}

namespace {

QStringList RigheDaChiavi(const std::vector<QueryDataSet::Ancora::Chiave>& keys)
{
    QStringList lines;
    for (const QueryDataSet::Ancora::Chiave& key : keys)
        lines << (lines.isEmpty() ? "ORDER BY " : ",") + key.Espressione + (key.Discendente ? " DESC" : "");
    return lines;
}

} // namespace

QStringList TRIVAvod::RigheOrderBy()
{
    return RigheDaChiavi(ChiaviOrdine());
}

std::optional<bool> TRIVAvod::ApriSuRiga(const QString& campo, const QVariant& valore)
{
    const DataField* field = sorgente_ ? sorgente_->FindField(campo) : nullptr;
    return ApriSuRigaRichiesta({field && !field->Origin().isEmpty() ? field->Origin() : campo, valore});
}

std::optional<bool> TRIVAvod::ApriSuRigaRichiesta(const RigaRichiesta& riga)
{
    if (TipoTabella != SorgenteQuery || !sorgente_ || RicercaForm || !OrderBy || NomeTabella.isEmpty()
        || ChiavePrimaria().isEmpty())
        return std::nullopt;
    auto& query = static_cast<QueryDataSet&>(*sorgente_);
    rigaRichiesta_ = riga;
    query.Close();
    try {
        query.Open();
    } catch (...) {
        rigaRichiesta_.reset();
        throw;
    }
    rigaRichiesta_.reset();
    return query.Ancorata();
}

// The list from the asked row on.
void TRIVAvod::AncoraSuRiga(QueryDataSet& query, const QStringList& selezione, std::vector<QueryDataSet::Ancora::Chiave> chiavi)
{
    // A list in no order of its own is read from a row in its key's order.
    if (chiavi.empty())
        for (const QString& field : ChiavePrimaria())
            chiavi.push_back({NomeTabella + '.' + field, {}, false});
    query.SetAncora({selezione, std::move(chiavi), rigaRichiesta_->Espressione, rigaRichiesta_->Valore, rigaRichiesta_->Ultima});
}

// The order made total by the primary key, last: rows with the same sort
// values come in one order in every reading of the list, from the top or
// from a row, so that the rows before and after a row are told apart by
// their sort values.
std::vector<QueryDataSet::Ancora::Chiave> TRIVAvod::ChiaviOrdineTotale()
{
    std::vector<QueryDataSet::Ancora::Chiave> chiavi = ChiaviOrdine();
    if (chiavi.empty() || NomeTabella.isEmpty())
        return chiavi;
    for (const QString& field : ChiavePrimaria()) {
        const QString expression = NomeTabella + '.' + field;
        const bool present = std::any_of(chiavi.begin(), chiavi.end(),
            [&](const QueryDataSet::Ancora::Chiave& key) { return key.Espressione.compare(expression, Qt::CaseInsensitive) == 0; });
        if (!present)
            chiavi.push_back({expression, {}, false});
    }
    return chiavi;
}

void TRIVAvod::DataSetBeforeOpen(DataSet& dataSet)
{
    if (beforeOpenPrecedente_)
        beforeOpenPrecedente_(dataSet);
    // A search keeps the sort the list opened with (saved as the dialog opened).
    if (!RicercaForm)
        LeggiOrdinamentoSalvato();
    if (TipoTabella == SorgenteQuery && !RicercaForm && OrderBy) {
        auto& query = static_cast<QueryDataSet&>(dataSet);
        const QStringList selezione = query.SQL();
        const std::vector<QueryDataSet::Ancora::Chiave> chiavi = ChiaviOrdineTotale();
        query.SQL() << RigheDaChiavi(chiavi);
        if (rigaRichiesta_)
            AncoraSuRiga(query, selezione, chiavi);
        else if (!chiavi.empty() && !NomeTabella.isEmpty() && !ChiavePrimaria().isEmpty())
            // From the top in that order: where no index gives it, the list
            // is read a few pages at a time rather than sorted whole.
            query.SetAncora({selezione, chiavi, {}, {}, false});
    }
    if (TipoTabella == SorgenteQuery)
        LegaValoriRicerca(static_cast<QueryDataSet&>(dataSet));
}
