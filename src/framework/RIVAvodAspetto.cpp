// The grid's layout, search-dialog row and settings in the company database.
// Every operation runs in a transaction of its own on the settings database;
// the key values are bound, the table names checked against the catalogue.

#include <QDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <algorithm>

#include "framework/RIVAvod.h"
#include "platform/data/Catalogue.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/TableDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"

namespace {

// The three key lines of every settings row, then the statement's last
// lines, then the key values (changing the text unbinds the parameters).
void AspettoChiave(Query& query, int situazione, int utente, int progetto, const QStringList& after = {})
{
    // The caller puts in the head of the SELECT, DELETE or UPDATE first, and this appends the
    // rest. Nothing may be added to the text afterwards, so an ORDER BY has to come in through
    // after, and a caller with parameters of its own, such as the POSX of an UPDATE, binds them
    // once this has returned.
    query.SQL() << "WHERE (CodiceSituazione=:SITUAZIONE)"
                << "AND (CodiceUtente=:UTENTE)"
                << "AND (CodiceProgetto=:PROGETTO)" << after;
    query.ParamByName("SITUAZIONE").SetInteger(situazione);
    query.ParamByName("UTENTE").SetInteger(utente);
    query.ParamByName("PROGETTO").SetInteger(progetto);
}

// SQL cannot take a table name as a bound parameter, so the name goes into the statement text
// itself, between double quotes and only after CheckedTableName has passed it. The check uses the
// caller's transaction, the same one the statement then runs in.
QString AspettoTabella(const QString& name, Database& database, Transaction& transaction)
{
    return '"' + CheckedTableName(name, database, transaction) + '"';
}

// One stored column of a layout. Posizione counts from 0 at the left, a Colore of 0 means the
// grid's own colour, and Ordinamento holds a code from CodiceOrdinamento or null when the list is
// not sorted on that column.
struct AspettoRiga {
    QString NomeCampo;
    int Posizione = 0;
    int Larghezza = 0;
    QString NomeColonna;
    QVariant Ordinamento;
    bool Visibile = true;
    int Colore = 0;
};

// Reads from the current row to the end in the order of the query, and leaves the query open for
// the caller to close. A caller that needs the rows by position must ask for that order or sort
// them itself.
std::vector<AspettoRiga> AspettoRighe(Query& query)
{
    std::vector<AspettoRiga> rows;
    for (; !query.Eof(); query.Next()) {
        AspettoRiga row;
        row.NomeCampo = query.FieldByName("NOMECAMPO").AsString();
        row.Posizione = query.FieldByName("POSIZIONE").AsInteger();
        row.Larghezza = query.FieldByName("LARGHEZZA").AsInteger();
        row.NomeColonna = query.FieldByName("NOMECOLONNA").AsString();
        row.Ordinamento = query.FieldByName("ORDINAMENTO").Value();
        row.Visibile = query.FieldByName("VISIBILE").AsInteger() != 0;
        row.Colore = query.FieldByName("COLORECOLONNA").AsInteger();
        rows.push_back(row);
    }
    return rows;
}

// Replaces the user's rows with the other user's in one no-wait transaction:
// a failed step shows its error box and leaves nothing written.
bool AspettoCopiaRighe(Database& database, int situazione, int utente, int progetto, int da)
{
    // Delete and copy share this snapshot transaction, so a copy that fails also brings back the
    // rows just deleted. With nowait, a row locked by another transaction raises an error at once
    // instead of holding up the user interface.
    Transaction transaction(&database);
    transaction.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    // Rolls back before showing the box, so the locks taken by the delete are not held while the
    // message is on screen. It returns false so that each catch block can hand its result straight
    // on.
    auto fallito = [&](const QString& text, const DbError& error) {
        transaction.Rollback();
        Dialogs().ShowMessage(MessageKind::Error, text + '\r' + error.Message());
        return false;
    };
    try {
        Query remove(&database, &transaction);
        remove.SQL() << "DELETE FROM STOASP1" << "WHERE" << "  CODICESITUAZIONE=:SITUAZIONE" << "  AND"
                     << "  CODICEUTENTE=:UTENTE" << "  AND" << "  CODICEPROGETTO=:PROGETTO";
        remove.ParamByName("SITUAZIONE").SetInteger(situazione);
        remove.ParamByName("UTENTE").SetInteger(utente);
        remove.ParamByName("PROGETTO").SetInteger(progetto);
        remove.ExecQuery();
    } catch (const DbError& error) {
        return fallito(QStringLiteral("Fallito azzeramento aspetto griglia:"), error);
    }
    try {
        // Must follow the delete, otherwise the copied rows would stand beside the user's old
        // ones. For the same reason da must differ from utente: the delete would already have
        // removed the rows to copy. When the other user has no rows the copy inserts nothing and
        // the function still returns true, leaving the user without a stored layout.
        Query copy(&database, &transaction);
        // The server does the copy in one statement, in which only CODICEUTENTE changes. The CAST
        // gives the parameter a type, which the server cannot work out for a bare parameter in a
        // select list.
        copy.SQL() << "INSERT INTO STOASP1(" << "CODICEPROGETTO," << "CODICESITUAZIONE," << "CODICEUTENTE," << "NOMECAMPO,"
                   << "LARGHEZZA," << "POSIZIONE," << "NOMECOLONNA," << "ORDINAMENTO," << "VISIBILE," << "COLORECOLONNA,"
                   << "ORIGINE" << ")" << "SELECT" << "  CODICEPROGETTO," << "  CODICESITUAZIONE,"
                   << "  CAST(:UTENTE AS INTEGER) AS CODICEUTENTE," << "  NOMECAMPO," << "  LARGHEZZA," << "  POSIZIONE,"
                   << "  NOMECOLONNA," << "  ORDINAMENTO," << "  VISIBILE," << "  COLORECOLONNA," << "  ORIGINE" << "FROM"
                   << "  STOASP1" << "WHERE" << "  CODICESITUAZIONE=:SITUAZIONE" << "  AND" << "  CODICEUTENTE=:DA"
                   << "  AND" << "  CODICEPROGETTO=:PROGETTO";
        copy.ParamByName("UTENTE").SetInteger(utente);
        copy.ParamByName("SITUAZIONE").SetInteger(situazione);
        copy.ParamByName("DA").SetInteger(da);
        copy.ParamByName("PROGETTO").SetInteger(progetto);
        copy.ExecQuery();
        // The commit stands inside the try block so that an error raised by it is reported and
        // rolled back like a failed insert.
        transaction.Commit();
    } catch (const DbError& error) {
        return fallito(QStringLiteral("Fallito copia aspetto griglia:"), error);
    }
    return true;
}

}

