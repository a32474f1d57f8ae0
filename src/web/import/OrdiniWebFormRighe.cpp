/*
 * Shared steps for bringing web shop orders into the company's documents: reading shop rows,
 * choosing which orders to take, writing headers and rows, and telling the operator and LOGERRORI
 * what happened. InizioOrdineWeb sets the order that later notices, errors and text cuts are
 * booked to, so it has to run before that order's writes. The row methods go through ScriviWeb
 * and, on failure, clear ordine_.successo instead of throwing. While a ScrittureOrdineWeb is
 * alive, the order's log rows share its transaction; OrdineWebNonImportato takes back the notices
 * of an order that failed. QueryAux1 and QueryAux3 are reused throughout, so each step must finish
 * reading before the next sets its SQL.
 */
#include "web/import/OrdiniWebForm.h"

#include <QDateTime>
#include <QFile>
#include <QVarLengthArray>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "documents/core/DataModuleDocF.h"
#include "platform/db/PrivateTransaction.h"
#include "platform/format/Formats.h"
#include "platform/format/Names.h"
#include "platform/sys/TerminationSignals.h"
#include "platform/ui/Dialogs.h"
#include "session/TabXForm.h"
#include "web/import/FiltroOrdineSingolo.h"

// The position is valid for valori too, because RigheWeb fills names and values in the same field
// order. Testo takes a negative result as "no such column".
int RigaCarrelloWeb::Indice(QAnyStringView colonna) const
{
    return int(FindName(*colonne, colonna, [](const QString& nome) { return QStringView(nome); }));
}

// A column the shop query did not return reads as an empty text, so a caller cannot tell a missing
// column from an empty value here.
QString RigaCarrelloWeb::Testo(QAnyStringView colonna) const
{
    const int i = Indice(colonna);
    return i < 0 ? QString() : valori.at(i);
}

// Copies what is left of the query, from its current record to the end, so the rows outlive the
// cursor. The query is left at its end and is not closed here.
QList<RigaCarrelloWeb> TOrdineWebForm::RigheWeb(OdbcQuery& query)
{
    // One list of names shared by all rows: each row holds a pointer to it, not a copy of the
    // names.
    auto colonne = std::make_shared<QStringList>();
    for (int c = 0; c < query.FieldCount(); ++c)
        colonne->append(query.Fields(c).FieldName());
    QList<RigaCarrelloWeb> righe;
    for (; !query.Eof(); query.Next()) {
        RigaCarrelloWeb riga {colonne, {}};
        riga.valori.reserve(query.FieldCount());
        for (int c = 0; c < query.FieldCount(); ++c)
            riga.valori.append(query.Fields(c).AsString());
        righe.append(std::move(riga));
    }
    return righe;
}

// A diagnostic aid only: the old content is replaced, and a file that cannot be opened is passed
// over in silence so that it does not hide the error being saved.
void TOrdineWebForm::SalvaSqlWeb(const QString& file, const QString& testo)
{
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(testo.toUtf8());
}

// Leaves the SQL about to run in a file, for the case where the query never comes back. It must
// therefore be called before the query is opened, as AggiungiRigaStock does. The file stays open
// between calls and is unbuffered, so the text does not wait in this process for a flush.
void TOrdineWebForm::TracciaBloccanteWeb(const Query& query)
{
    const QByteArray testo = query.Text().toUtf8();
    // Values are bound, so the text is the same for every row: the file
    // already holds it, and writing it again would cost a write per row.
    if (tracciaBloccante_ && testo == testoBloccante_)
        return;
    if (!tracciaBloccante_) {
        auto file = std::make_unique<QFile>("erroreBloccante.sql");
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return;
        tracciaBloccante_ = std::move(file);
    }
    // Written over the old text, then cut to the new length: the file is
    // never truncated to nothing, which would have it flushed at every write.
    QFile& file = *tracciaBloccante_;
    // After a failed write the content is unknown, so the file is dropped; the next call then
    // finds no open file, skips the equality test and starts again from a truncated one.
    // testoBloccante_ changes only after a complete write.
    if (!file.seek(0) || file.write(testo) != testo.size() || !file.resize(testo.size()))
        tracciaBloccante_.reset();
    else
        testoBloccante_ = testo;
}

// Makes the text parameters fit their columns and returns the names of those it had to cut. An
// empty soli means every parameter; otherwise only the named ones are touched. Parameters that
// hold no string, nulls included, are skipped.
QStringList TOrdineWebForm::AdattaTestiWeb(Query& query, const QStringList& soli)
{
    QStringList tagliati;
    for (int i = 0, n = query.ParamCount(); i < n; ++i) {
        Param& param = query.Params(i);
        if (param.Value().typeId() != QMetaType::QString || (!soli.isEmpty() && !soli.contains(param.Name())))
            continue;
        QString testo = param.Value().toString();
        testo.remove(QChar(0));
        const int larghezza = query.ParamTextLength(i);
        // Widths are compared in whole characters, not UTF-16 units. With a width of 3, "ab😀c" has
        // 5 units but 4 characters and becomes "ab😀"; cutting by units would split the emoji in
        // half. A negative width sets no limit.
        const QList<uint> caratteri = testo.toUcs4();
        if (larghezza >= 0 && caratteri.size() > larghezza) {
            testo = QString::fromUcs4(reinterpret_cast<const char32_t*>(caratteri.constData()), larghezza);
            tagliati << param.Name();
        }
        // Set back even when nothing was cut, since null characters may have been removed above.
        param.SetString(testo);
    }
    return tagliati;
}

// Runs one write of the current order and turns an exception into false. It undoes nothing: the
// caller has to mark the order as failed. The names of cut fields pile up in tagliWeb_ for
// NotaTagliWeb.
bool TOrdineWebForm::ScriviWeb(Query& query, const QString& file)
{
    try {
        tagliWeb_ << AdattaTestiWeb(query);
        query.ExecQuery();
        return true;
    } catch (const std::exception& errore) {
        SalvaSqlWeb(file, query);
        // The first error of the order is kept, since later ones may only follow from it;
        // InizioOrdineWeb empties it for the next order.
        if (erroreWeb_.isEmpty())
            erroreWeb_ = QString::fromUtf8(errore.what());
        return false;
    }
}

