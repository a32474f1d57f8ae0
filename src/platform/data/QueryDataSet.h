#pragma once

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include <QVariantMap>

#include "platform/data/DataSet.h"

// A data set over one SELECT on a database and a transaction: the SQL as
// lines, parameters bound by name. Rows are read forward in chunks as they
// are wanted and kept in a cache of chunks of bounded size; a chunk pushed
// out of the cache and wanted again is read back with the same statement
// limited to its rows (ROWS m TO n, in the same transaction), so a list of
// millions of rows can be scrolled from top to bottom in bounded memory.
//
// An opening can also start at one row of the list (Ancora): the statement
// then reads, in the list's order, from that row's sort values on (keyset),
// and the rows before it are handed out a page at a time as the view
// scrolls up (read several pages at once: the list's order reversed from
// the first row read, the engine sorting only the sort values), so a row
// in the middle of millions shows as fast as the first. The
// list's statement is read as a derived table whose columns are numbered,
// so that the conditions never depend on how the statement is written and
// compare the values with the columns' own collations, as its order does.
//
// A list in an order the engine would sort whole rows for (its ORDER BY ends
// with a key no index gives in that order) is read forward a few pages at a
// time from the last row read: along an index on its first key, each read
// bounded by the value a few pages on and only its rows sorted; without one,
// the engine sorting only the sort values and the whole rows found by them.
class QueryDataSet : public DataSet {
    Q_OBJECT

public:
    explicit QueryDataSet(Database* database = nullptr, Transaction* transaction = nullptr);
    ~QueryDataSet() override;

    Database* GetDatabase() const { return query_.GetDatabase(); }
    void SetDatabase(Database* database) { query_.SetDatabase(database); }
    Transaction* GetTransaction() const { return query_.GetTransaction(); }
    void SetTransaction(Transaction* transaction) { query_.SetTransaction(transaction); }

    SqlLines& SQL() { return query_.SQL(); }
    void SetSQL(const QStringList& lines) { query_.SetSQL(lines); }
    QString Text() const { return query_.Text(); }
    QString TextWithValues() { return query_.TextWithValues(); }
    Param& ParamByName(const QString& name) { return query_.ParamByName(name); }

    // The fields the statement will give, without running it.
    void Prepare();

    // Rows of the whole result, counted by the server (a separate statement):
    // for a view that must show the count; opening never needs it.
    int ContaRecord();

    // The row an opening starts at. The list's order is given by the sort
    // expressions of Ordine, the last ones a unique key, each read back from
    // the field Campo (when empty, the field whose origin is the expression).
    struct Ancora {
        struct Chiave {
            QString Espressione;
            QString Campo;
            bool Discendente = false;
        };
        QStringList Selezione;      // the statement without its ORDER BY
        std::vector<Chiave> Ordine;
        QString EspressioneRiga;    // the row: the field with this name or origin equals ValoreRiga
        QVariant ValoreRiga;
        bool Ultima = false;        // the row: the list's last one
    };
    // The next opening starts at that row when the list holds it (Ancorata
    // tells), from the top otherwise (also without a row: EspressioneRiga
    // empty and Ultima false), reading in the order given; the statement's
    // own text (SQL) stays the whole list's.
    void SetAncora(Ancora ancora) { ancora_ = std::move(ancora); }
    bool Ancorata() const { return ancorata_; }

    // A close leaves a statement whose rows the engine sorted open, for its
    // view to close (ChiudiLasciati) once the next opening's rows are on
    // screen: freeing a sort of a million rows takes hundreds of
    // milliseconds. It is closed anyway at the next close, when its
    // transaction ends and with the data set.
    void SetChiusuraDifferita(bool on);
    bool HaLasciati() const { return lasciato_ != nullptr; }
    void ChiudiLasciati() { lasciato_.reset(); }

    // Rows kept at most, in chunks (at least two chunks).
    void SetCacheRows(int rows);
    // Puts values read afresh (by field name; fields not named keep theirs;
    // a time as Field::ExactValue gives it) in place of a row kept in the
    // cache, so an edit starts from the row as it now stands without
    // reading the list again. False when the row is not in the cache.
    bool RefreshRow(int row, const QVariantMap& values);
    static constexpr int ChunkRows = 256;
    // Rows read at once before the first row read, when the list was opened
    // at a row in the middle; they are handed out a page at a time.
    static constexpr int RighePrima = 4 * ChunkRows;

    // The version of the row of the first field's reading of its table as
    // the list read it (the engine's RDB$RECORD_VERSION: the transaction
    // that wrote that row version), and where the engine keeps that row
    // (RDB$DB_KEY, which a change of its key leaves as it is): what tells,
    // whatever the list's transaction shows since, whether the row is still
    // the one read. Null where the list reads no versions (its first field
    // is an expression, its statement cannot carry them: a union, a
    // grouping, a table read through a derived table).
    QVariant RowVersion(int row);
    QVariant RowDbKey(int row);
    bool ReadsVersions() const { return nascoste_ > 0; }

    // Whether the list stopped before its last row without being able to
    // read on: its cursor ended with its transaction and its last row read
    // is no longer where it was. RowsIncomplete tells it when it happens.
    bool Incomplete() const { return incompleta_; }

    // Statements this data set has run since it was made (opening, reading
    // on, reading back and before): what a page of the list costs the engine.
    int Istruzioni() const { return istruzioni_; }

signals:
    void RowsIncomplete();

protected:
    // The data set's transaction, else its database's default one.
    Transaction& CurrentTransaction() const;