// Turns the current sort into the number stored with a column, 0 meaning not sorted. In
// single-column mode it is the direction, 1 or 2. In multi-column mode it is ten times the place
// in the sort order, counted from 1, and negative when descending: the second sort field (j = 1),
// descending, gives -20. While the mode is still 0 each field gives 0.
int TRIVAvod::CodiceOrdinamento(const QString& fieldName) const
{
    // The sort state holds its field names in upper case, so the name is raised to match whatever
    // case the data set uses.
    const QString name = fieldName.toUpper();
    if (ModoOrdinamento == 1)
        return !Ordinamento.Campo.isEmpty() && Ordinamento.Campo == name ? Ordinamento.Direzione : 0;
    if (ModoOrdinamento == 2)
        for (size_t j = 0; j < Ordinamenti.size(); ++j)
            if (Ordinamenti[j].Campo == name) {
                // Starting at 10 keeps the two modes apart in the table: 1 and 2 come only from
                // single-column mode, while 10 and up or -10 and down come only from multi-column
                // mode.
                const int code = 10 * int(j) + 10;
                return Ordinamenti[j].Direzione == 2 ? -code : code;
            }
    return 0;
}

// Compares the grid with the stored rows and rewrites them all when they differ. The source must
// still be open, because field names and origins are read from it. The key is the signed
// situazione_, not the absolute value from Situazione(), so a negative code has a layout of its
// own.
void TRIVAvod::SalvaAspettoGriglia()
{
    Database* database = DatabaseGriglia();
    if (!sorgente_ || !sorgente_->Active() || !database)
        return;
    Transaction transaction(database);
    // A rewrite that fails half-way leaves the stored layout as it was.
    const QScopeGuard annulla([&] { if (transaction.Active()) transaction.Rollback(); });
    const QString table = AspettoTabella(TabellaAspettoGriglia, *database, transaction);
    Query read(database, &transaction);
    read.SQL() << "SELECT * FROM " + table;
    // The order matters: the comparison below sets row i against grid column i.
    AspettoChiave(read, situazione_, Utente, CodiceProgetto, {"ORDER BY Posizione"});
    read.Open();
    // The declared sizes of the text columns, taken before the query closes. The insert cuts
    // names, origins and titles to these lengths.
    const int lengthName = read.FieldByName("NOMECAMPO").Size();
    const int lengthOrigin = read.FieldByName("ORIGINE").Size();
    const int lengthTitle = read.FieldByName("NOMECOLONNA").Size();
    const std::vector<AspettoRiga> rows = AspettoRighe(read);
    read.Close();

    // The count is compared first, so that rows[i] in the loop below stays within range. After
    // that, a field at another place or a changed width is enough to cause the rewrite.
    bool different = int(rows.size()) != ColumnCount();
    for (int i = 0; i < ColumnCount() && !different; ++i) {
        const AspettoRiga& row = rows[size_t(i)];
        different = row.NomeCampo != ColumnFieldName(i).toUpper() || row.Posizione != i || row.Larghezza != ColumnWidth(i);
    }
    // The stored sort codes must be those the save would write.
    for (size_t i = 0; i < rows.size() && !different; ++i) {
        // Only rows of fields in the current sort are checked. When a single-column sort moves
        // from A to B, the row of B, stored with null and read as 0, no longer matches its new
        // code 1 or 2. The rewrite that follows also clears the code of A.
        const QString name = rows[i].NomeCampo.toUpper();
        const bool sortRow = (ModoOrdinamento == 1 && !Ordinamento.Campo.isEmpty() && name == Ordinamento.Campo)
            || (ModoOrdinamento == 2 && CodiceOrdinamento(name) != 0);
        if (sortRow)
            different = rows[i].Ordinamento.toInt() != CodiceOrdinamento(name);
    }
    // Nothing was written, and the commit just ends the reading transaction so that the guard has
    // nothing left to roll back.
    if (!different) {
        transaction.Commit();
        return;
    }

    Query remove(database, &transaction);
    remove.SQL() << "DELETE FROM " + table;
    AspettoChiave(remove, situazione_, Utente, CodiceProgetto);
    remove.ExecQuery();
    // One statement serves all the columns: its text stays fixed, and each round of the loop sets
    // every parameter again before executing.
    Query insert(database, &transaction);
    insert.SQL() << "INSERT INTO " + table << "(" << "CODICEPROGETTO," << "CODICESITUAZIONE," << "CODICEUTENTE,"
                 << "NOMECAMPO," << "LARGHEZZA," << "POSIZIONE," << "NOMECOLONNA," << "ORDINAMENTO," << "VISIBILE,"
                 << "COLORECOLONNA," << "ORIGINE" << ")" << "VALUES(" << ":PROGETTO," << ":SITUAZIONE," << ":UTENTE,"
                 << ":NOMECAMPO," << ":LARGHEZZA," << ":POSIZIONE," << ":NOMECOLONNA," << ":ORDINAMENTO," << ":VISIBILE,"
                 << ":COLORECOLONNA," << ":ORIGINE" << ")";
    for (int i = 0; i < ColumnCount(); ++i) {
        // The columns stand in the order the user gave them, so the field is found through the
        // index kept in the model and not through i.
        const DataField& field = sorgente_->Fields(model_.ColumnAt(i).Field);
        insert.ParamByName("PROGETTO").SetInteger(CodiceProgetto);
        insert.ParamByName("SITUAZIONE").SetInteger(situazione_);
        insert.ParamByName("UTENTE").SetInteger(Utente);
        insert.ParamByName("NOMECAMPO").SetString(field.FieldName.left(lengthName).toUpper());
        insert.ParamByName("ORIGINE").SetString(field.Origin().left(lengthOrigin).toUpper());
        insert.ParamByName("POSIZIONE").SetInteger(i);
        // ColumnWidth also knows the width of a hidden column, which the view itself would report
        // as 0. The column therefore comes back at its old width when it is shown again.
        insert.ParamByName("LARGHEZZA").SetInteger(ColumnWidth(i));
        insert.ParamByName("NOMECOLONNA").SetString(ColumnTitle(i).left(lengthTitle));
        insert.ParamByName("COLORECOLONNA").SetInteger(ColumnColor(i));
        insert.ParamByName("VISIBILE").SetInteger(ColumnVisible(i) ? 1 : 0);
        const int code = CodiceOrdinamento(field.FieldName);
        // An unsorted column is stored as null. When read back for comparison it counts as 0, the
        // same value CodiceOrdinamento gives.
        if (code == 0)
            insert.ParamByName("ORDINAMENTO").SetNull();
        else
            insert.ParamByName("ORDINAMENTO").SetInteger(code);
        insert.ExecQuery();
    }
    transaction.Commit();
}