// Checks the widths without changing the values. It is meant for searches, where a cut key could
// match a different record; AdattaTestiWeb is for writes.
bool TOrdineWebForm::ValoriEntranoWeb(Query& query)
{
    for (int i = 0, n = query.ParamCount(); i < n; ++i) {
        const QVariant& valore = query.Params(i).Value();
        const int larghezza = valore.typeId() == QMetaType::QString ? query.ParamTextLength(i) : -1;
        if (larghezza >= 0 && valore.toString().toUcs4().size() > larghezza)
            return false;
    }
    return true;
}

// Adds the row inside the transaction it is given and does not commit, so the row stays or goes
// with the caller's other writes. An empty id draws the number from the generator.
void InserisciLogErrori(Database& database, Transaction& transazione, const QString& operazione, const QString& id)
{
    Query log(&database, &transazione);
    log.SetSQL(QString("INSERT INTO LOGERRORI(ID,DATAORA,DLL,OPERAZIONE)\nVALUES(%1,:DATAORA,'DivirAve.dll',:OPERAZIONE)")
                   .arg(id.isEmpty() ? QStringLiteral("GEN_ID(IDLOGERRORI,1)") : QStringLiteral(":ID")));
    // The :ID parameter exists in the SQL only when an id was given.
    if (!id.isEmpty())
        log.ParamByName("ID").SetInteger(id.toInt());
    log.ParamByName("DATAORA").SetDateTime(QDateTime::currentDateTime());
    log.ParamByName("OPERAZIONE").SetString(ApiceInAccento(operazione).left(1000));
    log.ExecQuery();
}

// Commits on its own, so the row remains even if the order being imported is rolled back.
void ScriviLogErrori(Database& database, const QString& operazione, const QString& id)
{
    PrivateTransaction transazione(&database);
    InserisciLogErrori(database, *transazione, operazione, id);
    transazione->Commit();
}

// Builds the log text, for example "Importazione ordini web (X), ordine web 123: testo" for reader
// X, or "Importazione ordini web (X): testo" when neither chiave nor chiaveWeb_ holds a number.
QString TOrdineWebForm::OperazioneWeb(const QString& testo, const QString& chiave) const
{
    // What a run tells before its first order (its settings, its records)
    // belongs to no order.
    const QString& ordine = chiave.isEmpty() ? chiaveWeb_ : chiave;
    return QString(TabTestata == "CORRISP" ? "Importazione corrispettivi web (" : "Importazione ordini web (") + LettoreWeb
        + (ordine.isEmpty() ? QString("): ") : "), ordine web " + ordine + ": ") + testo;
}

// Logs without letting a standard exception out, so a failing log does not stop the import.
void TOrdineWebForm::LogErroriWeb(const QString& testo, const QString& chiave)
{
    const QString operazione = OperazioneWeb(testo, chiave);
    try {
        // Every row of the run from the run's block of ids, so that they keep
        // their order. A commit of its own would cost the order as many
        // forced writes again.
        const QString id = documenti_->NuovoIdLogErrori();
        // Only a message about the order now being written may join its transaction. One about
        // another order, or one told outside the writes, is committed alone; otherwise a rollback
        // of this order would delete it.
        if (scrittureOrdine_ && (chiave.isEmpty() || chiave == chiaveWeb_))
            InserisciLogErrori(hub_->IBDatabase1, hub_->IBTransaction1, operazione, id);
        else
            ScriviLogErrori(hub_->IBDatabase1, operazione, id);
    } catch (const std::exception& errore) {
        // Without the log the operator still reads it on the error output.
        qWarning("%s (LOGERRORI: %s)", qUtf8Printable(operazione), errore.what());
    }
}

// Marks the stretch in which the order's writes are pending. The flag is raised before the held
// notice is logged, so that the REIMPORTA notice goes into the order's own transaction and
// vanishes if the order is undone. std::exchange empties it first, so it is told once.
TOrdineWebForm::ScrittureOrdineWeb::ScrittureOrdineWeb(TOrdineWebForm& form)
    : form_(form)
{
    form_.scrittureOrdine_ = true;
    if (!form_.avvisoReimportato_.isEmpty())
        form_.LogErroriWeb(std::exchange(form_.avvisoReimportato_, {}));
}

// Lowers the flag on every way out, exceptions included, but does not roll back: that remains with
// the caller.
TOrdineWebForm::ScrittureOrdineWeb::~ScrittureOrdineWeb()
{
    form_.scrittureOrdine_ = false;
}

// The flag falls only after the commit has succeeded. If the commit throws, the writes are still
// pending and the order can still be handled as failed.
void TOrdineWebForm::ScrittureOrdineWeb::Conferma()
{
    form_.hub_->IBTransaction1.CommitRetaining();
    form_.scrittureOrdine_ = false;
}

// Meant to be asked between units of work: a true answer has already recorded, through
// LavoroRimandato, that the run leaves work behind.
bool TOrdineWebForm::FermataRichiesta()
{
    if (!TerminationSignals::Requested())
        return false;
    LavoroRimandato();
    return true;
}

// Besides naming the order, takes the two marks that OrdineWebNonImportato needs to go back: how
// many notices there were, and whether this order already had one from earlier in the run.
void TOrdineWebForm::InizioOrdineWeb(const QString& chiave, const QDateTime& data)
{
    chiaveWeb_ = chiave;
    dataWeb_ = data;
    avvisiPrimaOrdine_ = avvisi_.size();
    avvisatoPrimaOrdine_ = ordiniAvvisati_.contains(chiave);
    erroreWeb_.clear();
    tagliWeb_.clear();
}