    void DoOpen() override;
    void DoClose() override;
    int ReadRows(int count) override;
    int ReadRowsBefore(int count) override;
    QVariant RowValue(int row, int field) override;
    QVariant ExactRowValue(int row, int field) override;

private:
    const QVariantList* Record(int row);
    void DecidiVersioni();
    QStringList ConVersioni(const QStringList& sql) const;
    bool Riprendi();
    QVariant Nascosta(int row, int indice);
    static bool Esatto(FieldType tipo, bool senzaCharSet);
    qsizetype PosizioneEsatta(int field) const;
    using Chunk = std::vector<QVariantList>;
    Chunk& ChunkFor(int index);
    void ReadBack(int index);
    void Evict();
    void CopyParams(Query& target);
    Query& Cursor() { return *cursore_; }
    void Esegui(Query& query);
    void Svuota();
    int IndiceCampo(const QString& nome, const QString& espressione) const;
    bool PreparaOrdine(const Ancora& ancora);
    bool ApriAncorata(const Ancora& ancora);
    bool Ordina(Query& cursore, const std::optional<QVariantList>& da);
    void LegaAncora(Query& target) { LegaValori(target, valoriPrima_); }
    void LegaValori(Query& target, const QVariantList& valori);
    struct Lettura {
        std::deque<QVariantList> righe;
        bool fine = false; // the list's last row is among them
    };
    Lettura LeggiDopo(const std::optional<QVariantList>& valori, bool compresa, int righe);
    Lettura LeggiLungoIndice(const std::optional<QVariantList>& valori, bool compresa, int righe);
    void Accoda(Lettura lettura);
    std::optional<QVariantList> Prossima();
    QString ConfineSQL(bool daValore, const std::optional<QVariant>& dopo) const;
    std::optional<QVariant> Confine(const std::optional<QVariantList>& valori, const std::optional<QVariant>& dopo, int salto);
    QString OrdineAncora(bool inverso, const QString& tabella) const;
    QString ColonnaOrdine(size_t chiave, const QString& tabella) const;
    std::deque<QVariantList> LeggiDaVicino(int count, int righe);
    std::deque<QVariantList> LeggiPerChiavi(int righe, bool prima, const std::optional<QVariantList>& valori, bool compresa = false);
    std::deque<QVariantList> LeggiTuttePrima(int count);
    QString CondizioneAncora(bool prima, const QVariantList& valori, bool compresa = true) const;
    QString Confrontabile(const QString& parametro, int chiave) const;
    bool Insensibile(const DataField& campo);
    std::optional<QVariant> LimiteVicino(const QVariant& valore, const QVariant& lontano, FieldType tipo) const;
    QVariantList LeggiRecord(Query& query);
    QVariantList ValoriOrdine(const QVariantList& record) const;

    Query query_;
    std::unique_ptr<Query> readBack_;
    std::map<int, Chunk> chunks_;
    std::list<int> recent_; // chunk indexes, most recently used first
    int read_ = 0;          // rows read from the cursor
    int maxChunks_ = 64;
    // An anchored opening: the rows read before the anchor's row, first to
    // last, kept while the data set stays open.
    std::optional<Ancora> ancora_;
    // The list as a derived table, and its order on the derived columns.
    QStringList derivata_;
    std::vector<Ancora::Chiave> ordine_;
    std::vector<int> campiOrdine_;
    std::vector<bool> insensibili_; // by key: compared and ordered under UNICODE
    std::map<QString, bool> collazioni_; // by column: of a case- or accent-insensitive collation
    // The sort values of the first row read as it was read: the rows before
    // are read from them, whatever RefreshRow puts in the row since.
    QVariantList valoriPrima_;
    bool ancorata_ = false;
    std::deque<QVariantList> prima_;
    // Rows read before prima_ and not yet wanted, and whether they run from
    // the list's first row.
    std::deque<QVariantList> riserva_;
    bool riservaInizio_ = false;
    int istruzioni_ = 0;
    // The open statement: the list's, or from the anchor's row on; none
    // while the list is read a few pages at a time (finestre_): the rows
    // read and not yet wanted wait in avanti_.
    std::unique_ptr<Query> cursore_;
    bool finestre_ = false;
    bool lungoIndice_ = false;
    std::deque<QVariantList> avanti_;
    bool fineAvanti_ = false;
    QVariantList ultimiValori_; // the sort values of the last row read forward
    std::map<int, QVariantList> primiChunk_; // of each chunk's first row, to read it back
    bool chiusuraDifferita_ = false;
    std::unique_ptr<Query> lasciato_;
    // The statement text the versions were decided for, the qualifier of
    // the first field's reading and the columns read after the list's.
    QString testoVersioni_;
    QString qualificatore_;
    int nascoste_ = 0;
    // Read forward from the cursor: the rows it gave (those a filter
    // refused too), the last one, whether it gave its last; the statement
    // that reads on from there once the cursor ended with its transaction.
    int dalCursore_ = 0;
    QVariantList ultimaDalCursore_;
    // The rows it gave, in turn, as a list that knows its place in them by
    // their count alone reads them again (see Riprendi).
    size_t improntaCursore_ = 0;
    size_t ImprontaRiga(size_t impronta, const QVariantList& record) const;
    bool cursoreFinito_ = false;
    std::unique_ptr<Query> seguito_;
    bool incompleta_ = false;
};