// Does one of two jobs, depending on the source. While it is closed, only the SQL text of a query
// is completed. Once it is open, the stored layout, the sort and the title colours are laid over
// the columns.
void TRIVAvod::CaricaAspettoGriglia()
{
    if (!sorgente_)
        return;
    if (!sorgente_->Active()) {
        // What the forms rely on in their before-open handler: the last
        // search condition comes back with every re-opening.
        if (TipoTabella == SorgenteQuery)
            static_cast<QueryDataSet&>(*sorgente_).SQL() << UltimaCondizione;
        return;
    }
    // On a table source the index in use decides the order, so the remembered sort field is taken
    // from it again. This is left alone while the search dialog is open, and an empty sort field
    // stays empty.
    if (TipoTabella == SorgenteTabella && !RicercaForm && !Ordinamento.Campo.isEmpty())
        Ordinamento.Campo = static_cast<TableDataSet&>(*sorgente_).IndexFieldNames().toUpper();
    Database* database = DatabaseGriglia();
    // Without a settings database the stored layout is skipped, but the sort, the title colours
    // and the current column are still dealt with below.
    if (database) {
        Transaction transaction(database);
        Query read(database, &transaction);
        read.SQL() << "SELECT * FROM " + AspettoTabella(TabellaAspettoGriglia, *database, transaction);
        AspettoChiave(read, situazione_, Utente, CodiceProgetto);
        read.Open();
        std::vector<AspettoRiga> rows = AspettoRighe(read);
        read.Close();
        transaction.Commit();
        // Moving each field to its place from the left leaves every earlier
        // place as it was, whatever order the rows came in.
        std::stable_sort(rows.begin(), rows.end(), [](const AspettoRiga& a, const AspettoRiga& b) { return a.Posizione < b.Posizione; });
        // With columns A, B, C and stored places C 0, A 1, B 2, the first move gives C, A, B and
        // the other two change nothing. The column is looked up again for each row because earlier
        // moves shift the rest. Fields the list no longer has, and places beyond the last column,
        // are passed over.
        for (const AspettoRiga& row : rows) {
            const int column = ColonnaDelCampo(row.NomeCampo);
            if (column >= 0 && row.Posizione >= 0 && row.Posizione < ColumnCount())
                MoveColumn(column, row.Posizione);
        }
        // A second pass, because width, title, colour and visibility are set by place. Set during
        // the moves, they could land on a column that is shifted afterwards.
        for (const AspettoRiga& row : rows) {
            if (row.Posizione < 0 || row.Posizione >= ColumnCount())
                continue;
            SetColumnWidth(row.Posizione, row.Larghezza);
            SetColumnTitle(row.Posizione, row.NomeColonna);
            SetColumnColor(row.Posizione, row.Colore);
            SetColumnVisible(row.Posizione, row.Visibile);
        }
    }
    // Covers the single-column sort only. An in-memory source is put in order right here, whereas
    // the other source types only get their title coloured.
    if (!Ordinamento.Campo.isEmpty()) {
        if (TipoTabella == SorgenteMemoria)
            static_cast<MemoryDataSet&>(*sorgente_).SortOnFields(Ordinamento.Campo, true, Ordinamento.Direzione == 2);
        // Colonna is -1 until a column is known, and may lie past the end when the list now has
        // fewer columns, hence the check on both ends.
        if (Ordinamento.Colonna >= 0 && Ordinamento.Colonna < ColumnCount())
            model_.SetTitleColor(Ordinamento.Colonna, ColoreDaCodice(ColoreCampoOrd));
    }
    // Gathers the fields of the table's indexes into one text separated by semicolons, so indexes
    // on A and on B give "A;B". A field that belongs to several indexes appears once for each.
    if (TipoTabella == SorgenteTabella) {
        QStringList fields;
        for (const IndexDefinition& index : static_cast<TableDataSet&>(*sorgente_).IndexDefs())
            fields << index.Fields;
        CampiIndicizzati = fields.join(';');
        ColoraTitoli(false);
    }
    // Comes last because the moves and the hiding above can take the current cell away from its
    // column.
    RiportaInColonnaCorrente();
}