// Closes a failed order. The reason and the first write error are joined: "A" and "B" give "A: B",
// either one alone stands by itself, and a fixed text is used when both are empty. With attesa the
// order goes to the list waiting for the operator instead of the failed ones.
void TOrdineWebForm::OrdineWebNonImportato(const QString& motivo, bool attesa)
{
    QString testo = motivo;
    if (!erroreWeb_.isEmpty())
        testo += (testo.isEmpty() ? QString() : QStringLiteral(": ")) + erroreWeb_;
    if (testo.isEmpty())
        testo = QStringLiteral("errore non specificato");
    // Its notices were undone with it: they come again with the order.
    scrittureOrdine_ = false;
    // A held REIMPORTA notice must not survive, or the next order's ScrittureOrdineWeb would log
    // it as its own.
    avvisoReimportato_.clear();
    // The closing ": " keeps order 12 from matching the notices of order 123.
    const QString propri = "ordine web " + chiaveWeb_ + ": ";
    // Goes backwards so that a removal does not shift the entries still to be looked at, and stops
    // at the mark, which spares notices older than this order's start.
    for (qsizetype i = avvisi_.size() - 1; i >= avvisiPrimaOrdine_; --i) {
        if (avvisi_[i].startsWith(propri))
            avvisi_.removeAt(i);
    }
    // The order leaves the set only if this attempt put it there; a notice given before
    // InizioOrdineWeb still counts.
    if (!avvisatoPrimaOrdine_)
        ordiniAvvisati_.remove(chiaveWeb_);
    (attesa ? inAttesaOperatore_ : falliti_).append({chiaveWeb_, testo});
    // An order that fails again for the same cause (runs every few minutes
    // until the shop or the company is mended) has nothing new for the log:
    // every run's notice and status still name it.
    const auto registrato = fallitiRegistrati_.constFind(chiaveWeb_.toLongLong());
    // The new reason is compared after the quote conversion and the cut to 1000, so texts that
    // differ only beyond that point count as the same. Without the register there is nothing to
    // compare with, and every failure is logged.
    const bool nuovo =
        !registro_ || registrato == fallitiRegistrati_.cend() || registrato->motivo != ApiceInAccento(testo).left(1000);
    RegistraFallimentoWeb(testo, nuovo ? "non importato: " + testo : QString());
}

// Uses the current order's number for both the list and the log, so InizioOrdineWeb must have run
// for it.
void TOrdineWebForm::OrdineWebSpostato(const QString& motivo)
{
    spostati_.append({chiaveWeb_, motivo});
    LogErroriWeb("non importato: " + motivo);
}

// Without a chiave the notice belongs to the current order. The prefix has to stay the same as the
// one OrdineWebNonImportato searches for, or the notices of an undone order would remain.
void TOrdineWebForm::AvvisoWeb(const QString& testo, const QString& chiave)
{
    const QString ordine = chiave.isEmpty() ? chiaveWeb_ : chiave;
    avvisi_.append("ordine web " + ordine + ": " + testo);
    ordiniAvvisati_.insert(ordine);
    LogErroriWeb(testo, chiave);
}

// Only gives notices: it neither changes the values nor stops the row. A blank price counts as no
// price and is not reported.
void TOrdineWebForm::ControllaRigaWeb(int riga, const QString& quantita, const QStringList& prezzi)
{
    double valore = 0;
    if (NumeroWeb(quantita, valore) && valore < 0)
        AvvisoWeb(QString("riga %1: quantità negativa (%2)").arg(riga).arg(quantita));
    for (const QString& prezzo : prezzi) {
        if (!prezzo.trimmed().isEmpty() && !NumeroWeb(prezzo, valore))
            AvvisoWeb(QString("riga %1: prezzo non numerico (%2)").arg(riga).arg(prezzo));
    }
}

// Text to append to the header's notes. A field cut on several rows is named once: AGENTE, NOTE,
// AGENTE gives "AGENTE, NOTE".
QString TOrdineWebForm::NotaTagliWeb() const
{
    if (tagliWeb_.isEmpty())
        return {};
    QStringList campi = tagliWeb_;
    campi.removeDuplicates();
    return " - Attenzione: testo tagliato alla lunghezza del campo: " + campi.join(", ");
}

// Writes the order or takings header through the document module, handing it a callback that fits
// the texts and adds the note on cuts to the query's parameters.
bool TOrdineWebForm::ScriviTestataWeb(bool ordini, const QString& id, QList<QPair<QString, QVariant>> valori)
{
    auto nota = std::find_if(valori.begin(), valori.end(), [](const auto& valore) { return valore.first == "NOTE"; });
    // Read before the append below, which may move the list's storage and leave the iterator
    // dangling.
    const QString propria = nota == valori.end() ? QString() : nota->second.toString();
    // NOTE has to be among the columns even when the caller gives none, because the callback may
    // need its parameter for the note on cuts.
    if (nota == valori.end())
        valori.append({"NOTE", QVariant()});
    QStringList colonne;
    for (const auto& [colonna, valore] : valori)
        colonne << colonna;
    // The columns the insert numbers and dates are the company's own: a
    // line name too long is an error, not a text to cut.
    const TDataModuleDocF::TestataCompleta testata {id, valori, [this, propria, colonne](Query& query) {
        tagliWeb_ << AdattaTestiWeb(query, colonne);
        const QString tagli = NotaTagliWeb();
        if (!tagli.isEmpty())
            query.ParamByName("NOTE").SetString(propria + tagli);
    }};
    QString scritta;
    return TestataWebCreata(ordini ? documenti_->InserisciOrdC(scritta, Linea, QDate::currentDate(), TipoDoc, false, testata)
                                   : documenti_->InserisciCorrisp(scritta, Linea, QDate::currentDate(), TipoDoc, false, testata));
}

// The document module's reason is taken only when no write error was recorded before it, so the
// first cause stays the one reported.
bool TOrdineWebForm::TestataWebCreata(bool creata)
{
    if (!creata && erroreWeb_.isEmpty())
        erroreWeb_ = documenti_->MotivoInserimentoFallito();
    return creata;
}

