/*
 * Feeds headers, rows, constants and running sums from memory to a report engine, to print,
 * preview or export a list or a set of labels. EseguiStampa asks for a fresh engine, declares
 * names, types and decimals through DefinisciTutto, opens the job and passes control to
 * CicloStampa, which declares the current values again before each print call. Hooks set in the
 * constructor stamp IDTestata on new headers and rows, and the print loop later picks a header's
 * rows by that number. IniziaDefinizioneDati must run before a report adds its own fields, and
 * FineDefinizioneDati after them. The progress window exists only while a job runs and carries the
 * cancel flag that the loop reads.
 */
#include "framework/RaduveZIZ2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "platform/format/Formats.h"

namespace {

// Both data sets, the insert hooks and the row filter use this one name; they must agree or rows
// lose their header.
const QString kIDTestata = QStringLiteral("IDTestata");

// The text and engine type of a value by its field type; empty text for
// nothing (a NULL field, a data set at its end).
std::pair<QString, int> TestoPerMotore(TFieldType tipo, const QVariant& valore)
{
    // A null still returns its type with the empty text, so a name can be declared correctly
    // before there is any data.
    const bool nullo = valore.isNull() || !valore.isValid();
    switch (tipo) {
    case ftSmallint:
    case ftInteger: return {nullo ? QString() : QString::number(valore.toLongLong()), report::Motore::TipoNumero};
    case ftFloat:
    case ftBCD: return {nullo ? QString() : FloatToStr(valore.toDouble()), report::Motore::TipoNumero};
    // Only pure dates go out as the date type, in compact form: 5 March 2024 becomes 20240305.
    // Times and date-times are sent as ready formatted text.
    case ftDate: return {nullo ? QString() : FormatDateTime(QStringLiteral("yyyymmdd"), valore.toDateTime()), report::Motore::TipoData};
    case ftTime: return {nullo ? QString() : FormatDateTime(QStringLiteral("hh:nn:ss"), valore.toDateTime()), report::Motore::TipoTesto};
    case ftDateTime:
        return {nullo ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), valore.toDateTime()),
            report::Motore::TipoTesto};
    default: return {nullo ? QString() : valore.toString(), report::Motore::TipoTesto};
    }
}

// Reads a constant through the accessor that fits its declared type, so that TestoPerMotore, given
// the same type, can convert the result. Types without a case are read as strings.
QVariant ValoreCostante(const TStDEZDato& dato)
{
    switch (dato.TipoDato().Tipo) {
    case ftSmallint:
    case ftInteger: return dato.Intero();
    case ftFloat:
    case ftBCD: return dato.Numero();
    case ftDate: return dato.Data();
    case ftTime: return dato.Ora();
    case ftDateTime: return dato.DataOra();
    default: return dato.Stringa();
    }
}

// Decimals of a numeric field for an engine that lays the report out itself:
// whole numbers are codes and counts, floats amounts; -1 for other kinds.
int DecimaliPerMotore(TFieldType tipo, int dimensione)
{
    switch (tipo) {
    case ftSmallint:
    case ftInteger: return 0;
    case ftFloat: return 2;
    // A BCD field with size 4 gets 4 decimals; with size 0 it falls back to 2, like a float.
    case ftBCD: return dimensione > 0 ? dimensione : 2;
    default: return -1;
    }
}

void DichiaraDecimali(report::ReportEngine& motore, const QString& nome, TFieldType tipo, int dimensione)
{
    const int decimali = DecimaliPerMotore(tipo, dimensione);
    // Text, dates and times come back as -1 and get no declaration.
    if (decimali >= 0)
        motore.DefineDecimals(nome, decimali);
}

} // namespace

// ---------------------------------------------------------------- progress window