// Keeps one row for each situation, user and project: updated when it exists, inserted when it
// does not, and left untouched when nothing changed.
void TRIVAvod::SalvaPosizioneRicerca(const TPosizioneRicerca& posizione)
{
    Database* database = DatabaseGriglia();
    if (!database)
        return;
    Transaction transaction(database);
    const QString table = AspettoTabella(TabellaPosizioneFinestre, *database, transaction);
    Query read(database, &transaction);
    read.SQL() << "SELECT * FROM " + table;
    AspettoChiave(read, situazione_, Utente, CodiceProgetto);
    read.Open();
    const bool exists = !read.Eof();
    // The test for a missing row comes first, so no field is read from an empty result. INFO3
    // holds the kind of search, INFO1 the sort choice and INFO4 the Upper flag as 1 or 0.
    // CaricaPosizioneRicerca reads them back the same way.
    const bool different = !exists || read.FieldByName("POSX").AsInteger() != posizione.Posizione.x()
        || read.FieldByName("POSY").AsInteger() != posizione.Posizione.y()
        || read.FieldByName("INFO3").AsInteger() != posizione.TipoRicerca
        || read.FieldByName("INFO1").AsInteger() != posizione.Ordinamento
        || read.FieldByName("INFO4").AsInteger() != (posizione.Upper ? 1 : 0);
    read.Close();
    if (different) {
        Query write(database, &transaction);
        if (exists) {
            write.SQL() << "UPDATE " + table << "SET PosX=:POSX, PosY=:POSY, Info3=:INFO3, Info4=:INFO4, Info1=:INFO1";
            AspettoChiave(write, situazione_, Utente, CodiceProgetto);
        } else {
            write.SQL() << "INSERT INTO " + table + " (CodiceProgetto, CodiceSituazione, CodiceUtente, PosX, PosY, Info3, Info4, Info1)"
                        << "VALUES (:PROGETTO, :SITUAZIONE, :UTENTE, :POSX, :POSY, :INFO3, :INFO4, :INFO1)";
            write.ParamByName("PROGETTO").SetInteger(CodiceProgetto);
            write.ParamByName("SITUAZIONE").SetInteger(situazione_);
            write.ParamByName("UTENTE").SetInteger(Utente);
        }
        // These five parameters have the same names in both statements. They are bound here, after
        // either branch has finished its text, because a later change to the text would unbind
        // them.
        write.ParamByName("POSX").SetInteger(posizione.Posizione.x());
        write.ParamByName("POSY").SetInteger(posizione.Posizione.y());
        write.ParamByName("INFO3").SetInteger(posizione.TipoRicerca);
        write.ParamByName("INFO4").SetInteger(posizione.Upper ? 1 : 0);
        write.ParamByName("INFO1").SetInteger(posizione.Ordinamento);
        write.ExecQuery();
    }
    transaction.Commit();
}