// Sorts the shop's candidates into three: never imported (returned), already in with the same date
// (skipped), and in with another date (left to the operator). Candidates must come in ascending
// order of number, as the first and last one bound the ranges searched below. The query is read to
// its end and closed.
QList<qint64> TOrdineWebForm::OrdiniWebDaRecuperare(OdbcQuery& candidati, const QList<QPair<QString, QString>>& linee)
{
    QList<QPair<qint64, QDateTime>> ordini;
    for (; !candidati.Eof(); candidati.Next())
        ordini.append({candidati.Fields(0).AsString().toLongLong(), candidati.Fields(1).AsDateTime()});
    candidati.Close();
    oltreIlLimite_ = 0;
    inFinestra_.clear();
    for (const auto& ordine : ordini)
        inFinestra_.insert(ordine.first);
    if (ordini.isEmpty())
        return {};

    // One read of the headers those numbers could have: in each line, the
    // numbers' range of its index on the line, type and number, so that the
    // line's older headers are not read.
    QStringList coppie;
    // The position in linee numbers the parameters, so two lines give :LINEA0/:TIPO0 and
    // :LINEA1/:TIPO1, while :DA and :A are shared by all. linee must not be empty, or nothing
    // would follow WHERE.
    for (int i = 0; i < linee.size(); ++i)
        coppie << QString("(LINEA=:LINEA%1 AND TIPODOCUMENTO=:TIPO%1 AND RIFNUMWEB BETWEEN :DA AND :A)").arg(i);
    QueryAux3.Close();
    QueryAux3.SetSQL("SELECT RIFNUMWEB, RIFDATAWEB FROM " + TabTestata + " WHERE " + coppie.join(" OR "));
    QueryAux3.ParamByName("DA").SetInt64(ordini.first().first);
    QueryAux3.ParamByName("A").SetInt64(ordini.last().first);
    for (int i = 0; i < linee.size(); ++i) {
        QueryAux3.ParamByName(QString("LINEA%1").arg(i)).SetString(linee[i].first);
        QueryAux3.ParamByName(QString("TIPO%1").arg(i)).SetString(linee[i].second);
    }
    // A number can have several headers, in different lines or after a re-import, so all their
    // dates are kept.
    QHash<qint64, QList<QDateTime>> testate;
    for (QueryAux3.Open(); !QueryAux3.Eof(); QueryAux3.Next())
        testate[QueryAux3.Fields(0).AsInt64()].append(QueryAux3.Fields(1).AsDateTime());
    QueryAux3.Close();

    // The record keeps what was imported after its header was deleted; the
    // shop dates of the changes already told are kept beside it.
    const auto dateDelRegistro = [&](const QString& tabella) {
        // Without the register the map is empty, and the headers alone decide what is already in.
        QHash<qint64, QDateTime> date;
        if (!registro_)
            return date;
        QueryAux3.SetSQL("SELECT RIFNUMWEB, RIFDATAWEB FROM " + tabella + " WHERE TABELLA=:TABELLA AND LINEA=:LINEA"
                         " AND TIPODOCUMENTO=:TIPO AND RIFNUMWEB BETWEEN :DA AND :A");
        QueryAux3.ParamByName("TABELLA").SetString(TabTestata);
        QueryAux3.ParamByName("LINEA").SetString(Linea);
        QueryAux3.ParamByName("TIPO").SetString(TipoDoc);
        QueryAux3.ParamByName("DA").SetInt64(ordini.first().first);
        QueryAux3.ParamByName("A").SetInt64(ordini.last().first);
        for (QueryAux3.Open(); !QueryAux3.Eof(); QueryAux3.Next())
            date.insert(QueryAux3.Fields(0).AsInt64(), QueryAux3.Fields(1).AsDateTime());
        QueryAux3.Close();
        return date;
    };
    const QHash<qint64, QDateTime> registrati = dateDelRegistro("ORDINIWEBIMPORTATI");
    const QHash<qint64, QDateTime> dette = dateDelRegistro("ORDINIWEBDATECAMBIATE");

    // A run takes back at most this many: the rest wait for the next run.
    const qsizetype massimoRecuperi = 1000;
    QList<qint64> recuperi;
    for (const auto& [numero, data] : ordini) {
        const auto registrato = registrati.constFind(numero);
        const auto testata = testate.constFind(numero);
        if (registrato == registrati.cend() && testata == testate.cend()) {
            if (recuperi.size() < massimoRecuperi)
                recuperi.append(numero);
            else
                ++oltreIlLimite_;
            continue;
        }
        // One match is enough, in the register or in any header of the number: a re-imported order
        // still has its older header with the old date.
        if ((registrato != registrati.cend() && *registrato == data) || (testata != testate.cend() && testata->contains(data)))
            continue;
        // Imported with another date: it waits for the operator (the single
        // import with REIMPORTA) while the window holds it, and each run says
        // so by its status and names it in its notice, for a scheduler mails
        // the notice of a run that left work; the log has it once per shop date.
        LavoroRimandato();
        // The register's date is preferred to the first header's. For a change not told before,
        // dette.value gives an invalid date.
        DataWebInAttesaOperatore(numero, registrato != registrati.cend() ? *registrato : testata->first(), data, dette.value(numero));
    }
    return recuperi;
}

// Builds the filter for new orders plus the recovered ones and binds the :R parameters itself;
// :MASSIMO is left to the caller. For column ID and two recovered numbers it gives "(ID>:MASSIMO
// OR ID IN (:R0,:R1))", in brackets so that it can be joined to other conditions with AND.
QString TOrdineWebForm::CondizioneChiaveWeb(const QString& colonna, const QList<qint64>& recuperi, OdbcQuery& query)
{
    if (recuperi.isEmpty())
        return colonna + ">:MASSIMO";
    QStringList nomi;
    for (int i = 0; i < recuperi.size(); ++i) {
        nomi << QString(":R%1").arg(i);
        query.SetParam(QString("R%1").arg(i), recuperi[i]);
    }
    return "(" + colonna + ">:MASSIMO OR " + colonna + " IN (" + nomi.join(",") + "))";
}

