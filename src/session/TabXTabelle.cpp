// The hub's helpers for simple table-maintenance forms: refresh, save or
// discard, row lock before an edit, new rows with an integer key, deletion,
// emptying, generators, form scripts, external functions and the print
// library. Names of tables, fields and generators enter a statement only
// after the catalogue check; every value is bound.

#include <QAbstractButton>
#include <QIcon>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <optional>

#include "SiblingAbi.h"
#include "platform/data/Catalogue.h"
#include "platform/data/EditableQueryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/sys/SiblingLibrary.h"
#include "platform/ui/Dialogs.h"
#include "session/PosizioneForm.h"
#include "session/TabXForm.h"

namespace {

// The picture and the pending flag of the save button.
void TabelleSegnaPulsante(QAbstractButton& button, const QString& picture, int tag)
{
    button.setIcon(QIcon(picture));
    button.setProperty("Tag", tag);
}

Transaction& TabelleTransazione(QueryDataSet& dataSet)
{
    Transaction* transaction = dataSet.GetTransaction();
    if (!transaction)
        transaction = dataSet.GetDatabase()->DefaultTransaction();
    if (!transaction)
        throw DbError(QStringLiteral("Nessuna transazione per il data set"), 0, {});
    return *transaction;
}

// The first field, the table's integer key, as a quoted column name.
QString TabelleCampoChiave(QueryDataSet& dataSet)
{
    if (dataSet.FieldCount() == 0)
        dataSet.Prepare();
    const DataField& field = dataSet.Fields(0);
    return QuotedIdentifier(field.ColumnName.isEmpty() ? field.FieldName : field.ColumnName);
}

QString TabelleTabella(const QString& name, QueryDataSet& dataSet)
{
    return QuotedIdentifier(CheckedTableName(name.trimmed(), *dataSet.GetDatabase(), TabelleTransazione(dataSet)));
}

// The table the data set edits: its own for a table object, else the source
// table of its key field.
QString TabelleTabellaDelDataSet(QueryDataSet& dataSet)
{
    if (auto* table = qobject_cast<TableDataSet*>(&dataSet))
        return TabelleTabella(table->TableName(), dataSet);
    if (dataSet.FieldCount() == 0)
        dataSet.Prepare();
    return TabelleTabella(dataSet.Fields(0).RelationName, dataSet);
}

qint64 TabelleGeneratore(QueryDataSet& dataSet, const QString& generator)
{
    Query query(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
    query.SetSQL("SELECT GEN_ID(" + NomeGeneratoreValido(generator) + ",1) FROM RDB$DATABASE");
    query.Open();
    return query.Fields(0).AsInt64();
}

void TabelleInserisciChiave(QueryDataSet& dataSet, const QString& table, qint64 key)
{
    Statement insert(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
    insert.SQL() << "INSERT INTO " + table + "(" + TabelleCampoChiave(dataSet) + ")" << "VALUES (:CHIAVE)";
    insert.ParamByName("CHIAVE").SetInt64(key);
    insert.ExecQuery();
}

const QString TabelleAltriUtenti =
    QStringLiteral("Impossibile cancellare questo record, altri utenti stanno lavorando su questo record.");

// A row without a value in the first field, the key the hub finds it by.
QString TabelleChiaveNulla(QueryDataSet& dataSet, const char* azione)
{
    return QStringLiteral("La riga non ha un valore nel primo campo della lista (%1), che la distingue dalle altre: "
                          "impossibile %2 la riga")
        .arg(dataSet.Fields(0).FieldName, QLatin1String(azione));
}

bool TabelleVaiAllaChiave(QueryDataSet& dataSet, const QVariant& key)
{
    return dataSet.Locate(std::vector<int> {0}, {key});
}

// The row being edited in a list written before its transaction ends.
void TabellePostaModifica(QueryDataSet& dataSet)
{
    if (auto* editable = qobject_cast<EditableQueryDataSet*>(&dataSet))
        editable->Post();
}

// The row being edited dropped with the transaction rolled back under it.
void TabelleAnnullaModifica(QueryDataSet& dataSet)
{
    if (auto* editable = qobject_cast<EditableQueryDataSet*>(&dataSet))
        editable->Cancel();
}

bool TabelleInModifica(QueryDataSet& dataSet)
{
    auto* editable = qobject_cast<EditableQueryDataSet*>(&dataSet);
    return editable && editable->Editing();
}

// The hub deletes the row whose first field holds the chosen row's value:
// that is the chosen row alone only where the first field is, by itself, a
// unique key of its table. Refused in words otherwise.
struct TabelleCancellazione {
    QString tabella; // as the catalogue names it
    QString colonna; // the key, the list's first field
    QStringList colonne; // every stored column, the key among them

    // The row of the key, as the engine keeps it in `transaction`.
    std::optional<QVariantList> Riga(QueryDataSet& dataSet, const QVariant& chiave) const
    {
        return ReadStoredRow(tabella, colonne, {colonna}, {chiave}, *dataSet.GetDatabase(), TabelleTransazione(dataSet));
    }
    QVariant Chiave(const QVariantList& riga) const { return riga.value(colonne.indexOf(colonna)); }
    // Why a row the list read is not found as it was: still there (at the
    // place the engine keeps it, where the list read that, else by its
    // key), it is another user's; else it is gone.
    QString Perche(QueryDataSet& dataSet, const QVariant& posto, const QVariant& chiave) const
    {
        return StoredRowExists(tabella, posto, {colonna}, {chiave}, *dataSet.GetDatabase(), TabelleTransazione(dataSet))
            ? TabelleAltriUtenti
            : EditableQueryDataSet::RecordGiaCancellato();
    }
    // The version of the row of the key where this transaction wrote it
    // (its edit or its lock): null where another did.
    QVariant VersioneScritta(QueryDataSet& dataSet, const QVariant& chiave) const
    {
        Query query(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
        query.SetSQL("SELECT RDB$RECORD_VERSION FROM " + QuotedIdentifier(tabella) + " WHERE " + QuotedIdentifier(colonna)
            + "=:CHIAVE AND RDB$RECORD_VERSION=CURRENT_TRANSACTION");
        query.ParamByName("CHIAVE").SetValue(chiave);
        query.Open();
        return query.Eof() ? QVariant() : query.Fields(0).Value();
    }
};

TabelleCancellazione TabelleTabellaDellaCancellazione(QueryDataSet& dataSet)
{
    const DataField& campo = dataSet.Fields(0);
    auto* table = qobject_cast<TableDataSet*>(&dataSet);
    if (!table && (campo.RelationName.isEmpty() || campo.ColumnName.isEmpty()))
        throw DbError(QStringLiteral("Il primo campo della lista (%1) non è una colonna di una tabella: impossibile cancellare la riga")
                          .arg(campo.FieldName),
            0, {});
    Transaction& transaction = TabelleTransazione(dataSet);
    TabelleCancellazione cancellazione;
    cancellazione.tabella
        = CheckedTableName(table ? table->TableName().trimmed() : campo.RelationName, *dataSet.GetDatabase(), transaction);
    cancellazione.colonna = campo.ColumnName.isEmpty() ? campo.FieldName : campo.ColumnName;
    const std::vector<QStringList> chiavi = UniqueKeys(cancellazione.tabella, *dataSet.GetDatabase(), transaction);
    if (std::none_of(chiavi.begin(), chiavi.end(), [&](const QStringList& chiave) { return chiave == QStringList {cancellazione.colonna}; }))
        throw DbError(QStringLiteral("Il primo campo della lista (%1) non è una chiave univoca della tabella %2: impossibile "
                                     "cancellare la riga")
                          .arg(campo.FieldName, cancellazione.tabella),
            0, {});
    cancellazione.colonne = StoredColumns(cancellazione.tabella, *dataSet.GetDatabase(), transaction);
    return cancellazione;
}

// The list's own values of the deleted table's columns (of the first
// field's reading of it) are those of the row read by its key: a list read
// in a transaction that shows other users' changes as they commit may have
// read the row before one.
bool TabelleComeMostrata(QueryDataSet& dataSet, const TabelleCancellazione& cancellazione, int riga, const QVariantList& letta)
{
    auto* editable = qobject_cast<EditableQueryDataSet*>(&dataSet);
    const bool tabella = qobject_cast<TableDataSet*>(&dataSet) != nullptr;
    for (int field = 0; field < dataSet.FieldCount(); ++field) {
        const DataField& campo = dataSet.Fields(field);
        const qsizetype colonna = cancellazione.colonne.indexOf(campo.ColumnName);
        if (colonna < 0 || campo.ColumnName.isEmpty()
            || (!tabella && (editable ? !editable->OfWrittenReading(field) : campo.RelationName != cancellazione.tabella)))
            continue;
        const QVariant vista = editable ? editable->ExactValueAsRead(riga, field) : dataSet.ExactValue(riga, field);
        if (!SameStoredRow({vista}, {letta.value(colonna)}))
            return false;
    }
    return true;
}

const QString TabelleDomandaSalvataggio = QStringLiteral("Attenzione: sono state fatte delle modifiche che non sono state "
                                                         "ancora salvate. Prima di aggiornare la griglia si desidera salvare "
                                                         "gli aggiornamenti?");

// A question on changes pending, answered Sì (0) or No (1); closed with
// Escape or its close button it answers neither (-1), and the caller
// abandons what it was doing, dropping nothing.
int TabelleSalvarePendenti(const QString& testo)
{
    return Dialogs().Question(testo, {QStringLiteral("Sì"), QStringLiteral("No")});
}

// The changes pending dropped: the row being edited, and what the
// transaction of the data set's database holds, and the list's own where
// it has one (its rows written and locked, which its save, or its commit
// as the form goes, would otherwise make permanent).
void TabelleScartaPendenti(QueryDataSet& dataSet)
{
    TabelleAnnullaModifica(dataSet);
    Transaction* transaction = dataSet.GetDatabase()->DefaultTransaction();
    if (transaction && transaction->Active())
        transaction->Restart();
    if (Transaction* lista = dataSet.GetTransaction(); lista && lista != transaction && lista->Active())
        lista->Rollback();
}

void TabelleLasciaModifiche(QueryDataSet& dataSet, QAbstractButton& pulsante, const QString& verde)
{
    TabelleScartaPendenti(dataSet);
    TabelleSegnaPulsante(pulsante, verde, 0);
}

int32_t TabelleRisposta(const QString& text, char* buffer, int32_t size)
{
    const QByteArray bytes = text.toUtf8();
    if (buffer && size > 0) {
        const int32_t copied = std::min<int32_t>(int32_t(bytes.size()), size - 1);
        std::memcpy(buffer, bytes.constData(), size_t(copied));
        buffer[copied] = '\0';
    }
    return int32_t(bytes.size());
}

// The data set as the print library reads it; the current row is given
// back to the form afterwards.
class TabelleDataSetStampa {
public:
    explicit TabelleDataSetStampa(DataSet& dataSet) : dataSet_(dataSet), posizione_(dataSet.GetBookmark())
    {
        abi_ = {this, dataSet.FieldCount(), &FieldName, &First, &Next, &FieldText};
    }
    ~TabelleDataSetStampa() { dataSet_.GotoBookmark(posizione_); }
    const SiblingDataSet& Abi() const { return abi_; }

private:
    static DataSet& Of(void* context) { return static_cast<TabelleDataSetStampa*>(context)->dataSet_; }
    static int32_t FieldName(void* context, int32_t field, char* buffer, int32_t size)
    {
        return TabelleRisposta(Of(context).Fields(field).FieldName, buffer, size);
    }
    static int32_t First(void* context)
    {
        Of(context).First();
        return Of(context).Eof() ? 0 : 1;
    }
    static int32_t Next(void* context)
    {
        Of(context).Next();
        return Of(context).Eof() ? 0 : 1;
    }
    static int32_t FieldText(void* context, int32_t field, char* buffer, int32_t size)
    {
        DataSet& dataSet = Of(context);
        return TabelleRisposta(DataSet::DisplayText(dataSet.Value(dataSet.RecNo(), field)), buffer, size);
    }

    DataSet& dataSet_;
    const DataSet::Bookmark posizione_;
    SiblingDataSet abi_{};
};

// The hub's session values as the print library reads them.
class TabelleHubStampa {
public:
    explicit TabelleHubStampa(TTabXForm& hub) : hub_(hub) { abi_ = {this, &GetV}; }
    const SiblingHub& Abi() const { return abi_; }

private:
    static int32_t GetV(void* context, const char* name, char* buffer, int32_t size)
    {
        return TabelleRisposta(static_cast<TabelleHubStampa*>(context)->hub_.GetV(QString::fromUtf8(name)), buffer, size);
    }

    TTabXForm& hub_;
    SiblingHub abi_{};
};

}

int TTabXForm::Tag(const QAbstractButton& pulsante)
{
    return pulsante.property("Tag").toInt();
}

void TTabXForm::AggiornaTabella(QueryDataSet& dataSet, Bookmark bookmark, bool usaBookmark)
{
    dataSet.Close();
    TabelleTransazione(dataSet).Restart();
    dataSet.Open();
    if (usaBookmark)
        dataSet.GotoBookmark(bookmark); // a row gone meanwhile leaves the first one current
    if (auto* table = qobject_cast<TableDataSet*>(&dataSet)) {
        const std::vector<IndexDefinition> indexes = table->IndexDefs();
        if (!indexes.empty())
            table->SetIndexFieldNames(indexes.front().Fields);
    }
}

void TTabXForm::ChiudiTransazione(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante)
{
    valido = dataSet.Active();
    if (valido) {
        TabellePostaModifica(dataSet);
        bookmark = dataSet.GetBookmark();
    }
    // The commit ends the data set's cursor: it is closed first and opened
    // again at the kept position by the refresh that follows.
    dataSet.Close();
    Transaction& transaction = TabelleTransazione(dataSet);
    if (transaction.Active())
        transaction.Commit();
    TabelleSegnaPulsante(pulsante, Verde(), 0);
}

void TTabXForm::ChiudiTransEAggiorna(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante)
{
    ChiudiTransazione(dataSet, bookmark, valido, pulsante);
    AggiornaTabella(dataSet, bookmark, valido);
}

void TTabXForm::NuovoIntSuLast(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante)
{
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    int last = 0;
    while (dataSet.MoveTo(last + 1))
        ++last;
    dataSet.MoveTo(last);
    const qint64 key = dataSet.IsEmpty() ? 1 : dataSet.Value(last, 0).toLongLong() + 1;
    TabelleInserisciChiave(dataSet, TabelleTabellaDelDataSet(dataSet), key);
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
}

void TTabXForm::NuovoIntSuMax(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
    const QString& tabella)
{
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    const QString table = TabelleTabella(tabella, dataSet);
    Query max(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
    max.SetSQL("SELECT MAX(" + TabelleCampoChiave(dataSet) + ") FROM " + table);
    max.Open();
    const qint64 key = max.Fields(0).IsNull() ? 1 : max.Fields(0).AsInt64() + 1;
    max.Close();
    TabelleInserisciChiave(dataSet, table, key);
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
}

void TTabXForm::NuovoIntSuGeneratore(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido,
    QAbstractButton& pulsante, const QString&, const QString& generatore)
{
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    const qint64 key = TabelleGeneratore(dataSet, generatore);
    TabelleInserisciChiave(dataSet, TabelleTabellaDelDataSet(dataSet), key);
    // The new row stays uncommitted: the list shows it from its own transaction.
    dataSet.Close();
    dataSet.Open();
    TabelleVaiAllaChiave(dataSet, key);
    TabelleSegnaPulsante(pulsante, Rosso(), 1);
}

void TTabXForm::NuovoIntSuGenSQL(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
    const QString& tabella, const QString& generatore)
{
    valido = false;
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    const qint64 key = TabelleGeneratore(dataSet, generatore);
    // Callers write "INTO NAME" or the bare name after "INSERT ".
    QString name = tabella.trimmed();
    static const QRegularExpression into(QStringLiteral("^INTO\\s+"), QRegularExpression::CaseInsensitiveOption);
    name.remove(into);
    TabelleInserisciChiave(dataSet, TabelleTabella(name, dataSet), key);
    valido = false;
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    dataSet.First();
}

void TTabXForm::Annulla(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante)
{
    if (Tag(pulsante) != 1 || !Dialogs().Confirm(QStringLiteral("Conferma l'annullamento delle modifiche apportate?")))
        return;
    TabelleSegnaPulsante(pulsante, Verde(), 0);
    AggiornaTabella(dataSet, bookmark, valido);
}

// The row the user chose is the row as the engine held it when the list
// read it: every stored column of the deleted table, read by its key in the
// list's transaction (which keeps the rows as it read them), before the
// user's own pending edits, which a "No" drops, or with them as the engine
// keeps them once saved. It is deleted only where the delete's own
// transaction still finds it so: a row another user changed, re-keyed,
// replaced or deleted is refused in words and nothing is deleted. Computed
// columns are left out: the engine works them out again at each read.
bool TTabXForm::Elimina(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante)
{
    const Bookmark position = dataSet.GetBookmark();
    const bool pendenti = Tag(pulsante) == 1 || TabelleInModifica(dataSet);
    if (!dataSet.Active() || dataSet.Eof()) {
        if (!pendenti)
            AggiornaTabella(dataSet, position, valido);
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("La tabella è vuota"));
        return false;
    }
    auto* editable = qobject_cast<EditableQueryDataSet*>(&dataSet);
    TabelleCancellazione cancellazione;
    std::optional<QVariantList> scelta;
    std::optional<QVariantList> adesso; // the row as the engine holds it in the list's transaction
    QVariant mostrata;
    // The row's version as the list read it, and its place: what the
    // delete's own statement requires, whatever the list's transaction
    // shows since (it may show other users' commits, or have started
    // again under the list). Null where the list reads no versions.
    QVariant versione = dataSet.RowVersion(position);
    QVariant posto = dataSet.RowDbKey(position);
    try {
        cancellazione = TabelleTabellaDellaCancellazione(dataSet);
        const QVariant letta = editable ? editable->ExactValueAsRead(position, 0) : dataSet.ExactValue(position, 0);
        mostrata = editable ? editable->ExactValueAsShown(position, 0) : letta;
        if (letta.isNull() || mostrata.isNull()) {
            Dialogs().ShowMessage(MessageKind::Warning, TabelleChiaveNulla(dataSet, "cancellare"));
            return false;
        }
        if (dataSet.Fields(0).RelationName != cancellazione.tabella)
            versione = posto = QVariant(); // the version read is another table's
        // A row the list wrote, or began to edit, was read when its edit
        // began: where other users' commits show, that may be after the
        // list read it, so it too must hold what the list shows.
        adesso = cancellazione.Riga(dataSet, letta);
        const auto scritta = editable ? editable->OwnWrites(cancellazione.colonna, letta) : std::nullopt;
        scelta = scritta ? std::optional(scritta->Before) : adesso;
        if (scritta && !versione.isNull())
            versione = scritta->VersionBefore; // what dropping the list's own edits gives back
        const std::optional<QVariantList> inLista = scritta ? std::optional(scritta->Read) : adesso;
        if (inLista && !TabelleComeMostrata(dataSet, cancellazione, position, *inLista)) {
            Dialogs().ShowMessage(MessageKind::Warning, TabelleAltriUtenti);
            return false;
        }
    } catch (const DbError& error) {
        Dialogs().ShowMessage(MessageKind::Warning, QString::fromUtf8(error.what()));
        return false;
    }
    // Reading the list again rolls its transaction back: changes pending
    // are saved or dropped as the user says, never dropped unsaid; the
    // question closed abandons the delete.
    if (pendenti) {
        const int risposta = TabelleSalvarePendenti(TabelleDomandaSalvataggio);
        if (risposta < 0)
            return false;
        try {
            if (risposta == 0) {
                // The save writes the edited row alone: any other row, read
                // again after it where other users' commits show, must still
                // be the row held before the question.
                const bool modificata = editable && editable->EditedRow(position);
                TabellePostaModifica(dataSet);
                scelta = cancellazione.Riga(dataSet, mostrata); // as saved, with what a trigger wrote into it
                // Written or locked by this transaction, the row is as it
                // saves it; otherwise it must still be the version read.
                if (!versione.isNull())
                    if (const QVariant nostra = cancellazione.VersioneScritta(dataSet, mostrata); !nostra.isNull())
                        versione = nostra;
                ChiudiTransazione(dataSet, bookmark, valido, pulsante);
                if (!modificata && scelta && !(adesso && SameStoredRow(*scelta, *adesso))) {
                    AggiornaTabella(dataSet, position, valido);
                    Dialogs().ShowMessage(MessageKind::Warning, TabelleAltriUtenti);
                    return false;
                }
            } else
                TabelleLasciaModifiche(dataSet, pulsante, Verde());
        } catch (const DbError& error) {
            Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(error.what()));
            return false;
        }
    }
    bookmark = position;
    AggiornaTabella(dataSet, position, valido);
    if (dataSet.IsEmpty()) {
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("La tabella è vuota"));
        return false;
    }
    if (!Dialogs().Confirm(QStringLiteral("Conferma la cacellazione del record?")))
        return false;
    try {
        const std::optional<QVariantList> ora = scelta ? cancellazione.Riga(dataSet, cancellazione.Chiave(*scelta)) : std::nullopt;
        if (!ora) {
            Dialogs().ShowMessage(MessageKind::Warning, cancellazione.Perche(dataSet, posto, mostrata));
            return false;
        }
        if (!SameStoredRow(*ora, *scelta)) {
            Dialogs().ShowMessage(MessageKind::Warning, TabelleAltriUtenti);
            return false;
        }
        Statement remove(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
        remove.SetSQL("DELETE FROM " + QuotedIdentifier(cancellazione.tabella) + " WHERE "
            + QuotedIdentifier(cancellazione.colonna) + "=:CHIAVE"
            + (versione.isNull() ? QString() : QStringLiteral(" AND RDB$RECORD_VERSION=:VERSIONE")));
        remove.ParamByName("CHIAVE").SetValue(cancellazione.Chiave(*scelta));
        if (!versione.isNull())
            remove.ParamByName("VERSIONE").SetValue(versione);
        // The key is unique, bound as read, and the row is the version the
        // list read (a concurrency transaction refuses a row changed since
        // it began too): a delete that removes no row found it gone or
        // another user's, and is told, not taken for done.
        if (remove.ExecOneRow() != 1) {
            const QString perche = cancellazione.Perche(dataSet, posto, cancellazione.Chiave(*scelta));
            dataSet.Close();
            TabelleTransazione(dataSet).Rollback();
            Dialogs().ShowMessage(MessageKind::Warning, perche);
            AggiornaTabella(dataSet, bookmark, valido);
            return false;
        }
        dataSet.Close();
        TabelleTransazione(dataSet).Commit();
    } catch (const DbError&) {
        TabelleTransazione(dataSet).Rollback();
        Dialogs().ShowMessage(MessageKind::Warning, TabelleAltriUtenti);
        AggiornaTabella(dataSet, bookmark, valido);
        return false;
    }
    AggiornaTabella(dataSet, bookmark, valido);
    return true;
}

void TTabXForm::Azzera(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
    const QString& tabella)
{
    if (!Dialogs().Confirm(QStringLiteral("Confermare l'azzeramento della tabella?")))
        return;
    try {
        AggiornaTabella(dataSet, bookmark, valido);
        const QString table = TabelleTabella(tabella, dataSet);
        dataSet.Close();
        Statement remove(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
        remove.SetSQL("DELETE FROM " + table);
        remove.ExecQuery();
        ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    } catch (const DbError&) {
        Transaction& transaction = TabelleTransazione(dataSet);
        if (transaction.Active())
            transaction.Rollback();
        Dialogs().ShowMessage(MessageKind::Information, QStringLiteral("Impossibile azzerare la tabella!"));
    }
}

bool TTabXForm::Chiudi(QueryDataSet& dataSet, Bookmark&, bool&, QAbstractButton& pulsante)
{
    if (Tag(pulsante) != 1)
        return true;
    const int risposta = TabelleSalvarePendenti(QStringLiteral("Salvare le modifiche apportate?"));
    if (risposta < 0)
        return false;
    if (risposta == 1)
        TabelleScartaPendenti(dataSet);
    return true;
}

bool TTabXForm::SalvaPrimaDiAggiornare(QueryDataSet& dataSet, QAbstractButton& pulsante)
{
    const int risposta = TabelleSalvarePendenti(TabelleDomandaSalvataggio);
    if (risposta < 0)
        return false;
    if (risposta == 0) {
        TabellePostaModifica(dataSet);
        TabelleSegnaPulsante(pulsante, Verde(), 0);
    } else
        TabelleLasciaModifiche(dataSet, pulsante, Verde());
    return true;
}

void TTabXForm::AggiornamentoDaPulsante(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante)
{
    try {
        if (Tag(pulsante) == 1 && !SalvaPrimaDiAggiornare(dataSet, pulsante))
            return;
        ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    } catch (const DbError& error) {
        // A row the engine refuses stays pending as typed, for the user to
        // mend or drop; the grid is not read again over it.
        Dialogs().ShowMessage(MessageKind::Error, QString::fromUtf8(error.what()));
    }
}

bool TTabXForm::EventoBeforeEditDataSet(QueryDataSet& dataSet, QAbstractButton& pulsante, const QString& tabella)
{
    const QVariant valore = dataSet.ExactValue(dataSet.RecNo(), 0);
    if (valore.isNull()) {
        Dialogs().ShowMessage(MessageKind::Warning, TabelleChiaveNulla(dataSet, "modificare"));
        return false;
    }
    try {
        const QString key = TabelleCampoChiave(dataSet);
        // The lock goes in the list's own transaction, which writes the
        // row after it: in another, the list's write would wait on it.
        Transaction& transaction = TabelleTransazione(dataSet);
        const QString nome = CheckedTableName(tabella.trimmed(), *dataSet.GetDatabase(), transaction);
        const QString table = QuotedIdentifier(nome);
        // Of the version the list read, where it read the locked table's.
        const QVariant versione = dataSet.Fields(0).RelationName == nome ? dataSet.RowVersion(dataSet.RecNo()) : QVariant();
        Statement lock(dataSet.GetDatabase(), &transaction);
        lock.SQL() << "UPDATE " + table << "SET " + key + "=:CHIAVE" << "WHERE " + key + "=:CHIAVE";
        if (!versione.isNull()) {
            lock.SQL() << "AND RDB$RECORD_VERSION=:VERSIONE";
            lock.ParamByName("VERSIONE").SetValue(versione);
        }
        lock.ParamByName("CHIAVE").SetValue(valore);
        // The lock finds the row by its first field as the engine keeps it:
        // no row is a row gone meanwhile, or changed since the list read it,
        // and its edit would write nothing. (A first field that is no key
        // locks the rows sharing its value too; the edit itself goes by the
        // row's own key.)
        lock.ExecQuery();
        if (lock.RowsAffected() == 0) {
            const QVariant posto = versione.isNull() ? QVariant() : dataSet.RowDbKey(dataSet.RecNo());
            const DataField& campo = dataSet.Fields(0);
            Dialogs().ShowMessage(MessageKind::Warning,
                StoredRowExists(nome, posto, {campo.ColumnName.isEmpty() ? campo.FieldName : campo.ColumnName}, {valore},
                    *dataSet.GetDatabase(), transaction)
                    ? EditableQueryDataSet::AltriUtenti()
                    : EditableQueryDataSet::RecordGiaCancellato());
            return false;
        }
        if (auto* editable = qobject_cast<EditableQueryDataSet*>(&dataSet); editable && !versione.isNull()) {
            Query numero(dataSet.GetDatabase(), &transaction);
            numero.SetSQL("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
            numero.Open();
            editable->LockedAs(numero.Fields(0).Value());
        }
    } catch (const DbError&) {
        Dialogs().ShowMessage(MessageKind::Warning, EditableQueryDataSet::AltriUtenti());
        return false;
    }
    TabelleSegnaPulsante(pulsante, Rosso(), 1);
    return true;
}

bool TTabXForm::CreaGeneratore(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
    const QString& nome)
{
    try {
        dataSet.Close();
        Statement create(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
        create.SetSQL("CREATE GENERATOR " + NomeGeneratoreValido(nome));
        create.ExecQuery();
        ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool TTabXForm::SetGeneratore(QueryDataSet& dataSet, Bookmark& bookmark, bool& valido, QAbstractButton& pulsante,
    const QString& nome, int valore)
{
    bool done = true;
    try {
        Statement set(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
        set.SetSQL("SET GENERATOR " + NomeGeneratoreValido(nome) + " TO " + QString::number(valore));
        set.ExecQuery();
    } catch (const DbError&) {
        done = false;
    }
    ChiudiTransEAggiorna(dataSet, bookmark, valido, pulsante);
    return done;
}

bool TTabXForm::CheckGeneratore(QueryDataSet& dataSet, const QString& nome)
{
    Query query(dataSet.GetDatabase(), &TabelleTransazione(dataSet));
    query.SQL() << "SELECT RDB$GENERATOR_NAME" << "FROM RDB$GENERATORS" << "WHERE RDB$GENERATOR_NAME=:NOME";
    query.ParamByName("NOME").SetString(nome.trimmed().toUpper());
    query.Open();
    return !query.Eof();
}

void TTabXForm::IniScriptForm(const QString& progetto, const QString& form, const QString& contesto,
    const QString& utente, const QString& script, const QString& forza)
{
    auto keys = [&](Query& query) {
        query.ParamByName("PROGETTO").SetString(progetto);
        query.ParamByName("SCRIPTFORM").SetString(form);
        query.ParamByName("CONTESTO").SetString(contesto);
        query.ParamByName("UTENTE").SetString(utente);
    };
    Query read(&IBDatabaseUser, &TransazioneUser);
    read.SQL() << "SELECT * FROM TABSCRIPT" << "WHERE (PROGETTO=:PROGETTO)AND" << "(SCRIPTFORM=:SCRIPTFORM)AND"
               << "(CONTESTO=:CONTESTO)AND" << "(UTENTE=:UTENTE)";
    keys(read);
    read.Open();
    const bool exists = !read.Eof();
    const bool empty = exists && read.FieldByName("SCRIPT").AsString().isEmpty();
    read.Close();
    Statement write(&IBDatabaseUser, &TransazioneUser);
    if (!exists) {
        write.SQL() << "INSERT INTO TABSCRIPT"
                    << "VALUES (:PROGETTO,:SCRIPTFORM,:CONTESTO,:UTENTE,NULL,:SCRIPT,NULL,:OGGI,NULL)";
    } else if (empty || forza == QStringLiteral("1")) {
        write.SQL() << "UPDATE TABSCRIPT SET SCRIPT=:SCRIPT, DATAULTIMAMODIFICA=:OGGI"
                    << "WHERE (PROGETTO=:PROGETTO)AND(SCRIPTFORM=:SCRIPTFORM)AND(CONTESTO=:CONTESTO)AND(UTENTE=:UTENTE)";
    } else
        return;
    keys(write);
    write.ParamByName("SCRIPT").SetString(script);
    write.ParamByName("OGGI").SetDate(QDate::currentDate());
    write.ExecQuery();
    TransazioneUser.Commit();
}

void TTabXForm::AvviaFunzXDll(const QString& libreria, const QString& funzione, int argomento)
{
    SiblingLibrary library(libreria);
    if (!library.Loaded())
        return;
    if (auto function = library.Resolve<void (*)(int32_t)>(funzione.toLatin1().constData()))
        function(argomento);
}

void TTabXForm::LanciaStampaConDll(const QString& titolo, const QString& report, DataSet& dataSet)
{
    SetV(QStringLiteral("TitoloStampa"), titolo);
    SetV(QStringLiteral("NomeReport"), report);
    SiblingLibrary library(QStringLiteral("Zide"));
    if (!library.Loaded())
        return;
    const bool query = qobject_cast<QueryDataSet*>(&dataSet) && !qobject_cast<TableDataSet*>(&dataSet);
    auto show = library.Resolve<SiblingShowZide11FormD>(query ? "ShowZide11FormD" : "ShowZide11MemFormD");
    if (!show)
        return;
    try {
        TabelleDataSetStampa righe(dataSet);
        TabelleHubStampa hub(*this);
        const SiblingHub* cella = &hub.Abi();
        show(GetNumUser(), &righe.Abi(), &cella);
    } catch (const std::exception& error) {
        Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Errore nell'accesso alla DLL Zide delle stampe"));
        qWarning("LanciaStampaConDll: %s", error.what());
    }
}
