// Pseudo-functions of the query engine (running totals, integer parts) and
// the answer-column codes.

#include <QDir>
#include <cmath>
#include <set>
#include <stdexcept>

#include "platform/data/DesktopTable.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/ui/Dialogs.h"
#include "query/engine/IBFquer.h"
#include "session/TabelleLavoro.h"

namespace {

// The five digits of a code.
QString CifreCodice(int codice)
{
    // Pads on the left and keeps the last five characters: 120 gives "00120". The functions on
    // Raggruppa below can then read each digit by a fixed index.
    return (QStringLiteral("00000") + QString::number(codice)).right(5);
}

DesktopField CampoLavoro(const DataField& campo)
{
    DesktopField lavoro{campo.FieldName};
    switch (campo.DataType) {
    case FieldType::Smallint:
    case FieldType::Integer:
    // Twenty characters hold the longest 64-bit value, -9223372036854775808, sign included.
    case FieldType::Largeint: lavoro.Type = DesktopField::Integer; lavoro.Width = 20; break;
    case FieldType::Float:
    case FieldType::BCD: lavoro.Type = DesktopField::Number; lavoro.Width = 20; lavoro.Decimals = 6; break;
    case FieldType::Date: lavoro.Type = DesktopField::Date; break;
    case FieldType::Boolean: lavoro.Type = DesktopField::Logical; break;
    case FieldType::String: lavoro.Width = std::clamp(campo.Size, 1, 254); break;
    default: lavoro.Width = 254; break; // times, memos: their text
    }
    return lavoro;
}

// Times and date-times become text because CampoLavoro gives them a text column; other values,
// plain dates included, pass unchanged.
QVariant ValoreLavoro(const QVariant& valore)
{
    if (valore.typeId() == QMetaType::QDateTime || valore.typeId() == QMetaType::QTime)
        return DataSet::DisplayText(valore);
    return valore;
}

// The pseudo-function's word, then its bracketed argument without blanks.
QString ArgomentoPseudo(const QString& espressione, const QString& parola)
{
    const qsizetype inizio = espressione.toUpper().indexOf(parola);
    if (inizio < 0)
        return {};
    const qsizetype aperta = espressione.indexOf(u'(', inizio + parola.size());
    if (aperta < 0)
        return {};
    // Without a closing bracket the rest of the text is taken. "SOMMAPROG(IMPORTO, DATA) AS TOT"
    // gives "IMPORTO,DATA".
    const qsizetype chiusa = espressione.indexOf(u')', aperta + 1);
    return TIBFQuerForm::EliminaSpazzi(espressione.mid(aperta + 1, chiusa < 0 ? -1 : chiusa - aperta - 1));
}

} // namespace

QString TIBFQuerForm::EliminaSpazzi(const QString& testo)
{
    return QString(testo).remove(u' ');
}

// Reads the result column's name after "AS ", for both pseudo-functions. Without it the name is
// XXXXXX; two such results in one run collide, and CreaTabellaLavoro throws.
QString TIBFQuerForm::EstraiNomeCampoSommaProg(const QString& espressione)
{
    const qsizetype as = espressione.toUpper().indexOf(QLatin1String("AS "));
    if (as < 0)
        return QStringLiteral("XXXXXX");
    const qsizetype chiusa = espressione.indexOf(u')', as + 3);
    return EliminaSpazzi(espressione.mid(as + 3, chiusa < 0 ? -1 : chiusa - as - 3));
}

// Splits at the first comma only: IMPORTO,DATA,NUMERO gives IMPORTO and the order list
// DATA,NUMERO. An empty second part leaves the answer in its present order.
std::pair<QString, QString> TIBFQuerForm::EstraiNomeCampoDaSommare(const QString& espressione)
{
    const QString argomento = ArgomentoPseudo(espressione, QStringLiteral("SOMMAPROG"));
    const qsizetype virgola = argomento.indexOf(u',');
    if (virgola < 0)
        return {argomento, QString()};
    return {argomento.left(virgola), argomento.mid(virgola + 1)};
}

QString TIBFQuerForm::EstraiNomeCampoDaCalcolareIntero(const QString& espressione)
{
    return ArgomentoPseudo(espressione, QStringLiteral("INTEROKRV"));
}

