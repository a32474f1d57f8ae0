/*
 * Turns a list project on disk and the query's data into spooled pages, then previews or prints
 * them. A project run goes through EseguiLST, which checks the file, shows the progress box and
 * calls a layout; the layout reads the project back, takes sheet, list rectangle and font from it
 * and fills the PageSpool that EmettiLST shows or prints. The advanced layout walks the DataSet
 * row by row and adds up the totals on the way, while the standard one copies stored text pages.
 * An unusable project travels as ProgettoNonValidoLST and ends as a message.
 */
#include "query/print/MotoreStampaQuery.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProgressDialog>
#include <cmath>
#include <stdexcept>

#include "platform/data/DataSet.h"
#include "platform/data/DesktopTable.h"
#include "platform/format/Formats.h"
#include "platform/report/GridPrint.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/TableReport.h"
#include "platform/ui/Dialogs.h"
#include "query/print/Gentabst.h"

namespace {

// Must be the character the project writer puts round a column's Text: the attribute reader tells
// quoted commas from separators by it.
const QChar CitazioneLST(0xA8);

// A project's text is not one this print can lay out.
struct ProgettoNonValidoLST : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A project length (thousandths of a millimetre) in page units.
int UnitaLST(const QString& valore)
{
    // A text that is no number counts as 0. A page width of 210000 gives 21000, so a page unit is
    // a hundredth of a millimetre.
    return int(std::lround(valore.trimmed().toDouble() / 10.0));
}

// "(l,t,r,b)" in page units.
QRect RettangoloLST(const QString& valore)
{
    // "(12000,6000,196700,276700)" becomes the corners (1200,600) and (19670,27670). QRect counts
    // both corner points as inside, so the width is 18471.
    const QStringList parti = QString(valore).remove(u'(').remove(u')').split(u',');
    // Anything but four parts gives a null rectangle, which the text layout later refuses as
    // empty.
    if (parti.size() != 4)
        return {};
    return QRect(QPoint(UnitaLST(parti[0]), UnitaLST(parti[1])), QPoint(UnitaLST(parti[2]), UnitaLST(parti[3])));
}

// The attributes of a column line (",Width=…,Align=2,…,Text=¨…¨"): commas
// inside brackets, braces and the text quotes do not split.
QMap<QString, QString> AttributiColonnaLST(const QString& riga)
{
    QMap<QString, QString> attributi;
    int profondita = 0;
    bool citato = false;
    QString pezzo;
    auto chiudi = [&] {
        const qsizetype uguale = pezzo.indexOf(u'=');
        // The comma that opens a column line leaves an empty first piece, dropped here for want of
        // a name. The first '=' splits, so a value may hold others.
        if (uguale > 0)
            attributi.insert(pezzo.left(uguale).trimmed(), pezzo.mid(uguale + 1));
        pezzo.clear();
    };
    for (const QChar c : riga) {
        if (c == CitazioneLST)
            citato = !citato;
        else if (!citato && (c == u'(' || c == u'{'))
            ++profondita;
        else if (!citato && (c == u')' || c == u'}'))
            --profondita;
        // The quote or bracket just read has already been counted, so a comma right after a
        // closing one splits again. The quotes stay in the piece and are taken off the Text at the
        // end.
        if (c == u',' && !citato && profondita == 0)
            chiudi();
        else
            pezzo += c;
    }
    // The last attribute has no comma after it, so it is closed by hand.
    chiudi();
    // operator[] adds an empty Text when the line has none. The size test below keeps a single
    // quote character from counting as both the opening and the closing one.
    QString& testo = attributi[QStringLiteral("Text")];
    if (testo.startsWith(CitazioneLST) && testo.endsWith(CitazioneLST) && testo.size() >= 2)
        testo = testo.mid(1, testo.size() - 2);
    return attributi;
}

// The column lines of a table's sub-section, in order.
std::vector<QMap<QString, QString>> ColonneLST(const report::ProjectSection* sezione)
{
    std::vector<QMap<QString, QString>> colonne;
    if (!sezione)
        return colonne;
    // A column line arrives cut at its first '=', with ",Width" as the key, so both halves are
    // joined again before parsing. Lines such as Frame0 or LFont do not start with a comma and are
    // no columns.
    for (const auto& [chiave, valore] : sezione->keys)
        if (chiave.startsWith(u','))
            colonne.push_back(AttributiColonnaLST(chiave + u'=' + valore));
    return colonne;
}

// The size in points of a project's font line "{(r,g,b),size,…}".
double PuntiFontLST(const QString& font, double predefinito)
{
    // The first "),"  closes the colour: "{(0,0,0),8,-16,…}" gives 8. A missing, unreadable or
    // non-positive size gives the caller's default.
    const qsizetype dopoColore = font.indexOf(QStringLiteral("),"));
    if (dopoColore < 0)
        return predefinito;
    bool numero = false;
    const double punti = font.mid(dopoColore + 2).section(u',', 0, 0).toDouble(&numero);
    return numero && punti > 0 ? punti : predefinito;
}

// The result points into the project tree, so the tree must outlive it. The first object of that
// name wins.
const report::ProjectSection* OggettoLST(const report::ProjectSection& radice, const QString& nome)
{
    for (const report::ProjectSection* oggetto : radice.Children(QStringLiteral("[Object]")))
        if (oggetto->Value(QStringLiteral("ObjectName")) == nome)
            return oggetto;
    return nullptr;
}

// Keeps two failures apart: a file that cannot be opened leaves as a plain runtime_error, a text
// that cannot be parsed as ProgettoNonValidoLST, the type EseguiLST turns into its message.
std::unique_ptr<report::ProjectSection> LeggiProgettoLST(const QString& progetto)
{
    QFile file(progetto);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Attenzione: file " + progetto.toStdString() + " non trovato, impossibile continuare");
    try {
        return report::ReadProject(file.readAll());
    } catch (const std::runtime_error& errore) {
        throw ProgettoNonValidoLST(errore.what());
    }
}

QSize FoglioLST(const report::ProjectSection& radice)
{
    // Without [Layout], or without one of its sizes, the sheet falls back to upright A4, 21000 x
    // 29690 units.
    const report::ProjectSection* pagina = radice.Child(QStringLiteral("[Layout]"));
    if (!pagina)
        return {21000, 29690};
    return {UnitaLST(pagina->Value(QStringLiteral("xSize"), QStringLiteral("210000"))),
        UnitaLST(pagina->Value(QStringLiteral("ySize"), QStringLiteral("296900")))};
}

QString MessaggioNonValidoLST(const QString& progetto)
{
    return QStringLiteral("Attenzione: il file ") + progetto
        + QStringLiteral(" non è un report valido per questa query\r\nSugg.: controllare i campi con totali alla fine.");
}

// Shows the pages in the preview (option 512) or prints them.
bool EmettiLST(int opzioni, const report::PageSpool& pagine, const QString& titolo, QWidget* finestra)
{
    if (opzioni == OpzioneAnteprimaStampa) {
        // The spool belongs to the caller and lives until the modal window closes. True then means
        // that the preview was shown, not that anything was printed.
        report::ReportPreview anteprima(pagine, titolo, finestra);
        Dialogs().ExecModal(anteprima);
        return true;
    }
    QPrinter stampante;
    // The orientation follows the spooled page size and has to be set before the print job starts
    // painting.
    report::OrientPrinter(stampante, pagine.PageSize());
    if (report::PrintPages(pagine, stampante))
        return true;
    Dialogs().ShowMessage(MessageKind::Error, QStringLiteral("Impossibile stampare su ") + stampante.printerName());
    return false;
}

// Runs a layout; the two messages of a project that cannot be used.
template <class Impagina> bool EseguiLST(int opzioni, const QString& progetto, QWidget* finestra, Impagina impagina)
{
    // Declared outside the try block so that the pages survive it while the progress box does not:
    // the box is gone before the preview or the unusable-project message comes up.
    std::unique_ptr<report::PageSpool> pagine;
    if (!QFileInfo(progetto).isFile()) {
        Dialogs().ShowMessage(MessageKind::Warning,
            QStringLiteral("Attenzione: file ") + progetto + QStringLiteral(" non trovato, impossibile continuare"));
        return false;
    }
    try {
        // The engine's progress box: a long answer takes a while to lay out.
        QProgressDialog box(finestra);
        box.setObjectName(QStringLiteral("BoxStampaInCorso"));
        box.setWindowTitle(QStringLiteral("Stampa in corso..."));
        // The progress callback returns nothing, so a layout could not be told to stop halfway.
        box.setCancelButton(nullptr);
        box.setMinimumDuration(0);
        box.setRange(0, 100);
        box.setWindowModality(Qt::WindowModal);
        int ultimo = -1;
        // A layout may report at each row, but the box is touched just when the percentage
        // changes: 10000 rows of a known total cost about 100 updates. Starting from -1 lets a
        // first 0 through. The callback refers to locals of this block, so a layout must not keep
        // it.
        pagine = impagina([&box, &ultimo](const QString& testo, int percento) {
            if (percento == ultimo)
                return;
            ultimo = percento;
            box.setLabelText(testo);
            box.setValue(percento);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const ProgettoNonValidoLST&) {
        Dialogs().ShowMessage(MessageKind::Warning, MessaggioNonValidoLST(progetto));
        return false;
    }
    return EmettiLST(opzioni, *pagine, QFileInfo(progetto).completeBaseName(), finestra);
}

} // namespace

// Tries the forms in turn: a quoted literal, an Fstr$ call, and otherwise a name looked up through
// `valore` and shown as the data set displays it.
QString ValutaEspressioneLST(const QString& espressione, const std::function<QVariant(const QString&)>& valore)
{
    const QString testo = espressione.trimmed();
    // Exactly two quotes are asked for, because a text like "a"+"b" also starts and ends with one
    // without being a single literal.
    if (testo.size() >= 2 && testo.startsWith(u'"') && testo.endsWith(u'"') && testo.count(u'"') == 2)
        return testo.mid(1, testo.size() - 2);
    if (testo.startsWith(QStringLiteral("Fstr$(")) && testo.endsWith(u')')) {
        // Drops the six characters of "Fstr$(" and the closing bracket. The first comma ends the
        // name, since the mask has commas of its own.
        const QString argomenti = testo.mid(6, testo.size() - 7);
        const qsizetype virgola = argomenti.indexOf(u',');
        const QString maschera = argomenti.mid(virgola + 1).section(u'"', 1, 1);
        const QVariant numero = valore(argomenti.left(virgola).trimmed());
        if (numero.isNull())
            return {};
        // Just the number of places after the mask's point is used: "---,---,---,--&.##" has 2 and
        // gives "#,##0.00", while "---,---,---,---" has no point and gives "#,##0".
        const qsizetype punto = maschera.indexOf(u'.');
        const int decimali = punto < 0 ? 0 : int(maschera.size() - punto - 1);
        return FormatFloat(QStringLiteral("#,##0") + (decimali > 0 ? u'.' + QString(decimali, u'0') : QString()),
            numero.toDouble());
    }
    return DataSet::DisplayText(valore(testo));
}

std::unique_ptr<report::PageSpool> ImpaginaReportLstAvanzato(const QString& progetto, const DatiStampaAvanzata& dati,
    const QString& cartella, const AvanzamentoStampa& avanzamento)
{
    const auto radice = LeggiProgettoLST(progetto);
    // The object named Elenco holds the list; without its [Columns] there is no line to lay out.
    const report::ProjectSection* tabella = OggettoLST(*radice, QStringLiteral("Elenco"));
    if (!tabella || !tabella->Child(QStringLiteral("[Columns]")))
        throw ProgettoNonValidoLST("the project has no list");

    report::TableLayout impaginazione;
    impaginazione.page = FoglioLST(*radice);
    // Rect (11600,27400,193600,269400) gives the origin (1160,2740) and the bottom 26940. The
    // right edge is not used: the column widths decide how far a line reaches.
    const QRect area = RettangoloLST(tabella->Value(QStringLiteral("Rect")));
    impaginazione.tableOrigin = area.topLeft();
    impaginazione.tableBottom = area.bottom();
    impaginazione.fontPoints = PuntiFontLST(tabella->Value(QStringLiteral("Font")), 10);

    const auto dettagli = ColonneLST(tabella->Child(QStringLiteral("[Columns]")));
    // A record view's project has no [Columns1]; the list is then empty and the totals line finds
    // no expressions.
    const auto totali = ColonneLST(tabella->Child(QStringLiteral("[Columns1]")));
    const auto titoli = ColonneLST(tabella->Child(QStringLiteral("[HeaderColumns]")));
    // The header line follows the grid's order, the detail line the
    // fields': a column takes the title that names its field, so that a
    // column moved in the grid keeps its own title.
    QStringList nomiTitoli;
    // The titles are quoted literals, so no name needs a value here.
    for (const auto& titolo : titoli)
        nomiTitoli << ValutaEspressioneLST(titolo.value(QStringLiteral("Text")), [](const QString&) { return QVariant(); });
    for (size_t i = 0; i < dettagli.size(); ++i) {
        report::ReportColumn colonna;
        colonna.width = UnitaLST(dettagli[i].value(QStringLiteral("Width")));
        colonna.align = dettagli[i].value(QStringLiteral("Align")).toInt();
        colonna.titleAlign = 0;
        // The expression itself is kept and evaluated again for each row; the bare field name, cut
        // out of Fstr$(name,…) below, serves to find the title.
        colonna.field = dettagli[i].value(QStringLiteral("Text"));
        QString campo = colonna.field;
        if (campo.startsWith(QStringLiteral("Fstr$(")))
            campo = campo.mid(6).section(u',', 0, 0).trimmed();
        // With the grid order B, A and the field order A, B, column 0 holds A and takes "A", not
        // the "B" at its position. A field without a title of its name takes the one at its
        // position, or an empty text past the end.
        colonna.title = nomiTitoli.contains(campo) ? campo : nomiTitoli.value(qsizetype(i));
        impaginazione.columns.push_back(colonna);
    }

    // The variables the text objects print; the page-number object is
    // the renderer's page number.
    const QVariantMap variabili{{QStringLiteral("Titolo"), dati.Titolo}, {QStringLiteral("Note"), dati.Note},
        {QStringLiteral("NumeraPagine"), QStringLiteral("Si")}};
    // Starts null, and uniting with a null rectangle gives the other one. The title
    // (1220,790)-(19440,1340) and the notes (1220,1700)-(19440,2540) end up as
    // (1220,790)-(19440,2540).
    QRect areaTitoli;
    for (const report::ProjectSection* oggetto : radice->Children(QStringLiteral("[Object]"))) {
        const report::ProjectSection* righe = oggetto->Child(QStringLiteral("[Lines]"));
        if (oggetto->Value(QStringLiteral("ObjectName")) != QStringLiteral("Testo") || !righe)
            continue;
        const QRect rettangolo = RettangoloLST(oggetto->Value(QStringLiteral("Rect")));
        for (const auto& colonna : ColonneLST(righe)) {
            const QString testo = colonna.value(QStringLiteral("Text"));
            // The text is searched for Page(), not evaluated; the object contributes its rectangle
            // alone and is kept out of the headings.
            if (testo.contains(QStringLiteral("Page()"))) {
                impaginazione.pageNumbers = true;
                impaginazione.pageNumberArea = rettangolo;
            } else {
                impaginazione.headings << ValutaEspressioneLST(testo, [&](const QString& nome) { return variabili.value(nome); });
                areaTitoli = areaTitoli.united(rettangolo);
            }
        }
    }
    impaginazione.headingArea = areaTitoli;

    DataSet& insieme = *dati.Dati;
    std::vector<double> somme(size_t(insieme.FieldCount()), 0.0);
    bool conTotali = false;
    // The same test the project writer makes: one visible totalled field is enough, and a record
    // view has no totals line.
    for (const CampoStampa& campo : dati.Campi)
        conTotali = conTotali || (campo.Visibile && campo.Totalizzato);
    conTotali = conTotali && !dati.VistaRecord;

    int riga = 0;
    // Row number and sums are captured by reference, so the same lookup serves the detail lines
    // and, at the end, the totals line. "Totale.Importo" reads the sum kept for Importo; an
    // unknown name gives an empty value.
    auto valore = [&](const QString& nome) -> QVariant {
        if (nome.startsWith(QStringLiteral("Totale."))) {
            const int campo = insieme.FieldIndex(nome.mid(7));
            return campo >= 0 ? QVariant(somme[size_t(campo)]) : QVariant();
        }
        const int campo = insieme.FieldIndex(nome);
        return campo >= 0 ? insieme.Value(riga, campo) : QVariant();
    };

    auto pagine = std::make_unique<report::PageSpool>(impaginazione.page, cartella);
    report::TableWriter scrittore(impaginazione, *pagine);
    QStringList valori;
    // The loop ends at the first row MoveTo refuses, so the number of rows need not be known
    // beforehand.
    for (; insieme.MoveTo(riga); ++riga) {
        // The rows are read as the print goes: the share of those read so far.
        if (avanzamento)
            avanzamento(QStringLiteral("Preparazione alla stampa in corso..."),
                int(std::lround((riga + 1) * 100.0 / std::max(1, insieme.RowsKnown()))));
        valori.clear();
        for (const report::ReportColumn& colonna : impaginazione.columns)
            valori << ValutaEspressioneLST(colonna.field, valore);
        scrittore.Row(valori);
        // Campi runs parallel to the set's fields, so one index serves both. A totalled field of a
        // non-numeric type is skipped and its sum stays 0.
        if (conTotali)
            for (size_t campo = 0; campo < dati.Campi.size() && campo < somme.size(); ++campo)
                if (dati.Campi[campo].Totalizzato && AllineatoADestraLST(dati.Campi[campo].Tipo))
                    somme[campo] += insieme.Value(riga, int(campo)).toDouble();
    }
    // An answer without rows still gets this line, with its sums at 0.
    if (conTotali) {
        // The totals line shows the sums where the project asks for them.
        valori.clear();
        // Detail and totals columns are paired by position; a column beyond the project's totals
        // stays blank.
        for (size_t i = 0; i < impaginazione.columns.size(); ++i)
            valori << (i < totali.size() ? ValutaEspressioneLST(totali[i].value(QStringLiteral("Text")), valore) : QString());
        scrittore.Row(valori, true);
    }
    scrittore.Finish();
    return pagine;
}

namespace {

// The text pages, one printed page for each page of TESTATT, in the area.
std::unique_ptr<report::PageSpool> ImpaginaPagineTesto(QSize foglio, QRect area, double punti, DesktopTable& testatt,
    DesktopTable& righet, const QString& cartella, const AvanzamentoStampa& avanzamento)
{
    // The list never runs off the sheet, whatever its rectangle says.
    area = area.intersected(QRect(QPoint(0, 0), foglio).adjusted(600, 600, -600, -600));
    // Reached for a malformed rectangle too, since that arrives here as a null one.
    if (area.isEmpty())
        throw ProgettoNonValidoLST("the list lies outside the page");

    // The pages of TESTATT, and the most lines a page has in RIGHET (whose
    // rows come page after page): the lines go onto the pages one page at a
    // time, so a long print costs disk, not memory.
    std::vector<qint64> numeri;
    for (int pagina = 0; pagina < testatt.RecordCount(); ++pagina)
        numeri.push_back(testatt.Value(pagina, QStringLiteral("NumeroPagina")).toLongLong());
    // Finds the longest run of rows with the same page number: pages 1,1,1,2,2 count 1,2,3,1,2 and
    // give 3. Starting at 1 keeps the division by it valid for an empty table.
    int piuRighe = 1;
    for (int riga = 0, righe = 0; riga < righet.RecordCount(); ++riga) {
        const bool nuova = riga > 0
            && righet.Value(riga, QStringLiteral("NumeroPagina")) != righet.Value(riga - 1, QStringLiteral("NumeroPagina"));
        righe = nuova ? 1 : righe + 1;
        piuRighe = std::max(piuRighe, righe);
    }

    // A text page's line (137 characters) and its page's lines fit the
    // list's area: the font given, made smaller where it must.
    const double larghezzaCarattere = 0.6;
    // A character is taken as 0.6 of the font size wide. An area 18471 units wide allows 18471 /
    // (137 x 0.6), about 224.7 units of font size, before the change to points.
    punti = std::min(punti, area.width() / (LunghezzaRigaTesto * larghezzaCarattere) / report::kUnitsPerPoint);
    punti = std::min(punti, area.height() / (piuRighe * 1.2) / report::kUnitsPerPoint);
    // Rounded down, so that the fullest page's lines together stay within the area's height.
    const int altezzaRiga = int(std::floor(punti * 1.2 * report::kUnitsPerPoint));

    auto pagine = std::make_unique<report::PageSpool>(foglio, cartella);
    report::ReportPage pagina;
    // Runs on through RIGHET across all the pages and is never set back, so the page numbers must
    // rise in both tables. A page without lines is still added, blank.
    int riga = 0;
    const int totaleRighe = std::max(1, righet.RecordCount());
    for (const qint64 numero : numeri) {
        if (avanzamento)
            avanzamento(QStringLiteral("Stampa in corso..."), int(std::lround(riga * 100.0 / totaleRighe)));
        pagina.Clear();
        // Lines of other pages before this one's (none in the builder's tables) are passed over.
        while (riga < righet.RecordCount() && righet.Value(riga, QStringLiteral("NumeroPagina")).toLongLong() < numero)
            ++riga;
        for (int y = area.top(); riga < righet.RecordCount()
             && righet.Value(riga, QStringLiteral("NumeroPagina")).toLongLong() == numero;
             ++riga, y += altezzaRiga)
            pagina.AddFixedText(QRect(area.left(), y, area.width(), altezzaRiga), punti,
                righet.Value(riga, QStringLiteral("Descrizione")).toString());
        pagine->Add(pagina);
    }
    return pagine;
}

} // namespace

// Takes sheet, rectangle and font size from the project; its column lines are not consulted, as
// the text comes ready from RIGHET.
std::unique_ptr<report::PageSpool> ImpaginaReportLSTStandard(const QString& progetto, DesktopTable& testatt,
    DesktopTable& righet, const QString& cartella, const AvanzamentoStampa& avanzamento)
{
    const auto radice = LeggiProgettoLST(progetto);
    const report::ProjectSection* tabella = OggettoLST(*radice, QStringLiteral("Elenco"));
    if (!tabella)
        throw ProgettoNonValidoLST("the project has no list");
    return ImpaginaPagineTesto(FoglioLST(*radice), RettangoloLST(tabella->Value(QStringLiteral("Rect"))),
        PuntiFontLST(tabella->Value(QStringLiteral("Font")), 8), testatt, righet, cartella, avanzamento);
}

bool StampaReportLstAvanzato(int opzioni, const QString& progetto, const DatiStampaAvanzata& dati, QWidget* finestra)
{
    // The lambda may capture by reference because EseguiLST calls it before returning.
    return EseguiLST(opzioni, progetto, finestra,
        [&](const AvanzamentoStampa& avanzamento) { return ImpaginaReportLstAvanzato(progetto, dati, {}, avanzamento); });
}

bool StampaReportLSTStandard(int opzioni, const QString& progetto, DesktopTable& testatt, DesktopTable& righet,
    QWidget* finestra)
{
    return EseguiLST(opzioni, progetto, finestra, [&](const AvanzamentoStampa& avanzamento) {
        return ImpaginaReportLSTStandard(progetto, testatt, righet, {}, avanzamento);
    });
}

bool StampaTestoVeloce(const QString& modello, DesktopTable& testatt, DesktopTable& righet, QWidget* finestra)
{
    // Just the template's presence is tested; its content is not read.
    if (!QFileInfo(modello).isFile()) {
        Dialogs().ShowMessage(MessageKind::Warning, QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato"));
        return false;
    }
    // The template gives the name; the pages are A4 with 12 mm margins, in
    // the fixed-pitch face of the text pages.
    const QSize foglio(21000, 29690);
    // No progress callback is passed, so this run shows no box. The spool is declared before the
    // preview and so outlives it.
    const auto pagine = ImpaginaPagineTesto(foglio, QRect(QPoint(1200, 1200), QPoint(19800, 28500)), 8, testatt, righet, {}, {});
    report::ReportPreview anteprima(*pagine, QStringLiteral("STAMPA QUERY"), finestra);
    Dialogs().ExecModal(anteprima);
    return true;
}