// When nothing is stored, posizione is left exactly as the caller passed it, so defaults set
// beforehand stay in force.
bool TRIVAvod::CaricaPosizioneRicerca(TPosizioneRicerca& posizione)
{
    Database* database = DatabaseGriglia();
    if (!database)
        return false;
    Transaction transaction(database);
    Query read(database, &transaction);
    read.SQL() << "SELECT * FROM " + AspettoTabella(TabellaPosizioneFinestre, *database, transaction);
    AspettoChiave(read, situazione_, Utente, CodiceProgetto);
    read.Open();
    const bool found = !read.Eof();
    if (found) {
        posizione.Posizione = QPoint(read.FieldByName("POSX").AsInteger(), read.FieldByName("POSY").AsInteger());
        posizione.TipoRicerca = read.FieldByName("INFO3").AsInteger();
        posizione.Upper = read.FieldByName("INFO4").AsInteger() == 1;
        posizione.Ordinamento = read.FieldByName("INFO1").AsInteger();
    }
    read.Close();
    transaction.Commit();
    return found;
}

// These settings belong to a user and a project, with no situation in the key, so all lists of the
// project share them. That is why the WHERE lines are written out here instead of coming from
// AspettoChiave.
void TRIVAvod::LeggiImpostazioniGriglia()
{
    Database* database = DatabaseGriglia();
    if (!database)
        return;
    Transaction transaction(database);
    Query read(database, &transaction);
    read.SQL() << "SELECT * FROM " + AspettoTabella(TabellaAspettoGriglie, *database, transaction)
               << "WHERE (CodiceUtente=:UTENTE)" << "AND (CodiceProgetto=:PROGETTO)";
    read.ParamByName("UTENTE").SetInteger(Utente);
    read.ParamByName("PROGETTO").SetInteger(CodiceProgetto);
    read.Open();
    // A missing row and a stored 0 both give the fallback, so black, whose code is 0, cannot be
    // chosen as one of these colours. A stored COLORECAMPOORD of 0, for instance, becomes 255.
    auto colour = [&](const char* column, int fallback) {
        const int value = read.Eof() ? 0 : read.FieldByName(column).AsInteger();
        return value == 0 ? fallback : value;
    };
    coloreRecordSelezionato_ = colour("COLORERECORDSELEZ", -2147483647); // the desktop's system colour
    ColoreCampiIndic = colour("COLORECAMPIINDIC", 65535);                  // yellow
    ColoreCampoOrd = colour("COLORECAMPOORD", 255);                        // red
    // A user without a settings row gets the search timer switched on but AbilitaRicF5Sempre
    // switched off. Once a row exists, only the value 1 switches either of them on.
    AbilitaTimerRic = read.Eof() || read.FieldByName("ABILITATIMERRIC").AsInteger() == 1;
    AbilitaRicF5Sempre = !read.Eof() && read.FieldByName("ABILITARICF5SEMPRE").AsInteger() == 1;
    read.Close();
    try {
        Query flag(database, &transaction);
        flag.SQL() << "SELECT" << "  TESTO" << "FROM" << "  TABX" << "WHERE" << "  NOME='DisabilitaMemPosGriglie'"
                   << "  AND" << "  UTENTE=:UTENTE";
        flag.ParamByName("UTENTE").SetInteger(Utente);
        flag.Open();
        // Without a row for the user the current value stays. Otherwise the text is trimmed and
        // read as a number, so " 1 " switches the flag on, while an empty or non-numeric text
        // reads as 0 and switches it off.
        if (!flag.Eof())
            DisabilitaMemPosGriglie = flag.Fields(0).AsString().trimmed().toInt() == 1;
        flag.Close();
    } catch (const DbError&) {
        // The switch is optional: a database without it keeps the grid's value.
    }
    transaction.Commit();
}

