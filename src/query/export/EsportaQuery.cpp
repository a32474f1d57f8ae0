/*
 * Reads an answer row by row and writes it as a Windows-1252 text file, with separated or
 * fixed-width cells. RigheRisposta puts one forward cursor over two sources: a second run of the
 * answer's statement, or a data set read in place, told apart by whether memoria_ is set.
 * ScriviTestoRisposta first settles number kinds and widths, then writes the heading, then repeats
 * Eof, Valore and Next, turning each value into a cell by its type. Conta stands outside that loop
 * and does not move the cursor. Memo text can pass through the rich-text reader on its way to the
 * cell.
 */
#include "query/export/EsportaQuery.h"

#include <QFile>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "platform/data/DataSet.h"
#include "platform/data/QueryDataSet.h"
#include "platform/format/Cp1252.h"
#include "query/engine/IBFquer.h"
#include "session/RUDIVEvediro.h"
#include "session/Utilita.h"

namespace {

ColonnaRisposta ColonnaDaCampo(const Field& campo)
{
    // The statement's scale is negative for decimals, so -2 becomes 2 in Decimali.
    return {campo.FieldName(), campo.DataType(), campo.Size(), -campo.Scale(), !campo.Nullable()};
}

ColonnaRisposta ColonnaDaDati(const DataField& campo)
{
    // No scale is taken from a data set's field, so Decimali stays 0 for these columns.
    return {campo.FieldName, campo.DataType, campo.Size, 0, campo.Required};
}

// Digits of a decimal column by its storage size.
int PrecisioneDecimale(int byte)
{
    // Whole decimal digits that fit: 2 bytes hold 4, 4 bytes hold 9, anything larger is taken as
    // 18.
    return byte <= 2 ? 4 : byte <= 4 ? 9 : 18;
}

// The rich-text reader of the memo export: groups, control words and
// symbols are dropped, paragraph marks become line breaks and "\'hh"
// becomes the character of the Windows code page.
QString TestoDaRTF(const QString& rtf)
{
    QString testo;
    // One flag per open group, true while its text is to be dropped. The first entry stands for
    // text outside any group and is never removed, so back() stays valid even with too many "}".
    std::vector<bool> saltaGruppo{false};
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const QChar c = rtf[i];
        if (c == u'{') {
            // A nested group starts with its parent's flag, so everything inside a skipped font
            // table is skipped too, and "}" brings the outer state back.
            saltaGruppo.push_back(saltaGruppo.back());
        } else if (c == u'}') {
            if (saltaGruppo.size() > 1)
                saltaGruppo.pop_back();
        } else if (c == u'\\' && i + 1 < rtf.size()) {
            const QChar dopo = rtf[i + 1];
            if (dopo == u'\\' || dopo == u'{' || dopo == u'}') {
                if (!saltaGruppo.back())
                    testo += dopo;
                ++i;
            } else if (dopo == u'\'' && i + 3 < rtf.size()) {
                if (!saltaGruppo.back())
                    testo += FromCp1252(QByteArray(1, char(rtf.mid(i + 2, 2).toInt(nullptr, 16))));
                // Three here and one from the loop step over the four characters of "\'e0".
                i += 3;
            } else if (dopo == u'*') {
                // "\*" marks a group that a reader may ignore if it does not know it; the rest of
                // that group is dropped.
                saltaGruppo.back() = true;
                ++i;
            } else {
                // A control word is its letters, then an optional number, then one space that
                // belongs to it: "\fs24 Ciao" leaves "Ciao". A second space would be text.
                qsizetype fine = i + 1;
                while (fine < rtf.size() && rtf[fine].isLetter())
                    ++fine;
                const QString parola = rtf.mid(i + 1, fine - i - 1);
                while (fine < rtf.size() && (rtf[fine].isDigit() || rtf[fine] == u'-'))
                    ++fine;
                if (fine < rtf.size() && rtf[fine] == u' ')
                    ++fine;
                static const QStringList destinazioni{"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                    "footer"};
                // These groups hold tables, pictures and page furniture rather than the memo's own
                // text.
                if (destinazioni.contains(parola))
                    saltaGruppo.back() = true;
                else if (!saltaGruppo.back() && (parola == QLatin1String("par") || parola == QLatin1String("line")))
                    testo += QStringLiteral("\r\n");
                else if (!saltaGruppo.back() && parola == QLatin1String("tab"))
                    testo += u'\t';
                // The loop adds one, so reading goes on exactly at `fine`.
                i = fine - 1;
            }
        } else if (c != u'\r' && c != u'\n' && !saltaGruppo.back()) {
            // Line ends of the rich-text source are not part of the text; breaks come only from
            // "\par" and "\line".
            testo += c;
        }
    }
    while (testo.endsWith(QStringLiteral("\r\n")))
        testo.chop(2);
    return testo;
}

QString TestoValore(const QVariant& valore)
{
    // Raw bytes are read as Windows-1252 text; any other value uses its own string form.
    if (valore.typeId() == QMetaType::QByteArray)
        return FromCp1252(valore.toByteArray());
    return valore.toString();
}

} // namespace