// Lines without a name are left out, but the others keep their position as number: if only the
// second has a name, the parameters are :LINEA1 and :TIPO1. At least one must have a name, or the
// brackets would be empty.
QString TOrdineWebForm::CondizioneNumeroNelleLinee(const QList<QPair<QString, QString>>& linee)
{
    QStringList coppie;
    for (int i = 0; i < linee.size(); ++i) {
        if (!linee[i].first.isEmpty())
            coppie << QString("(LINEA=:LINEA%1 AND TIPODOCUMENTO=:TIPO%1)").arg(i);
    }
    return " WHERE RIFNUMWEB=:NUMERO AND (" + coppie.join(" OR ") + ")";
}

// Must receive the same linee as CondizioneNumeroNelleLinee and skip the same entries, since the
// parameter names come from the positions.
void TOrdineWebForm::ParametriNumeroNelleLinee(Query& query, const QString& chiave, const QList<QPair<QString, QString>>& linee)
{
    query.ParamByName("NUMERO").SetInt64(chiave.toLongLong());
    for (int i = 0; i < linee.size(); ++i) {
        if (!linee[i].first.isEmpty()) {
            query.ParamByName(QString("LINEA%1").arg(i)).SetString(linee[i].first);
            query.ParamByName(QString("TIPO%1").arg(i)).SetString(linee[i].second);
        }
    }
}

void TOrdineWebForm::GiaImportato(const QString& chiave, const QDateTime& data)
{
    Dialogs().ShowMessage(MessageKind::Warning,
        "L'ordine web " + chiave + " del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", data)
            + " è già stato importato: non viene importato di nuovo");
}

// True means the order must not be imported. With stesso it is recorded as the same order without
// any search. Otherwise no header gives false; headers that all have another date give false only
// with reimporta; in the remaining cases the operator is told and the answer is true.
bool TOrdineWebForm::OrdineWebGiaImportato(const QString& chiave, const QDateTime& inizio,
    const QList<QPair<QString, QString>>& linee, bool reimporta, bool stesso)
{
    if (stesso) {
        RegistraStessoOrdine(chiave, inizio, linee);
        return true;
    }
    // By the web number alone: a shop re-stamps its orders, and the date the
    // operator gives is the shop's new one.
    QueryAux3.Close();
    // The CASE has no ELSE, so headers with another date yield NULL, which COUNT leaves out. An
    // aggregate returns one row even when nothing matches, hence no Eof test before reading.
    QueryAux3.SetSQL("SELECT COUNT(*), COUNT(CASE WHEN RIFDATAWEB=:DATA THEN 1 END) FROM " + TabTestata
        + CondizioneNumeroNelleLinee(linee));
    ParametriNumeroNelleLinee(QueryAux3, chiave, linee);
    QueryAux3.ParamByName("DATA").SetDateTime(inizio);
    QueryAux3.Open();
    const int presenti = QueryAux3.Fields(0).AsInteger();
    const int conLaData = QueryAux3.Fields(1).AsInteger();
    QueryAux3.Close();
    if (presenti == 0)
        return false;
    // A header with the shop's date is this very order, taken in already (a
    // repeated REIMPORTA): only a header of the number with another date can
    // be an older order the number was re-used from.
    if (reimporta && conLaData == 0) {
        // True once the order is in: said by its writes, under the number
        // as the shop spells it.
        avvisoReimportato_ = "numero già importato, ordine del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", inizio) + " importato di nuovo su scelta dell'operatore (REIMPORTA)";
        return false;
    }
    GiaImportato(chiave, inizio);
    return true;
}

// Ends a single-order import that found nothing. A valid dataNegozio is the date the shop has for
// that number; an invalid one leads to the general message.
void TOrdineWebForm::OrdineSingoloNonTrovato(const FiltroOrdineSingolo& filtro, const QDateTime& dataNegozio)
{
    // Mistyping the date is the usual mistake with this import: the date the
    // shop has for the number is what the operator needs then.
    const QString chiave = filtro.Chiave.trimmed();
    QString testo = "Ordine web " + chiave + " del " + FormatDateTime("dd/mm/yyyy hh:nn:ss", filtro.Inizio);
    if (dataNegozio.isValid())
        testo += " non trovato nel negozio, dove l'ordine web " + chiave + " è del "
            + FormatDateTime("dd/mm/yyyy hh:nn:ss", dataNegozio);
    else
        testo += " non trovato nel negozio tra gli ordini da importare";
    testo += ": nessun ordine importato";
    rifiutata_ = true;
    // The number is passed explicitly, as the current order, if there is one, need not be the one
    // asked for.
    LogErroriWeb(testo, chiave);
    Dialogs().ShowMessage(MessageKind::Warning, testo);
}

// Blank gives the default, a whole number is true unless 0 (so "-1" is true), and true/false are
// taken in any case. Other texts, such as "si", throw an error naming the setting, so a typing
// mistake does not pass for a choice.
bool TOrdineWebForm::BooleanoWeb(const QString& nome, const QString& testo, bool predefinito)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return predefinito;
    int numero = 0;
    if (TryStrToInt(t, numero))
        return numero != 0;
    if (t.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    throw std::runtime_error(QString("'%1' non è un valore booleano valido per %2").arg(t, nome).toStdString());
}

// "12,5" gives 12.5. Thousands separators are not supported: "1.234,50" turns into "1.234.50" and
// is refused. On failure valore is set to 0, which AggiungiRigaStock relies on for its quantity.
bool TOrdineWebForm::NumeroWeb(const QString& testo, double& valore)
{
    // A comma is a decimal point; changed on a copy kept on the stack, as
    // every amount of every row is read here.
    QVarLengthArray<QChar, 40> copia(testo.cbegin(), testo.cend());
    std::replace(copia.begin(), copia.end(), QChar(u','), QChar(u'.'));
    bool ok = false;
    valore = QStringView(copia.constData(), copia.size()).trimmed().toDouble(&ok);
    return ok;
}