// Closes and reopens the source, and puts a query back to SQLIniziale in between, so that lines a
// search added to its text are dropped.
void TRIVAvod::RicaricaDati()
{
    if (!sorgente_)
        return;
    sorgente_->Close();
    // The cast is unchecked, so TipoTabella must agree with the real type of the bound data set.
    if (TipoTabella == SorgenteQuery)
        static_cast<QueryDataSet&>(*sorgente_).SetSQL(SQLIniziale);
    sorgente_->Open();
    UltimaCondizione.clear();
}

void TRIVAvod::AzzeraAspettoGriglia()
{
    Database* database = DatabaseGriglia();
    if (!database)
        return;
    ModificaAspettoInCorso = true;
    // Resets the flag on every way out, including an exception from the delete or the reload. The
    // flag stays set during the whole reload, so handlers run by the closing and opening can see
    // it.
    const QScopeGuard fine([this] { ModificaAspettoInCorso = false; });
    {
        // The inner block ends this transaction before the reload, whose handlers may open
        // transactions of their own on the same database. If a delete fails, the guard rolls both
        // back and the exception leaves the method before anything is reloaded.
        Transaction transaction(database);
        const QScopeGuard annulla([&] { if (transaction.Active()) transaction.Rollback(); });
        Query remove(database, &transaction);
        remove.SQL() << "DELETE FROM " + AspettoTabella(TabellaAspettoGriglia, *database, transaction);
        AspettoChiave(remove, situazione_, Utente, CodiceProgetto);
        remove.ExecQuery();
        // The stored place and options of the search dialog go in the same transaction, so layout
        // and dialog are reset together or not at all.
        Query positions(database, &transaction);
        positions.SQL() << "DELETE FROM STOPOS1" << "WHERE" << "  CODICESITUAZIONE=:SITUAZIONE" << "  AND"
                        << "  CODICEUTENTE=:UTENTE" << "  AND" << "  CODICEPROGETTO=:PROGETTO";
        positions.ParamByName("SITUAZIONE").SetInteger(situazione_);
        positions.ParamByName("UTENTE").SetInteger(Utente);
        positions.ParamByName("PROGETTO").SetInteger(CodiceProgetto);
        positions.ExecQuery();
        transaction.Commit();
    }
    RicaricaDati();
    // Stores the columns as they now stand. A list with no stored rows differs from the grid by
    // its count alone, so the save does write.
    SalvaAspettoGriglia();
}