RigheRisposta::RigheRisposta(TIBFQuerForm& motore)
{
    DataSet& risposta = motore.Risposta();
    auto* interrogazione = dynamic_cast<QueryDataSet*>(&risposta);
    // An answer that is not a QueryDataSet has no statement to run again, so it is read in place
    // through memoria_, which then steers every other method.
    if (!interrogazione) {
        memoria_ = &risposta;
        for (int i = 0; i < risposta.FieldCount(); ++i) {
            campi_.push_back(i);
            colonne_.push_back(ColonnaDaDati(risposta.Fields(i)));
        }
        return;
    }
    // The statement and its parameter values are kept as members because Conta builds a second
    // statement from them.
    righe_ = motore.UltimoSQL().Righe;
    valori_ = motore.UltimoSQL().Valori;
    query_ = std::make_unique<Query>(interrogazione->GetDatabase(), interrogazione->GetTransaction());
    query_->SetSQL(righe_);
    for (const auto& [nome, valore] : valori_)
        query_->ParamByName(nome).SetValue(valore);
    query_->Open();
    for (int i = 0; i < query_->FieldCount(); ++i) {
        campi_.push_back(i);
        colonne_.push_back(ColonnaDaCampo(query_->Fields(i)));
    }
}

RigheRisposta::RigheRisposta(DataSet& dati, const std::vector<int>& campi)
    : memoria_(&dati)
    , campi_(campi)
{
    for (int campo : campi)
        colonne_.push_back(ColonnaDaDati(dati.Fields(campo)));
    // Puts the data set on its first row, where riga_ starts as well.
    dati.MoveTo(0);
}

RigheRisposta::~RigheRisposta() = default;

int RigheRisposta::Conta()
{
    if (memoria_) {
        // A data set knows only the rows fetched so far, so it is fetched to the end before its
        // count is given.
        while (memoria_->FetchMore(QueryDataSet::ChunkRows) > 0) { }
        return memoria_->RowsKnown();
    }
    try {
        Query conta(query_->GetDatabase(), query_->GetTransaction());
        QStringList testo{QStringLiteral("SELECT COUNT(*) AS TOT FROM (")};
        // The answer's statement becomes a subquery, one line per list entry. The counting
        // statement is a new one, so the parameters must be set on it again.
        testo << righe_ << QStringLiteral(")");
        conta.SetSQL(testo);
        for (const auto& [nome, valore] : valori_)
            conta.ParamByName(nome).SetValue(valore);
        conta.Open();
        return conta.FieldByName(QStringLiteral("TOT")).AsInteger();
    } catch (const std::exception& errore) {
        // The count only moves the progress bar.
        qWarning("Query export: count failed: %s", errore.what());
        // A caller must take 0 as "unknown" as well as "empty", since the export can go on without
        // a total.
        return 0;
    }
}

bool RigheRisposta::Eof()
{
    if (memoria_)
        return !memoria_->MoveTo(riga_);
    return query_->Eof();
}

void RigheRisposta::Next()
{
    if (memoria_)
        ++riga_;
    else
        query_->Next();
}

QVariant RigheRisposta::Valore(int colonna)
{
    // `colonna` counts the exported columns; campi_ leads from it to the data set's field, which
    // differs when only some fields were chosen.
    if (memoria_)
        return memoria_->Value(riga_, campi_.at(size_t(colonna)));
    return query_->Fields(colonna).Value();
}