// Lets an empty text be bound as a null instead of an empty string.
QVariant TOrdineWebForm::TestoONullWeb(const QString& testo)
{
    return testo.isEmpty() ? QVariant() : QVariant(testo);
}

// Modes 8 and 10 treat their rows as mode 6 does; code that depends on the row layout should ask
// here, not read modo_.
int TOrdineWebForm::ModoRigheWeb() const
{
    return modo_ == 8 || modo_ == 10 ? 6 : modo_;
}

// Only row modes 1, 6 and 9 carry a note, and so do 8 and 10, which count as 6. Only the exact
// spelling "<br />" becomes a line break.
QVariant TOrdineWebForm::NotaRigaWeb() const
{
    const int modo = ModoRigheWeb();
    if (modo != 1 && modo != 6 && modo != 9)
        return {};
    return TestoONullWeb(ApiceInAccento(ordine_.notaRiga).replace("<br />", "\r\n"));
}

// Inserts one document row. conDisponibilita adds QDISPCREAZ to the column list, to the values and
// to the bindings: the three places must change together. Callers may ignore the result, because a
// failure is also left in ordine_.successo.
bool TOrdineWebForm::ScriviRigaWeb(const RigaWeb& valori, const QString& idTestata, int riga, bool conDisponibilita,
    const QString& file)
{
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"INSERT INTO " + TabRighe + " (CODICEDOCUMENTO,NRIGA,",
        "CODICEARTICOLO,ESTENSIONECODICE,DESCRIZIONE,UDM,", "QUANTITAINCIFRE,SCONTO,SCONTO2,",
        conDisponibilita ? "SCONTO3,IMPORTO,PREZZOUNITARIO,CODIVA,QDISPCREAZ,PERCPROVVIGIONE,AGENTE,NOTE)"
                         : "SCONTO3,IMPORTO,PREZZOUNITARIO,CODIVA,PERCPROVVIGIONE,AGENTE,NOTE)",
        "VALUES(:CODICEDOCUMENTO,:NRIGA,:CODICEARTICOLO,:ESTENSIONECODICE,:DESCRIZIONE,:UDM,:QUANTITA,:SCONTO,:SCONTO2,",
        conDisponibilita ? ":SCONTO3,:IMPORTO,:PREZZOUNITARIO,:CODIVA,:QDISPCREAZ,:PERCPROVVIGIONE,:AGENTE,:NOTE)"
                         : ":SCONTO3,:IMPORTO,:PREZZOUNITARIO,:CODIVA,:PERCPROVVIGIONE,:AGENTE,:NOTE)"});
    QueryAux1.ParamByName("CODICEDOCUMENTO").SetString(idTestata);
    QueryAux1.ParamByName("NRIGA").SetInteger(riga);
    const std::pair<const char*, const QVariant&> colonne[] = {{"CODICEARTICOLO", valori.articolo},
        {"ESTENSIONECODICE", valori.estensione}, {"DESCRIZIONE", valori.descrizione}, {"UDM", valori.udm},
        {"QUANTITA", valori.quantita}, {"SCONTO", valori.sconto}, {"SCONTO2", valori.sconto2}, {"SCONTO3", valori.sconto3},
        {"IMPORTO", valori.importo}, {"PREZZOUNITARIO", valori.unitario}, {"CODIVA", valori.codIva},
        {"PERCPROVVIGIONE", valori.provvigione}, {"AGENTE", valori.agente}, {"NOTE", valori.nota}};
    for (const auto& [nome, valore] : colonne)
        QueryAux1.ParamByName(nome).SetValue(valore);
    if (conDisponibilita)
        QueryAux1.ParamByName("QDISPCREAZ").SetValue(valori.disponibilita);
    // A row missing from an order that is committed anyway would be a
    // silent loss: the whole order is undone instead.
    if (ScriviWeb(QueryAux1, file))
        return true;
    ordine_.successo = false;
    return false;
}

// Looks up an article's description, unit and VAT code, reading each one once until
// NuovaLetturaWeb. An article not found is remembered as well, with empty fields, so it is not
// searched again for every row.
void TOrdineWebForm::DatiArticoloWeb(const QString& sql, const QString& articolo, const QString& estensione,
    const QString& codIvaAbituale, QString& descrizione, QString& udm, QString& codIva)
{
    // The query is part of the key because the same code can be read with or without extension.
    // The separator keeps "AB" + "C" apart from "A" + "BC".
    const QString chiave = sql + QChar(1) + articolo + QChar(1) + estensione;
    auto letto = articoliWeb_.constFind(chiave);
    if (letto == articoliWeb_.cend()) {
        ArticoloWeb a;
        QueryAux1.Close();
        QueryAux1.SetSQL(sql);
        QueryAux1.ParamByName("CODICE").SetString(ApiceInAccento(articolo));
        if (sql.contains(":ESTENSIONE"))
            QueryAux1.ParamByName("ESTENSIONE").SetString(ApiceInAccento(estensione));
        // The width test comes first: a code longer than its column cannot belong to any article,
        // so the query is not opened and the article counts as not found.
        if (ValoriEntranoWeb(QueryAux1) && (QueryAux1.Open(), !QueryAux1.Eof())) {
            a.udm = QueryAux1.FieldByName("UDM").AsString();
            a.codIva = QueryAux1.FieldByName("CODIVA").AsString();
            a.descrizione = QueryAux1.FieldByName("DESCRIZIONE1").AsString();
        }
        QueryAux1.Close();
        letto = articoliWeb_.insert(chiave, a);
    }
    udm = letto->udm;
    // Decided outside the cache, since the usual VAT code depends on the caller: that one first,
    // then the article's, then "21".
    codIva = !codIvaAbituale.isEmpty() ? codIvaAbituale : letto->codIva;
    if (codIva.isEmpty())
        codIva = "21";
    descrizione = letto->descrizione;
}