TRaduveZIZComunicazioneForm::TRaduveZIZComunicazioneForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RaduveZIZComunicazioneForm"));
    setWindowTitle(QStringLiteral("Comunicazione"));
    // With only the title hint the window has no close button, which leaves Annulla as the button
    // that records a cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(400, 170);
    setFont(QFont(QStringLiteral("Tahoma")));
    LabelTitolo = new QLabel(this);
    LabelTitolo->setObjectName(QStringLiteral("LabelTitolo"));
    LabelAzione = new QLabel(this);
    LabelAzione->setObjectName(QStringLiteral("LabelAzione"));
    for (QLabel* label : {LabelTitolo, LabelAzione}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    BarraProgresso = new QProgressBar(this);
    BarraProgresso->setObjectName(QStringLiteral("BarraProgresso"));
    // The range is a percentage, matching what CicloStampa computes.
    BarraProgresso->setRange(0, 100);
    BarraProgresso->setTextVisible(false);
    ButtonAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    ButtonAnnulla->setObjectName(QStringLiteral("ButtonAnnulla"));
    // The tag is the cancel flag: 0 while running, 1 once Annulla was clicked. Annullato reads it
    // back.
    ButtonAnnulla->setProperty("tag", 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelTitolo);
    layout->addWidget(LabelAzione);
    layout->addWidget(BarraProgresso);
    layout->addWidget(ButtonAnnulla, 0, Qt::AlignHCenter);
    // The click stops nothing by itself; CicloStampa checks the flag before each label or row and
    // leaves from there.
    connect(ButtonAnnulla, &QPushButton::clicked, this, [this] { ButtonAnnulla->setProperty("tag", 1); });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TRaduveZIZComunicazioneForm::ImpostaTitolo(const QString& testo)
{
    LabelTitolo->setText(testo);
    // repaint draws at once rather than waiting for the event loop, so a new text can show while
    // the caller is busy.
    LabelTitolo->repaint();
}

void TRaduveZIZComunicazioneForm::ImpostaAzione(const QString& testo)
{
    LabelAzione->setText(testo);
    LabelAzione->repaint();
}

void TRaduveZIZComunicazioneForm::ImpostaPosizione(int posizione)
{
    BarraProgresso->setValue(posizione);
}

bool TRaduveZIZComunicazioneForm::Annullato() const
{
    return ButtonAnnulla->property("tag").toInt() == 1;
}

// ---------------------------------------------------------------- TStDEZStampa2

TStDEZStampa2::TStDEZStampa2(QWidget* owner, CreaMotore crea) : crea_(std::move(crea))
{
    // winId creates the native window if there is none yet. Without an owner the handle stays 0.
    if (owner)
        HandleFinestra = quintptr(owner->winId());
    // The hooks capture this, so they are tied to this object; that is why the class must not be
    // copied.
    DatiTestate.DopoInserimento = [this](DatiClient&) { TestataDopoInserimento(); };
    DatiRighe.DopoInserimento = [this](DatiClient&) { RigaDopoInserimento(); };
}

void TStDEZStampa2::IniziaDefinizioneDati()
{
    // IDTestata has to be the first field of both sets: the loops that declare fields start at
    // index 1 to keep it away from the engine.
    DatiTestate.AggiungiDefinizione(kIDTestata, ftInteger);
    DatiRighe.AggiungiDefinizione(kIDTestata, ftInteger);
}

void TStDEZStampa2::FineDefinizioneDati()
{
    DatiTestate.Crea();
    DatiRighe.Crea();
    Sommatorie.CaricaDaDataSet(DatiRighe);
}

void TStDEZStampa2::TestataDopoInserimento()
{
    // The id is the record count when the hook runs, so ids stay distinct as long as headers are
    // only added.
    DatiTestate.Imposta(kIDTestata, DatiTestate.ContaRecord());
}

void TStDEZStampa2::RigaDopoInserimento()
{
    // A header still being inserted counts too, since its own hook has already given it an id. A
    // row therefore joins the header that is current when the row is added.
    const bool testata = DatiTestate.InInserimento() || DatiTestate.ContaRecord() > 0;
    const QVariant id = testata ? DatiTestate.Valore(kIDTestata) : QVariant();
    // With no header, or one without an id, the row is linked to header 1.
    DatiRighe.Imposta(kIDTestata, id.isValid() && !id.isNull() ? id.toInt() : 1);
}

void TStDEZStampa2::DefinisciCostanti(report::ReportEngine& motore)
{
    for (int i = 0; i < Costanti.Conteggio(); ++i) {
        const TStDEZDato& dato = Costanti.Elemento(i);
        const auto [testo, tipo] = TestoPerMotore(dato.TipoDato().Tipo, ValoreCostante(dato));
        // The prefix keeps a constant apart from a header variable of the same name, which is
        // declared bare.
        motore.DefineVariable(QStringLiteral("Costanti.") + dato.TipoDato().Nome, testo, tipo);
    }
}

void TStDEZStampa2::DefinisciVariabili(report::ReportEngine& motore)
{
    // Index 0 is IDTestata, an internal link that reports do not see.
    for (int i = 1; i < DatiTestate.ContaCampi(); ++i) {
        const auto [testo, tipo] = TestoPerMotore(DatiTestate.Campo(i).Tipo, DatiTestate.Valore(i));
        motore.DefineVariable(DatiTestate.Campo(i).Nome, testo, tipo);
    }
}

void TStDEZStampa2::DefinisciCampi(report::ReportEngine& motore)
{
    // Row values are declared as fields and header values as variables; PrintFields is called
    // after the former, Print after the latter.
    for (int i = 1; i < DatiRighe.ContaCampi(); ++i) {
        const auto [testo, tipo] = TestoPerMotore(DatiRighe.Campo(i).Tipo, DatiRighe.Valore(i));
        motore.DefineField(DatiRighe.Campo(i).Nome, testo, tipo);
    }
}

void TStDEZStampa2::DefinisciSomme(report::ReportEngine& motore)
{
    for (int i = 0; i < Sommatorie.Conteggio(); ++i) {
        const TStDEZSommatoria somma = Sommatorie.Elemento(i);
        // Each sum gives two fields: the partial, reset at every header, and the total, which runs
        // over the whole job.
        motore.DefineField(QStringLiteral("Somme.Parziali.") + somma.Nome, FloatToStr(somma.Parziale), report::Motore::TipoNumero);
        motore.DefineField(QStringLiteral("Somme.Totali.") + somma.Nome, FloatToStr(somma.Totale), report::Motore::TipoNumero);
    }
}

void TStDEZStampa2::DefinisciTutto(report::ReportEngine& motore)
{
    // Decimals for all names are declared before the first values are.
    for (int i = 0; i < Costanti.Conteggio(); ++i) {
        const TStDEZTipoDato& tipo = Costanti.Elemento(i).TipoDato();
        DichiaraDecimali(motore, QStringLiteral("Costanti.") + tipo.Nome, tipo.Tipo, tipo.Dimensione);
    }
    for (const DatiClient* dati : {&DatiTestate, &DatiRighe})
        for (int i = 1; i < dati->ContaCampi(); ++i)
            DichiaraDecimali(motore, dati->Campo(i).Nome, dati->Campo(i).Tipo, dati->Campo(i).Dimensione);
    // Values declared here come from the first header; with no headers they are empty texts that
    // still carry the type.
    DatiTestate.Primo();
    if (Costanti.Conteggio() > 0)
        DefinisciCostanti(motore);
    if (DatiTestate.ContaCampi() > 1)
        DefinisciVariabili(motore);
    // Labels have no row part, so row fields are declared for lists only. A count above 1 means
    // there is a field besides IDTestata.
    if (Modalita == 1 && DatiRighe.ContaCampi() > 1)
        DefinisciCampi(motore);
    if (Sommatorie.Conteggio() > 0)
        DefinisciSomme(motore);
}

bool TStDEZStampa2::EseguiStampa(int azione, const QString& nomeFile, bool mostraRisultato)
{
    DatiTestate.MuoviDiZero();
    DatiRighe.MuoviDiZero();
    if (!QFileInfo::exists(Report))
        throw ErroreStampa(QStringLiteral("Report \"") + Report + QStringLiteral("\" non trovato"));

    std::unique_ptr<report::ReportEngine> motore = crea_();
    DefinisciTutto(*motore);

    int opzione = 0;
    if (azione == 2)
        opzione = report::Motore::StampaStampante;
    else if (azione == 3) {
        opzione = report::Motore::StampaAnteprima;
        // This changes the member itself: the slash is added, or the path is cleared if the folder
        // does not exist. The preview calls at the end of the job then use the same path.
        if (!DirectoryTemp.isEmpty()) {
            if (!DirectoryTemp.endsWith(u'/'))
                DirectoryTemp += u'/';
            if (QFileInfo(DirectoryTemp).isDir())
                motore->PreviewSetTempPath(DirectoryTemp);
            else
                DirectoryTemp.clear();
        }
    } else if (azione == 7) {
        // The target folder must already exist. An empty file name is accepted and leaves path and
        // name blank in the export parameters.
        if (!nomeFile.isEmpty() && !QFileInfo(QFileInfo(nomeFile).absolutePath()).isDir())
            return false;
        opzione = report::Motore::StampaExport;
    }

    // A job that did not start returns before Chiusura exists, so PrintEnd is called only for a
    // started one.
    if (motore->PrintStart(TipoProgetto(), Report, opzione) != 0)
        return false;

    bool risultato = false;
    // Whatever happens in the loop, the engine's job ends and the window goes.
    struct Chiusura {
        TStDEZStampa2& driver;
        report::ReportEngine& motore;
        int azione;
        // A reference, so the destructor sees the final result. It stays false on an early return
        // or an exception, and then no preview opens.
        bool& risultato;
        ~Chiusura()
        {
            // The order matters: the job is closed first, then the progress window goes, and only
            // then is a completed preview shown and its files deleted.
            motore.PrintEnd(0);
            driver.comunicazione_.reset();
            if (risultato && azione == 3) {
                motore.PreviewDisplay(driver.Report, driver.DirectoryTemp, driver.HandleFinestra);
                motore.PreviewDeleteFiles(driver.Report, driver.DirectoryTemp);
            }
        }
    } chiusura{*this, *motore, azione, risultato};

    if ((azione == 2 || azione == 3) && MostraPrintDialog) {
        motore->PrintSetOption(report::Motore::OpzioneCopie, report::Motore::OpzioneNascosta);
        motore->PrintSetOption(report::Motore::OpzionePaginaIniziale, report::Motore::OpzioneNascosta);
        // Cancelling the dialog returns false, and Chiusura still ends the job that PrintStart
        // opened.
        if (motore->PrintOptionsDialog(HandleFinestra, TitoloStampa) == report::Motore::Annullato)
            return risultato;
    } else if (azione == 7) {
        const QFileInfo file(nomeFile);
        const QString pdf = QStringLiteral("PDF");
        motore->PrintSetOptionString(report::Motore::OpzioneStringaExport, pdf);
        // Folder and name are passed separately: /tmp/out/conto.pdf gives /tmp/out/ and conto.pdf.
        motore->SetExportParameter(report::Motore::EstensioneExport, pdf, QStringLiteral("Export.Path"),
            nomeFile.isEmpty() ? QString() : file.absolutePath() + u'/');
        motore->SetExportParameter(report::Motore::EstensioneExport, pdf, QStringLiteral("Export.File"), file.fileName());
        motore->SetExportParameter(report::Motore::EstensioneExport, pdf, QStringLiteral("Export.Quiet"), QStringLiteral("1"));
        motore->SetExportParameter(report::Motore::EstensioneExport, pdf, QStringLiteral("Export.ShowResult"),
            mostraRisultato ? QStringLiteral("1") : QStringLiteral("0"));
        motore->SetExportParameter(report::Motore::EstensioneExport, pdf, QStringLiteral("PDF.JPEGQuality"), QStringLiteral("0"));
    }

    // Created after the options dialog, so it does not appear if the user cancels there. When it
    // is switched off the pointer stays null, which CicloStampa tests for.
    if (MostraProgressBar) {
        comunicazione_ = std::make_unique<TRaduveZIZComunicazioneForm>();
        comunicazione_->ImpostaTitolo(TitoloStampa);
        comunicazione_->ImpostaAzione(azione == 2 ? QStringLiteral("Stampa in corso")
                : azione == 3                     ? QStringLiteral("Anteprima in corso")
                                                  : QStringLiteral("Export in corso"));
        comunicazione_->show();
        // Lets the window paint once before the loop takes over the thread.
        QCoreApplication::processEvents();
    }
    risultato = CicloStampa(*motore, azione);
    return risultato;
}

bool TStDEZStampa2::CicloStampa(report::ReportEngine& motore, int)
{
    DefinisciCostanti(motore);
    const bool etichetta = Modalita == 2;
    // A range left by an earlier run would limit the count below to one header's rows.
    if (!etichetta)
        DatiRighe.TogliIntervallo();
    const int totale = etichetta ? DatiTestate.ContaRecord() : DatiRighe.ContaRecord();
    Sommatorie.Azzera();
    int contatore = 0;
    auto avanza = [&] {
        ++contatore;
        // Record 3 of 8 is 37.5 percent, rounded to 38. The total cannot be 0 here, because this
        // runs only for a record of the counted set, and callers check that the window exists.
        comunicazione_->ImpostaPosizione(int(std::lround(double(contatore) / totale * 100)));
    };

    for (DatiTestate.Primo(); !DatiTestate.Fine(); DatiTestate.Successivo()) {
        if (etichetta && comunicazione_) {
            if (comunicazione_->Annullato())
                return false;
            avanza();
        }
        DefinisciVariabili(motore);
        if (Sommatorie.Conteggio() > 0)
            Sommatorie.AzzeraParziali();
        // A label is one Print per header record, with no rows to visit.
        if (etichetta) {
            if (motore.Print() == report::Motore::Annullato)
                return false;
            continue;
        }
        while (motore.Print() == report::Motore::PaginaPiena) {
        }
        // Narrows the row set to the rows stamped with this header's id.
        DatiRighe.ImpostaIntervallo(kIDTestata, DatiTestate.Valore(kIDTestata).toInt());
        for (DatiRighe.Primo(); !DatiRighe.Fine(); DatiRighe.Successivo()) {
            if (comunicazione_) {
                if (comunicazione_->Annullato())
                    return false;
                avanza();
            }
            DefinisciCampi(motore);
            if (Sommatorie.Conteggio() > 0) {
                // Sums are updated before they are declared, so the row being printed is already
                // included in them.
                Sommatorie.Accumula(DatiRighe);
                DefinisciSomme(motore);
            }
            int esito = motore.PrintFields();
            if (esito == report::Motore::Annullato)
                return false;
            // On a full page Print starts the next one and the same row is sent again. Accumula
            // stays outside this loop, so a repeated row is summed once.
            while (esito == report::Motore::PaginaPiena) {
                motore.Print();
                esito = motore.PrintFields();
            }
        }
    }
    // Closing the list can itself fill a page, so the call is repeated until the engine no longer
    // says so.
    if (!etichetta) {
        while (motore.PrintFieldsEnd() == report::Motore::PaginaPiena) {
        }
    }
    return true;
}

bool TStDEZStampa2::EditaReport()
{
    // Loads the sums again so that the designer is offered the current ones.
    Sommatorie.CaricaDaDataSet(DatiRighe);
    std::unique_ptr<report::ReportEngine> motore = crea_();
    // The file dialog opens only when the project is missing. Cancelling it is not a failure and
    // returns true before anything is declared.
    if (!QFileInfo::exists(Report)
        && motore->SelectFileDialog(HandleFinestra, TitoloStampa, TipoProgetto() + report::Motore::FileAncheNuovo, Report)
            == report::Motore::Annullato)
        return true;
    DefinisciTutto(*motore);
    motore->DefineLayout(HandleFinestra, TitoloStampa, TipoProgetto(), Report);

    QStringList estensioni;
    if (Modalita == 1)
        estensioni = {QStringLiteral(".lsp"), QStringLiteral(".lsv"), QStringLiteral(".~lst")};
    else if (Modalita == 2)
        estensioni = {QStringLiteral(".lbp"), QStringLiteral(".lbv"), QStringLiteral(".~lbl")};
    const QFileInfo progetto(Report);
    bool risultato = true;
    for (const QString& estensione : estensioni) {
        // completeBaseName cuts only the last suffix: conto.v2.lst leads to conto.v2.lsp.
        const QString lavoro = progetto.path() + u'/' + progetto.completeBaseName() + estensione;
        // A file that is absent is fine; one that cannot be removed makes the result false, but
        // the others are still tried.
        if (QFileInfo::exists(lavoro) && !QFile::remove(lavoro))
            risultato = false;
    }
    return risultato;
}