// Each type's width holds the longest text its values show as, in
// characters of the file (one byte each): a date-and-time "31/12/2026
// 23:59:59", the least integers with their sign, a scaled integer with its
// sign, "0" and the decimal comma, a double in the general format of 15
// digits ("-1,23456789012345E-100"), and an amount with its thousands
// separators up to the 18 integer digits the masks show before they give
// way to the general format ("-999.999.999.999.999.999,99").
int LarghezzaColonna(const ColonnaRisposta& colonna, int visualizzazione)
{
    int larghezza = 10;
    switch (colonna.Tipo) {
    case FieldType::String: larghezza = colonna.Dimensione; break;
    case FieldType::Integer: larghezza = 11; break;
    case FieldType::Largeint: larghezza = 20; break;
    case FieldType::DateTime: larghezza = 19; break;
    // The 3 extra places are the sign, the "0" and the comma: a 4-byte column has 9 digits and
    // gets 12, enough for "-0,123456789".
    case FieldType::BCD: larghezza = colonna.Dimensione > 0 ? PrecisioneDecimale(colonna.Dimensione) + 3 : 10; break;
    case FieldType::Float: larghezza = visualizzazione == 1 ? 27 : visualizzazione == 2 ? 24 : 22; break;
    default: break;
    }
    // The heading shares the column, so a long name widens it; it is measured in encoded bytes,
    // like the cells.
    return std::max(larghezza, int(ToCp1252(colonna.Nome).size()));
}

QString IntestazioneQualificata(const ColonnaRisposta& colonna)
{
    QString lettere;
    switch (CodiceTipoCampo(colonna.Tipo)) {
    case 1:
    case 2: lettere = QStringLiteral("I"); break;
    case 3: lettere = QStringLiteral("S"); break;
    case 4: lettere = QStringLiteral("N"); break;
    case 5: lettere = QStringLiteral("D"); break;
    case 6: lettere = QStringLiteral("T"); break;
    // Code 7 carries its decimals and code 9 its size: two decimals on IMPORTO give "N2_IMPORTO".
    case 7: lettere = QStringLiteral("N") + QString::number(colonna.Decimali); break;
    case 8: lettere = QStringLiteral("TS"); break;
    case 9: lettere = QStringLiteral("A") + QString::number(colonna.Dimensione); break;
    case 12: lettere = QStringLiteral("M"); break;
    default: lettere = QStringLiteral("X"); break;
    }
    return (colonna.Richiesto ? QStringLiteral("*") : QString()) + lettere + u'_' + colonna.Nome;
}

QString SostituisciACapo(const QString& testo, const QString& tag)
{
    // The pair goes first so that it yields one tag: "a", CR LF, "b" must not end up with two. The
    // work is done on a copy, as replace() changes the string in place.
    return QString(testo)
        .replace(QStringLiteral("\r\n"), tag)
        .replace(u'\n', tag)
        .replace(u'\r', tag);
}

QString EsportaRTFInChiaro(const QString& testo)
{
    // The acute accent becomes an apostrophe before the rich-text test, so plain text is changed
    // as well. An accent written as "\'b4" is decoded only later and stays.
    const QString apostrofi = QString(testo).replace(QChar(0x00B4), u'\'');
    if (!apostrofi.startsWith(QLatin1String("{\\rtf")))
        return apostrofi;
    return TestoDaRTF(apostrofi);
}