// Empties what was remembered from earlier reads. Without it a run would go on using users, carts,
// customers, articles and prices as they were before.
void TOrdineWebForm::NuovaLetturaWeb()
{
    utentiWeb_.clear();
    carrelli_.clear();
    clientiBrovest_.clear();
    articoliWeb_.clear();
    prezziBrovest_.clear();
}

// Adds the row of a stock article and its LOGPROMOSTOCK entry, and returns the row's amount for
// the caller's total, or 0 without a readable price. The amount is returned even if the insert
// failed, so the caller must look at ordine_.successo.
double TOrdineWebForm::AggiungiRigaStock(const QString& quantita, const QString& codIvaAbituale, const QString& cliente,
    const QString& tipoPrezzo, const QString& agente, double provvigioneAgente, const QString& idTestata, int riga)
{
    double q = 0;
    NumeroWeb(quantita, q);
    const QString articolo = ordine_.articoloRiga;
    QString descrizione, udm, codIva;
    DatiArticoloWeb("SELECT DESCRIZIONE1,CODIVA,UDM FROM ANAMAG WHERE CODICE=:CODICE", articolo, {}, codIvaAbituale,
        descrizione, udm, codIva);
    const QString agenteZona = documenti_->RicavaAgenteZona(articolo, {}, cliente);

    double provvigione = 0;
    bool provvigioneValida = tipoPrezzo.isEmpty();
    if (!tipoPrezzo.isEmpty()) {
        const bool age = ordine_.esisteProceduraAge;
        QueryAux1.Close();
        QueryAux1.SetSQL(age
                ? "SELECT p.* FROM TROVAPREZZICONSCONTIAGE(:TIPOPREZZO, :ARTICOLO,\n'0',\n:QUANTITA, :DATA,\n:AGENTE) p"
                : "SELECT p.* FROM TROVAPREZZICONSCONTI(:TIPOPREZZO, :ARTICOLO,\n'0',\n:QUANTITA, :DATA) p");
        TracciaBloccanteWeb(QueryAux1);
        QueryAux1.ParamByName("TIPOPREZZO").SetString(tipoPrezzo);
        QueryAux1.ParamByName("ARTICOLO").SetString(articolo);
        QueryAux1.ParamByName("QUANTITA").SetFloat(q);
        QueryAux1.ParamByName("DATA").SetDate(ordine_.inizio.date());
        // The agent for the price search is the article's zone agent, then the one passed in, then
        // "-1" when there is neither.
        if (age)
            QueryAux1.ParamByName("AGENTE").SetString(!agenteZona.isEmpty() ? agenteZona : !agente.isEmpty() ? agente : "-1");
        QueryAux1.Open();
        if (!QueryAux1.Eof() && !QueryAux1.FieldByName("PROVVIGIONE").IsNull()) {
            provvigione = QueryAux1.FieldByName("PROVVIGIONE").AsFloat();
            provvigioneValida = true;
        }
        QueryAux1.Close();
    }
    // The price procedure's commission holds only from 0.01 up: 3 stays 3, while 0, a null or no
    // price type fall back to the agent's own commission.
    if (!provvigioneValida || provvigione < 0.01)
        provvigione = provvigioneAgente;

    double prezzo = 0;
    const bool conPrezzo = NumeroWeb(ordine_.prezzoStock, prezzo);
    // An empty or "0" quantity skips only the document row; the LOGPROMOSTOCK entry below is still
    // written.
    if (!quantita.isEmpty() && quantita != "0") {
        RigaWeb valori;
        valori.articolo = TestoONullWeb(ApiceInAccento(articolo));
        valori.descrizione = TestoONullWeb(descrizione);
        valori.udm = TestoONullWeb(udm);
        valori.quantita = q;
        // Without a readable price the two amounts stay unset instead of becoming 0.
        if (conPrezzo) {
            valori.importo = prezzo * q;
            valori.unitario = prezzo;
        }
        valori.codIva = TestoONullWeb(codIva);
        valori.disponibilita = ordine_.dispRiga;
        valori.provvigione = provvigione;
        valori.agente = TestoONullWeb(!agenteZona.isEmpty() ? agenteZona : agente);
        valori.nota = NotaRigaWeb();
        ScriviRigaWeb(valori, idTestata, riga, true, "errore.sql");
    }

    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {
        "SELECT COALESCE(QUANTITASCAGLIONE,0) QTSTOCK, COALESCE(DATAINIZIOVALIDITA,CURRENT_DATE) DATAPROMO, COALESCE(PREZZO,0) PREZZOPROMO ",
        "FROM LISTSCDTNET WHERE IDLISTSC=:LISTINO AND CODICEARTICOLO=:ARTICOLO ",
        "AND (DATAINIZIOVALIDITA IS NULL OR DATAINIZIOVALIDITA<=CURRENT_DATE) AND (DATAFINEVALIDITA IS NULL OR DATAFINEVALIDITA>=CURRENT_DATE) ",
        "ORDER BY DATAINIZIOVALIDITA DESC"});
    QueryAux1.ParamByName("LISTINO").SetString(documenti_->ValoreTabX("ListinoStock", false));
    QueryAux1.ParamByName("ARTICOLO").SetString(articolo);
    QueryAux1.Open();
    // The descending order puts the latest promotion in force first, and its start counts from
    // midnight. With no promotion the present moment is used.
    const QDateTime inizioPromo = QueryAux1.Eof() ? QDateTime::currentDateTime()
                                                  : QDateTime(QueryAux1.FieldByName("DATAPROMO").AsDate(), QTime(0, 0));
    QueryAux1.Close();

    QueryAux1.SetSQL(QStringList {
        "INSERT INTO LOGPROMOSTOCK(ID,CODICEARTICOLO,DATAPROMO,CODICEORDINE,DATAORDINE,QUANTITAORDINE,STATUS) VALUES(",
        "GEN_ID(IDLOGPROMOSTOCKCOUNTER,1),", ":ARTICOLO,", ":DATAPROMO,", ":ORDINE,", "'NOW',", ":QUANTITA,", "'ATTIVO')"});
    QueryAux1.ParamByName("ARTICOLO").SetString(articolo);
    QueryAux1.ParamByName("DATAPROMO").SetDateTime(inizioPromo);
    QueryAux1.ParamByName("ORDINE").SetString(idTestata);
    QueryAux1.ParamByName("QUANTITA").SetString(quantita);
    // Unlike a document row, a failed log entry does not fail the order: ordine_.successo is
    // untouched and the operator is only told.
    try {
        QueryAux1.ExecQuery();
    } catch (const std::exception&) {
        SalvaSqlWeb("errore.sql", QueryAux1);
        Dialogs().ShowMessage(MessageKind::Error, "Impossibile aggiornare logpromostock");
    }
    return conPrezzo ? prezzo * q : 0;
}