// Copies the current answer into a fresh table, with one numeric column added for each name in
// colonne. The caller fills those columns, reads the table back with RispostaDaTabellaLavoro and
// then deletes it through percorso.
std::unique_ptr<DesktopTable> TIBFQuerForm::CreaTabellaLavoro(const QString& nome, const QStringList& colonne, QString& percorso)
{
    const QString cartella = PercorsoInCartella(baseLavoro_, QStringLiteral("QUERY/RISPTMP/") + nome);
    percorso = QDir(cartella).filePath(nome + QStringLiteral(".DB"));
    std::unique_ptr<DesktopTable> tabella;
    // A table left from before is removed only when the check finds it free, and the handle is
    // dropped first so that this object does not hold the file open.
    if (PreparaTabellaLavoro(percorso, tabella) == TabellaEsisteLibera) {
        tabella.reset();
        DesktopTable::Remove(percorso);
    }
    tabella.reset();
    // A folder that cannot be made shows when the table is created.
    QDir().mkpath(cartella);

    DataSet& risposta = Risposta();
    QList<DesktopField> campi;
    std::set<QString> nomi; // as dBase stores them
    auto aggiungi = [&](const DesktopField& campo) {
        // Names over ten characters shrink to their first seven and last three, so
        // IMPORTO_2023_EUR and IMPORTO_2024_EUR both become IMPORTOEUR. Comparing the shrunken,
        // upper-case form catches such clashes before the table is created.
        const QString memorizzato = (campo.Name.size() <= 10 ? campo.Name : campo.Name.left(7) + campo.Name.right(3)).toUpper();
        if (!nomi.insert(memorizzato).second)
            throw std::runtime_error(QStringLiteral("Campo %1 duplicato nella tabella \"%2\"").arg(campo.Name, nome + ".DB").toStdString());
        campi << campo;
    };
    for (int i = 0; i < risposta.FieldCount(); ++i)
        aggiungi(CampoLavoro(risposta.Fields(i)));
    for (const QString& colonna : colonne)
        aggiungi({colonna, DesktopField::Number, 20, 6});
    DesktopTable::Create(percorso, campi);
    tabella = std::make_unique<DesktopTable>(percorso, true, true);

    // MoveTo fails past the last row, which ends the loop. The added columns are absent from
    // valori and are written later with SetNumber.
    for (int riga = 0; risposta.MoveTo(riga); ++riga) {
        QMap<QString, QVariant> valori;
        for (int i = 0; i < risposta.FieldCount(); ++i)
            valori.insert(risposta.Fields(i).FieldName, ValoreLavoro(risposta.Value(riga, i)));
        tabella->Append(valori);
    }
    return tabella;
}

void TIBFQuerForm::RispostaDaTabellaLavoro(DesktopTable& tabella, const QStringList& colonne)
{
    DataSet& risposta = Risposta();
    auto lavoro = std::make_unique<MemoryDataSet>();
    QStringList nomi;
    for (int i = 0; i < risposta.FieldCount(); ++i) {
        const DataField& campo = risposta.Fields(i);
        // ValoreLavoro stored these two as display text, so the field read back must be text as
        // well.
        const FieldType tipo = campo.DataType == FieldType::Time || campo.DataType == FieldType::DateTime
            ? FieldType::String : campo.DataType;
        lavoro->AddField(campo.FieldName, tipo, campo.Size);
        nomi << campo.FieldName;
    }
    for (const QString& colonna : colonne) {
        lavoro->AddField(colonna, FieldType::Float);
        nomi << colonna;
    }
    for (int record = 0; record < tabella.RecordCount(); ++record) {
        QVariantList valori;
        // AppendRecord takes values by position, so nomi must follow the order of the AddField
        // calls.
        for (const QString& nome : nomi)
            valori << tabella.Value(record, nome);
        lavoro->AppendRecord(valori);
    }
    lavoro->Open();
    // This destroys the previous working answer, so rispostaCorrente_ has to be pointed at the new
    // one straight away.
    rispostaLavoro_ = std::move(lavoro);
    rispostaCorrente_ = rispostaLavoro_.get();
}