// Gives the user codes in ascending order. DISTINCT is needed because a layout has one row per
// column. Leaving out the grid's own user keeps the list fit for CopiaAspettoDa, which must not
// copy a user onto itself.
QList<int> TRIVAvod::UtentiConAspetto()
{
    QList<int> users;
    Database* database = DatabaseGriglia();
    if (!database)
        return users;
    Transaction transaction(database);
    transaction.SetParams({"isc_tpb_concurrency", "isc_tpb_nowait"});
    Query read(database, &transaction);
    read.SQL() << "SELECT DISTINCT" << "  CODICEUTENTE" << "FROM" << "  STOASP1" << "WHERE" << "  CODICEPROGETTO=:PROGETTO"
               << "  AND" << "  CODICESITUAZIONE=:SITUAZIONE" << "  AND" << "  CODICEUTENTE<>:UTENTE" << "ORDER BY"
               << "  CODICEUTENTE";
    read.ParamByName("PROGETTO").SetInteger(CodiceProgetto);
    read.ParamByName("SITUAZIONE").SetInteger(situazione_);
    read.ParamByName("UTENTE").SetInteger(Utente);
    for (read.Open(); !read.Eof(); read.Next())
        users << read.Fields(0).AsInteger();
    read.Close();
    transaction.Commit();
    return users;
}

// The source is reloaded only after the copy has been committed, so a failure leaves the grid on
// screen untouched as well.
bool TRIVAvod::CopiaAspettoDa(int utente)
{
    Database* database = DatabaseGriglia();
    if (!database)
        return false;
    ModificaAspettoInCorso = true;
    const QScopeGuard fine([this] { ModificaAspettoInCorso = false; });
    if (!AspettoCopiaRighe(*database, situazione_, Utente, CodiceProgetto, utente))
        return false;
    RicaricaDati();
    return true;
}