// Adds the free goods earned by a purchase and returns their amount. A result of -1 means that the
// threshold was not reached and no row was written, so it must not be added to a total.
double TOrdineWebForm::AggiungiRigaOmaggio(int quantita, const QString& articolo, const QString& estensione,
    const QString& articoloOmaggio, const QString& estensioneOmaggio, int multipli, int soglia, int quantitaOmaggio,
    const QString& codIvaAbituale, const QString& cliente, const QString& tipoPrezzo, const QString& agente,
    const QString&, double provvigione, double, const QString& idTestata, int riga, double prezzo)
{
    int r = 0;
    int residuo = quantita;
    // Each full threshold earns one gift, up to multipli times, and at least one round is tried.
    // With 7 bought, threshold 3, gift 1 and multipli 3: 7 leaves 4, 4 leaves 1, then 1 < 3 stops,
    // so r is 2. With multipli 1, r is 1.
    for (int passo = 0; passo < std::max(multipli, 1); ++passo) {
        if (residuo < soglia)
            break;
        r += quantitaOmaggio;
        residuo -= soglia;
    }
    if (r < 1)
        return -1;

    // Without a gift article the free goods are more of the article bought, with its own
    // extension.
    const bool omaggio = !articoloOmaggio.isEmpty();
    const QString codice = omaggio ? articoloOmaggio : articolo;
    const QString estensioneRiga = omaggio ? estensioneOmaggio : estensione;
    QString descrizione, udm, codIva;
    DatiArticoloWeb("SELECT DESCRIZIONE1,CODIVA,UDM FROM ANAMAG WHERE CODICE=:CODICE\nAND(COALESCE(ESTENSIONE,'')=:ESTENSIONE)",
        codice, estensioneRiga, codIvaAbituale, descrizione, udm, codIva);
    // The zone agent of the row's own article replaces the one passed in.
    const QString zona = documenti_->RicavaAgenteZona(codice, {}, cliente);

    double importo = 0, unitario = 0;
    // Price type "0" leaves both amounts at 0. Types other than "0" and "-2" give 0.01 a piece, so
    // r = 2 makes an importo of 0.02.
    if (tipoPrezzo == "-2") {
        importo = unitario = prezzo;
    } else if (tipoPrezzo != "0") {
        importo = r * 0.01;
        unitario = 0.01;
    }
    RigaWeb valori;
    valori.articolo = ApiceInAccento(codice);
    valori.descrizione = TestoONullWeb(descrizione);
    valori.udm = TestoONullWeb(udm);
    valori.quantita = r;
    valori.importo = importo;
    valori.unitario = unitario;
    valori.codIva = TestoONullWeb(codIva);
    valori.provvigione = provvigione;
    valori.agente = TestoONullWeb(!zona.isEmpty() ? zona : agente);
    valori.nota = NotaRigaWeb();
    ScriviRigaWeb(valori, idTestata, riga, false, "erroreOmaggio.sql");
    return importo;
}

// A row that holds only a description, with a null article code. Its failure fails the whole
// order, as with article rows.
bool TOrdineWebForm::AggiungiRigaTesto(const QString& testo, const QString& idTestata, int riga)
{
    QueryAux1.Close();
    QueryAux1.SetSQL(QStringList {"INSERT INTO " + TabRighe + " (CODICEDOCUMENTO,NRIGA,", "CODICEARTICOLO,DESCRIZIONE,NOTE)",
        "VALUES(:CODICEDOCUMENTO,:NRIGA,NULL,:DESCRIZIONE,NULL)"});
    QueryAux1.ParamByName("CODICEDOCUMENTO").SetString(idTestata);
    QueryAux1.ParamByName("NRIGA").SetInteger(riga);
    QueryAux1.ParamByName("DESCRIZIONE").SetValue(TestoONullWeb(ApiceInAccento(testo)));
    if (ScriviWeb(QueryAux1, "erroreRigaTesto.sql"))
        return true;
    ordine_.successo = false;
    return false;
}

// Handles just these four entities; others, such as "&nbsp;" or numeric ones, stay as written.
void TOrdineWebForm::HTMLDecode(const QString& testo, QString& risultato)
{
    risultato = testo;
    // Most texts have no entity: they are shared as they are, not copied.
    if (!testo.contains(u'&'))
        return;
    using L = QLatin1StringView;
    risultato.replace(L("&amp;"), L("&")).replace(L("&lt;"), L("<")).replace(L("&gt;"), L(">")).replace(L("&quot;"), L("\""));
}

// Position of the last occurrence counted from 1, with 0 for none: "an" in "banana" gives 4.
// Callers using Qt's 0-based positions must subtract 1.
int TOrdineWebForm::LastPos(const QString& cercato, const QString& testo)
{
    for (qsizetype i = testo.size(); i >= 1; --i) {
        if (testo.mid(i - 1, cercato.size()) == cercato)
            return int(i);
    }
    return 0;
}