// Sorts the answer if asked, copies it to a work table, adds the running totals there and makes
// the result the current answer. Returns false when the answer cannot be reopened even in its
// former order; an unknown field to sum throws.
bool TIBFQuerForm::EseguiSommaProg(QueryDataSet& risposta, const DefinizioneQuery& righe)
{
    struct Somma {
        QString Campo, Risultato;
    };
    std::vector<Somma> somme;
    QString ordine;
    for (const RigaQuery& riga : righe) {
        const QString calc = EstraiCalc(riga.Condizione);
        if (!calc.toUpper().contains(QLatin1String("SOMMAPROG")))
            continue;
        const auto [campo, elenco] = EstraiNomeCampoDaSommare(calc);
        somme.push_back({campo, EstraiNomeCampoSommaProg(calc)});
        ordine = elenco; // the last one counts
    }

    if (!ordine.isEmpty()) {
        // The order names answer columns, their positions or fields of the
        // main table; anything else never reaches the statement.
        const auto& principale = ColonneTabella(tabellaPrincipale_).Tipi;
        QStringList chiavi;
        bool valido = true;
        for (const QString& chiave : ordine.split(u',')) {
            bool numero = false;
            chiave.toInt(&numero);
            // An answer column wins over a main-table field, and a bare number comes last. With
            // DATA an answer column, "DATA,3" becomes ORDER BY "DATA",3.
            if (const DataField* campo = risposta.FindField(chiave))
                chiavi << '"' + campo->FieldName + '"';
            else if (principale.find(chiave) != principale.end())
                chiavi << "XX.\"" + chiave + '"';
            else if (numero)
                chiavi << chiave;
            else
                valido = false;
        }
        // Reopened through the run's statement, so that its search texts
        // are bound again.
        TestoSQL ordinato = ultimo_;
        // Only the copy is extended, so ultimo_ can still reopen the answer if the ordered
        // statement fails.
        ordinato.Righe << QStringLiteral("ORDER BY") << chiavi.join(u',');
        if (!valido || !ApriRisposta(risposta, ordinato)) {
            Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("Errore impostazioni campi ordinamento! Verificare e correggere"));
            if (!ApriRisposta(risposta, ultimo_))
                return false;
        }
    }

    QStringList risultati;
    for (const Somma& somma : somme)
        risultati << somma.Risultato;
    QString percorso;
    // Rows are copied in the answer's order and totals follow the record order, so the sorting
    // must be finished by now.
    std::unique_ptr<DesktopTable> tabella = CreaTabellaLavoro(QStringLiteral("SUMPROG"), risultati, percorso);
    for (const Somma& somma : somme) {
        if (!tabella->HasField(somma.Campo))
            throw std::runtime_error(QStringLiteral("Campo %1 non trovato").arg(somma.Campo).toStdString());
        // Restarts for each requested sum. Values 10, 5 and -3 give 10, 15 and 12; a value that
        // does not convert to a number adds 0.
        double totale = 0;
        for (int record = 0; record < tabella->RecordCount(); ++record) {
            totale += tabella->Value(record, somma.Campo).toDouble();
            tabella->SetNumber(record, somma.Risultato, totale);
        }
    }
    RispostaDaTabellaLavoro(*tabella, risultati);
    EliminaTabellaLavoro(percorso, QStringLiteral("SUMPROG.DB"), tabella);
    return true;
}

void TIBFQuerForm::EseguiIntero(const DefinizioneQuery& righe)
{
    std::vector<std::pair<QString, QString>> interi; // source, result
    QStringList risultati;
    for (const RigaQuery& riga : righe) {
        const QString calc = EstraiCalc(riga.Condizione);
        if (!calc.toUpper().contains(QLatin1String("INTEROKRV")))
            continue;
        interi.emplace_back(EstraiNomeCampoDaCalcolareIntero(calc), EstraiNomeCampoSommaProg(calc));
        risultati << interi.back().second;
    }
    QString percorso;
    std::unique_ptr<DesktopTable> tabella = CreaTabellaLavoro(QStringLiteral("INTERO"), risultati, percorso);
    for (const auto& [sorgente, risultato] : interi) {
        if (!tabella->HasField(sorgente))
            throw std::runtime_error(QStringLiteral("Campo %1 non trovato").arg(sorgente).toStdString());
        // trunc cuts towards zero: 2.7 gives 2 and -2.7 gives -2, where floor would give -3.
        for (int record = 0; record < tabella->RecordCount(); ++record)
            tabella->SetNumber(record, risultato, std::trunc(tabella->Value(record, sorgente).toDouble()));
    }
    RispostaDaTabellaLavoro(*tabella, risultati);
    EliminaTabellaLavoro(percorso, QStringLiteral("INTERO.DB"), tabella);
}

// The second and third digits hold the sort position: 10300 gives "03", so 3.
// RecuperaAspettodaStorico sorts by it.
int TIBFQuerForm::EstraiPosizioneOrdinamento(int codice)
{
    return CifreCodice(codice).mid(1, 2).toInt();
}

int TIBFQuerForm::TipoRaggruppamento(int colonna) const
{
    if (colonna < 0 || colonna >= int(Raggruppa.size()))
        return 0;
    return CifreCodice(Raggruppa[size_t(colonna)]).mid(4, 1).toInt();
}

// Replaces the last digit and keeps the other four: 310 with a text starting with 2 becomes 312.
// The text must start with a digit, because otherwise toInt yields 0 for the whole code.
void TIBFQuerForm::AggTipoRaggruppamento(int colonna, const QString& testo)
{
    if (colonna < 0 || colonna >= int(Raggruppa.size()) || testo.isEmpty())
        return;
    QString cifre = CifreCodice(Raggruppa[size_t(colonna)]);
    cifre[4] = testo[0];
    Raggruppa[size_t(colonna)] = cifre.toInt();
}

// The fourth digit is the totals flag: 310 is "00310" and gives true, 301 gives false.
bool TIBFQuerForm::ControlloSuTotali(int colonna) const
{
    if (colonna < 0 || colonna >= int(Raggruppa.size()))
        return false;
    return CifreCodice(Raggruppa[size_t(colonna)])[3] == u'1';
}