void ScriviTestoRisposta(RigheRisposta& righe, const OpzioniTesto& opzioni, const QString& percorso,
    const std::function<int(int colonna)>& visualizzazione, const std::function<void(int righe)>& avanzamento)
{
    QFile file(percorso);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Impossibile creare il file \"%1\": %2").arg(percorso, file.errorString()).toStdString());
    const std::vector<ColonnaRisposta>& colonne = righe.Colonne();
    // A double's display kind, by column.
    std::vector<int> tipiNumero;
    std::vector<int> larghezze;
    for (size_t i = 0; i < colonne.size(); ++i) {
        // The callback is asked only about Float columns, and with the answer's field number, not
        // the column's position. It must be callable whenever such a column exists.
        tipiNumero.push_back(colonne[i].Tipo == FieldType::Float ? visualizzazione(righe.Campo(int(i))) : 0);
        larghezze.push_back(LarghezzaColonna(colonne[i], tipiNumero.back()));
    }
    // Signed on purpose: with no columns it is -1 and the loops over the cells do not run.
    const int ultima = int(colonne.size()) - 1;
    const QByteArray separatore = ToCp1252(opzioni.Separatore);
    auto scriviRiga = [&](QByteArray riga) {
        riga += "\r\n";
        // A short write counts as a failure too, so a line written in part does not pass
        // unnoticed.
        if (file.write(riga) != riga.size())
            throw std::runtime_error(QStringLiteral("Errore sul file \"%1\": %2").arg(percorso, file.errorString()).toStdString());
    };
    // Widths are counted in the file's characters, as written: a character
    // the code page lacks is one "?" there, whatever its length in the text.
    auto chiudiCella = [&](const QString& testo, int colonna) {
        // Encoding comes before padding, so the width is counted in bytes of the file.
        // leftJustified only adds spaces and never cuts a longer cell.
        QByteArray cella = ToCp1252(opzioni.LunghezzaFissa ? testo : TogliSpaziFinali(testo));
        if (opzioni.LunghezzaFissa)
            cella = cella.leftJustified(larghezze[size_t(colonna)]);
        // The separator stands between cells in fixed-width files too, and the last column has
        // none.
        return colonna < ultima ? cella + separatore : cella;
    };

    if (!opzioni.SaltaIntestazioni) {
        QByteArray riga;
        for (int i = 0; i <= ultima; ++i) {
            const ColonnaRisposta& colonna = colonne[size_t(i)];
            if (opzioni.QualificaCampi) {
                riga += ToCp1252(IntestazioneQualificata(colonna)) + (i < ultima ? separatore : QByteArray());
                continue;
            }
            if (!colonna.Nome.isEmpty())
                riga += chiudiCella(colonna.Nome, i);
        }
        scriviRiga(riga);
    }

    int scritte = 0;
    for (; !righe.Eof(); righe.Next()) {
        QByteArray riga;
        for (int i = 0; i <= ultima; ++i) {
            const ColonnaRisposta& colonna = colonne[size_t(i)];
            const int w = larghezze[size_t(i)];
            const QVariant valore = righe.Valore(i);
            QString cella;
            const int tipoNumero = tipiNumero[size_t(i)];
            if (tipoNumero == 1 || tipoNumero == 2) {
                const double numero = valore.toDouble();
                // Numbers of these two kinds are padded on the left to the column's width, 27 or
                // 24 at least, in separated files as well.
                cella = (tipoNumero == 1 ? FormattaNumeroDueDecimali(numero) : FormattaNumeroSenzaDecimali(numero)).rightJustified(w);
            } else if ((colonna.Tipo == FieldType::Memo || colonna.Tipo == FieldType::Blob) && opzioni.MemoEstesi) {
                cella = TestoValore(valore);
                if (opzioni.RTFInChiaro)
                    cella = EsportaRTFInChiaro(cella);
                // Replaced whatever separator was chosen, and after the rich text is decoded, so a
                // ";" written there as "\'3b" is caught. The line-break tag is put in afterwards,
                // so a ";" inside the tag survives.
                cella.replace(u';', u',');
                if (!opzioni.TagACapo.isEmpty())
                    cella = SostituisciACapo(cella, opzioni.TagACapo);
            } else if (colonna.Tipo == FieldType::Memo || colonna.Tipo == FieldType::Blob) {
                // What an editor shows for a long text: a placeholder.
                if (!valore.isNull())
                    cella = colonna.Tipo == FieldType::Memo ? QStringLiteral("(MEMO)") : QStringLiteral("(BLOB)");
            } else {
                // Never cut: a text fits its declared length and any other
                // value its type's width; cut, it would be another value.
                cella = SostituisciACapoConSpazio(DataSet::DisplayText(valore));
                // With ";" as separator "A;B" becomes "A,B", so the line keeps its number of
                // columns when it is read back.
                if (opzioni.SeparatoreInValori)
                    cella.replace(opzioni.Separatore, QStringLiteral(","));
            }
            riga += chiudiCella(cella, i);
        }
        scriviRiga(riga);
        ++scritte;
        // The callback may be empty; when given, it gets 1 after the first row is written.
        if (avanzamento)
            avanzamento(scritte);
    }
    // Closing writes out what is still buffered, so a full disk may show only here; the error
    // state is therefore tested after it.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Errore sul file \"%1\": %2").arg(percorso, file.errorString()).toStdString());
}

TAvanzamentoForm::TAvanzamentoForm(QWidget* owner)
    : QDialog(owner)
    , BarraProgresso(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Avanzamento"));
    BarraProgresso->setObjectName("BarraProgresso");
    // The bar runs from 0 to 100, not in rows: a row count must be scaled by a total first, and
    // Conta can give 0 for that total.
    BarraProgresso->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BarraProgresso);
    resize(320, 60);
}
